/*
 * Shows the records of a data set as a scrolling flow of cards, each with a caption and an editor
 * per format row. The format keeps the rows, their display order, the selection and a reading
 * cursor, reader_, over the data set's rows; the nested CardView makes widgets just for the
 * records in sight and asks the format for texts, colours and edits. Keys, clicks and focus go
 * from an editor through CardView's event filter to FocusCell and the event methods, which move
 * the data set's cursor and tell the service. Data changes come back through DataChange or
 * FreshData and either refill the cards or reload the cursor and make them again. Record indexes
 * count from 0 here, while the data set's recNo counts from 1. A host must be given by SetControl
 * before there is a view, so most methods test view_ first.
 */
#include "client/base/formats/PPDataSetCFormatEQGridCard.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetColumnEQCardRow.h"
#include "client/base/formats/PPDataSetColumnEQCardRowCheckBox.h"
#include "client/base/formats/PPDataSetColumnEQCardRowDateEdit.h"
#include "client/base/formats/PPDataSetColumnEQCardRowEdit.h"
#include "client/base/formats/PPDataSetColumnEQCardRowImageEdit.h"
#include "client/base/formats/PPDataSetColumnEQCardRowMemo.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/QVECLogging.h"
#include "core/base/PCStringList.h"
#include "core/base/PCVariantConvert.h"
#include "core/base/PCXML.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "core/gui/PCToolsGui.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Windows virtual key codes, the form in which keys reach the service; handleKey translates Qt's
// key values into it before anything is compared with these.
constexpr unsigned short vkEnter = 13;
constexpr unsigned short vkDown = 40;
constexpr unsigned short vkInsert = 45;
constexpr unsigned short vkDelete = 46;

// Pixels: the gap around and between cards, the margin inside a card's frame, and the gap between
// two rows of a card. measure and makeCard must use them alike, or the rows no longer fill the
// card's height exactly.
constexpr int cardSpacing = 8;
constexpr int cardMargin = 6;
constexpr int rowGap = 3;

// Field names and column codes are compared without regard to case or surrounding blanks, so a
// stored view or a caller may spell them differently from the format text.
bool sameCode(const QString& a, const QString& b) {
    return qv::upTrim(a) == qv::upTrim(b);
}

// Tries the ISO form, then date and time with a blank between, and last the first ten characters
// alone at midnight: "2024-03-05 xx" still gives 2024-03-05 00:00. When all three fail the result
// is invalid, and fill then shows an empty date.
QDateTime dateOf(const QString& text) {
    QDateTime at = QDateTime::fromString(text, Qt::ISODate);
    if (!at.isValid())
        at = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!at.isValid())
        at = QDateTime(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return at;
}

// A complete card row of the class T (both phases of an object's construction).
template <typename T>
PPDataSetCObject* makeRow(PPDataSetCFormatEQGridCard* format, PPDataSetCFormatEQGridCard::CardViewRow* row,
                          const XMLNode& node) {
    // The unique_ptr holds the object until init has finished, so an exception from init frees it;
    // after release the caller owns it.
    std::unique_ptr<T> object(new T(format, row, node));
    object->init();
    return object.release();
}

} // namespace

// ---- the card view ----

// One card: the record's rows, a caption and an editor each, placed by hand (no layout: the cards
// are refilled as the list scrolls).
class PPDataSetCFormatEQGridCard::CardView : public QAbstractScrollArea {
public:
    // Pairs the widgets of one row with the row they show. The widgets are children of the card
    // and go with it.
    struct Cell {
        QLabel* caption = nullptr;
        QWidget* editor = nullptr;
        // The index in ViewRows, not the position on the card: with the row order {2, 0, 1} the
        // top cell has place 2.
        int place = -1; // in the format's rows
    };
    // Has no Q_OBJECT of its own, so eventFilter has to find cards with dynamic_cast; qobject_cast
    // cannot tell them from other frames.
    class Card : public QFrame {
    public:
        explicit Card(QWidget* parent) : QFrame(parent) {
            setFrameShape(QFrame::Box);
            setFrameShadow(QFrame::Plain);
            setAutoFillBackground(true);
        }
        // The index of the record shown, or -1 while the card is hidden and waiting for reuse.
        // relayout keeps the two in step, and eventFilter ignores a card with -1.
        int record = -1;
        // The editors have to read the record again; relayout does so for a card in sight and only
        // then clears the mark through fill.
        bool dirty = true;
        QVector<Cell> cells;
    };

    explicit CardView(PPDataSetCFormatEQGridCard* format, QWidget* parent)
        : QAbstractScrollArea(parent), format_(format) {
        setObjectName(QStringLiteral("CardView"));
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setAutoFillBackground(true);
        viewport()->setBackgroundRole(QPalette::Mid);
    }

