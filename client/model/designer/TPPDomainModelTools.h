#pragma once
// The model designer's maintenance window for one enterprise: refreshing which actions take part
// in the rights management (those whose definition sets RIGHT to "TRUE") and storing every user's
// password in its encrypted form, each through the enterprise's server and acknowledged in a
// message box. An error of the server passes to the caller before the box. Its widgets come from
// the form TPPDomainModelTools.ui; the buttons Button1 and Button3 are hidden.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPDomainModelTools.h"

#include <QDialog>
#include <QString>

class TPPDomainModelTools : public PPWindow<QDialog>, public Ui::TPPDomainModelTools {
    Q_OBJECT

public:
    TPPDomainModelTools(QWidget* owner, const QString& enterpriseCode);

    // "刷新权限": the rights-managed actions anew, then "权限刷新完毕".
    void bt_FreshRightClick();
    // "加密密码": the passwords encrypted, then "完毕".
    void Button2Click();
    // The two hidden buttons do nothing.
    void Button1Click() {}
    void Button3Click() {}

    QString GetEnterpriseCode() const { return enterpriseCode_; }

protected:
    // The server's two maintenance calls for the enterprise.
    virtual void ServerUpdateActionRight();
    virtual void ServerUpdateRightAtt();

private:
    QString enterpriseCode_;
};
