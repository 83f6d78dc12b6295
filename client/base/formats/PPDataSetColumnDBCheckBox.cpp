/*
 * Shows a field as a check box by translating between its text and the box's states through a
 * value map. CreateControl reads the map, builds the box and binds it to the field through link_.
 * Data changes then run show(), which turns the field's text into a state, and a click runs
 * commit(), which turns the state into text, writes it and calls show() again.
 */
#include "client/base/formats/PPDataSetColumnDBCheckBox.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetFieldLink.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPRecordOperations.h"
#include "core/base/PCStringList.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QCheckBox>
#include <QEvent>

namespace {

// The value of a name of the map, the name found in any case.
QString valueOf(const PCStringList& map, const char* name) {
    // The first entry of the name wins. A missing name, or an entry without "=", yields a null
    // string, which show() treats as no mapping at all.
    for (int i = 0; i < map.Count(); ++i) {
        const QString item = map.Strings(i);
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString itemName = eq < 0 ? item : item.left(eq);
        if (itemName.trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return eq < 0 ? QString() : item.mid(eq + 1);
    }
    return QString();
}

} // namespace

PPDataSetColumnDBCheckBox::PPDataSetColumnDBCheckBox(PPDataSetCFormat* format, const XMLNode& node)
    : PPDataSetColumn(format, node) {}

// The link goes before the box it watches, since its data-change handler calls back into this
// column and the box.
PPDataSetColumnDBCheckBox::~PPDataSetColumnDBCheckBox() {
    link_.reset();
    Control.reset();
}

QCheckBox* PPDataSetColumnDBCheckBox::GetCheckBox() const {
    return qobject_cast<QCheckBox*>(GetControl());
}

QWidget* PPDataSetColumnDBCheckBox::CreateControl() {
    QString mapText = DefNode.Attributes(QStringLiteral("EXPRESSION")).trimmed();
    if (mapText.isEmpty()) {
        PPDomainDataSetSvr* service = Format ? Format->GetDataSetSvr() : nullptr;
        if (PPRecordOperations* operations = PPRecordOperations::current(); service && operations)
            mapText = operations->GetFieldExpression(service->GetERI(), Code).trimmed();
    }
    if (mapText.isEmpty())
        mapText = QStringLiteral("TRUE=1~FALSE=0");
    // The default "TRUE=1~FALSE=0" gives "1" for ticked, "0" for cleared and null for grayed.
    const PCStringList map(mapText, QStringLiteral("~"));
    checked_ = valueOf(map, "TRUE");
    unchecked_ = valueOf(map, "FALSE");
    grayed_ = valueOf(map, "GRAY");

    link_.reset(new PPDataSetFieldLink(this));
    auto* box = new QCheckBox;
    box->setText(DefNode.Attributes(QStringLiteral("LABLE")));
    box->setLayoutDirection(Qt::LeftToRight);
    // Without a GRAY value the user cannot click into the third state, so commit() never has to
    // write a grayed text that does not exist.
    box->setTristate(!grayed_.isEmpty());
    readOnly_ = !Editable;
    link_->OnDataChange = [this] { show(); };
    link_->Watch(box, true);
    // Only what the user ticks is written; the record's own values only show.
    connect(box, &QCheckBox::clicked, this, [this] { commit(); });
    // Control must hold the box before setField names the field, because show() gets the box from
    // GetControl() and does nothing without one.
    Control.reset(box);
    setField();
    return Control.release();
}

// Setting the state from code emits no clicked signal, so showing a record cannot write to it.
void PPDataSetColumnDBCheckBox::show() {
    QCheckBox* box = GetCheckBox();
    if (!box)
        return;
    QVField* field = link_->GetField();
    const QString value = field && !field->isNull() ? field->asString().trimmed() : QString();
    // Case and outer blanks do not count, so " y " matches a mapped "Y". The null test keeps a
    // missing entry from matching an empty field; without it, a map with no TRUE would show empty
    // fields as ticked.
    const auto same = [&value](const QString& mapped) {
        return !mapped.isNull() && value.compare(mapped.trimmed(), Qt::CaseInsensitive) == 0;
    };
    // A value found nowhere in the map shows as cleared, just like the FALSE value, and the field
    // keeps it until the user clicks.
    if (field && same(checked_))
        box->setCheckState(Qt::Checked);
    else if (field && !grayed_.isEmpty() && same(grayed_))
        box->setCheckState(Qt::PartiallyChecked);
    else
        box->setCheckState(Qt::Unchecked);
}

void PPDataSetColumnDBCheckBox::commit() {
    QCheckBox* box = GetCheckBox();
    if (!box)
        return;
    // The click has already changed the box by now, so show() puts the field's state back.
    if (readOnly_) {
        show();
        return;
    }
    const Qt::CheckState state = box->checkState();
    const QString value = state == Qt::Checked ? checked_ : state == Qt::PartiallyChecked ? grayed_ : unchecked_;
    link_->Commit([this, &value] { link_->WriteText(value); });
    show();
}

// Does nothing before CreateControl has made the link. While the content is hidden the link gets
// an empty name in place of Code.
void PPDataSetColumnDBCheckBox::setField() {
    if (link_)
        link_->SetFieldName(ShowContent ? Code : QString());
}

void PPDataSetColumnDBCheckBox::SetBackColor(const QColor& color) {
    PPDataSetFieldLink::paint(GetControl(), QPalette::Window, color);
    PPDataSetColumn::SetBackColor(color);
}

void PPDataSetColumnDBCheckBox::SetFontSize(int size) {
    PPDataSetFieldLink::setFontSize(GetControl(), size);
    PPDataSetColumn::SetFontSize(size);
}

void PPDataSetColumnDBCheckBox::SetFontColor(const QColor& color) {
    PPDataSetFieldLink::paint(GetControl(), QPalette::WindowText, color);
    PPDataSetColumn::SetFontColor(color);
}

// commit() tests readOnly_, not the base's ReadOnly, so both must be set here. CreateControl
// starts readOnly_ from Editable.
void PPDataSetColumnDBCheckBox::SetReadOnly(bool readOnly) {
    PPDataSetColumn::SetReadOnly(readOnly);
    readOnly_ = readOnly;
}