    // The rows or their settings changed: every card is made again.
    void rebuildCards() {
        // Destroys the card widgets with whatever was typed in them and not committed. The
        // measures are dropped too, because captions, shown rows and the card width may have
        // changed; relayout measures again.
        cards_.clear();
        metricsValid_ = false;
        relayout();
    }
    // The values changed: the cards in sight read them again.
    void refill() {
        // Cards out of sight hold no record and cost nothing here; relayout fills just those that
        // show one.
        for (Card* card : cardList())
            card->dirty = true;
        relayout();
    }
    int cardWidth() {
        measure();
        return cardWidth_;
    }
    int cardHeight() {
        measure();
        return cardHeight_;
    }
    // The cards per line of the flow (a row of cards in the vertical layout, a column in the
    // horizontal one).
    int perLine() {
        measure();
        // The first gap is taken off and each card then counts with the gap after it. In a
        // viewport 800 wide with cards of 250 that is (800 - 8) / 258 = 3 cards. At least 1 is
        // kept, so a viewport narrower than a card never leads to a division by zero in cardRect
        // or relayout.
        if (format_->LayoutVertical)
            return std::max(1, (viewport()->width() - cardSpacing) / (cardWidth_ + cardSpacing));
        return std::max(1, (viewport()->height() - cardSpacing) / (cardHeight_ + cardSpacing));
    }
    QRect cardRect(int record) {
        const int line = record / perLine();
        const int at = record % perLine();
        const int x = format_->LayoutVertical ? cardSpacing + at * (cardWidth_ + cardSpacing)
                                              : cardSpacing + line * (cardWidth_ + cardSpacing);
        const int y = format_->LayoutVertical ? cardSpacing + line * (cardHeight_ + cardSpacing)
                                              : cardSpacing + at * (cardHeight_ + cardSpacing);
        return QRect(x - horizontalScrollBar()->value(), y - verticalScrollBar()->value(), cardWidth_, cardHeight_);
    }
    void ensureVisible(int record) {
        if (record < 0 || record >= format_->RecordCount())
            return;
        // Brings the scroll ranges up to the present record count first; otherwise setValue would
        // be clamped to an old range and a record just added at the end could not be reached.
        relayout();
        const QRect r = cardRect(record);
        if (format_->LayoutVertical) {
            QScrollBar* bar = verticalScrollBar();
            // Scrolls by the least that brings the card in, with one gap beside it. A card wholly
            // in sight moves nothing, and the flow is scrolled only along its own direction.
            if (r.top() < 0)
                bar->setValue(bar->value() + r.top() - cardSpacing);
            else if (r.bottom() > viewport()->height())
                bar->setValue(bar->value() + r.bottom() - viewport()->height() + cardSpacing);
        } else {
            QScrollBar* bar = horizontalScrollBar();
            if (r.left() < 0)
                bar->setValue(bar->value() + r.left() - cardSpacing);
            else if (r.right() > viewport()->width())
                bar->setValue(bar->value() + r.right() - viewport()->width() + cardSpacing);
        }
        // Makes sure the target has its card on return: nextCell and SetActiveColName ask editorOf
        // for it right afterwards.
        relayout();
    }
    // Null for a record out of sight, since it has no card; call ensureVisible first where the
    // widget is needed. It is null too while the view itself is hidden, because isVisible counts
    // the parents.
    Card* cardOf(int record) const {
        for (Card* card : cardList())
            if (card->record == record && card->isVisible())
                return card;
        return nullptr;
    }
    // Null as well for a row that makeCard left out because the data set lacks its field, and for
    // place -1, which no cell carries.
    QWidget* editorOf(int record, int place) const {
        if (Card* card = cardOf(record))
            for (const Cell& cell : card->cells)
                if (cell.place == place)
                    return cell.editor;
        return nullptr;
    }
    // The cards show the records in sight.
    void relayout() {
        // Everything below divides by the card's measures, so they must be current. The method may
        // be called at any time and as often as wanted: without a change it only sets the same
        // geometry again.
        measure();
        const int count = format_->RecordCount();
        // Rounds up, so a part line counts: 10 records at 3 per line give (10 + 2) / 3 = 4 lines.
        // Without records there are 0 lines, lastLine becomes -1, nothing is wanted and every card
        // is hidden below.
        const int lines = count == 0 ? 0 : (count + perLine() - 1) / perLine();
        if (format_->LayoutVertical) {
            horizontalScrollBar()->setRange(0, std::max(0, cardWidth_ + 2 * cardSpacing - viewport()->width()));
            // The whole flow less what the viewport holds: 4 lines of 100 high cards in 300 pixels
            // give 8 + 4 * 108 - 300 = 140. The ranges are set before the scroll value is read,
            // since a shrinking range pulls the value back.
            verticalScrollBar()->setRange(
                0, std::max(0, cardSpacing + lines * (cardHeight_ + cardSpacing) - viewport()->height()));
            verticalScrollBar()->setSingleStep(cardHeight_ / 4 + 1);
            verticalScrollBar()->setPageStep(viewport()->height());
        } else {
            verticalScrollBar()->setRange(0, std::max(0, cardHeight_ + 2 * cardSpacing - viewport()->height()));
            horizontalScrollBar()->setRange(
                0, std::max(0, cardSpacing + lines * (cardWidth_ + cardSpacing) - viewport()->width()));
            horizontalScrollBar()->setSingleStep(cardWidth_ / 4 + 1);
            horizontalScrollBar()->setPageStep(viewport()->width());
        }
        // The records in sight: whole lines of the flow.
        const int offset = format_->LayoutVertical ? verticalScrollBar()->value() : horizontalScrollBar()->value();
        const int extent = format_->LayoutVertical ? viewport()->height() : viewport()->width();
        const int step = format_->LayoutVertical ? cardHeight_ + cardSpacing : cardWidth_ + cardSpacing;
        // With a step of 108, a value of 120 and a height of 300 the lines run from (120 - 8) /
        // 108 = 1 to 420 / 108 = 3. A line that shows only in part is included at both ends.
        const int firstLine = std::max(0, (offset - cardSpacing) / step);
        const int lastLine = std::min(lines - 1, (offset + extent) / step);
        QVector<int> wanted;
        for (int line = firstLine; line <= lastLine; ++line)
            for (int at = 0; at < perLine(); ++at)
                if (const int record = line * perLine() + at; record < count)
                    wanted << record;
        // Cards keep their records where they can; the others take the records newly in sight.
        std::vector<Card*> free;
        // Collects the cards that can be given away. After scrolling down one line of 3 from
        // records 0 to 5, records 3 to 5 keep their cards and the cards of 0 to 2 take records 6
        // to 8, so scrolling makes few new widgets.
        for (Card* card : cardList())
            if (!wanted.contains(card->record))
                free.push_back(card);
        for (int record : wanted) {
            Card* card = nullptr;
            for (Card* kept : cardList())
                if (kept->record == record)
                    card = kept;
            if (!card) {
                if (!free.empty()) {
                    card = free.back();
                    free.pop_back();
                } else {
                    card = makeCard();
                }
                card->record = record;
                // A reused card still holds the values of its former record and must be filled; a
                // card that kept its record is filled only when refill marked it.
                card->dirty = true;
            }
            // Set for kept cards too, since their place in the viewport moves with the scroll
            // value.
            card->setGeometry(cardRect(record));
            if (card->dirty)
                fill(card);
            else
                paintSelection(card);
            card->show();
        }
        // Cards left over stay allocated for later. Their record goes to -1 so that no lookup or
        // event takes them for the record they showed last.
        for (Card* card : free) {
            card->hide();
            card->record = -1;
        }
    }
    // Repaints frames and backgrounds without reading any values, which keeps a click or a move
    // between records cheap.
    void showSelection() {
        for (Card* card : cardList())
            if (card->record >= 0)
                paintSelection(card);
    }
    // Whether an editor can be written is set in fill, so a change of the setting has to go
    // through the cards in sight again.
    void setEditable(bool on) {
        editable_ = on;
        refill();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QAbstractScrollArea::resizeEvent(event);
        relayout();
    }
    // Replaces the base's scrolling: relayout computes each card's place from the scroll values,
    // so moving the viewport's children as well is not wanted.
    void scrollContentsBy(int, int) override { relayout(); }
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest)
            relayout();
        return QAbstractScrollArea::viewportEvent(event);
    }
    // Reached when the view itself has the focus and no editor does; the null editor makes
    // handleKey report the key without a column.
    void keyPressEvent(QKeyEvent* event) override {
        if (handleKey(event, nullptr))
            return;
        QAbstractScrollArea::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        // Keys without a Windows code become 0 and are not reported; the base class still gets the
        // event.
        unsigned short key = static_cast<unsigned short>(std::max(0, PCToolsGui::VirtualKeyOfQtKey(event->key())));
        if (key > 0)
            PPRunUserAction([&] { format_->EventViewKeyUp(key, event->modifiers()); });
        QAbstractScrollArea::keyReleaseEvent(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        Card* card = nullptr;
        int place = -1;
        // Climbs from the watched widget to its card. The caption counts as its row's cell, so a
        // click on it chooses the row; a press on the card's bare ground leaves place at -1.
        for (QWidget* at = widget; at && !card; at = at->parentWidget())
            if (auto* found = dynamic_cast<Card*>(at)) {
                card = found;
                for (const Cell& cell : card->cells)
                    if (cell.editor &&
                        (cell.editor == widget || cell.editor->isAncestorOf(widget) || cell.caption == widget))
                        place = cell.place;
            }
        if (!card || card->record < 0)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const bool extend = mouse->modifiers() & Qt::ControlModifier;
            const int record = card->record;
            // The cell is focused before the click is reported, so the service finds the data set
            // already on the clicked record. Control adds the card to the selection or takes it
            // out.
            PPRunUserAction([&] { format_->FocusCell(record, place, true, extend); });
            PPRunUserAction([&] { format_->EventViewClicked(record, objectAt(place), false); });
            // Not consumed: the editor still needs the press to place its caret or toggle its box.
            return false;
        }
        case QEvent::MouseButtonDblClick: {
            const int record = card->record;
            // Qt sends the first press before the double click, so record and selection are
            // already set and only the double click itself remains to be reported.
            PPRunUserAction([&] { format_->EventViewClicked(record, objectAt(place), true); });
            return false;
        }
        case QEvent::FocusIn:
            // The focus also moves by Tab or from code, and the data set must follow it. The
            // selection stays as it is, since only clicks and moves to another card change it.
            // While fill writes the editors nothing may move the cursor.
            if (place >= 0 && !filling_)
                PPRunUserAction([&] { format_->FocusCell(card->record, place, false, false); });
            return false;
        case QEvent::KeyPress:
            if (place >= 0) {
                // The key belongs to the row of the editor that has it.
                const int record = card->record;
                PPRunUserAction([&] { format_->FocusCell(record, place, false, false); });
            }
            // A true result keeps the key from the editor. The filter runs before the editor's own
            // handling, which is what lets Enter move on from a memo instead of adding a line to
            // it.
            return handleKey(static_cast<QKeyEvent*>(event), place >= 0 ? widget : nullptr);
        case QEvent::ContextMenu: {
            const auto* menu = static_cast<QContextMenuEvent*>(event);
            // Over a card the row menu opens; over the free ground between the cards
            // contextMenuEvent opens the format's menu instead.
            PPRunUserAction([&] { format_->EventEditMenuPopup(menu->globalPos()); });
            return true;
        }
        default:
            return false;
        }
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (format_->GridPopupMenu && !format_->GridPopupMenu->isEmpty())
            format_->GridPopupMenu->popup(event->globalPos());
    }

