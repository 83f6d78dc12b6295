/*
 * Joins one column object to a row of the card view. The constructor puts the node's settings into
 * the row, and later setters write to the same row, several of them telling the card format
 * through RowsChanged. Colours and hints take a separate path: updateRecordColor evaluates the
 * formulas and stores the results in RowColors under the table's current record number, while
 * GetRowColors and GetCellHint only read that cache. The row may be null, so code that writes to
 * it tests it first.
 */
#include "client/base/formats/PPDataSetColumnEQCardRow.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "core/base/PCVariantConvert.h"
#include "core/data/PCDataSet.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

namespace {

// A colour text of a card row's formula: names and numbers only. The "#RRGGBB" form is the grid
// columns' alone, so it is refused here like any other text that is no colour.
QColor cardColorOf(const QString& text) {
    // Only the first character is tested; a padded text is caught as well because
    // updateRecordColor trims before calling.
    if (text.startsWith(QLatin1Char('#')))
        throw VariantConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return PPDataSetCObject::ColorOf(text);
}

} // namespace

PPDataSetColumnEQCardRow::PPDataSetColumnEQCardRow(PPDataSetCFormat* format, ViewRow* row, const XMLNode& node)
    : PPDataSetColumn(format, node) {
    CardRow = row;
    const QString rowCount = DefNode.Attributes(QStringLiteral("ROWCOUNT")).trimmed();
    // A blank ROWCOUNT counts as 0, and 0 or less leaves the row's own LineCount as it is.
    RowCount = rowCount.isEmpty() ? 0 : PCTools::StrToInt(rowCount);
    if (RowCount > 0 && CardRow)
        CardRow->LineCount = RowCount;
    Password = qv::upTrim(DefNode.Attributes(QStringLiteral("PASSWORD"))) == QLatin1String("TRUE");
    // Without a formula the cache stays null, and the colour methods take that null as their sign
    // to return early.
    if (!BColorExp.isEmpty() || !FColorExp.isEmpty() || !HintExp.isEmpty())
        RowColors = std::make_unique<QHash<int, PPDataSetColumnEQColorOfRow>>();
    if (!CardRow)
        return;
    PPDomainDataSetSvr* service = format ? format->GetDataSetSvr() : nullptr;
    CardRow->Caption =
        Marketplace ? Marketplace->Translate(GetLabel(), service ? service->GetERI() : QString()) : GetLabel();
    CardRow->CaptionRow = qv::upTrim(DefNode.Attributes(QStringLiteral("CAPTION"))) == QLatin1String("TRUE");
    // The callback holds this object's address, so the destructor has to take it off the row
    // again.
    CardRow->OnGetCellHint = [this](int recordIndex, QString& hint) { GetCellHint(recordIndex, hint); };
    CardRow->ReadOnly = !Editable;
    applySharedStyle();
}

PPDataSetColumnEQCardRow::~PPDataSetColumnEQCardRow() {
    // The row is written to here, so it must still exist when the column object is deleted.
    if (CardRow)
        CardRow->OnGetCellHint = nullptr;
}

// Gives null for a missing format and for one of another class, which is why callers test the
// result.
PPDataSetCFormatEQGridCard* PPDataSetColumnEQCardRow::card() const {
    return qobject_cast<PPDataSetCFormatEQGridCard*>(Format);
}

// Chooses by Editable alone, so it overwrites an own text colour or the required style set before
// it.
void PPDataSetColumnEQCardRow::applySharedStyle() {
    if (!CardRow)
        return;
    if (Editable) {
        CardRow->ContentStyleKind = ViewRow::Style::Normal;
        CardRow->ContentStyle = PPFrame::styleNormal();
    } else {
        CardRow->ContentStyleKind = ViewRow::Style::ReadOnlyCol;
        CardRow->ContentStyle = PPFrame::styleReadOnlyCol();
    }
    if (PPDataSetCFormatEQGridCard* format = card())
        format->RowsChanged();
}

void PPDataSetColumnEQCardRow::SetAlignment(quint8 alignment) {
    PPDataSetColumn::SetAlignment(alignment);
    if (!CardRow)
        return;
    // 1 is right and 2 is centre; any other number, 0 included, falls to left.
    CardRow->Alignment = alignment == 1 ? Qt::AlignRight : alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
}

void PPDataSetColumnEQCardRow::SetFontColor(const QColor& color) {
    PPDataSetCObject::SetFontColor(color);
    if (!CardRow)
        return;
    // An own style of default settings but the text colour.
    ContentStyle = std::make_unique<TPPEditStyle>();
    ContentStyle->TextColor = color;
    CardRow->ContentStyleKind = ViewRow::Style::Own;
    CardRow->ContentStyle = *ContentStyle;
    if (PPDataSetCFormatEQGridCard* format = card())
        format->RowsChanged();
}

void PPDataSetColumnEQCardRow::SetObjParent(QWidget* parent) {
    if (parent && CardRow) {
        setField();
        applySharedStyle();
    }
    // The Tag is the object's place at this moment, or -1 without a format. It is refreshed with a
    // null parent too, when binding and style are left alone.
    if (CardRow)
        CardRow->Tag = Format ? Format->getIndexOfObject(this) : -1;
}

void PPDataSetColumnEQCardRow::setField() {
    if (!CardRow)
        return;
    CardRow->FieldName.clear();
    CardRow->FieldName = Code;
    if (PPDataSetCFormatEQGridCard* format = card())
        format->RowsChanged();
}

