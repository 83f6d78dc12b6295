/*
 * Shows the closing date in force for an ERI and sends a new one to the server. Init must run
 * before the first button is used, since it supplies the ERI that ApplyClosingDate sends. Dates
 * are held as serial numbers and converted at the controls.
 */
#include "client/base/services/TPPDomainDataSvrJZCL.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngr.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/QVDateTime.h"

#include <QPushButton>

TPPDomainDataSvrJZCL::TPPDomainDataSvrJZCL(QWidget* owner) : PPWindow(owner) {
    openForm(this);
    onAction(Button1, &QPushButton::clicked, [this] { Button1Click(); });
    onAction(Button2, &QPushButton::clicked, [this] { Button2Click(); });
    FormCreate();
}

void TPPDomainDataSvrJZCL::FormCreate() {
    Button1->setText(translated(QStringLiteral("结账")) + QStringLiteral("(&F)"));
    Button2->setText(translated(QStringLiteral("关闭")) + QStringLiteral("(&C)"));
    Label1->setText(translated(QStringLiteral("当前结账日期")) + QStringLiteral(":"));
    Label2->setText(translated(QStringLiteral("新结账日期")) + QStringLiteral(":"));
    Panel3->setText(translated(QStringLiteral("为了保障数据的安全,在结账之前的记录将被锁定,不能够再作任何修改!")));
}

void TPPDomainDataSvrJZCL::Init(const QString& eri, const QString&) {
    ERI = eri;
    CurDate = PPEnterpriseServer::of(eri).GetFacade()->GetJZRQ(eri);
    showCurDate();
    PPMetaDataMngr* manager = Marketplace->GetMetaDataMngr(eri);
    // The proposed date comes from the metadata manager's host time, with nowSerial as the
    // fallback when there is no manager.
    const double hostTime = manager ? manager->GetHostTime() : qv::nowSerial();
    DateTimePicker1->setDateTime(qv::fromSerial(hostTime));
    PCAttributeDef* def = Marketplace->GetEntityByERI(eri)->GetAttDefByCode(eri);
    // Without an attribute definition the title is just the translated suffix.
    setWindowTitle((def ? def->GetEntityName() : QString()) + translated(QStringLiteral("结账处理")));
}

void TPPDomainDataSvrJZCL::ApplyClosingDate() {
    const double date = qv::toSerial(DateTimePicker1->dateTime());
    // If the server call throws, the lines below are skipped: no success message appears, and
    // CurDate and Edit1 keep the old date.
    PPEnterpriseServer::of(ERI).GetFacade()->SetJZRQ(ERI, date);
    Marketplace->MessageBoxA(QStringLiteral("结账成功"), 0);
    CurDate = date;
    showCurDate();
}

void TPPDomainDataSvrJZCL::Button1Click() {
    ApplyClosingDate();
}

void TPPDomainDataSvrJZCL::Button2Click() {
    close();
}

void TPPDomainDataSvrJZCL::showCurDate() {
    Edit1->setText(qv::fromSerial(CurDate).toString(QStringLiteral("yyyy-MM-dd")));
}