private:
    // Goes from a cell to its column object by the row's Tag, an index in the format's column
    // list. No cell, or a place past the rows, gives null, which the event methods take as no
    // column.
    PPDataSetCObject* objectAt(int place) const {
        const auto& rows = format_->ViewRows();
        return place >= 0 && place < int(rows.size()) ? format_->getObjectByIndex(rows[size_t(place)]->Tag) : nullptr;
    }
    bool handleKey(QKeyEvent* event, QWidget* editor) {
        const int code = PCToolsGui::VirtualKeyOfQtKey(event->key());
        if (code <= 0)
            return false;
        // What was typed counts before the key moves on.
        if (editor && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
            commit(editor);
        unsigned short key = static_cast<unsigned short>(code);
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        if (editor) {
            PPDataSetCObject* object = nullptr;
            if (CardViewRow* row = format_->FocusedRow())
                object = format_->getObjectByIndex(row->Tag);
            // key is passed by reference: the service or the format sets it to 0 to consume it,
            // and both tests below rely on that.
            PPRunUserAction([&] { format_->EventColKeyDown(object, key, modifiers); });
            // An Enter the format left goes to the next cell of the view (the previous with
            // Shift), on to the next card past the last row, as a browsed list is read.
            if (key == vkEnter && !(modifiers & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
                nextCell(!(modifiers & Qt::ShiftModifier));
                return true;
            }
        } else {
            PPRunUserAction([&] { format_->EventViewKeyDown(key, modifiers); });
        }
        return key == 0;
    }
    // Walks the cells as they lie on the card, read-only ones included, unlike EventColKeyDown,
    // which walks the editable columns. It stops at the first cell of the first record and the
    // last cell of the last.
    void nextCell(bool forward) {
        const int record = format_->FocusedRecord();
        Card* card = cardOf(record);
        CardViewRow* focused = format_->FocusedRow();
        if (!card || !focused || card->cells.isEmpty())
            return;
        // Stays -1 when the focused row is not on the card; going forward then starts at the first
        // cell, and going back leads to the previous record.
        int at = -1;
        for (int i = 0; i < card->cells.size(); ++i)
            if (format_->ViewRows()[size_t(card->cells[i].place)].get() == focused)
                at = i;
        int nextRecord = record;
        int next = at + (forward ? 1 : -1);
        // Of 4 cells the last is 3, so forward gives 4 and leads to cell 0 of the next record;
        // backward from cell 0 gives -1 and leads to the last cell of the record before.
        if (next >= card->cells.size()) {
            if (record + 1 >= format_->RecordCount())
                return;
            nextRecord = record + 1;
            next = 0;
        } else if (next < 0) {
            if (record == 0)
                return;
            nextRecord = record - 1;
            next = int(card->cells.size()) - 1;
        }
        // Read before FocusCell, because moving the data set's cursor can bring a DataChange that
        // makes the cards again; card is not used after this line.
        const int place = card->cells[next].place;
        // A move to another record selects it as a click does. It comes before ensureVisible, and
        // the editor is looked up only then, as its card may not exist earlier.
        if (nextRecord != record)
            format_->FocusCell(nextRecord, place, true, false);
        ensureVisible(nextRecord);
        if (QWidget* editor = editorOf(nextRecord, place)) {
            editor->setFocus();
            format_->FocusCell(nextRecord, place, false, false);
        }
    }
    // The text of an editor into its record.
    void commit(QWidget* editor) {
        // Values that fill puts into the editors are not input, and a view that is not editable
        // writes nothing back.
        if (filling_ || !editable_)
            return;
        Card* card = nullptr;
        int place = -1;
        for (Card* at : cardList())
            for (const Cell& cell : at->cells)
                if (cell.editor == editor) {
                    card = at;
                    place = cell.place;
                }
        if (!card || card->record < 0 || place < 0)
            return;
        const CardViewRow& row = *format_->ViewRows()[size_t(place)];
        QString text;
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            // Enter commits at once and the loss of focus commits again through editingFinished;
            // clearing the mark before the write makes the second call do nothing.
            if (!line->isModified())
                return;
            line->setModified(false);
            text = line->text();
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
            if (!memo->document()->isModified())
                return;
            memo->document()->setModified(false);
            text = memo->toPlainText();
        } else if (auto* date = qobject_cast<QDateTimeEdit*>(editor)) {
            // Compared with the text that fill kept in the property "shown", so leaving an
            // untouched date writes nothing, an empty one included. Both places must use the same
            // two formats, or every date would look changed.
            text = date->dateTime().toString(row.WithTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                          : QStringLiteral("yyyy-MM-dd"));
            if (text == editor->property("shown").toString())
                return;
        } else if (auto* box = qobject_cast<QCheckBox*>(editor)) {
            // A box has no modified mark: commit is called from its clicked signal or on Enter,
            // and the state alone chooses which of the row's three values is stored.
            const Qt::CheckState state = box->checkState();
            text = state == Qt::Checked     ? row.ValueChecked
                   : state == Qt::Unchecked ? row.ValueUnchecked
                                            : row.ValueGrayed;
        } else {
            return;
        }
        const int record = card->record;
        // Goes through the format, which checks the rights again, moves the data set to the record
        // and posts the value.
        PPRunUserAction([&] { format_->SetCellText(record, row, text); });
    }
    // Builds the widgets for the rows as they are now, without values; fill puts those in. Needs
    // the measures, which relayout has taken by then. A change of rows, order or captions reaches
    // the cards only by rebuildCards, not by a refill.
    Card* makeCard() {
        auto* card = new Card(viewport());
        // The filter goes on the card, each caption and each editor, so a press anywhere on a card
        // and a key in any cell come to eventFilter.
        card->installEventFilter(this);
        const auto& rows = format_->ViewRows();
        const int width = cardWidth_;
        int y = cardMargin;
        for (int place : format_->RowOrder()) {
            const CardViewRow& row = *rows[size_t(place)];
            if (!shown(row))
                continue;
            Cell cell;
            cell.place = place;
            const int lines = std::max(1, row.LineCount);
            // A row of 3 lines of 22 pixels is 3 * 22 + 2 * 3 = 72 high: the gaps it spans are
            // part of it, so it ends level with three single rows. measure adds up the same
            // formula.
            const int height = lines * lineHeight_ + (lines - 1) * rowGap;
            cell.caption = new QLabel(row.Caption, card);
            cell.caption->installEventFilter(this);
            // The card's own text colour draws its frame: captions keep the ordinary one.
            QPalette captionPalette = cell.caption->palette();
            captionPalette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
            cell.caption->setPalette(captionPalette);
            if (row.CaptionRow) {
                QFont bold = cell.caption->font();
                bold.setBold(true);
                cell.caption->setFont(bold);
            }
            cell.caption->setGeometry(cardMargin, y, captionWidth_, lineHeight_);
            QWidget* editor = nullptr;
            switch (row.EditorKind) {
            case CardViewRow::Editor::Memo: {
                auto* memo = new QPlainTextEdit(card);
                memo->setTabChangesFocus(true);
                memo->installEventFilter(this);
                editor = memo;
                break;
            }
            case CardViewRow::Editor::CheckBox: {
                auto* box = new QCheckBox(card);
                // The third state can be clicked only if the row has a value to store for it; fill
                // may still show it for a value that matches none.
                box->setTristate(!row.ValueGrayed.isEmpty());
                // clicked comes from the user only, so setCheckState in fill does not write the
                // value back.
                QObject::connect(box, &QCheckBox::clicked, box, [this, box] { commit(box); });
                editor = box;
                break;
            }
            case CardViewRow::Editor::Date: {
                auto* date = new QDateTimeEdit(card);
                date->setCalendarPopup(true);
                date->setDisplayFormat(row.WithTime ? QStringLiteral("yyyy-MM-dd HH:mm")
                                                    : QStringLiteral("yyyy-MM-dd"));
                // Qt shows the special text whenever the value is the minimum. Together with the
                // minimum of 1900-01-01 this makes a blank out of the value that fill sets for an
                // empty or unreadable date.
                date->setSpecialValueText(QStringLiteral(" "));
                date->setMinimumDateTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
                QObject::connect(date, &QDateTimeEdit::editingFinished, date, [this, date] { commit(date); });
                editor = date;
                break;
            }
            case CardViewRow::Editor::Image: {
                auto* picture = new QLabel(card);
                picture->setAlignment(Qt::AlignCenter);
                // A label takes no focus by default; with this a click can put it on the picture,
                // and keys then reach its row.
                picture->setFocusPolicy(Qt::ClickFocus);
                editor = picture;
                break;
            }
            case CardViewRow::Editor::Edit: {
                auto* line = new QLineEdit(card);
                line->setFrame(false);
                line->setAlignment(row.Alignment | Qt::AlignVCenter);
                if (row.ShowEditButtons) {
                    QAction* prompt = line->addAction(QIcon(), QLineEdit::TrailingPosition);
                    prompt->setText(QStringLiteral("…"));
                    prompt->setObjectName(QStringLiteral("PromptButton"));
                    const int place2 = place;
                    // The handler is looked up when the button is pressed, not when the card is
                    // made, so one set on the row later works without new cards.
                    QObject::connect(prompt, &QAction::triggered, line, PPUserAction([this, place2] {
                                         const auto& all = format_->ViewRows();
                                         if (all[size_t(place2)]->OnPromptButton)
                                             all[size_t(place2)]->OnPromptButton();
                                     }));
                }
                QObject::connect(line, &QLineEdit::editingFinished, line, [this, line] { commit(line); });
                editor = line;
                break;
            }
            }
            editor->setAutoFillBackground(true);
            editor->installEventFilter(this);
            if (row.CaptionRow) {
                // A caption row heads the card over its whole width.
                cell.caption->setGeometry(cardMargin, y, width - 2 * cardMargin, lineHeight_);
                y += lineHeight_ + rowGap;
                editor->setGeometry(cardMargin, y, width - 2 * cardMargin, height);
            } else {
                // Runs to the right margin: with a card 250 wide and captions of 60 the editor
                // starts at 6 + 60 + 4 = 70 and is 250 - 18 - 60 - 4 + 6 = 174 wide, ending at
                // 244.
                editor->setGeometry(cardMargin + captionWidth_ + 4, y,
                                    width - 3 * cardMargin - captionWidth_ - 4 + cardMargin, height);
            }
            y += height + rowGap;
            cell.editor = editor;
            card->cells << cell;
        }
        card->setFocusPolicy(Qt::ClickFocus);
        // cards_ owns the card although the viewport is its parent. A card freed through cards_
        // leaves the parent's list, and on destruction of the view cards_ goes before the
        // viewport, so it is deleted once.
        cards_.emplace_back(card);
        return card;
    }
    // Asks the first record, as a missing field is missing for all. Without records there is
    // nothing to ask and every row counts as shown; reload makes the cards again when records
    // come, which settles it.
    bool shown(const CardViewRow& row) const {
        // A row whose field the rows lack stays out of the cards.
        return format_->RecordCount() == 0 || format_->CellField(0, row) != nullptr;
    }
    // The measures are kept until rebuildCards drops them. The heights added here must match the
    // steps that makeCard takes, since every card gets this one size.
    void measure() {
        if (metricsValid_)
            return;
        metricsValid_ = true;
        const QFontMetrics metrics(font());
        lineHeight_ = metrics.height() + 8;
        captionWidth_ = 0;
        int height = 2 * cardMargin;
        for (int place : format_->RowOrder()) {
            const CardViewRow& row = *format_->ViewRows()[size_t(place)];
            if (!shown(row))
                continue;
            // A caption row has its caption on a line of its own over the full width, so it does
            // not widen the caption column, but it adds one line to the height below.
            if (!row.CaptionRow)
                captionWidth_ = std::max(captionWidth_, metrics.horizontalAdvance(row.Caption) + 6);
            const int lines = std::max(1, row.LineCount);
            height += lines * lineHeight_ + (lines - 1) * rowGap + rowGap;
            if (row.CaptionRow)
                height += lineHeight_ + rowGap;
        }
        cardHeight_ = height;
        // The automatic width leaves the editors 180 pixels beside the captions: captions of 60
        // give 60 + 4 + 18 + 180 = 262.
        cardWidth_ = format_->CardAutoWidth ? captionWidth_ + 4 + 3 * cardMargin + 180 : format_->CardWidth;
        // Limited after the width is known, so long captions leave at least about half the card to
        // the editors: in a fixed width of 100 captions of 80 get 50.
        captionWidth_ = std::min(captionWidth_, cardWidth_ / 2);
    }
    // The background tells the selection and the frame the current record; the two are
    // independent, as Control with a click can leave the current card unselected. The ordinary
    // colours come from the application's palette, because the card's own may still hold the tint
    // of an earlier state.
    void paintSelection(Card* card) {
        const bool selected = format_->SelectedRecords().contains(card->record);
        const bool focused = format_->FocusedRecord() == card->record;
        QPalette palette = card->palette();
        palette.setColor(QPalette::Window, selected ? palette.color(QPalette::Highlight).lighter(170)
                                                    : QApplication::palette().color(QPalette::Window));
        palette.setColor(QPalette::WindowText, focused ? QApplication::palette().color(QPalette::Highlight)
                                                       : QApplication::palette().color(QPalette::Dark));
        card->setPalette(palette);
        card->setLineWidth(focused ? 2 : 1);
    }
    void fill(Card* card) {
        // Set while the editors get their values, so that neither commit nor the focus handler
        // takes the changes for the user's.
        filling_ = true;
        card->dirty = false;
        paintSelection(card);
        const auto& rows = format_->ViewRows();
        for (const Cell& cell : card->cells) {
            const CardViewRow& row = *rows[size_t(cell.place)];
            // The row's own colours are the start; OnDrawCell replaces them only where the record
            // has a colour.
            QColor back = row.ContentStyle.Color;
            QColor font = row.ContentStyle.TextColor;
            format_->OnDrawCell(card->record, row, back, font);
            // Starts from the application's palette each time: a reused card would otherwise keep
            // the colours of the record it showed before.
            QPalette palette = QApplication::palette();
            if (back.isValid()) {
                palette.setColor(QPalette::Base, back);
                palette.setColor(QPalette::Window, back);
            }
            if (font.isValid()) {
                palette.setColor(QPalette::Text, font);
                palette.setColor(QPalette::WindowText, font);
            }
            cell.editor->setPalette(palette);
            QString hint;
            if (row.OnGetCellHint)
                row.OnGetCellHint(card->record, hint);
            cell.editor->setToolTip(hint);
            const bool writable = editable_ && format_->EditableRow(row) && !row.CaptionRow;
            QWidget* editor = cell.editor;
            if (auto* line = qobject_cast<QLineEdit*>(editor)) {
                line->setText(format_->CellText(card->record, row));
                line->setModified(false);
                line->setReadOnly(!writable);
            } else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
                memo->setPlainText(format_->CellText(card->record, row));
                memo->document()->setModified(false);
                memo->setReadOnly(!writable);
            } else if (auto* date = qobject_cast<QDateTimeEdit*>(editor)) {
                QVField* field = format_->CellField(card->record, row);
                const QDateTime at = field && !field->isNull() ? dateOf(field->asString()) : QDateTime();
                // An empty or unreadable date becomes the minimum, which the editor shows as a
                // blank.
                date->setDateTime(at.isValid() ? at : date->minimumDateTime());
                // Taken from the editor, not from the field, so a value the editor had to adjust
                // does not count as an edit later.
                date->setProperty("shown",
                                  date->dateTime().toString(row.WithTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                                         : QStringLiteral("yyyy-MM-dd")));
                date->setReadOnly(!writable);
            } else if (auto* box = qobject_cast<QCheckBox*>(editor)) {
                QVField* field = format_->CellField(card->record, row);
                const QString value = field && !field->isNull() ? field->asString() : QString();
                // A value that is neither of the two shows as the third state. A null counts as
                // the empty text and so matches a row whose checked or unchecked value is empty.
                box->setCheckState(value == row.ValueChecked     ? Qt::Checked
                                   : value == row.ValueUnchecked ? Qt::Unchecked
                                                                 : Qt::PartiallyChecked);
                // QCheckBox has no read-only mode. Letting the mouse through stops clicks from
                // toggling it; they reach the card instead, which still selects the record but
                // names no column.
                box->setAttribute(Qt::WA_TransparentForMouseEvents, !writable);
                box->setFocusPolicy(writable ? Qt::StrongFocus : Qt::ClickFocus);
            } else if (auto* picture = qobject_cast<QLabel*>(editor)) {
                QVField* field = format_->CellField(card->record, row);
                QPixmap image;
                if (field && !field->isNull())
                    image.loadFromData(field->asBytes());
                // Stretch fills the label whatever the proportions. Otherwise a picture is only
                // made smaller, keeping its proportions, and a small one stays at its size. Bytes
                // that are no image leave the pixmap null, which clears the former record's
                // picture.
                if (!image.isNull() && row.Stretch)
                    image = image.scaled(picture->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                else if (!image.isNull() && (image.width() > picture->width() || image.height() > picture->height()))
                    image = image.scaled(picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
                picture->setPixmap(image);
            }
        }
        filling_ = false;
    }

    // Not owned. The format frees the view first in its destructor, so the view does not outlive
    // what it reads here.
    PPDataSetCFormatEQGridCard* format_;
    // The cards made so far, each a child of the viewport, which shows it; the view frees them.
    std::vector<std::unique_ptr<Card>> cards_;
    // A copy of the pointers, so a loop over it is not upset when a card is added to cards_
    // meanwhile.
    std::vector<Card*> cardList() const {
        std::vector<Card*> list;
        list.reserve(cards_.size());
        for (const auto& card : cards_)
            list.push_back(card.get());
        return list;
    }
    bool metricsValid_ = false;
    bool filling_ = false;
    // The right to edit as a whole, joined by the format from read-only and editing enabled; fill
    // and commit still combine it with the row's own rules.
    bool editable_ = false;
    int lineHeight_ = 22;
    int captionWidth_ = 60;
    int cardWidth_ = 250;
    int cardHeight_ = 100;
};

// ---- the format ----

PPDataSetCFormatEQGridCard::CardView* PPDataSetCFormatEQGridCard::cardView() const {
    // The cast holds because SetControl puts nothing but a CardView into view_. Test view_ before
    // using the result.
    return static_cast<CardView*>(view_.get());
}

// Null for a record scrolled out of sight, since cards exist only for what shows.
QWidget* PPDataSetCFormatEQGridCard::CardWidget(int recordIndex) const {
    return view_ ? cardView()->cardOf(recordIndex) : nullptr;
}

QWidget* PPDataSetCFormatEQGridCard::CardEditor(int recordIndex, const QString& code) const {
    return view_ ? cardView()->editorOf(recordIndex, rowPlaceOf(code)) : nullptr;
}

// Computed, so it also holds for a record without a card; the coordinates are those of the
// viewport after scrolling.
QRect PPDataSetCFormatEQGridCard::CardRect(int recordIndex) const {
    return view_ ? cardView()->cardRect(recordIndex) : QRect();
}

// Shared by all formats of this class and filled once by the first one constructed.
QString PPDataSetCFormatEQGridCard::fXHCaption;
QString PPDataSetCFormatEQGridCard::fCaptionRow;
QString PPDataSetCFormatEQGridCard::fCaptionSelect;
QString PPDataSetCFormatEQGridCard::fCaptionTotal;

PPDataSetCFormatEQGridCard::PPDataSetCFormatEQGridCard(PPDomainDataSetSvr* service) : PPDataSetCFormat(service) {
    FormatKind = 3;
    EditMenuWanted = true;
    if (fXHCaption.isEmpty()) {
        fXHCaption = translated(QStringLiteral("序号"));
        fCaptionRow = translated(QStringLiteral("行"));
        fCaptionSelect = translated(QStringLiteral("选择"));
        fCaptionTotal = translated(QStringLiteral("共"));
    }
    CollapseCaption = translated(QStringLiteral("折叠"));
    ExpandCaption = translated(QStringLiteral("展开"));
}

// The view goes before the objects and rows it paints from. With view_ empty, a call of
// RowsChanged during the unloading does nothing.
PPDataSetCFormatEQGridCard::~PPDataSetCFormatEQGridCard() {
    SetMenu(false);
    view_.reset();
    // The rows' objects go with the base; they must not reach the view's rows meanwhile.
    PPDataSetCFormat::UnLoadFormat();
}

QVTable* PPDataSetCFormatEQGridCard::table() const {
    return GetDataSet();
}

bool PPDataSetCFormatEQGridCard::tableOpen() const {
    QVTable* t = table();
    return t && t->active();
}

// A missing, blank or zero WIDTH means the automatic width. Any LAYOUT but VERTICAL, none
// included, gives the horizontal flow, in which columns of cards run to the right.
void PPDataSetCFormatEQGridCard::readLayout() {
    const XMLNode root = GetFormatDoc()->DocumentElement();
    LayoutVertical = qv::upTrim(root.Attributes(QStringLiteral("LAYOUT"))) == QLatin1String("VERTICAL");
    const QString width = root.Attributes(QStringLiteral("WIDTH")).trimmed();
    CardWidth = width.isEmpty() ? 0 : PCTools::StrToInt(width);
    CardAutoWidth = CardWidth == 0;
}

void PPDataSetCFormatEQGridCard::SetFormatStr(const QString& text) {
    // The base takes the text first because readLayout reads the parsed document. A blank text
    // leaves layout and width as they were.
    PPDataSetCFormat::SetFormatStr(text);
    if (!text.trimmed().isEmpty())
        readLayout();
    if (view_) {
        reload();
        cardView()->rebuildCards();
    }
}

// The row is made before its object because the object keeps working on it. Rows are held by
// pointer, so their addresses stay the same when rows_ grows.
PPDataSetCObject* PPDataSetCFormatEQGridCard::CreateObjectByType(const QString& type, const XMLNode& node) {
    const QString dataType = objectDataType(node);
    // The date test comes first: a DATATYPE that is no number fails whatever the TYPE.
    const bool date = !dataType.isEmpty() && PCTools::StrToInt(dataType) == 11;
    // Nothing that can fail on a bad DATATYPE comes after this without being undone: the test
    // above throws before a row exists, and the catch below takes the row out of both lists again.
    rows_.push_back(std::make_unique<CardViewRow>());
    rowOrder_ << int(rows_.size()) - 1;
    CardViewRow* row = rows_.back().get();
    const QString kind = qv::upTrim(type);
    try {
        // The DATATYPE wins over the TYPE: a MEMO with DATATYPE 11 gets a date editor. A TYPE that
        // is not named here becomes a plain text row.
        if (date)
            return makeRow<PPDataSetColumnEQCardRowDateEdit>(this, row, node);
        if (kind == QLatin1String("CBX"))
            return makeRow<PPDataSetColumnEQCardRowCheckBox>(this, row, node);
        if (kind == QLatin1String("DT"))
            return makeRow<PPDataSetColumnEQCardRowDateEdit>(this, row, node);
        if (kind == QLatin1String("IMG"))
            return makeRow<PPDataSetColumnEQCardRowImageEdit>(this, row, node);
        if (kind == QLatin1String("MEMO"))
            return makeRow<PPDataSetColumnEQCardRowMemo>(this, row, node);
        return makeRow<PPDataSetColumnEQCardRowEdit>(this, row, node);
    } catch (...) {
        rowOrder_.removeLast();
        rows_.pop_back();
        throw;
    }
}

void PPDataSetCFormatEQGridCard::LoadFormat() {
    if (!GetControl() || PPDataSetCFormat::GetFormatStr().trimmed().isEmpty())
        return;
    {
        // The rows' settings are shown once, after the loading.
        loading_ = true;
        // Clears the flag on every way out, an exception included; left set, RowsChanged would
        // never show a change again.
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{loading_};
        PPDataSetCFormat::LoadFormat();
    }
    const XMLNode root = GetFormatDoc()->DocumentElement();
    CellAutoHeight = qv::upTrim(root.Attributes(QStringLiteral("CELLAUTOHEIGHT"))) == QLatin1String("TRUE");
    HeaderAutoHeight = qv::upTrim(root.Attributes(QStringLiteral("HEADERAUTOHEIGHT"))) == QLatin1String("TRUE");
    ColAutoWidth = qv::upTrim(root.Attributes(QStringLiteral("COLAUTOWIDTH"))) == QLatin1String("TRUE");
    if (PCDataSet* dataSet = GetDataSource(); dataSet && dataSet->GetHasData())
        updateCellColorByRetrieve();
    SetControlParent(GetControl());
}

void PPDataSetCFormatEQGridCard::UnLoadFormat() {
    // The base lets go of the column objects first, while the rows they refer to still exist; only
    // then are the rows freed and the cards made again without them.
    PPDataSetCFormat::UnLoadFormat();
    rows_.clear();
    rowOrder_.clear();
    focusedRow_ = -1;
    if (view_)
        cardView()->rebuildCards();
}

// Called when settings of a row change. During loading it does nothing, or the cards would be
// built once per row.
void PPDataSetCFormatEQGridCard::RowsChanged() {
    if (view_ && !loading_)
        cardView()->rebuildCards();
}

// Keeps rowOrder_ a complete list of places, each once. For 4 rows the order {2, 9, 2, 0} becomes
// {2, 0, 1, 3}: 9 does not exist, the second 2 is a repeat, and 1 and 3 follow in format order.
void PPDataSetCFormatEQGridCard::SetRowOrder(const QVector<int>& order) {
    QVector<int> next;
    for (int place : order)
        if (place >= 0 && place < int(rows_.size()) && !next.contains(place))
            next << place;
    // Rows the order does not name keep their format order after it.
    for (int place = 0; place < int(rows_.size()); ++place)
        if (!next.contains(place))
            next << place;
    rowOrder_ = next;
    RowsChanged();
}

void PPDataSetCFormatEQGridCard::SetControl(QWidget* control) {
    PPDataSetCFormat::SetControl(control);
    SetMenu(false);
    if (!control)
        return;
    SetMenu(true);
    // A format text set before there was a host could not be loaded then, so it is loaded now;
    // columns already there are kept.
    if (GetColumnList()->Count() == 0 && !PPDataSetCFormat::GetFormatStr().trimmed().isEmpty()) {
        readLayout();
        LoadFormat();
    }
    if (!view_) {
        auto* view = new CardView(this, control);
        view_.reset(view);
    } else if (cardView()->parentWidget() != control) {
        cardView()->setParent(control);
    }
    // A host that has its own layout keeps it and just gets the view added; otherwise one without
    // margins is made.
    if (!control->layout()) {
        auto* layout = new QVBoxLayout(control);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    if (control->layout()->indexOf(view_.get()) < 0)
        control->layout()->addWidget(view_.get());
    reload();
    // Qt hides a widget that gets a new parent, so a view taken over from another host has to be
    // shown again.
    cardView()->show();
    cardView()->rebuildCards();
    // Comes after the rows and the view exist, as it sets the editors' state on the cards. Without
    // a service the cards are read-only.
    SetReadOnly(GetDataSetSvr() ? GetDataSetSvr()->GetReadOnly() : true);
    DisplayReocrdMessage();
}

void PPDataSetCFormatEQGridCard::SetReadOnly(bool readOnly) {
    PPDataSetCFormat::SetReadOnly(readOnly);
    if (!GetControl())
        return;
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!readOnly) {
        // The service's flags are read again at each change to editing, so they replace what
        // SetEnableDelete and SetEnableEdit were given before.
        if (service)
            SetEnableDelete(service->getEnableDelete());
        PCStringList* columns = GetColumnList();
        for (int i = 0; i < columns->Count(); ++i)
            if (auto* column = columns->ObjectAt<PPDataSetColumn>(i); column && column->Editable)
                column->SetReadOnly(false);
        if (service)
            SetEnableEdit(service->getEnableEdit());
        // One card at a time while editing.
        if (selected_.size() > 1)
            selected_ = {selected_.contains(FocusedRecord()) ? FocusedRecord() : selected_.first()};
    }
    if (view_) {
        cardView()->setEditable(!readOnly && editEnabled_);
        cardView()->showSelection();
    }
}

void PPDataSetCFormatEQGridCard::SetEnableDelete(bool on) {
    deleteEnabled_ = on;
}

// Governs more than the Insert key: Enter in the last column and Down on the last record add no
// row either while it is off.
void PPDataSetCFormatEQGridCard::SetEnableInert(bool on) {
    insertEnabled_ = on;
}

void PPDataSetCFormatEQGridCard::SetEnableEdit(bool on) {
    editEnabled_ = on;
    // Enabling alone is not enough; the format must not be read-only either.
    if (view_)
        cardView()->setEditable(!GetReadOnly() && editEnabled_);
}

// ---- the rows the cards read ----

bool PPDataSetCFormatEQGridCard::rowsChangedUnder() {
    QVTable* t = table();
    const bool open = t && t->active();
    if (open != reader_.active())
        return true;
    if (!open)
        return false;
    return !reader_.sharesRowsWith(*t) || reader_.indexName() != t->indexName() ||
           reader_.indexFieldNames() != t->indexFieldNames() || reader_.filtered() != t->filtered() ||
           reader_.filter() != t->filter() || rows_count_ != t->recordCount();
}

// Sets the reading cursor up anew, so that reading cards does not move the data set's own cursor.
// With a closed table the count stays 0 and the selection becomes empty.
void PPDataSetCFormatEQGridCard::reload() {
    reader_.close();
    rows_count_ = 0;
    if (tableOpen()) {
        reader_.cloneCursor(*table(), false);
        rows_count_ = reader_.recordCount();
    }
    // Drops selected indexes past the new end: of {1, 8} only {1} stays with 5 rows. The others
    // keep their number, whichever record is there now.
    selected_.erase(std::remove_if(selected_.begin(), selected_.end(), [this](int r) { return r >= rows_count_; }),
                    selected_.end());
    if (view_)
        cardView()->rebuildCards();
}

// Null for an index out of range, a row without a field name or a field the data set lacks. The
// call moves reader_, so use the field's value before asking for another record.
QVField* PPDataSetCFormatEQGridCard::CellField(int recordIndex, const CardViewRow& row) {
    if (!reader_.active() || recordIndex < 0 || recordIndex >= reader_.recordCount() ||
        row.FieldName.trimmed().isEmpty())
        return nullptr;
    QVTable* t = table();
    // The record being edited is read from the data set itself, since its changes are not posted
    // yet and the reading cursor would give the old values.
    if (t && t->editing() && t->recNo() == recordIndex + 1)
        return t->findField(row.FieldName.trimmed());
    reader_.setRecNo(recordIndex + 1);
    return reader_.findField(row.FieldName.trimmed());
}

PPDataSetColumnEQCardRow* PPDataSetCFormatEQGridCard::RowObject(const CardViewRow& row) const {
    return dynamic_cast<PPDataSetColumnEQCardRow*>(getObjectByIndex(row.Tag));
}

// A failing formatter leaves this one cell blank and is logged, so the other cells of the card are
// still filled. A password row takes its text from its own object instead of the service.
QString PPDataSetCFormatEQGridCard::CellText(int recordIndex, const CardViewRow& row) {
    QVField* field = CellField(recordIndex, row);
    if (!field)
        return QString();
    QString text;
    try {
        PPDataSetColumnEQCardRow* object = RowObject(row);
        if (object && object->Password)
            object->GetFieldText(field, text, true);
        else if (PPDomainDataSetSvr* service = GetDataSetSvr())
            service->OnFieldGetText(field, text, true);
        else
            text = field->asString();
    } catch (const std::exception& e) {
        qvWarning(lcECBase, QStringLiteral("no text for card row %1: %2").arg(row.FieldName, qv::messageOf(e)));
        text.clear();
    }
    return text;
}

// All conditions must hold at once: the column's own two, the format's two and the table's two.
// tableOpen stands before readOnly because there may be no table.
bool PPDataSetCFormatEQGridCard::EditableRow(const CardViewRow& row) const {
    PPDataSetColumnEQCardRow* object = RowObject(row);
    return object && object->Editable && !object->ReadOnly && !GetReadOnly() && editEnabled_ && tableOpen() &&
           !table()->readOnly();
}

bool PPDataSetCFormatEQGridCard::SetCellText(int recordIndex, const CardViewRow& row, const QString& text) {
    // Checked again here although the editors are set read-only, as the rights may have changed
    // since the card was filled.
    if (!EditableRow(row) || recordIndex < 0 || recordIndex >= rows_count_)
        return false;
    QVTable* t = table();
    QVField* field = t->findField(row.FieldName.trimmed());
    PPDataSetColumnEQCardRow* object = RowObject(row);
    if (!field || !object)
        return false;
    return postFieldEdit(t, field, [&] {
        // The edit must hit the record of the card, which need not be the current one; the cursor
        // therefore moves before edit is called.
        if (t->recNo() != recordIndex + 1)
            t->setRecNo(recordIndex + 1);
        t->edit();
        // Typed text goes through the column object, which turns it into the field's value. Dates
        // and check values are already in their stored form, and an empty one clears the field.
        if (row.EditorKind == CardViewRow::Editor::Edit || row.EditorKind == CardViewRow::Editor::Memo)
            object->SetFieldText(field, text);
        else if (text.isEmpty())
            field->clear();
        else
            field->setAsString(text);
    });
}

void PPDataSetCFormatEQGridCard::OnDrawCell(int recordIndex, const CardViewRow& row, QColor& back, QColor& font) const {
    PPDataSetColumnEQCardRow* object = RowObject(row);
    if (!object)
        return;
    QColor recordBack, recordFont;
    // The object counts records from 1. Its colours override the row's own; where it gives none,
    // back and font stay as the caller passed them.
    object->GetRowColors(recordIndex + 1, recordBack, recordFont);
    // A colour counts above 0: black from a formula leaves the row's own colour.
    const auto counts = [](const QColor& color) { return color.isValid() && (color.rgb() & 0xFFFFFF) != 0; };
    if (counts(recordBack))
        back = recordBack;
    if (counts(recordFont))
        font = recordFont;
}

// Uses neither argument: one changed field refills all cards in sight, as colours and formulas of
// other cells may depend on it.
void PPDataSetCFormatEQGridCard::DataChange(PPDataSetService*, QVField*) {
    if (disabled_ > 0) {
        pending_ = true;
        return;
    }
    if (rowsChangedUnder()) {
        reload();
        return;
    }
    if (view_)
        cardView()->refill();
    // Scrolls to the current record only if the move came from elsewhere. When FocusCell moves the
    // cursor, following_ is set and the card just clicked stays where it is.
    if (!following_ && view_ && tableOpen())
        cardView()->ensureVisible(table()->recNo() - 1);
}

void PPDataSetCFormatEQGridCard::DataContentChange() {
    PPDataSetCFormat::DataContentChange();
    if (disabled_ > 0) {
        pending_ = true;
        return;
    }
    // Reloads without comparing, because new content can have the same count, order and filter as
    // the old.
    reload();
}

void PPDataSetCFormatEQGridCard::FreshData(bool reread) {
    if (disabled_ > 0) {
        pending_ = true;
        return;
    }
    if (reread || rowsChangedUnder())
        reload();
    else if (view_)
        cardView()->refill();
}

void PPDataSetCFormatEQGridCard::DisableControls() {
    ++disabled_;
}

void PPDataSetCFormatEQGridCard::EnableControls() {
    // The calls nest: after two DisableControls the first EnableControls changes nothing, and the
    // second catches up once for all the changes between. An EnableControls too many leaves the
    // count at 0.
    if (disabled_ > 0)
        --disabled_;
    if (disabled_ == 0 && pending_) {
        pending_ = false;
        FreshData(rowsChangedUnder());
    }
}

// Writes what is typed in the focused line without taking the focus away: the signal runs commit
// at once, and commit passes over a line that was not modified.
void PPDataSetCFormatEQGridCard::AcceptText() {
    if (QWidget* focused = QApplication::focusWidget(); focused && view_ && cardView()->isAncestorOf(focused))
        if (auto* line = qobject_cast<QLineEdit*>(focused))
            emit line->editingFinished();
}

// ---- focus, selection and the status line ----

int PPDataSetCFormatEQGridCard::FocusedRecord() const {
    return tableOpen() && table()->recNo() >= 1 && table()->recNo() <= rows_count_ ? table()->recNo() - 1 : -1;
}

PPDataSetCFormatEQGridCard::CardViewRow* PPDataSetCFormatEQGridCard::FocusedRow() const {
    return focusedRow_ >= 0 && focusedRow_ < int(rows_.size()) ? rows_[size_t(focusedRow_)].get() : nullptr;
}

// Field names are searched through all rows before any object's code, so a row bound to the name
// wins over an earlier row that only has it as its code. -1 when neither matches.
int PPDataSetCFormatEQGridCard::rowPlaceOf(const QString& code) const {
    for (int place = 0; place < int(rows_.size()); ++place)
        if (sameCode(rows_[size_t(place)]->FieldName.isEmpty() ? QString() : rows_[size_t(place)]->FieldName, code))
            return place;
    // Rows not bound yet are found by their objects' codes.
    for (int place = 0; place < int(rows_.size()); ++place)
        if (PPDataSetColumnEQCardRow* object = RowObject(*rows_[size_t(place)]); object && sameCode(object->Code, code))
            return place;
    return -1;
}

// The one way a cell becomes current, for clicks, focus and keys alike. rowPlace -1 keeps the
// focused row; without select the selection stays. Indexes outside the rows are ignored.
void PPDataSetCFormatEQGridCard::FocusCell(int recordIndex, int rowPlace, bool select, bool extend) {
    if (recordIndex < 0 || recordIndex >= rows_count_)
        return;
    if (rowPlace >= 0)
        focusedRow_ = rowPlace;
    if (select) {
        // Toggles: from {2}, record 5 gives {2, 5}, and then record 2 leaves {5}. Where only one
        // record may be selected, Control has no effect.
        if (extend && MultiSelect()) {
            if (selected_.contains(recordIndex))
                selected_.removeAll(recordIndex);
            else
                selected_ << recordIndex;
        } else {
            selected_ = {recordIndex};
        }
    }
    if (tableOpen() && table()->recNo() != recordIndex + 1) {
        // Tells DataChange, which the cursor's move can trigger, that the view itself is the
        // cause.
        following_ = true;
        table()->setRecNo(recordIndex + 1);
        following_ = false;
    }
    if (view_)
        cardView()->showSelection();
    DisplayReocrdMessage();
    if (select)
        if (PPDomainDataSetSvr* service = GetDataSetSvr())
            service->SelectionChange(this);
}

// On the third of 12 records with 2 selected, untranslated captions give "3行/共12行   选择2". Without
// a current record the first number is 0.
QString PPDataSetCFormatEQGridCard::RecordMessage() {
    return QString::number(FocusedRecord() + 1) + fCaptionRow + QLatin1Char('/') + fCaptionTotal +
           QString::number(rows_count_) + fCaptionRow + QStringLiteral("   ") + fCaptionSelect +
           QString::number(selected_.size());
}

void PPDataSetCFormatEQGridCard::DisplayReocrdMessage() {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    // Stays quiet while the service is busy or holds its controls, or each step of a walk through
    // the records would rewrite the status line.
    if (!service || service->getIsBusy() || service->GetControlsDisabled() || !view_ || !Marketplace)
        return;
    Marketplace->SetStatusMsg(1, RecordMessage());
}

QString PPDataSetCFormatEQGridCard::selectedTexts(const QString& fieldName) {
    if (!reader_.active())
        return QString();
    // Only tests that the field exists; the values are read in the loop after each move. The texts
    // come in the order in which the records were selected, not in record order.
    QVField* field = reader_.findField(fieldName.trimmed());
    if (!field)
        return QString();
    QStringList texts;
    for (int record : selected_) {
        // The selection is trimmed only by reload, so an index may lie past the end until then.
        if (record >= reader_.recordCount())
            continue;
        reader_.setRecNo(record + 1);
        texts << reader_.findField(fieldName.trimmed())->asString();
    }
    return texts.join(QLatin1Char('~'));
}

QString PPDataSetCFormatEQGridCard::GetSelectedIDs() {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!service || !service->GetHasData() || !view_)
        return QString();
    const QString idCols = service->GetDataSet()->GetIDCols().trimmed();
    return idCols.isEmpty() ? QString() : selectedTexts(idCols);
}

