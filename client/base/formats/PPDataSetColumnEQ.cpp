/*
 * Keeps the state of one grid column and caches colours and hints by record number. The
 * constructor reads the node's attributes and makes the ViewColumn; SetObjParent, setField and the
 * setters then update that struct for the grid's view to read. GridColumn is null for an object
 * without a column of its own, so the methods that touch it test it first. Colour formulas run
 * against the service's current record in updateRecordColor, while GetRowColors and GetCellHint
 * only look up what was stored and evaluate nothing.
 */
#include "client/base/formats/PPDataSetColumnEQ.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormatEQGrid.h"
#include "client/base/kernel/PPFrame.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPRecordOperations.h"
#include "core/base/PCVariantConvert.h"
#include "core/data/PCDataSet.h"
#include "core/gui/PCToolsGui.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QApplication>
#include <QClipboard>

namespace {

// Without a Marketplace the label comes back untranslated; without a service it is translated with
// an empty ERI.
QString translatedLabel(PPDataSetCFormat* format, const QString& label) {
    if (!Marketplace)
        return label;
    PPDomainDataSetSvr* service = format ? format->GetDataSetSvr() : nullptr;
    return Marketplace->Translate(label, service ? service->GetERI() : QString());
}

bool tableOpen(PPDataSetCFormat* format) {
    QVTable* table = format ? format->GetDataSet() : nullptr;
    return table && table->active();
}

} // namespace

PPDataSetColumnEQ::PPDataSetColumnEQ(PPDataSetCFormat* format, const XMLNode& node, bool hasColumn)
    : PPDataSetColumn(format, node) {
    const QString headerSize = DefNode.Attributes(QStringLiteral("HEADERFONTSIZE")).trimmed();
    HeaderFontSize = headerSize.isEmpty() ? 0 : PCTools::StrToInt(headerSize);
    LabelExp = DefNode.Attributes(QStringLiteral("LABELEXP"));
    // The column's own size wins: with 11 on the format, a HEADERFONTSIZE of 9 stays 9, while a
    // blank or 0 becomes 11.
    if (HeaderFontSize == 0 && format && format->HeaderFontSize > 0)
        HeaderFontSize = format->HeaderFontSize;
    Password = qv::upTrim(DefNode.Attributes(QStringLiteral("PASSWORD"))) == QLatin1String("TRUE");
    // The cache exists only for a column with at least one formula; the colour methods take a null
    // RowColors as nothing to do.
    if (!BColorExp.isEmpty() || !FColorExp.isEmpty() || !HintExp.isEmpty())
        RowColors = std::make_unique<QHash<int, PPDataSetColumnEQColorOfRow>>();
    if (!hasColumn)
        return;
    // column_ owns the struct and GridColumn is the plain pointer used everywhere else, valid as
    // long as this object lives.
    column_ = std::make_unique<ViewColumn>();
    GridColumn = column_.get();
    GridColumn->Width = ObjRect.Right - ObjRect.Left;
    // Inside the constructor this calls the GetLabel of this class, even when a subclass overrides
    // it.
    GridColumn->Caption = translatedLabel(format, GetLabel());
    GridColumn->ReadOnly = !Editable;
    // A column that may never be typed into looks like the read-only columns everywhere.
    if (!Editable)
        GridColumn->ContentColor = PPFrame::styleReadOnlyCol().Color;
}

PPDataSetColumnEQ::~PPDataSetColumnEQ() = default;

void PPDataSetColumnEQ::init() {
    PPDataSetColumn::init();
}

PPDataSetCFormatEQGrid* PPDataSetColumnEQ::grid() const {
    // Null when the format is of another kind or there is none.
    return qobject_cast<PPDataSetCFormatEQGrid*>(Format);
}

QString PPDataSetColumnEQ::valueMapText() const {
    const QString expression = DefNode.Attributes(QStringLiteral("EXPRESSION")).trimmed();
    if (!expression.isEmpty())
        return expression;
    PPDomainDataSetSvr* service = Format ? Format->GetDataSetSvr() : nullptr;
    PPRecordOperations* operations = PPRecordOperations::current();
    if (!service || !operations)
        return QString();
    return operations->GetFieldExpression(service->GetERI(), Code).trimmed();
}

QString PPDataSetColumnEQ::GetLabel() const {
    PPDomainDataSetSvr* service = Format ? Format->GetDataSetSvr() : nullptr;
    if (!LabelExp.trimmed().isEmpty() && service && tableOpen(Format))
        return VariantToString(service->GetValues(LabelExp));
    return Label;
}

void PPDataSetColumnEQ::GetFieldText(QVField* field, QString& text, bool display) {
    PPDataSetColumn::GetFieldText(field, text, display);
    // Masks whatever the base class returns, for display or not, and keeps the length: "abc"
    // becomes "***". An empty text stays empty, so a blank field can be told from a filled one.
    if (Password && !text.isEmpty())
        text = QString(text.size(), QLatin1Char('*'));
}

void PPDataSetColumnEQ::SetFontSize(int size) {
    if (!GridColumn)
        return;
    // Goes to the column's struct alone; the base class is not called, as there is no control to
    // set.
    GridColumn->ContentFontSize = size;
}

void PPDataSetColumnEQ::SetFontColor(const QColor& color) {
    if (!GridColumn)
        return;
    // The text colour only: the background stays.
    GridColumn->TextColor = color;
}

