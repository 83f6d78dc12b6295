#pragma once
// The login window: the enterprise, the user, the password and the language of one login, with
// the per-user conveniences (the remembered users of each enterprise, the last enterprise, the use
// of the definition cache) and the verification code of an SMS gateway. A login completes the
// window's manager (registered with the marketplace) and closes the window with a result of 1; an
// error is shown and the window stays; "取消(&C) " and the close box leave the result 0. Its
// widgets come from the form TPPLogin.ui.
#include "client/base/kernel/PPWindow.h"
#include "client/base/login/PPDomainRightSvr.h"
#include "ui_TPPLogin.h"

#include <QDialog>

class PPMetaDataMngrCOMP;
class QTimer;

class TPPLogin : public PPWindow<QDialog>, public Ui::TPPLogin {
    Q_OBJECT

public:
    // result: -1 from now on; manager: the one the login completes (not owned).
    TPPLogin(QWidget* owner, int& result, PPMetaDataMngrCOMP* manager);

    // Event handlers, public for the tests that work the window.
    void FormCreate();
    void btLogin_Click();
    void btCancel_Click();
    void EnterpriseCode1Change();
    void UserCodePropertiesChange();
    void cb_LanguagePropertiesChange();
    // Raises the gateway's error after showing it in a message box.
    void bt_getTestCodeClick();
    void Timer1Timer();

    // The gateway's address (scheme, host, port) from the deploy file's element SMS, attribute
    // URL; empty when none is configured (the verification-code controls stay hidden).
    static QString TestCodeGateway();

    QTimer* Timer1;
    // The rights service's HTTP client, for the verification-code request.
    PPHttpClient HttpClient;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

public slots:
    void reject() override;

private:
    void loginStep(const QString& enterprise, const QString& user, const QString& password);
    // The gateway's code for the user (send: the gateway sends it to the user's phone).
    QString requestTestCode(const QString& user, bool send);
    void setTestCodeVisible(bool visible);

    int& result_;
    int counter_ = 0;
    QString homeEnterprise_;
    QString enterpriseCode_;
    QString userCode_;
    PPMetaDataMngrCOMP* manager_; // not owned
};