QString PPDataSetCFormatEQGridCard::GetSelectedValues(const QString& code) {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!service || !service->GetHasData() || !view_)
        return QString();
    return selectedTexts(code);
}

// Numbers count from 1 as the data set's do: the selected indexes {0, 4} give "1~5".
QString PPDataSetCFormatEQGridCard::GetSelectedRecNo() {
    QStringList numbers;
    for (int record : selected_)
        numbers << QString::number(record + 1);
    return numbers.join(QLatin1Char('~'));
}

void PPDataSetCFormatEQGridCard::SetSelectedRecNo(const QString& recNos) {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!view_ || !service || !service->GetHasData())
        return;
    // The bounds below use rows_count_, which must be that of the rows as they are now.
    if (rowsChangedUnder())
        reload();
    selected_.clear();
    const PCStringList items(recNos);
    for (int i = 0; i < items.Count(); ++i) {
        bool ok = false;
        const int record = items.Strings(i).trimmed().toInt(&ok) - 1;
        // Texts that are no number, numbers outside 1 to the row count and repeats are passed
        // over. Neither the data set's cursor nor the scroll position changes here.
        if (ok && record >= 0 && record < rows_count_ && !selected_.contains(record))
            selected_ << record;
    }
    if (!MultiSelect() && selected_.size() > 1)
        selected_ = {selected_.first()};
    cardView()->showSelection();
    service->SelectionChange(this);
}

