#include "client/model/designer/TPPDomainModelTools.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/server/PPEnterpriseServer.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPPDomainModelTools::TPPDomainModelTools(QWidget* owner, const QString& enterpriseCode)
    : QDialog(owner), Memo1(new QPlainTextEdit(this)), bt_FreshRight(new QPushButton(QStringLiteral("刷新权限"), this)),
      Button2(new QPushButton(QStringLiteral("加密密码"), this)),
      Button1(new QPushButton(QStringLiteral("增加导入导出"), this)),
      Button3(new QPushButton(QStringLiteral("Button3"), this)), enterpriseCode_(enterpriseCode) {
    setWindowTitle(QStringLiteral("PPDomainModelTools"));
    setModal(true);
    resize(393, 205);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setPlainText(QStringLiteral("活动权限 可以在元数据定义中直接通过活动的Right属性修\n"
                                       "改,要是这些活动出现在权限管理窗口中,可供分配必须刷新\n"
                                       "权限,使其可以分配."));
    bt_FreshRight->setObjectName(QStringLiteral("bt_FreshRight"));
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button3->setObjectName(QStringLiteral("Button3"));
    Button1->hide();
    Button3->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bt_FreshRight);
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    buttons->addWidget(Button3);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addLayout(buttons);
    connect(bt_FreshRight, &QPushButton::clicked, this, [this] { PPRunUserAction([this] { bt_FreshRightClick(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { PPRunUserAction([this] { Button2Click(); }); });
    connect(Button1, &QPushButton::clicked, this, &TPPDomainModelTools::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &TPPDomainModelTools::Button3Click);
}

void TPPDomainModelTools::bt_FreshRightClick() {
    ServerUpdateActionRight();
    if (Marketplace)
        Marketplace->MessageBoxA(QStringLiteral("权限刷新完毕"), 0);
}

void TPPDomainModelTools::Button2Click() {
    ServerUpdateRightAtt();
    if (Marketplace)
        Marketplace->MessageBoxA(QStringLiteral("完毕"), 0);
}

void TPPDomainModelTools::ServerUpdateActionRight() {
    PPEnterpriseServer::of(enterpriseCode_).GetFacade()->UpdateActionRight();
}

void TPPDomainModelTools::ServerUpdateRightAtt() {
    PPEnterpriseServer::of(enterpriseCode_).GetFacade()->UpdateRightAtt();
}
