/*
 * Binds a QDateTimeEdit to the column's field through a PPDataSetFieldLink. Field values arrive in
 * the link's OnDataChange; the operator's edits go back through commit(), which is reached from
 * OnUpdateData, from editingFinished and from three keys. The flag changed_ joins the two
 * directions: an edit outside a fill raises it, and a fill, a clear or a commit drops it.
 * CreateControl has to run first, since it makes both the link and the edit.
 */
#include "client/base/formats/PPDataSetColumnDBDateEdit.h"

#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetFieldLink.h"
#include "platform/PCVariant.h"
#include "platform/QVDateTime.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QDateTimeEdit>

namespace {

// The editor's empty value: shown as a blank.
QDateTime emptyValue() {
    // Midnight of this day stands for "no date", so a field holding exactly this value looks the
    // same as a null one.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

} // namespace

PPDataSetColumnDBDateEdit::PPDataSetColumnDBDateEdit(PPDataSetCFormat* format, const XMLNode& node)
    : PPDataSetColumn(format, node) {}

PPDataSetColumnDBDateEdit::~PPDataSetColumnDBDateEdit() {
    link_.reset();
    Control.reset();
}

QDateTimeEdit* PPDataSetColumnDBDateEdit::GetDateEdit() const {
    return qobject_cast<QDateTimeEdit*>(GetControl());
}

QWidget* PPDataSetColumnDBDateEdit::CreateControl() {
    withTime_ = qv::upTrim(DefNode.Attributes(QStringLiteral("TIME"))) == QLatin1String("TRUE");
    link_.reset(new PPDataSetFieldLink(this));
    auto* edit = new QDateTimeEdit;
    edit->setCalendarPopup(true);
    // Qt shows the special text just at the minimum, so the minimum has to equal emptyValue(). The
    // text is a space because an empty one turns the feature off.
    edit->setMinimumDateTime(emptyValue());
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setDisplayFormat(withTime_ ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd"));
    PPDataSetFieldLink::paintStart(edit, Editable);
    edit->setReadOnly(!Editable);
    link_->OnDataChange = [this] {
        if (QDateTimeEdit* e = GetDateEdit()) {
            QVField* field = link_->GetField();
            if (!field || field->isNull())
                e->setDateTime(emptyValue());
            else
                e->setDateTime(qv::fromSerial(field->value().toDateTime()));
            changed_ = false;
        }
    };
    link_->OnUpdateData = [this] { commit(); };
    link_->Watch(edit);
    // A fill also emits dateTimeChanged; without the Filling() check it would count as an edit by
    // the operator.
    connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!link_->Filling())
            changed_ = true;
    });
    connect(edit, &QDateTimeEdit::editingFinished, this, [this] { commit(); });
    // Control is set before setField(), because the link's callbacks find the edit through it.
    Control.reset(edit);
    setField();
    return Control.release();
}

void PPDataSetColumnDBDateEdit::commit() {
    QDateTimeEdit* edit = GetDateEdit();
    if (!edit || !changed_ || edit->isReadOnly())
        return;
    // Dropped before the write, so that a second trigger, such as editingFinished after a key,
    // returns above and does not write again.
    changed_ = false;
    QDateTime value = edit->dateTime();
    // Without TIME the hidden time part is cut: 2024-05-03 14:20 is written as 2024-05-03 00:00.
    // The blank value is midnight already and still compares equal below, giving null.
    if (!withTime_)
        value.setTime(QTime(0, 0));
    link_->Commit([this, &value] {
        link_->WriteValue(value == emptyValue() ? PCVariant::null() : PCVariant::dateTime(qv::toSerial(value)));
    });
}

void PPDataSetColumnDBDateEdit::OnColKeyDown(QObject* sender, unsigned short& key, Qt::KeyboardModifiers shift) {
    if (key == 13 || key == 38 || key == 40)
        commit();
    PPDataSetColumn::OnColKeyDown(sender, key, shift);
}

void PPDataSetColumnDBDateEdit::setField() {
    if (link_)
        link_->SetFieldName(ShowContent ? Code : QString());
}

void PPDataSetColumnDBDateEdit::clearEditorContent() {
    if (QDateTimeEdit* edit = GetDateEdit()) {
        // Blocked signals keep the blanking from raising changed_; the field itself is not
        // written. The former blocking state is put back, in case a caller had set it.
        const bool was = edit->blockSignals(true);
        edit->setDateTime(emptyValue());
        edit->blockSignals(was);
        changed_ = false;
    }
}

void PPDataSetColumnDBDateEdit::SetBackColor(const QColor& color) {
    PPDataSetFieldLink::paint(GetControl(), QPalette::Base, color);
    PPDataSetColumn::SetBackColor(color);
}

void PPDataSetColumnDBDateEdit::SetFontSize(int size) {
    PPDataSetFieldLink::setFontSize(GetControl(), size);
    PPDataSetColumn::SetFontSize(size);
}

void PPDataSetColumnDBDateEdit::SetFontColor(const QColor& color) {
    PPDataSetFieldLink::paint(GetControl(), QPalette::Text, color);
    PPDataSetColumn::SetFontColor(color);
}

void PPDataSetColumnDBDateEdit::SetReadOnly(bool readOnly) {
    PPDataSetColumn::SetReadOnly(readOnly);
    if (QDateTimeEdit* edit = GetDateEdit())
        edit->setReadOnly(readOnly);
}
