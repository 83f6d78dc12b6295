/*
 * Edits a field that holds RTF in a rich-text editor. OnDataChange parses the field's RTF into the
 * document and commit writes the document out as RTF, both through PPRtfText and both called by
 * the link. The document's modified flag separates the user's typing from filled-in text: a data
 * change spares modified text while the editor has the focus, and commit skips a document that is
 * not modified. pastFromClipboard changes the document first and then stores the whole of it in
 * the field.
 */
#include "client/base/formats/PPDataSetColumnDBRich.h"

#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetColumnDBMemo.h"
#include "client/base/formats/PPDataSetFieldLink.h"
#include "client/base/formats/PPRtfText.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"

#include <QTextCursor>
#include <QTextEdit>

PPDataSetColumnDBRich::PPDataSetColumnDBRich(PPDataSetCFormat* format, const XMLNode& node)
    : PPDataSetColumn(format, node) {}

PPDataSetColumnDBRich::~PPDataSetColumnDBRich() {
    // Dropped before the control, since its callbacks reach the editor through this object.
    link_.reset();
    Control.reset();
}

QTextEdit* PPDataSetColumnDBRich::GetRich() const {
    return qobject_cast<QTextEdit*>(GetControl());
}

QWidget* PPDataSetColumnDBRich::CreateControl() {
    link_.reset(new PPDataSetFieldLink(this));
    auto* rich = new QTextEdit;
    rich->setAcceptRichText(true);
    rich->setLineWrapMode(QTextEdit::WidgetWidth);
    rich->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    rich->setTabChangesFocus(true);
    ScrollBarText = DefNode.Attributes(QStringLiteral("SCROLLBAR")).trimmed();
    PPDataSetColumnDBMemo::applyScrollBars(rich, ScrollBarText);
    PPDataSetFieldLink::paintStart(rich, Editable);
    rich->setReadOnly(!Editable);
    link_->OnDataChange = [this] {
        if (QTextEdit* r = GetRich()) {
            // What is being typed stays until it is written.
            if (r->hasFocus() && r->document()->isModified())
                return;
            QVField* field = link_->GetField();
            // Asks for the field's text with false, where the memo passes true: the parser needs
            // the stored RTF, not a text formatted for display.
            PPRtfText::read(field ? field->text(false) : QString(), *r->document());
            r->document()->setModified(false);
        }
    };
    link_->OnUpdateData = [this] { commit(); };
    link_->Watch(rich);
    Control.reset(rich);
    setField();
    return Control.release();
}

void PPDataSetColumnDBRich::commit() {
    QTextEdit* rich = GetRich();
    // A read-only editor writes nothing, not even typing left from before it was locked.
    if (!rich || !rich->document()->isModified() || rich->isReadOnly())
        return;
    // Cleared ahead of the write, so that a nested commit returns at once.
    rich->document()->setModified(false);
    link_->Commit([this, rich] { link_->WriteText(PPRtfText::write(*rich->document())); });
}

void PPDataSetColumnDBRich::setField() {
    if (link_)
        link_->SetFieldName(ShowContent ? Code : QString());
}

void PPDataSetColumnDBRich::SetBackColor(const QColor& color) {
    PPDataSetFieldLink::paint(GetControl(), QPalette::Base, color);
    PPDataSetColumn::SetBackColor(color);
}

void PPDataSetColumnDBRich::SetFontSize(int size) {
    PPDataSetFieldLink::setFontSize(GetControl(), size);
    PPDataSetColumn::SetFontSize(size);
}

void PPDataSetColumnDBRich::SetFontColor(const QColor& color) {
    PPDataSetFieldLink::paint(GetControl(), QPalette::Text, color);
    PPDataSetColumn::SetFontColor(color);
}

void PPDataSetColumnDBRich::SetReadOnly(bool readOnly) {
    PPDataSetColumn::SetReadOnly(readOnly);
    if (QTextEdit* rich = GetRich())
        rich->setReadOnly(readOnly);
}

void PPDataSetColumnDBRich::OnColKeyDown(QObject* sender, unsigned short& key, Qt::KeyboardModifiers shift) {
    // Enter, Up and Down do not reach the base handler, so they stay with the text.
    if (key == 13 || key == 38 || key == 40)
        return;
    PPDataSetColumn::OnColKeyDown(sender, key, shift);
}

// Returns the caret position after the insertion, or 0 when the editor, field or data set is
// missing. The position counts shown characters, not RTF code: with a bold "abcd" shown, "XY" at 2
// returns 4, and a position of 9 is first cut to 4.
int PPDataSetColumnDBRich::pastFromClipboard(const QString& text, int position) {
    QTextEdit* rich = GetRich();
    QVField* field = link_ ? link_->GetField() : nullptr;
    PCDataSet* dataSet = Format ? Format->GetDataSource() : nullptr;
    if (!rich || !field || !dataSet)
        return 0;
    if (position <= 0)
        position = rich->textCursor().position();
    position = qMin(position, int(rich->toPlainText().size()));
    // A cursor of its own carries no selection, so the insertion replaces nothing the user has
    // selected. The new text takes the character format at that place.
    QTextCursor cursor(rich->document());
    cursor.setPosition(position);
    cursor.insertText(text);
    // The insertion has set the flag. Left on, it would make OnDataChange skip the refill while
    // the editor has the focus, and commit would write the same text once more.
    rich->document()->setModified(false);
    // Taken before the edit begins: the record's change shows the field again in the editor.
    const QString rtf = PPRtfText::write(*rich->document());
    dataSet->beginEdit();
    field->setText(rtf);
    dataSet->endEdit();
    link_->Refresh();
    rich->setFocus();
    const int caret = position + int(text.size());
    // Fetched only after the refresh, which may have filled the document anew and moved the caret.
    QTextCursor at = rich->textCursor();
    at.setPosition(caret);
    rich->setTextCursor(at);
    return caret;
}
