/*
 * Binds a QLineEdit to the column's field through a PPDataSetFieldLink. The field's display text
 * comes in by OnDataChange, and typed text goes out by commit(), called from OnUpdateData,
 * editingFinished and the Enter key. The edit's own modified flag tells typed text from filled
 * text, so no separate flag is kept. Pasting takes another way: pastFromClipboard writes the field
 * directly and then refreshes the edit.
 */
#include "client/base/formats/PPDataSetColumnDBEdit.h"

#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetFieldLink.h"
#include "client/base/kernel/PPMarketplace.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QAction>
#include <QLineEdit>

PPDataSetColumnDBEdit::PPDataSetColumnDBEdit(PPDataSetCFormat* format, const XMLNode& node)
    : PPDataSetColumn(format, node) {}

PPDataSetColumnDBEdit::~PPDataSetColumnDBEdit() {
    // The link and the control go while the editor is whole: their last events find it.
    link_.reset();
    Control.reset();
}

QLineEdit* PPDataSetColumnDBEdit::GetEdit() const {
    return qobject_cast<QLineEdit*>(GetControl());
}

QWidget* PPDataSetColumnDBEdit::CreateControl() {
    link_.reset(new PPDataSetFieldLink(this));
    auto* edit = new QLineEdit;
    // Codes and numbers are typed as they are: no input method composes them.
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    if (qv::upTrim(DefNode.Attributes(QStringLiteral("PASSWORD"))) == QLatin1String("TRUE"))
        edit->setEchoMode(QLineEdit::Password);
    PPDataSetFieldLink::paintStart(edit, Editable);
    edit->setReadOnly(!Editable);
    link_->OnDataChange = [this] {
        if (QLineEdit* e = GetEdit()) {
            // What is being typed stays until it is written.
            if (e->hasFocus() && e->isModified())
                return;
            QVField* field = link_->GetField();
            e->setText(field ? field->text(true) : QString());
            e->setModified(false);
        }
    };
    link_->OnUpdateData = [this] { commit(); };
    link_->Watch(edit, true);
    connect(edit, &QLineEdit::editingFinished, this, [this] { commit(); });
    // The callbacks reach the edit through Control, so it has to be set before setField() binds
    // the link.
    Control.reset(edit);
    setField();
    return Control.release();
}

void PPDataSetColumnDBEdit::commit() {
    QLineEdit* edit = GetEdit();
    if (!edit || !edit->isModified() || edit->isReadOnly())
        return;
    // Cleared before the write for two reasons: the editingFinished that follows Enter finds
    // nothing left to write, and OnDataChange may replace the typed text with the field's display
    // text even while the edit has the focus.
    edit->setModified(false);
    link_->Commit([this, edit] { link_->WriteText(edit->text()); });
}

void PPDataSetColumnDBEdit::setField() {
    // The link exists from CreateControl on; an earlier call does nothing, and CreateControl calls
    // this again. Without ShowContent the link gets an empty field name.
    if (link_)
        link_->SetFieldName(ShowContent ? Code : QString());
}

void PPDataSetColumnDBEdit::SetBackColor(const QColor& color) {
    PPDataSetFieldLink::paint(GetControl(), QPalette::Base, color);
    PPDataSetColumn::SetBackColor(color);
}

void PPDataSetColumnDBEdit::SetFontSize(int size) {
    PPDataSetFieldLink::setFontSize(GetControl(), size);
    PPDataSetColumn::SetFontSize(size);
}

void PPDataSetColumnDBEdit::SetFontColor(const QColor& color) {
    PPDataSetFieldLink::paint(GetControl(), QPalette::Text, color);
    PPDataSetColumn::SetFontColor(color);
}

void PPDataSetColumnDBEdit::SetReadOnly(bool readOnly) {
    PPDataSetColumn::SetReadOnly(readOnly);
    if (QLineEdit* edit = GetEdit())
        edit->setReadOnly(readOnly);
}

void PPDataSetColumnDBEdit::SetPromptButtonOn() {
    QLineEdit* edit = GetEdit();
    if (!edit)
        return;
    // Counts from 0 and is captured by value, so a click reports the index of its own button.
    // Without an edit the method has returned and the count stands.
    const int index = buttons_++;
    QAction* button = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    button->setText(QStringLiteral("…"));
    button->setObjectName(QStringLiteral("qvPromptButton%1").arg(index));
    connect(button, &QAction::triggered, this, PPUserAction([this, index] { OnPromptButtonClicked(this, index); }));
}

int PPDataSetColumnDBEdit::pastFromClipboard(const QString& text, int position) {
    QLineEdit* edit = GetEdit();
    QVField* field = link_ ? link_->GetField() : nullptr;
    PCDataSet* dataSet = Format ? Format->GetDataSource() : nullptr;
    if (!edit || !field || !dataSet)
        return 0;
    // Position 0 means the caret, not the start of the text.
    if (position <= 0)
        position = edit->cursorPosition();
    const QString current = edit->text();
    // A position past the end appends. With "AB12" shown, pasting "xy" at 2 gives "ABxy12" and
    // answers 4; at 9 the position becomes 4, giving "AB12xy" and 6.
    position = qMin(position, int(current.size()));
    dataSet->beginEdit();
    field->setText(current.left(position) + text + current.mid(position));
    dataSet->endEdit();
    link_->Refresh();
    edit->setFocus();
    // Set after the refresh, since setText() moves the caret to the end.
    const int caret = position + int(text.size());
    edit->setCursorPosition(caret);
    edit->deselect();
    return caret;
}

void PPDataSetColumnDBEdit::OnColKeyDown(QObject* sender, unsigned short& key, Qt::KeyboardModifiers shift) {
    // Written before the base class handles the key, which may move the panel on.
    if (key == 13)
        commit();
    PPDataSetColumn::OnColKeyDown(sender, key, shift);
}
