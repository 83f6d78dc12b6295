#pragma once
// The change of the logged-in user's own password in one enterprise: the old password and the
// new one twice; the server changes it. The dialog stays open after a change.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TPPChangePassword : public QDialog {
    Q_OBJECT

public:
    TPPChangePassword(QWidget* owner, const QString& enterpriseCode);

    void FormCreate();
    // "输入错误" for a confirmation that differs (trimmed, any case) or an empty old or new
    // password, without asking the server; else the server's change and "密码修改完毕".
    void btLoginClick();
    void btSetClick();

    QLineEdit* UserCode;
    QLineEdit* UserName;
    QLineEdit* OldPass;
    QLineEdit* NewPass1;
    QLineEdit* NewPass2;
    QPushButton* btLogin;
    QPushButton* btSet;

private:
    QLabel* label(const char* text);

    QString enterpriseCode_;
    QList<QPair<QLabel*, QString>> labels_; // each label with its untranslated text
};
