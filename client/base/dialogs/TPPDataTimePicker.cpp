#include "client/base/dialogs/TPPDataTimePicker.h"

#include "client/base/kernel/PPMarketplace.h"

#include <QCalendarWidget>
#include <QCursor>
#include <QDate>
#include <QVBoxLayout>

TPPDataTimePicker::TPPDataTimePicker(QWidget* owner) : QDialog(owner), MonthCalendar1(new QCalendarWidget(this)) {
    setModal(true);
    resize(372, 283);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MonthCalendar1);
    MonthCalendar1->setSelectedDate(QDate::currentDate());
    // A double-click (or Enter) on a day.
    connect(MonthCalendar1, &QCalendarWidget::activated, this, PPUserAction([this] { MonthCalendar1DblClick(); }));
    const QPoint pointer = QCursor::pos();
    move(pointer.x() - width(), pointer.y());
}

void TPPDataTimePicker::MonthCalendar1DblClick() {
    picked_ = true;
    accept();
}

QString TPPDataTimePicker::GetDateStr() const {
    return picked_ ? MonthCalendar1->selectedDate().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}
