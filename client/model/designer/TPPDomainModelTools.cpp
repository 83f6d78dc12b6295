/*
 * Passes two maintenance calls for one enterprise to its server's facade and confirms each in a
 * message box. The button handlers go through the virtual ServerUpdate methods, so a subclass can
 * replace the server call and keep the message.
 */
#include "client/model/designer/TPPDomainModelTools.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/server/PPEnterpriseServer.h"

#include <QPushButton>

TPPDomainModelTools::TPPDomainModelTools(QWidget* owner, const QString& enterpriseCode)
    : PPWindow(owner), enterpriseCode_(enterpriseCode) {
    openForm(this);
    onAction(bt_FreshRight, &QPushButton::clicked, [this] { bt_FreshRightClick(); });
    onAction(Button2, &QPushButton::clicked, [this] { Button2Click(); });
    connect(Button1, &QPushButton::clicked, this, &TPPDomainModelTools::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &TPPDomainModelTools::Button3Click);
}

void TPPDomainModelTools::bt_FreshRightClick() {
    ServerUpdateActionRight();
    // The refresh has returned by the time the box opens; without a Marketplace it still runs,
    // just unconfirmed.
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
