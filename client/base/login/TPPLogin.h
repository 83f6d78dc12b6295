#pragma once
// The login window in its least form: the enterprise, the user and the password; "登录(&L)" logs
// in through the rights service and closes with a result of 1, an error is shown and the window
// stays; "取消(&C)" and the close box leave the result -1.
#include <QDialog>

class PPDomainRightSvr;
class QComboBox;
class QLineEdit;
class QPushButton;

class TPPLogin : public QDialog {
    Q_OBJECT

public:
    // result: -1 from now on, 1 after a login.
    TPPLogin(QWidget* owner, int& result, PPDomainRightSvr* rights);

    QComboBox* cb_Enterprise;
    QLineEdit* ed_User;
    QLineEdit* ed_Password;
    QPushButton* btn_OK;
    QPushButton* btn_Cancel;

private:
    void login();

    int& result_;
    PPDomainRightSvr* rights_;
};
