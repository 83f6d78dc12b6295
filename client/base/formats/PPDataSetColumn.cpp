/*
 * Ties one object of a display format to the field named by its Code. SetFieldFormat hooks the
 * column into the field, after which the field's display text comes from GetFieldText and typed
 * text goes through SetFieldText. Control events enter through the On… handlers and are passed on
 * to the format, the data-set service or both. Format, service, data set and field may each be
 * absent, so the code tests for them before use. Several editor hooks are empty here and gain
 * meaning only where a subclass overrides them.
 */
#include "client/base/formats/PPDataSetColumn.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/kernel/PPFrame.h"
#include "core/data/PCDataSet.h"
#include "core/formula/PCFormulaValues.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// These kinds are aligned right by default and obey FieldFormat. Integers are not among them, so
// an integer field without ALIGNMENT gets 0 and shows its plain text even when a display format is
// set.
bool isFloatKind(QVFieldType type) {
    return type == QVFieldType::Float || type == QVFieldType::Currency || type == QVFieldType::BCD ||
           type == QVFieldType::FMTBcd;
}

// Folds three possible gaps (no format, no service, no data set) into one null, so callers need a
// single test.
PCDataSet* dataSetOf(const PPDataSetCFormat* format) {
    PPDomainDataSetSvr* service = format ? format->GetDataSetSvr() : nullptr;
    return service ? service->GetDataSet() : nullptr;
}

} // namespace

// The alignment read here holds only until SetFieldFormat, which assigns it again in either of its
// branches.
PPDataSetColumn::PPDataSetColumn(PPDataSetCFormat* format, const XMLNode& node) : PPDataSetCObject(format, node) {
    if (PCDataSet* dataSet = dataSetOf(format)) {
        const QString alignment = dataSet->GetColAtt(Code, QStringLiteral("ALIGNMENT"));
        if (!alignment.isEmpty())
            Alignment = quint8(PCTools::StrToInt(alignment.trimmed()));
    }
}

PPDataSetColumn::~PPDataSetColumn() = default;

