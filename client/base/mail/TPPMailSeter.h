#pragma once
// The mail settings "邮件设定" of the current user in an enterprise: the mail server, the user
// and password, the sender and the addresses, kept as the login parameter "MAIL_SETTING" (a
// values text with HOST, USERID, PASSWORD, FROMADD, FROMNAME and REPLAYTO). The password is kept
// protected (AES-256-GCM, key from the settings item MAILKEY of SOFTWARE\Quorvane, made once at
// random when missing); a stored password that is not in protected form is read as it stands.
// Its widgets come from the form TPPMailSeter.ui (Edit1 to Edit6: HOST, USERID, PASSWORD masked,
// FROMADD, FROMNAME, REPLAYTO).
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPMailSeter.h"

#include <QDialog>
#include <QString>

class TPPMailSeter : public PPWindow<QDialog>, public Ui::TPPMailSeter {
    Q_OBJECT

public:
    // Loads the settings (FormCreate); an error of the server while reading leaves the
    // constructor, so the window is not opened.
    TPPMailSeter(QWidget* owner, const QString& mdmCode);
    ~TPPMailSeter() override;

    // The stored settings into the boxes (a missing key gives an empty box).
    void FormCreate();
    // The trimmed texts of the boxes stored as "MAIL_SETTING", then "保存完毕"; the window stays.
    void Button1Click();
    void Button2Click() { reject(); }

    // The protected form of a password, and a stored value read back (a value not in protected
    // form as it stands; a protected one that does not open with the key as the empty text).
    static QString ProtectPassword(const QString& password);
    static QString ReadPassword(const QString& stored);

private:
    QString mdmCode_;
};
