#pragma once
// The mail settings "邮件设定" of the current user in an enterprise: the mail server, the user
// and password, the sender and the addresses, kept as the login parameter "MAIL_SETTING" (a
// values text with HOST, USERID, PASSWORD, FROMADD, FROMNAME and REPLAYTO). The password is kept
// protected (AES-256-GCM, key from the settings item MAILKEY of SOFTWARE\Quorvane, made once at
// random when missing); a stored password that is not in protected form is read as it stands.
#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TPPMailSeter : public QDialog {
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

    QGroupBox* GroupBox1; // "参数设定"
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLineEdit* Edit1; // HOST
    QLineEdit* Edit2; // USERID
    QLineEdit* Edit3; // PASSWORD, masked
    QLineEdit* Edit4; // FROMADD
    QLineEdit* Edit5; // FROMNAME
    QLineEdit* Edit6; // REPLAYTO
    QPushButton* Button1;
    QPushButton* Button2;

private:
    QString mdmCode_;
};
