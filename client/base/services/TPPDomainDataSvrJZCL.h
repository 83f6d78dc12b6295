#pragma once
// The period-closing dialog of an entity ("结账"): it shows the closing date the server keeps and
// sets a new one, from a picker that starts at the server's time. Records dated on or before the
// closing date can no longer change. Modal; its widgets come from the form TPPDomainDataSvrJZCL.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPDomainDataSvrJZCL.h"

#include <QDialog>

class TPPDomainDataSvrJZCL : public PPWindow<QDialog>, public Ui::TPPDomainDataSvrJZCL {
    Q_OBJECT

public:
    explicit TPPDomainDataSvrJZCL(QWidget* owner);

    // The texts in the client's language.
    void FormCreate();
    // Loads the dialog for the ERI: the current closing date, the server's time in the picker and
    // the caption (the entity's name and "结账处理"). The server's refusal passes to the caller.
    void Init(const QString& eri, const QString& action);
    // Sets the picker's date as the closing date and shows "结账成功"; the dialog stays open. A
    // refusal of the server leaves the shown date as it was and reaches the user's window.
    void ApplyClosingDate();
    void Button1Click();
    void Button2Click();

    double CurDate = 0;
    QString ERI;

private:
    void showCurDate();
};
