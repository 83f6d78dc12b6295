#pragma once
// The date picker: a month calendar under the mouse pointer (its right edge at the pointer); a
// double-click on a day picks it and closes the window.
#include <QDialog>

class QCalendarWidget;

class TPPDataTimePicker : public QDialog {
    Q_OBJECT

public:
    explicit TPPDataTimePicker(QWidget* owner);
    // The picked day as "yyyy-mm-dd"; empty when the window was closed without picking one.
    QString GetDateStr() const;
    void MonthCalendar1DblClick();

    QCalendarWidget* MonthCalendar1;

private:
    bool picked_ = false;
};
