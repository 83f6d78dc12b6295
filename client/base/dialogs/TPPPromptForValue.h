#pragma once
// The window that asks for one value: a combo box of choices (or free text) with OK and Cancel.
// Its widgets come from the form TPPPromptForValue.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPPromptForValue.h"

#include <QDialog>

class TPPPromptForValue : public PPWindow<QDialog>, public Ui::TPPPromptForValue {
    Q_OBJECT

public:
    // result: emptied now; OK stores the combo box's text, trimmed; Cancel leaves it empty.
    TPPPromptForValue(QWidget* owner, QString& result);

private:
    QString& result_;
};