void PPDataSetColumnEQCardRow::SetReadOnly(bool readOnly) {
    PPDataSetColumn::SetReadOnly(readOnly);
    if (CardRow)
        CardRow->ReadOnly = readOnly;
    if (PPDataSetCFormatEQGridCard* format = card())
        format->RowsChanged();
}

void PPDataSetColumnEQCardRow::SetFocused(bool) {
    if (PPDataSetCFormatEQGridCard* format = card())
        format->SetActiveColName(Code);
}

bool PPDataSetColumnEQCardRow::GetFocused() const {
    PPDataSetCFormatEQGridCard* format = card();
    // Without the CardRow test, a null focused row would equal a null CardRow and count as focus.
    return format && CardRow && format->FocusedRow() == CardRow;
}

void PPDataSetColumnEQCardRow::SetPromptButtonOn() {
    // The subclass constructors set EditorKind, so this has to run after them; check box, date,
    // image and memo rows are left without a button.
    if (!CardRow || CardRow->EditorKind != Editor::Edit)
        return;
    CardRow->ShowEditButtons = true;
    CardRow->OnPromptButton = [this] { OnPromptButtonClicked(nullptr, 0); };
    if (PPDataSetCFormatEQGridCard* format = card())
        format->RowsChanged();
}

void PPDataSetColumnEQCardRow::setRequiredStyle() {
    // A read-only row keeps its style. SetObjParent with a parent puts the shared style back, so
    // the required style has to be set after it.
    if (!Editable || !CardRow)
        return;
    CardRow->ContentStyleKind = ViewRow::Style::RequiredCol;
    CardRow->ContentStyle = PPFrame::styleRequiredCol();
    if (PPDataSetCFormatEQGridCard* format = card())
        format->RowsChanged();
}

void PPDataSetColumnEQCardRow::GetFieldText(QVField* field, QString& text, bool display) {
    PPDataSetColumn::GetFieldText(field, text, display);
    // The mask covers the text the base method produced, so "abc" becomes "***"; an empty text
    // stays empty and still shows that there is no value.
    if (Password && !text.isEmpty())
        text = QString(text.size(), QLatin1Char('*'));
}

void PPDataSetColumnEQCardRow::updateRecordColor() {
    QVTable* table = Format ? Format->GetDataSet() : nullptr;
    PPDomainDataSetSvr* service = Format ? Format->GetDataSetSvr() : nullptr;
    if (!RowColors || !table || !table->active() || !service)
        return;
    const int recNo = table->recNo();
    // An empty formula or a blank result gives an invalid colour, which GetRowColors reads as
    // none. A text that is no colour raises the conversion error before anything is stored for the
    // record.
    const auto colorOf = [service](const QString& formula) {
        if (formula.isEmpty())
            return QColor();
        const QString text = VariantToString(service->GetValues(formula)).trimmed();
        return text.isEmpty() ? QColor() : cardColorOf(text);
    };
    const QColor back = colorOf(BColorExp);
    const QColor font = colorOf(FColorExp);
    const QString hint = HintExp.isEmpty() ? QString() : VariantToString(service->GetValues(HintExp));
    const int key = recNo;
    // An entry already there wins, so a changed record needs updateColor, which removes the old
    // entry first.
    if (!RowColors->contains(key))
        RowColors->insert(key, PPDataSetColumnEQColorOfRow(recNo, hint, font, back));
}

void PPDataSetColumnEQCardRow::updateColor() {
    QVTable* table = Format ? Format->GetDataSet() : nullptr;
    if (!RowColors || !table)
        return;
    // The old entry goes before the new one is worked out, so if the table is inactive or a
    // formula fails, the record is left with no entry.
    RowColors->remove(table->recNo());
    updateRecordColor();
}

void PPDataSetColumnEQCardRow::clearRecordColors() {
    if (RowColors)
        RowColors->clear();
}

void PPDataSetColumnEQCardRow::GetRowColors(int recNo, QColor& backColor, QColor& fontColor) const {
    if (!RowColors)
        return;
    // Background and font are decided separately: an entry with only a font colour changes
    // fontColor and leaves backColor to the caller.
    const auto entry = RowColors->constFind(recNo);
    if (entry == RowColors->constEnd())
        return;
    // An entry without a colour leaves the caller's.
    if (entry->BackColor.isValid())
        backColor = entry->BackColor;
    if (entry->FontColor.isValid())
        fontColor = entry->FontColor;
}

void PPDataSetColumnEQCardRow::GetCellHint(int recordIndex, QString& hint) const {
    if (!RowColors || HintExp.trimmed().isEmpty() || recordIndex < 0)
        return;
    // The cache counts records from 1 and the view from 0, so index 0 reads the entry of record 1
    // and index 4 that of record 5.
    const auto entry = RowColors->constFind(recordIndex + 1);
    if (entry != RowColors->constEnd() && !entry->Hint.trimmed().isEmpty())
        hint = entry->Hint;
}

int PPDataSetColumnEQCardRow::pastFromClipboard(const QString& text, int) {
    PPDomainDataSetSvr* service = Format ? Format->GetDataSetSvr() : nullptr;
    PCDataSet* dataSet = service ? service->GetDataSet() : nullptr;
    QVField* field = GetField();
    if (!dataSet || !field)
        return 0;
    dataSet->beginEdit();
    // Appends rather than replaces: "ab" with "cd" pasted becomes "abcd". The change stands
    // between beginEdit and endEdit so that it is posted as one edit.
    field->setAsString(field->asString() + text);
    dataSet->endEdit();
    return 0;
}