void PPDataSetCFormatEQGridCard::ScrollToRec(int recNo) {
    if (!tableOpen())
        return;
    // Moves the data set's cursor too, not just the view; the place to scroll to is read back from
    // the cursor.
    table()->setRecNo(recNo);
    if (view_)
        cardView()->ensureVisible(table()->recNo() - 1);
}

// Counted from the current record, -1 when that leaves the rows: on the first record an offset of
// -1 gives -1. Without a current record an offset of 1 gives record 0.
int PPDataSetCFormatEQGridCard::getRelativeRec(int offset) {
    const int record = FocusedRecord() + offset;
    return record >= 0 && record < rows_count_ ? record : -1;
}

void PPDataSetCFormatEQGridCard::DataSetSort(const QString&) {
    // The cards show the records in the data set's order: nothing of their own to drop.
    if (view_)
        cardView()->refill();
}

void PPDataSetCFormatEQGridCard::SetFilter(const QString& filter) {
    PPDataSetCFormat::SetFilter(filter);
}

QString PPDataSetCFormatEQGridCard::GetActiveColName() {
    if (CardViewRow* row = FocusedRow())
        if (PPDataSetColumnEQCardRow* object = RowObject(*row))
            return object->Code;
    return QString();
}

void PPDataSetCFormatEQGridCard::SetActiveColName(const QString& code) {
    // A blank code would match the first row without a field name in rowPlaceOf, so it is turned
    // away here.
    if (code.trimmed().isEmpty())
        return;
    const int place = rowPlaceOf(code);
    if (place < 0)
        return;
    // Kept even without a view or a card, so GetActiveColName answers with it and later key
    // handling starts from it.
    focusedRow_ = place;
    if (!view_)
        return;
    const int record = FocusedRecord();
    // Must come before editorOf, which finds editors only on cards in sight. With no current
    // record both find nothing.
    cardView()->ensureVisible(record);
    if (QWidget* editor = cardView()->editorOf(record, place))
        editor->setFocus();
}

