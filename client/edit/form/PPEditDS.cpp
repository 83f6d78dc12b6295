/*
 * Holds what the data sets of an edit form share: one owned service, the listeners that work on it
 * and an optional command bar. A derived class makes the service with CreateService and hands it
 * over through SetDataSetSvr. Until then switching events or controls does nothing, while
 * AddListener and SetControl throw. InitialKeyOps also needs the service in place, because without
 * one it leaves the format path unset.
 */
#include "client/edit/form/PPEditDS.h"

#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/form/PPEditCopyPast.h"
#include "client/edit/form/PPEditDSCommand.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "client/edit/form/PPEditSvrEditDSEventKeyOpCommands.h"
#include "client/edit/form/PPEditSvrEditDSEventKeyOpNavi.h"
#include "core/base/PCException.h"
#include "core/data/PCDataSet.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

PPEditDS::PPEditDS(PPEditDSMngr* manager, int index, const XMLNode& node)
    : PCObject(manager, node.Attributes(QStringLiteral("CODE"))), manager_(manager), index_(index),
      caption_(node.Attributes(QStringLiteral("CAPTION"))),
      listeners_(std::make_unique<PCSet<PPDataSetEventListener>>(true)) {
    // Trimming serves the test only: a caption of blanks gives way to the code, while one with
    // text keeps its outer blanks.
    if (qv::trimStr(caption_).isEmpty())
        caption_ = ObjectNo;
}

PPEditDS::~PPEditDS() {
    // The command bar was built as a listener on the service, so it has to go while the service
    // still exists.
    commandBar_.reset();
    listeners_.reset();
    service_.reset();
}

QVTable* PPEditDS::GetDataSet() const {
    return service_ ? service_->GetDataSet()->GetDS() : nullptr;
}

void PPEditDS::LoadDef(const XMLNode& node) {
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling())
        if (child.IsElement() && qv::upTrim(child.NodeName()) == QLatin1String("COPYPAST"))
            new PPEditCopyPast(manager_, child, this); // the manager owns it
}

void PPEditDS::InitialKeyOps() {
    const XMLNode node = GetDefNode();
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement())
            continue;
        const QString name = qv::upTrim(child.NodeName());
        PPDataSetEventListener* op = nullptr;
        if (name == QLatin1String("KEYNAVI"))
            op = new PPEditSvrEditDSEventKeyOpNavi(this, child);
        else if (name == QLatin1String("KEYCOMMAND"))
            op = new PPEditSvrEditDSEventKeyOpCommands(this, child);
        // Other child elements leave op null and are passed over; an operation that is added
        // belongs to the owning set from here on.
        if (op)
            listeners_->Add(op->GetObjectIDStr(), op);
    }
    // The parts are joined without separators: a manager part "M", code "D1" and service part "S"
    // give "MD1:FormatS". Changing any part makes a different path.
    if (service_)
        service_->SetFormatPath(PCTools::GetRelativeEntityERI(manager_->GetERI()) + GetCode() +
                                QStringLiteral(":Format") + PCTools::GetRelativeEntityERI(service_->GetERI()));
}

void PPEditDS::SetEventEnabled(bool on) {
    if (service_)
        service_->setEventEnabled(on);
}

bool PPEditDS::GetEventEnabled() const {
    return service_ && service_->getEventEnabled();
}

void PPEditDS::SetControlsEnabled(bool on) {
    if (!service_)
        return;
    if (on)
        service_->EnableControls();
    else
        service_->DisableControls();
}

void PPEditDS::AddListener(PPDataSetEventListener* listener) {
    if (!service_)
        throw Exception(Translate(QStringLiteral("没有创建数据集")));
    listener->setDataSetSvr(service_.get());
}

void PPEditDS::SetControl(QWidget* control) {
    if (!service_)
        throw Exception(Translate(QStringLiteral("没有创建数据集")));
    service_->SetControl(control);
}

void PPEditDS::SetDataSetSvr(std::unique_ptr<PPDomainDataSetSvr> service) {
    service_ = std::move(service);
}

std::unique_ptr<PPDomainDataSetSvr> PPEditDS::CreateService(const QString& fullERI) {
    PPEntity* entity = Marketplace->GetEntityByERI(fullERI);
    std::unique_ptr<PPAttribute> made(entity->CreateAtt(fullERI, nullptr));
    auto* service = qobject_cast<PPDomainDataSetSvr*>(made.get());
    // The attribute stays owned by made until its type is proved, so the throw destroys one of the
    // wrong kind. The release below then keeps it from having two owners.
    if (!service)
        throw Exception(QStringLiteral("错误ERI") + fullERI);
    made.release();
    return std::unique_ptr<PPDomainDataSetSvr>(service);
}

void PPEditDS::SetCommandBar(std::unique_ptr<PPEditDSCommand> bar) {
    commandBar_ = std::move(bar);
}

QString PPEditDS::Translate(const QString& text) const {
    return manager_->Translate(text);
}
