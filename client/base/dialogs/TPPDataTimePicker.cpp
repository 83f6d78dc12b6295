/*
 * Lets the user pick a day from a calendar. Activating a day sets picked_ and accepts the dialog;
 * GetDateStr is read afterwards.
 */
#include "client/base/dialogs/TPPDataTimePicker.h"

#include "client/base/kernel/PPMarketplace.h"

#include <QCalendarWidget>
#include <QCursor>
#include <QDate>

TPPDataTimePicker::TPPDataTimePicker(QWidget* owner) : PPWindow(owner) {
    openForm(this);
    MonthCalendar1->setSelectedDate(QDate::currentDate());
    // A double-click (or Enter) on a day.
    onAction(MonthCalendar1, &QCalendarWidget::activated, [this] { MonthCalendar1DblClick(); });
    const QPoint pointer = QCursor::pos();
    move(pointer.x() - width(), pointer.y());
}

void TPPDataTimePicker::MonthCalendar1DblClick() {
    picked_ = true;
    accept();
}

QString TPPDataTimePicker::GetDateStr() const {
    // The calendar starts with today selected, so picked_ is needed to tell a choice from that
    // preselection.
    return picked_ ? MonthCalendar1->selectedDate().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}
