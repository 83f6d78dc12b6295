#pragma once
// The date picker: a month calendar under the mouse pointer (its right edge at the pointer); a
// double-click on a day picks it and closes the window. Its widgets come from the form
// TPPDataTimePicker.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPDataTimePicker.h"

#include <QDialog>

class TPPDataTimePicker : public PPWindow<QDialog>, public Ui::TPPDataTimePicker {
    Q_OBJECT

public:
    explicit TPPDataTimePicker(QWidget* owner);
    // The picked day as "yyyy-mm-dd"; empty when the window was closed without picking one.
    QString GetDateStr() const;
    void MonthCalendar1DblClick();

private:
    bool picked_ = false;
};