// A null widget gives false, since qobject_cast passes null through; callers rely on this and hand
// over GetControl() untested. A check box is not an edit control, so it never becomes the
// KeyEditor or takes the required colour.
bool PPDataSetColumn::isEditControl(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

QVField* PPDataSetColumn::GetField() const {
    PCDataSet* dataSet = dataSetOf(Format);
    QVTable* table = dataSet ? dataSet->GetDS() : nullptr;
    return table ? table->findField(Code) : nullptr;
}

void PPDataSetColumn::SetFieldFormat(QVTable* dataSet, QVField* field, const QString& displayFormat) {
    PPDataSetCObject::SetFieldFormat(dataSet, field, displayFormat);
    const QString alignment = DefNode.Attributes(QStringLiteral("ALIGNMENT")).trimmed();
    if (alignment.isEmpty())
        Alignment = field && isFloatKind(field->type()) ? 1 : 0;
    else
        Alignment = quint8(PCTools::StrToInt(alignment));
    SetAlignment(Alignment);
    if (!field)
        return;
    // The handlers are stored in the field, which can outlive this column. They carry a weak copy
    // of alive_, which expires with the column, and must test it before they touch this; once it
    // has expired the field falls back to its plain string conversion.
    const std::weak_ptr<char> alive = alive_;
    field->onGetText = [this, alive](QVField& f, QString& text, bool display) {
        if (alive.expired())
            text = f.asString();
        else
            GetFieldText(&f, text, display);
    };
    field->onSetText = [this, alive](QVField& f, const QString& text) {
        if (alive.expired())
            f.setAsString(text);
        else
            SetFieldText(&f, text);
    };
}

// The column's flag is set even when the data set is closed; the field is touched only while its
// table is active.
void PPDataSetColumn::SetReadOnly(bool readOnly) {
    ReadOnly = readOnly;
    PCDataSet* dataSet = dataSetOf(Format);
    if (dataSet && dataSet->GetDS() && dataSet->GetDS()->active())
        if (QVField* field = GetField())
            field->setReadOnly(readOnly);
}

void PPDataSetColumn::SetFocused(bool) {
    QWidget* control = GetControl();
    if (!Visible || !control || control->focusPolicy() == Qt::NoFocus || !control->isEnabled() || !GetField())
        return;
    control->setFocus();
}

bool PPDataSetColumn::GetFocused() const {
    return GetControl() && GetControl()->hasFocus();
}

// KeyEditor is set before the event is raised, so that the format's handler finds the editor the
// key belongs to, or null for a control that is no editor. The key travels by reference, so a
// change made by the handler reaches the caller.
void PPDataSetColumn::OnColKeyDown(QObject*, unsigned short& key, Qt::KeyboardModifiers shift) {
    if (!Format)
        return;
    Format->KeyEditor = isEditControl(GetControl()) ? GetControl() : nullptr;
    Format->EventColKeyDown(this, key, shift);
}

void PPDataSetColumn::OnColKeyUp(QObject*, unsigned short& key, Qt::KeyboardModifiers shift) {
    if (!Format)
        return;
    Format->KeyEditor = isEditControl(GetControl()) ? GetControl() : nullptr;
    Format->EventColKeyUp(this, key, shift);
}

void PPDataSetColumn::OnColDblClicked(QObject*) {
    if (Format)
        Format->EventColDblClicked(this);
}

void PPDataSetColumn::OnColClicked(QObject*) {
    if (Format)
        Format->EventColClicked(this);
}

void PPDataSetColumn::OnColExit(QObject*) {
    if (!Format)
        return;
    Format->EventColExit(this);
    if (PPDomainDataSetSvr* service = Format->GetDataSetSvr())
        service->OnColExit(this, Code);
}

void PPDataSetColumn::OnColEnter(QObject*) {
    if (PPDomainDataSetSvr* service = Format ? Format->GetDataSetSvr() : nullptr)
        service->OnColEnter(this, Code);
}

// Whichever button was pressed, the lookup is chosen by the column's Code alone.
void PPDataSetColumn::OnPromptButtonClicked(QObject*, int) {
    if (PPDomainDataSetSvr* service = Format ? Format->GetDataSetSvr() : nullptr)
        service->AttendeePrompt(Code);
}

// ShowContent is what GetFieldText tests. Showing the content again does not undo the three
// settings made below, so a caller that wants the column editable again must set them itself.
void PPDataSetColumn::SetShowContent(bool show) {
    ShowContent = show;
    if (show)
        return;
    SetEditable(false);
    SetReadOnly(true);
    SetFontColor(BackColor);
}

void PPDataSetColumn::GetFieldText(QVField* field, QString& text, bool) {
    if (!ShowContent || !field) {
        text.clear();
        return;
    }
    if (!FieldFormat.isEmpty() && isFloatKind(field->type())) {
        // A null number shows as blank and not as a formatted zero.
        text = field->isNull() ? QString() : PCTools::FormatFloat(FieldFormat, field->asFloat());
        return;
    }
    text = field->asString();
}

// The whole conversion, including the posting of a cleared field, runs inside the try, so a
// failure to post gets the same prefix as a failure to convert.
void PPDataSetColumn::SetFieldText(QVField* field, const QString& text) {
    if (!field)
        return;
    try {
        if (text.trimmed().isEmpty()) {
            field->clear();
            clearEditorContent();
            if (PCDataSet* dataSet = dataSetOf(Format))
                dataSet->endEdit();
        } else if (PCTools::IsNumberFieldType(field->type())) {
            // Thousands separators are dropped before conversion: "1,234.50" is stored from
            // "1234.50".
            field->setAsString(QString(text).remove(QLatin1Char(',')));
        } else if (field->type() == QVFieldType::DateTime) {
            field->setValue(PCVariant::dateTime(PCTools::ConvertDate(text)));
        } else {
            field->setAsString(text);
        }
    } catch (const std::exception& e) {
        throw Exception(QStringLiteral("输入错误:") + qv::messageOf(e));
    }
}

// The plain flags are tested first, then the format's condition, then the column's. A condition
// that is present but has no service to evaluate it counts as not holding, so the column is then
// not editable.
bool PPDataSetColumn::GetIsEditable() {
    if (!Editable || !Format || Format->GetReadOnly())
        return false;
    PPDomainDataSetSvr* service = Format->GetDataSetSvr();
    // A condition holds by the one truth test of conditions: true, a non-zero number, "TRUE".
    if (!Format->EditableCondition.isEmpty() &&
        !(service && pcformula::conditionHolds(service->GetValues(Format->EditableCondition))))
        return false;
    if (EditableCondition.trimmed().isEmpty())
        return true;
    return service && pcformula::conditionHolds(service->GetValues(EditableCondition));
}

// SetFieldText calls this after clearing the field, so that a subclass whose editor keeps text of
// its own can empty it too.
void PPDataSetColumn::clearEditorContent() {}

void PPDataSetColumn::setField() {}

void PPDataSetColumn::SetPromptButtonOn() {}

void PPDataSetColumn::setRequiredStyle() {
    QWidget* control = GetControl();
    if (!Editable || !isEditControl(control))
        return;
    // Only the Base role of a copied palette is changed, which leaves the control's other colours
    // as they were.
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, PPFrame::styleRequiredCol().Color);
    control->setPalette(palette);
}

void PPDataSetColumn::setFieldValueNameList(const QString&) {}

void PPDataSetColumn::setInitialPopupEvent(std::function<void(QObject*)>, PCDataSet*, const QString&, const QString&,
                                           int) {}

int PPDataSetColumn::pastFromClipboard(const QString&, int) {
    return 0;
}