bool PPDataSetCFormatEQGridCard::GetFocus() {
    if (!view_)
        return false;
    QWidget* focused = QApplication::focusWidget();
    return focused && (focused == view_.get() || cardView()->isAncestorOf(focused));
}

// Only takes the focus; false does nothing. If no column is active yet, the first editable one
// gets it.
void PPDataSetCFormatEQGridCard::SetFocus(bool focus) {
    if (!view_ || !focus)
        return;
    cardView()->setFocus();
    QString name = GetActiveColName().trimmed();
    if (name.isEmpty() && GetEditableColsList()->Count() > 0)
        name = GetEditableColsList()->Strings(0);
    SetActiveColName(name);
}

// The width is measured only when the cards are made again, so this is enough to recompute it.
void PPDataSetCFormatEQGridCard::SetColDefaultWidth() {
    // Automatic width goes back to the captions' measure, a fixed one stays.
    if (view_)
        cardView()->rebuildCards();
}

// ---- keys and clicks ----

void PPDataSetCFormatEQGridCard::EventViewKeyDown(unsigned short& key, Qt::KeyboardModifiers shift) {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!service)
        return;
    bool handled = true;
    service->KeyDown(service, QString(), key, shift, handled);
}

void PPDataSetCFormatEQGridCard::EventViewKeyUp(unsigned short& key, Qt::KeyboardModifiers shift) {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!service)
        return;
    bool handled = true;
    service->KeyUp(service, QString(), key, shift, handled);
}

