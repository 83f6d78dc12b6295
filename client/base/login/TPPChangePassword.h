#pragma once
// The change of the logged-in user's own password in one enterprise: the old password and the
// new one twice; the server changes it. The dialog stays open after a change. Its widgets come
// from the form TPPChangePassword.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPChangePassword.h"

#include <QDialog>

class TPPChangePassword : public PPWindow<QDialog>, public Ui::TPPChangePassword {
    Q_OBJECT

public:
    TPPChangePassword(QWidget* owner, const QString& enterpriseCode);

    void FormCreate();
    // "输入错误" for a confirmation that differs (trimmed, any case) or an empty old or new
    // password, without asking the server; else the server's change and "密码修改完毕".
    void btLoginClick();
    void btSetClick();

private:
    QString enterpriseCode_;
    QList<QPair<QLabel*, QString>> labels_; // each label with its untranslated text
};
