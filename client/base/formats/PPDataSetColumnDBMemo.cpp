/*
 * Edits a field's text in a plain multi-line editor. The link drives both directions: OnDataChange
 * fills the memo from the field, and OnUpdateData calls commit, which writes the text back. The
 * document's modified flag is the state they share: it marks typing not yet written, keeps a data
 * change from overwriting that typing while the memo has the focus, and tells commit whether there
 * is anything to write. pastFromClipboard goes past commit and sets the field directly within an
 * edit of the data set.
 */
#include "client/base/formats/PPDataSetColumnDBMemo.h"

#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetFieldLink.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

PPDataSetColumnDBMemo::PPDataSetColumnDBMemo(PPDataSetCFormat* format, const XMLNode& node)
    : PPDataSetColumn(format, node) {}

PPDataSetColumnDBMemo::~PPDataSetColumnDBMemo() {
    // The link's callbacks use this object and the memo, so it is dropped before the control.
    link_.reset();
    Control.reset();
}

void PPDataSetColumnDBMemo::applyScrollBars(QAbstractScrollArea* area, const QString& scrollBar) {
    const QString kind = qv::upTrim(scrollBar);
    // Each bar is switched off only by the other bar's word or by NONE, so a blank or unknown word
    // gives both. A bar that is on shows even when the text fits.
    const bool vertical = kind != QLatin1String("HORIZON") && kind != QLatin1String("NONE");
    const bool horizontal = kind != QLatin1String("VERTICAL") && kind != QLatin1String("NONE");
    area->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

QPlainTextEdit* PPDataSetColumnDBMemo::GetMemo() const {
    return qobject_cast<QPlainTextEdit*>(GetControl());
}

QWidget* PPDataSetColumnDBMemo::CreateControl() {
    link_.reset(new PPDataSetFieldLink(this));
    auto* memo = new QPlainTextEdit;
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Tab leaves the memo instead of putting a tab character into the text.
    memo->setTabChangesFocus(true);
    ScrollBarText = DefNode.Attributes(QStringLiteral("SCROLLBAR")).trimmed();
    applyScrollBars(memo, ScrollBarText);
    PPDataSetFieldLink::paintStart(memo, Editable);
    memo->setReadOnly(!Editable);
    link_->OnDataChange = [this] {
        if (QPlainTextEdit* m = GetMemo()) {
            // What is being typed stays until it is written.
            if (m->hasFocus() && m->document()->isModified())
                return;
            QVField* field = link_->GetField();
            m->setPlainText(field ? field->text(true) : QString());
            // Filling is not typing: with the flag clear, commit does not write the shown text
            // back.
            m->document()->setModified(false);
        }
    };
    link_->OnUpdateData = [this] { commit(); };
    link_->Watch(memo);
    Control.reset(memo);
    setField();
    return Control.release();
}

void PPDataSetColumnDBMemo::commit() {
    QPlainTextEdit* memo = GetMemo();
    // Typing that is still unwritten when the memo turns read-only is not written afterwards.
    if (!memo || !memo->document()->isModified() || memo->isReadOnly())
        return;
    // Cleared before the write, so a commit that comes in again meanwhile finds nothing to do.
    memo->document()->setModified(false);
    link_->Commit([this, memo] { link_->WriteText(memo->toPlainText()); });
}

void PPDataSetColumnDBMemo::setField() {
    if (link_)
        link_->SetFieldName(ShowContent ? Code : QString());
}

void PPDataSetColumnDBMemo::SetBackColor(const QColor& color) {
    PPDataSetFieldLink::paint(GetControl(), QPalette::Base, color);
    PPDataSetColumn::SetBackColor(color);
}

void PPDataSetColumnDBMemo::SetFontSize(int size) {
    PPDataSetFieldLink::setFontSize(GetControl(), size);
    PPDataSetColumn::SetFontSize(size);
}

void PPDataSetColumnDBMemo::SetFontColor(const QColor& color) {
    PPDataSetFieldLink::paint(GetControl(), QPalette::Text, color);
    PPDataSetColumn::SetFontColor(color);
}

void PPDataSetColumnDBMemo::SetReadOnly(bool readOnly) {
    PPDataSetColumn::SetReadOnly(readOnly);
    if (QPlainTextEdit* memo = GetMemo())
        memo->setReadOnly(readOnly);
}

void PPDataSetColumnDBMemo::OnColKeyDown(QObject* sender, unsigned short& key, Qt::KeyboardModifiers shift) {
    // New lines and moving the caret belong to the text.
    if (key == 13 || key == 38 || key == 40)
        return;
    PPDataSetColumn::OnColKeyDown(sender, key, shift);
}

// Returns the caret position after the inserted text, or 0 when the memo, field or data set is
// missing. With "abcd" shown, "XY" at position 2 makes "abXYcd" and returns 4; a position of 9 is
// cut to 4 and appends.
int PPDataSetColumnDBMemo::pastFromClipboard(const QString& text, int position) {
    QPlainTextEdit* memo = GetMemo();
    QVField* field = link_ ? link_->GetField() : nullptr;
    PCDataSet* dataSet = Format ? Format->GetDataSource() : nullptr;
    if (!memo || !field || !dataSet)
        return 0;
    // Position 0 cannot mean the start of the text: it stands for the caret, as negative values
    // do.
    if (position <= 0)
        position = memo->textCursor().position();
    // Taken from the memo, not the field, so typing not yet written goes into the field along with
    // the insertion.
    const QString current = memo->toPlainText();
    position = qMin(position, int(current.size()));
    dataSet->beginEdit();
    field->setText(current.left(position) + text + current.mid(position));
    dataSet->endEdit();
    link_->Refresh();
    memo->setFocus();
    // The caret is placed last because filling the memo again sends it to the start.
    QTextCursor cursor = memo->textCursor();
    const int caret = position + int(text.size());
    cursor.setPosition(caret);
    memo->setTextCursor(cursor);
    return caret;
}