void PPDataSetColumnEQ::SetObjParent(QWidget* parent) {
    // With a null parent only the tag below is renewed; width, sum and visibility keep their
    // values.
    if (parent && GridColumn) {
        setField();
        GridColumn->Width = ObjRect.Right - ObjRect.Left;
        QString sumFormat = DefNode.Attributes(QStringLiteral("SUMFORMAT")).trimmed();
        // The footer falls back on the field's own format, so a sum looks like the values above it
        // unless SUMFORMAT says otherwise.
        if (sumFormat.isEmpty())
            sumFormat = FieldFormat;
        // Any text in SUMARY asks for a sum.
        GridColumn->Sum = !DefNode.Attributes(QStringLiteral("SUMARY")).trimmed().isEmpty();
        GridColumn->SumFormat = GridColumn->Sum ? sumFormat : QString();
    }
    if (GridColumn)
        GridColumn->Tag = Format ? Format->getIndexOfObject(this) : -1;
}

void PPDataSetColumnEQ::SetFieldFormat(QVTable* dataSet, QVField* field, const QString& displayFormat) {
    const QString own = DefNode.Attributes(QStringLiteral("FORMAT")).trimmed();
    PPDataSetColumn::SetFieldFormat(dataSet, field, own.isEmpty() ? displayFormat : own);
}

void PPDataSetColumnEQ::setField() {
    if (!GridColumn)
        return;
    // Only an open table can tell whether the field exists; while it is closed the column keeps
    // its earlier visibility.
    if (tableOpen(Format))
        GridColumn->Hidden = GetField() == nullptr;
    // Only a formula's caption is made again; a fixed label keeps the translated caption from the
    // constructor.
    if (!LabelExp.trimmed().isEmpty())
        GridColumn->Caption = GetLabel();
}

void PPDataSetColumnEQ::SetReadOnly(bool readOnly) {
    PPDataSetColumn::SetReadOnly(readOnly);
    if (GridColumn)
        GridColumn->ReadOnly = readOnly;
}

void PPDataSetColumnEQ::setRequiredStyle() {
    // A column that is not editable keeps its read-only colour even when its field is required.
    if (Editable && GridColumn)
        GridColumn->ContentColor = PPFrame::styleRequiredCol().Color;
}

// The formulas see the service's current record, so the caller must already stand on the row it
// wants. Blank formulas leave their part of the entry at its default, and without a service the
// whole entry stays so and is not counted.
PPDataSetColumnEQColorOfRow PPDataSetColumnEQ::evaluateColors() {
    PPDataSetColumnEQColorOfRow entry;
    PPDomainDataSetSvr* service = Format ? Format->GetDataSetSvr() : nullptr;
    if (!service)
        return entry;
    ++ColorEvaluations;
    if (!BColorExp.trimmed().isEmpty())
        entry.BackColor = ColorOf(PCTools::ColorToHex(VariantToString(service->GetValues(BColorExp))));
    if (!FColorExp.trimmed().isEmpty())
        entry.FontColor = ColorOf(PCTools::ColorToHex(VariantToString(service->GetValues(FColorExp))));
    if (!HintExp.trimmed().isEmpty())
        entry.Hint = VariantToString(service->GetValues(HintExp));
    return entry;
}

void PPDataSetColumnEQ::updateRecordColor() {
    QVTable* table = Format ? Format->GetDataSet() : nullptr;
    // Record numbers start at 1; a smaller one means there is no current record to store an entry
    // for.
    if (!RowColors || !table || !table->active() || table->recNo() < 1)
        return;
    PPDataSetColumnEQColorOfRow entry = evaluateColors();
    entry.RecNo = table->recNo();
    // Replaces an entry already kept for this record, so repeated passes do not pile up.
    RowColors->insert(table->recNo(), entry);
}

void PPDataSetColumnEQ::updateColor() {
    QVTable* table = Format ? Format->GetDataSet() : nullptr;
    if (!RowColors || !table || !table->active() || table->recNo() < 1)
        return;
    // Only the current record's entry is made again.
    RowColors->remove(table->recNo());
    updateRecordColor();
}

void PPDataSetColumnEQ::clearRecordColors() {
    // Empties the table but keeps it, since a null RowColors would turn the cache off for good.
    if (RowColors)
        RowColors->clear();
}

void PPDataSetColumnEQ::GetRowColors(int recNo, QColor& backColor, QColor& fontColor) const {
    if (!RowColors)
        return;
    const auto entry = RowColors->constFind(recNo);
    if (entry == RowColors->constEnd())
        return;
    // A stored entry overwrites both arguments, also where one of the two formulas was blank; only
    // a missing entry leaves them alone.
    backColor = entry->BackColor;
    fontColor = entry->FontColor;
}

void PPDataSetColumnEQ::GetCellHint(int recordIndex, QString& hint) const {
    if (!RowColors || HintExp.trimmed().isEmpty() || recordIndex < 0)
        return;
    // The index counts from 0 and the cache from 1, so index 4 finds the entry of record 5.
    const auto entry = RowColors->constFind(recordIndex + 1);
    if (entry != RowColors->constEnd() && !entry->Hint.trimmed().isEmpty())
        hint = entry->Hint;
}

// The position is ignored and the user's clipboard content is replaced. The text lands in
// whichever editor has the focus, so the cell must be in editing before the call; 0 is returned
// because no caret position is known here.
int PPDataSetColumnEQ::pastFromClipboard(const QString& text, int) {
    QApplication::clipboard()->setText(text);
    // 86 is the key code of V.
    PCToolsGui::SendVKeyCtrlKey(86);
    return 0;
}
