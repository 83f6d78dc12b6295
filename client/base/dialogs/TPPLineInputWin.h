#pragma once
// The line-input window: a multi-line box showing a text; OK stores the box's text, trimmed. Its
// widgets come from the form TPPLineInputWin.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPLineInputWin.h"

#include <QDialog>

class TPPLineInputWin : public PPWindow<QDialog>, public Ui::TPPLineInputWin {
    Q_OBJECT

public:
    // text: shown in the box; "确定(&O)" replaces it with the box's text, trimmed; "取消(&C)"
    // leaves it as it was.
    TPPLineInputWin(QWidget* owner, QString& text, const QString& caption);

private:
    QString& text_;
};