void PPDataSetCFormatEQGridCard::EventViewClicked(int recordIndex, PPDataSetCObject* object, bool twice) {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!service || recordIndex < 0)
        return;
    QVTable* t = table();
    // Looked up in the data set's own table, whose cursor FocusCell has already put on the clicked
    // record. A click beside the cells passes null.
    QVField* field = object && t ? t->findField(object->Code.trimmed()) : nullptr;
    if (twice)
        service->DblClickRecord(service, field);
    else
        service->ClickRecord(service, field);
}

void PPDataSetCFormatEQGridCard::EventColKeyDown(PPDataSetCObject* object, unsigned short& key,
                                                 Qt::KeyboardModifiers shift) {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!service)
        return;
    // While the service works the key is swallowed, so it cannot reach the editor or start a
    // second operation.
    if (service->getIsBusy()) {
        key = 0;
        return;
    }
    // The base reports the key first. If that sets it to 0, none of the comparisons below matches
    // and the key does nothing more.
    if (object)
        PPDataSetCFormat::EventColKeyDown(object, key, shift);
    if (!object || !object->GetIsColumn())
        return;
    PCStringList* editable = GetEditableColsList();
    // -1 for a column that cannot be edited; Enter is then left alone here and handleKey goes to
    // the next cell of the card.
    const int index = editable->IndexOfObject(object);
    QVTable* t = table();
    const bool writable = t && t->active() && !t->readOnly();
    const bool canInsert = insertEnabled_ && !service->GetReadOnly();
    // With no rows at all the end counts as reached, so Down can add the first one.
    const bool atEnd = rows_count_ == 0 || FocusedRecord() >= rows_count_ - 1;
    const bool shifted = shift & Qt::ShiftModifier;
    QString next;
    if (key == vkEnter && index >= 0 && writable) {
        if (!shifted) {
            // The next row of the format text, visible or not.
            if (index < editable->Count() - 1) {
                next = editable->Strings(index + 1);
                key = 0;
            } else if (atEnd && canInsert) {
                addRow(-1);
                next = editable->Strings(0);
                key = 0;
            }
        } else {
            // Shift+Enter goes round within the record: from A it leads to C, not to the record
            // before.
            next = index == 0 ? editable->Strings(editable->Count() - 1) : editable->Strings(index - 1);
            key = 0;
        }
    }
    // An Enter that added a row has set key to 0 by now, so one key press cannot add two.
    if (writable && key == vkDown && atEnd && canInsert) {
        addRow(-1);
        next = editable->Count() > 0 ? editable->Strings(0) : QString();
        key = 0;
    } else if (writable && key == vkInsert && canInsert) {
        addRow(t->recNo());
        next = editable->Count() > 0 ? editable->Strings(0) : QString();
        key = 0;
    }
    if (key == vkDelete && !GetReadOnly() && deleteEnabled_ && tableOpen()) {
        // Consumed before the question is asked, so the editor does not delete a character too
        // when the user declines.
        key = 0;
        deleteSelectedRows();
    }
    // Comes last, so that the cell is focused in the row that addRow has just made and scrolled
    // to.
    if (!next.trimmed().isEmpty())
        SetActiveColName(next);
}

// ---- rows added and deleted ----

int PPDataSetCFormatEQGridCard::addRow(int index) {
    const int recNo = GetDataSetSvr()->AddRow(index);
    // The rows must be read again before the selection is set: ensureVisible refuses an index past
    // the known count, and reload makes the cards new.
    if (rowsChangedUnder())
        reload();
    // Without a record number from the service the selection stays as it was. The new record
    // replaces the whole selection; recNo 6 is index 5.
    if (recNo > 0) {
        selected_ = {recNo - 1};
        if (view_) {
            cardView()->ensureVisible(recNo - 1);
            cardView()->showSelection();
        }
    }
    return recNo;
}

void PPDataSetCFormatEQGridCard::deleteSelectedRows() {
    // Works on a copy, with the current record standing in when nothing is selected.
    QVector<int> records = selected_;
    if (records.isEmpty() && FocusedRecord() >= 0)
        records << FocusedRecord();
    if (records.isEmpty())
        return;
    // Only the answer 1 goes on. Without a Marketplace there is nobody to ask and the rows are
    // deleted at once.
    if (Marketplace && Marketplace->MessageBoxA(QStringLiteral("是否删除此记录?"), 1) != 1)
        return;
    // From the highest down, so that the numbers still to come stay right: deleting index 2 before
    // 5 would move the latter to 4 and take the wrong record.
    std::sort(records.begin(), records.end(), std::greater<int>());
    // Emptied before the first deletion, as the indexes mean other records from then on and
    // DataChange may repaint in between.
    selected_.clear();
    for (int record : records)
        GetDataSetSvr()->DeleteRow(record + 1);
}

void PPDataSetCFormatEQGridCard::EventInsertRow() {
    if (GetReadOnly() || !tableOpen() || !insertEnabled_)
        return;
    // The current record's number asks for a row at that place; -1, as in EventAppendRow, asks for
    // one at the end.
    addRow(table()->recNo());
}

void PPDataSetCFormatEQGridCard::EventAppendRow() {
    if (GetReadOnly() || !tableOpen() || !insertEnabled_)
        return;
    addRow(-1);
}

void PPDataSetCFormatEQGridCard::EventDeleteRow() {
    if (GetReadOnly() || !tableOpen() || !deleteEnabled_)
        return;
    PPDomainDataSetSvr* service = GetDataSetSvr();
    // Without a condition or a service the rows go straight to the deletion and its question.
    if (!DeleteCondition.trimmed().isEmpty() && service) {
        // Every selected card must allow it, or none goes.
        QVector<int> records = selected_;
        if (records.isEmpty() && FocusedRecord() >= 0)
            records << FocusedRecord();
        QVTable* t = table();
        // The condition is evaluated on the data set's current record, so the cursor has to walk
        // the selected ones and is put back afterwards, also when the evaluation fails.
        const int recNo = t->recNo();
        bool refused = false;
        service->DisableControls();
        try {
            for (int record : records) {
                t->setRecNo(record + 1);
                // Only a result that reads TRUE, in any case, permits the deletion; an empty or
                // other one refuses it.
                if (qv::upTrim(VariantToString(service->GetValues(DeleteCondition))) != QLatin1String("TRUE"))
                    refused = true;
            }
        } catch (...) {
            if (recNo > 0)
                t->setRecNo(recNo);
            service->EnableControls();
            throw;
        }
        // The cursor returns before EnableControls, so the views catch up on the original record
        // and do not jump. The refusal is raised after both.
        if (recNo > 0)
            t->setRecNo(recNo);
        service->EnableControls();
        if (refused)
            throw PPException(QStringLiteral("记录不允许删除"), nullptr);
    }
    deleteSelectedRows();
}

// ---- the stored view and the menus ----

QString PPDataSetCFormatEQGridCard::GetFormatStr() {
    const QString text = PPDataSetCFormat::GetFormatStr();
    if (text.trimmed().isEmpty() || !view_)
        return text;
    const XMLNode root = GetFormatDoc()->DocumentElement();
    XMLNode grid = storedViewElement();
    QJsonObject layout;
    QJsonArray shown;
    // Stores the codes in display order, not the places, so the view still fits when the format
    // text gets rows added or moved. Rows without an object are left out.
    for (int place : rowOrder_)
        if (PPDataSetColumnEQCardRow* object = RowObject(*rows_[size_t(place)])) {
            QJsonObject row;
            row[QStringLiteral("code")] = object->Code;
            shown.append(row);
        }
    layout[QStringLiteral("rows")] = shown;
    // 0 stands for the automatic width, and RestoreView reads it back that way. The stored text
    // looks like {"cardwidth":0,"rows":[{"code":"A"},{"code":"B"}]} before it is encoded.
    layout[QStringLiteral("cardwidth")] = CardAutoWidth ? 0 : CardWidth;
    // grid is an element of the format's document, so the XML returned below contains the text set
    // here. The 1 must be the same as in RestoreView's DecodeStr.
    grid.SetText(PCTools::EncodeStr(QString::fromUtf8(QJsonDocument(layout).toJson(QJsonDocument::Compact)), 1));
    return root.XML();
}

void PPDataSetCFormatEQGridCard::RestoreView(const QString& text) {
    const PCXML document(text);
    const XMLNode grid = document.GetSubNode(QStringLiteral("GRID"));
    if (grid.isNull())
        return;
    const QString stored = PCTools::DecodeStr(grid.Text(), 1);
    if (stored.trimmed().isEmpty())
        return;
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(stored.toUtf8(), &error);
    // Raised before anything is changed, so a layout that cannot be read leaves the order and
    // width as they are.
    if (error.error != QJsonParseError::NoError || !json.isObject())
        throw Exception(QStringLiteral("恢复格式错误"));
    const QJsonObject layout = json.object();
    QVector<int> order;
    for (const QJsonValue& value : layout.value(QStringLiteral("rows")).toArray())
        if (const int place = rowPlaceOf(value.toObject().value(QStringLiteral("code")).toString()); place >= 0)
            order << place;
    // Set before SetRowOrder, which makes the cards again and so measures them with the new width.
    // A layout without the entry keeps the present width.
    if (layout.contains(QStringLiteral("cardwidth"))) {
        CardWidth = layout.value(QStringLiteral("cardwidth")).toInt();
        CardAutoWidth = CardWidth <= 0;
    }
    SetRowOrder(order);
    AlwaysExpandGroup(qv::upTrim(grid.Attributes(QStringLiteral("ALWAYSEXPAND"))) == QLatin1String("TRUE"));
    FullExpanded = qv::upTrim(grid.Attributes(QStringLiteral("EXPENDALL"))) == QLatin1String("TRUE");
    ChangeFullExpand(FullExpanded);
}

void PPDataSetCFormatEQGridCard::SetMenu(bool on) {
    if (on) {
        // Asking again while the menu exists changes nothing. The menu is made before the edit
        // menu because SetEditMenuStatus wants it to be there.
        if (GridPopupMenu)
            return;
        GridPopupMenu = std::make_unique<QMenu>();
        AddFilterMenu();
        if (EditMenuWanted)
            SetEditMenuStatus(true);
        return;
    }
    if (!GridPopupMenu)
        return;
    GridPopupMenu.reset();
    SetEditMenuStatus(false);
}

void PPDataSetCFormatEQGridCard::AddFilterMenu() {
    addFormatMenu(GridPopupMenu.get());
}

void PPDataSetCFormatEQGridCard::CreateEditMenu() {
    EditMenu = createRowEditMenu(
        InsertRowItem, AppendRowItem, DeleteRowItem, [this] { EventInsertRow(); }, [this] { EventAppendRow(); },
        [this] { EventDeleteRow(); });
}

void PPDataSetCFormatEQGridCard::SetEditMenuStatus(bool on) {
    if (on) {
        // The edit menu exists only beside the format's menu; without that the call has no effect,
        // and EditMenuWanted stays as it was.
        if (!GridPopupMenu)
            return;
        CreateEditMenu();
        EditMenuWanted = true;
        return;
    }
    EditMenu.reset();
    // The items go with the menu, so their pointers are cleared together. EditMenuWanted is
    // cleared too, and SetMenu asks it before making an edit menu.
    InsertRowItem = AppendRowItem = DeleteRowItem = nullptr;
    EditMenuWanted = false;
}

void PPDataSetCFormatEQGridCard::EventEditMenuPopup(const QPoint& globalPos) {
    popupRowEditMenu(EditMenu.get(), InsertRowItem, AppendRowItem, DeleteRowItem, insertEnabled_, deleteEnabled_,
                     globalPos);
}

void PPDataSetCFormatEQGridCard::EventRestoreDefaultView() {
    restoreDefaultView();
}

void PPDataSetCFormatEQGridCard::EventSaveDefaultView() {
    saveDefaultView();
}

void PPDataSetCFormatEQGridCard::EventRestoreView() {
    restorePromptedView();
}

void PPDataSetCFormatEQGridCard::EventSaveView() {
    savePromptedView();
}

namespace {

PPDataSetFormat* make(PPDataSetService* service) {
    // A service of another class becomes null by the cast; the format is then made without one.
    return new PPDataSetCFormatEQGridCard(qobject_cast<PPDomainDataSetSvr*>(service));
}

// Constructed at program start, which makes the format available under this name; the text must
// match the name by which formats are asked for.
const PPDataSetFormatRegistration registration("PPDataSetCFormatEQGridCard", make);

} // namespace
