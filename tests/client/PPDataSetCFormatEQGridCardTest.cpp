// The card format over the orders of the sample enterprise QVDEMO (SQLite, in process): the row
// each OBJECT becomes, the cards' layout and width, the selection while browsing and editing,
// Enter through the rows, the per-record colours and hints of the card rows and their styles,
// pasting into a row, the stored view, and the errors of bad format texts.
#include "DataSetTestWorld.h"
#include "tests/TestErrors.h"

#include "client/base/formats/PPDataSetCFormatEQGridCard.h"
#include "client/base/formats/PPDataSetColumnEQCardRow.h"
#include "client/base/formats/PPDataSetColumnEQCardRowCheckBox.h"
#include "client/base/formats/PPDataSetColumnEQCardRowDateEdit.h"
#include "client/base/formats/PPDataSetColumnEQCardRowEdit.h"
#include "client/base/formats/PPDataSetColumnEQCardRowImageEdit.h"
#include "client/base/formats/PPDataSetColumnEQCardRowMemo.h"
#include "client/base/kernel/PPException.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <typeinfo>

namespace {

using Row = PPDataSetCFormatEQGridCard::CardViewRow;

// Drives the card format through real widgets and checks both what the cards show and what reaches
// the records. The fixture holds one service, one format and one page at a time. open() builds
// them in a fixed order, after which the helpers click cards, press Enter in their editors and
// read values back through the table. Card indexes count from 0 and record numbers from 1, so card
// 2 shows record 3. Rows added straight to the database must be there before open() first
// retrieves, because a later open() reuses the rows already fetched.
class CardWorld : public DataSetWorld {
protected:
    void TearDown() override {
        // The page goes first, taking the host and the other child widgets with it. Left to the
        // member's own destructor, it would outlive the base fixture's teardown.
        page.reset();
        DataSetWorld::TearDown();
    }
    // Orders beyond the sample's three, before the login.
    void moreOrders(int upTo) {
        // The recursion starts at 4 and adds rows while i is below the limit: 5 gives C4 with
        // amount 40 and C5 with amount 50. A limit under 4 still inserts C4, since the starting
        // row does not depend on it.
        exec(QStringLiteral("insert into t_order (ecode, orderdate, customerid, amount, memo, estatus, lockstatus, "
                            "closestatus, xstatus, createby, createtime, modifyby, modifytime) with recursive n(i) as "
                            "(select 4 union all select i + 1 from n where i < %1) select 'C' || i, "
                            "'2024-02-01 00:00:00', 1, i * 10, '', 1, '0', '0', 1, 'b', '2024-02-01 00:00:00', 'b', "
                            "'2024-02-01 00:00:00' from n")
                 .arg(upTo));
    }
    void open(const QString& format, QSize size = QSize(760, 420)) {
        // A null service marks the first call. Later calls keep the login and the fetched rows,
        // and so does a test that logged in itself to prepare the service before opening.
        if (!orders) {
            login("admin", "admin");
            orders = service("DATA");
            orders->Retrieve();
        }
        card = new PPDataSetCFormatEQGridCard(orders);
        orders->SetCurFormat(card);
        page = std::make_unique<QWidget>();
        page->resize(size);
        host = new QWidget(page.get());
        // Constructed with the page as its parent, the layout installs itself there, which is why
        // page->layout() can be used on the next line.
        new QVBoxLayout(page.get());
        page->layout()->addWidget(host);
        // The text comes before the control. Rows cannot be created without a control, so the
        // format text only turns into rows once SetControl runs.
        card->SetFormatStr(format);
        card->SetControl(host);
        page->show();
        // Lets the pending show and layout events run, so that card rectangles are final before a
        // test measures or clicks them.
        QCoreApplication::processEvents();
    }
    PPDataSetColumnEQCardRow* row(const char* code) {
        // The cast gives null for a column that is no card row. Callers use the result directly,
        // so the code must be one the format holds as a row.
        return dynamic_cast<PPDataSetColumnEQCardRow*>(card->GetColByName(QString::fromLatin1(code)));
    }
    QVTable* table() { return orders->GetDataSet()->GetDS(); }
    QString stored(int recNo, const char* field) { return storedText(orders->GetDataSet(), recNo, field); }
    void store(int recNo, const char* field, const QString& value) {
        storeText(orders->GetDataSet(), recNo, field, value);
    }
    // The edit package's order: the edit right first, then the writable list.
    void editable() {
        orders->setEnableEdit(true);
        orders->SetReadOnly(false);
    }
    void clickCard(int record, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* widget = card->CardWidget(record);
        // A fatal assertion returns from this helper only: the failure is recorded, but the
        // calling test goes on without the click.
        ASSERT_NE(widget, nullptr) << "card " << record << " not in sight";
        QTest::mouseClick(widget, Qt::LeftButton, modifiers, QPoint(2, 2));
    }
    void enter(int record, const char* code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The editor must belong to a card in sight, and the key goes straight to that widget,
        // whichever one has the focus.
        QWidget* editor = card->CardEditor(record, QString::fromLatin1(code));
        ASSERT_NE(editor, nullptr) << code << " on card " << record;
        QTest::keyClick(editor, Qt::Key_Return, modifiers);
    }

    // Null until the login; open() reads it as the sign that the rows are already fetched.
    WatchedDataSetSvr* orders = nullptr;
    PPDataSetCFormatEQGridCard* card = nullptr;
    std::unique_ptr<QWidget> page;
    // A child of the page, so it dies with it and must not be deleted separately.
    QWidget* host = nullptr;
};

// Each entry of the table answers for the OBJECT at the same position in the format text, so the
// two lists have to grow together.
TEST_F(CardWorld, EachObjectBecomesTheRowOfItsTypeAndDataType) {
    // LOOKUP, DL and COLOR have no row class of their own here and end as plain edits. Blanks and
    // letter case around TYPE, STRETCH and CAPTION do not matter, but CAPTION='yes' does not count
    // as true.
    open(QStringLiteral("<FORMAT STYLE='CARD'>"
                        "<OBJECT TYPE='LOOKUP' CODE='ecode' LABEL='A'/>"
                        "<OBJECT TYPE=' dl ' CODE='memo' LABEL='B'/>"
                        "<OBJECT TYPE='CBX' CODE='orderdate' LABEL='C'/>"
                        "<OBJECT TYPE='IMG' CODE='memo' LABEL='D' STRETCH=' true '/>"
                        "<OBJECT TYPE='IMG' CODE='memo' LABEL='E'/>"
                        "<OBJECT TYPE='MEMO' CODE='memo' LABEL='F' ROWCOUNT='3' CAPTION=' true '/>"
                        "<OBJECT TYPE='CBX' CODE='estatus' LABEL='G' EXPRESSION='TRUE=7~FALSE=1'/>"
                        "<OBJECT TYPE='CBX' CODE='amount' LABEL='H'/>"
                        "<OBJECT TYPE='DT' CODE='memo' LABEL='I' TIME='TRUE' CAPTION='yes'/>"
                        "<OBJECT TYPE='COLOR' CODE='memo' LABEL='J'/>"
                        "</FORMAT>"));
    struct Case {
        const std::type_info* type;
        Row::Editor editor;
        int lines;
        bool captionRow;
        bool stretch;
        const char* checked;
        const char* unchecked;
    };
    // Object G reads its box values from EXPRESSION: TRUE=7~FALSE=1 gives 7 for checked and 1 for
    // unchecked. Object H has no EXPRESSION and falls back to 1 and 0. Only F gives a ROWCOUNT, so
    // the others expect 0 lines.
    const Case cases[] = {
        {&typeid(PPDataSetColumnEQCardRowEdit), Row::Editor::Edit, 0, false, false, "", ""},
        {&typeid(PPDataSetColumnEQCardRowEdit), Row::Editor::Edit, 0, false, false, "", ""},
        // The date field wins over the check box.
        {&typeid(PPDataSetColumnEQCardRowDateEdit), Row::Editor::Date, 0, false, false, "", ""},
        {&typeid(PPDataSetColumnEQCardRowImageEdit), Row::Editor::Image, 0, false, true, "", ""},
        {&typeid(PPDataSetColumnEQCardRowImageEdit), Row::Editor::Image, 0, false, false, "", ""},
        {&typeid(PPDataSetColumnEQCardRowMemo), Row::Editor::Memo, 3, true, false, "", ""},
        {&typeid(PPDataSetColumnEQCardRowCheckBox), Row::Editor::CheckBox, 0, false, false, "7", "1"},
        {&typeid(PPDataSetColumnEQCardRowCheckBox), Row::Editor::CheckBox, 0, false, false, "1", "0"},
        {&typeid(PPDataSetColumnEQCardRowDateEdit), Row::Editor::Date, 0, false, false, "", ""},
        {&typeid(PPDataSetColumnEQCardRowEdit), Row::Editor::Edit, 0, false, false, "", ""},
    };
    PCStringList* objects = card->GetObjectList();
    // Fatal, because the loop below indexes the table by the object's position and would read past
    // its end if there were more objects than entries.
    ASSERT_EQ(objects->Count(), int(std::size(cases)));
    for (int i = 0; i < objects->Count(); ++i) {
        auto* object = objects->ObjectAt<PPDataSetColumnEQCardRow>(i);
        ASSERT_NE(object, nullptr);
        const Case& c = cases[i];
        // typeid compares the exact class, so a row built as a class derived from the expected one
        // fails here, where a dynamic_cast would let it pass.
        EXPECT_EQ(typeid(*object), *c.type) << "object " << i;
        ASSERT_NE(object->CardRow, nullptr);
        EXPECT_EQ(object->CardRow->EditorKind, c.editor) << "object " << i;
        EXPECT_EQ(object->CardRow->LineCount, c.lines) << "object " << i;
        EXPECT_EQ(object->CardRow->CaptionRow, c.captionRow) << "object " << i;
        EXPECT_EQ(object->CardRow->Stretch, c.stretch) << "object " << i;
        EXPECT_EQ(object->CardRow->ValueChecked, QString::fromLatin1(c.checked)) << "object " << i;
        EXPECT_EQ(object->CardRow->ValueUnchecked, QString::fromLatin1(c.unchecked)) << "object " << i;
        // The row's Tag is its object's position in the format.
        EXPECT_EQ(object->CardRow->Tag, i);
        EXPECT_EQ(object->CardRow->Caption, object->Label);
    }
    // Cards are no grid; the first card shows the first order's values, the status as its box.
    EXPECT_FALSE(card->IsGridFormat());
    // The grid format's test expects the same 3, so the kind code cannot tell cards from a grid.
    EXPECT_EQ(card->GetKindCode(), 3);
    auto* number = qobject_cast<QLineEdit*>(card->CardEditor(0, QStringLiteral("ecode")));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->text(), QStringLiteral("SO202401-0001"));
    auto* status = qobject_cast<QCheckBox*>(card->CardEditor(0, QStringLiteral("estatus")));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->checkState(), Qt::Checked); // status 7
}

TEST_F(CardWorld, ACardShowsOneRecordWithItsFieldsAsRows) {
    // The STYLE names the string grid, yet the fixture builds the card format itself, so a text
    // written for a grid is read as cards.
    open(QStringLiteral("<FORMAT STYLE='STRINGGRID' CODE='ORDERLIST'>"
                        "<OBJECT TYPE='COL' CODE='ecode' LABEL='订单号' WIDTH='130'/>"
                        "<OBJECT TYPE='COL' CODE='customername' LABEL='客户' WIDTH='150'/>"
                        "<OBJECT TYPE='COL' CODE='estatus' LABEL='状态' READONLY='TRUE'/>"
                        "<OBJECT TYPE='COL' CODE='nosuch' LABEL='无此列' READONLY='TRUE'/></FORMAT>"));
    // The status is stored as a code and shown as a name: order 1 holds 7 and shows 审, order 2
    // holds 1 and shows 新.
    struct Case {
        int record;
        const char* code;
        const char* shown;
    } cases[] = {
        {1, "customername", "江南电子厂"},
        {0, "estatus", "审"},
        {1, "estatus", "新"},
        {2, "ecode", "SO202401-0003"},
    };
    for (const Case& c : cases) {
        auto* editor = qobject_cast<QLineEdit*>(card->CardEditor(c.record, QString::fromLatin1(c.code)));
        ASSERT_NE(editor, nullptr) << c.code;
        EXPECT_EQ(editor->text(), QString::fromUtf8(c.shown)) << c.code << c.record;
        EXPECT_TRUE(editor->isReadOnly()); // the list is browsed
    }
    // The row of a field the rows lack stays out of the cards.
    EXPECT_EQ(card->CardEditor(0, QStringLiteral("nosuch")), nullptr);
    // In the sample, record numbers and order IDs are equal, so the same text is expected from
    // both; the view's record indexes below count from 0 instead.
    orders->SetSelectedRecNo(QStringLiteral("2~3"));
    EXPECT_EQ(orders->GetSelectedIDs(), QStringLiteral("2~3"));
    // Cards answer with an empty text, where the grid gives pairs of code and width.
    EXPECT_EQ(card->getVisibleColumns(), QString());
    EXPECT_EQ(card->GetViewRecordIndexes(), (QVector<int>{0, 1, 2}));
}

TEST_F(CardWorld, CardsFlowByTheLayoutAtTheirWidth) {
    struct Case {
        const char* layout;
        const char* width;
        bool vertical;
        int cardWidth; // 0: measured from the captions
        const char* picture;
    };
    // The layout is read without regard to blanks or case, and an empty one means horizontal. A
    // width of 0 and an empty width both leave the cards to measure themselves.
    const Case cases[] = {
        {" vertical ", "250", true, 250, "OrderCardsVertical.png"},
        {"", "0", false, 0, "OrderCardsHorizontal.png"},
        {"HORIZONTAL", "", false, 0, nullptr},
        {"VERTICAL", "", true, 0, nullptr},
    };
    for (const Case& c : cases) {
        open(QStringLiteral("<FORMAT STYLE='CARD' LAYOUT='%1' WIDTH='%2'>"
                            "<OBJECT TYPE='COL' CODE='ecode' LABEL='订单号'/>"
                            "<OBJECT TYPE='DT' CODE='orderdate' LABEL='订单日期'/>"
                            "<OBJECT TYPE='COL' CODE='customername' LABEL='客户'/>"
                            "<OBJECT TYPE='MEMO' CODE='memo' LABEL='备注' ROWCOUNT='3'/>"
                            "<OBJECT TYPE='COL' CODE='amount' LABEL='金额'/></FORMAT>")
                 .arg(QString::fromLatin1(c.layout), QString::fromLatin1(c.width)),
             QSize(900, 520));
        EXPECT_EQ(card->LayoutVertical, c.vertical) << c.layout;
        EXPECT_EQ(card->CardAutoWidth, c.cardWidth == 0) << c.width;
        const QRect first = card->CardRect(0);
        const QRect second = card->CardRect(1);
        if (c.cardWidth > 0)
            EXPECT_EQ(first.width(), c.cardWidth);
        else
            EXPECT_GT(first.width(), 100); // captions and room for the values
        // Vertical: side by side, the list scrolls down; horizontal: one under the other.
        if (c.vertical) {
            EXPECT_EQ(first.top(), second.top());
            EXPECT_GT(second.left(), first.right());
        } else {
            EXPECT_EQ(first.left(), second.left());
            EXPECT_GT(second.top(), first.bottom());
        }
        // Every card shows whole inside the page.
        for (int record = 0; record < 3; ++record) {
            QWidget* shown = card->CardWidget(record);
            ASSERT_NE(shown, nullptr) << record;
            // geometry() is relative to the parent widget, so this comparison counts on the cards
            // being direct children of the viewport.
            EXPECT_TRUE(card->GetCardView()->viewport()->rect().contains(shown->geometry())) << c.layout << record;
        }
        if (c.picture) {
            QDir().mkpath(QStringLiteral("screenshots"));
            EXPECT_TRUE(page->grab().save(QStringLiteral("screenshots/") + QString::fromLatin1(c.picture)));
        }
        // The format is detached before it is deleted, so the service is not left with a pointer
        // to a destroyed object when the next round sets a new one.
        orders->SetCurFormat(nullptr);
        delete card;
    }
}

TEST_F(CardWorld, SeveralCardsAreSelectedWhileBrowsingOneWhileEditing) {
    open(QStringLiteral("<FORMAT STYLE='CARD' LAYOUT='VERTICAL' WIDTH='220'>"
                        "<OBJECT TYPE='COL' CODE='ecode' LABEL='订单号'/>"
                        "<OBJECT TYPE='COL' CODE='amount' LABEL='金额'/></FORMAT>"));
    struct Case {
        bool editing;
        QVector<int> clicks; // the first a plain click, the others with Control
        const char* recNos;
        const char* ids;
    };
    // The selection keeps the order of the clicks: cards 2 and 0 give "3~1". While editing,
    // Control adds nothing and each click replaces the one before, so clicks on 1, 0 and 2 leave
    // only record 3.
    const Case cases[] = {
        {false, {2, 0}, "3~1", "3~1"}, {false, {0, 2, 1}, "1~3~2", "1~3~2"},
        {false, {0, 2, 0}, "3", "3"}, // a second Control click drops the card
        {true, {0, 2}, "3", "3"},      {true, {1, 0, 2}, "3", "3"},
    };
    for (const Case& c : cases) {
        orders->SetReadOnly(!c.editing);
        // The plain first click drops whatever the previous case left selected, which keeps the
        // cases independent of each other.
        for (int i = 0; i < c.clicks.size(); ++i)
            clickCard(c.clicks[i], i == 0 ? Qt::NoModifier : Qt::ControlModifier);
        EXPECT_EQ(orders->GetSelectedRecNo(), QString::fromLatin1(c.recNos)) << c.editing;
        EXPECT_EQ(orders->GetSelectedIDs(), QString::fromLatin1(c.ids)) << c.editing;
        // The message ends with the number of selected cards: "3~1" has one separator, so 2 is
        // expected. Comparing one character works only for counts below ten.
        EXPECT_EQ(card->RecordMessage().right(1), QString::number(QString::fromLatin1(c.recNos).count('~') + 1));
    }
    // The data set stands on the card clicked last.
    EXPECT_EQ(orders->GetDataSet()->GetCurRecID(), QStringLiteral("3"));
    // Numbers set from outside: in their order; while editing only the first.
    orders->SetReadOnly(true);
    // Record 9 does not exist and is dropped without an error; the other two answer in the order
    // given, not in record order.
    orders->SetSelectedRecNo(QStringLiteral("2~1~9"));
    EXPECT_EQ(orders->GetSelectedValues(QStringLiteral("ecode")), QStringLiteral("SO202401-0002~SO202401-0001"));
}

TEST_F(CardWorld, EnterMovesThroughTheRowsInFormatOrder) {
    open(QStringLiteral("<FORMAT STYLE='CARD' LAYOUT='VERTICAL' WIDTH='240'>"
                        "<OBJECT TYPE='COL' CODE='ecode' LABEL='订单号'/>"
                        "<OBJECT TYPE='COL' CODE='customername' LABEL='客户' READONLY='TRUE'/>"
                        "<OBJECT TYPE='COL' CODE='memo' LABEL='备注'/>"
                        "<OBJECT TYPE='COL' CODE='amount' LABEL='金额'/></FORMAT>"));
    editable();
    // The rows show in another order than the format's: amount, memo, name, number.
    card->SetRowOrder({3, 2, 1, 0});
    struct Case {
        int record;
        const char* from;
        Qt::KeyboardModifiers modifiers;
        const char* to;
        int records; // after the key
    };
    // Amount is last in the format but first in the view. Enter on it at card 0 therefore finds no
    // further format row and takes the view's next cell, memo. On the last card the same key
    // appends record 4 and starts again at ecode. That case has to stay last, as it changes the
    // record count for whatever follows.
    const Case cases[] = {
        {0, "ecode", Qt::NoModifier, "memo", 3},      // the read-only row is skipped
        {0, "memo", Qt::NoModifier, "amount", 3},     //
        {0, "amount", Qt::NoModifier, "memo", 3},     // past the format's last row the view's next cell
        {0, "ecode", Qt::ShiftModifier, "amount", 3}, // back from the first goes round to the last
        {0, "amount", Qt::ShiftModifier, "memo", 3},  //
        {2, "amount", Qt::NoModifier, "ecode", 4},    // the last row of the last card appends a record
    };
    for (const Case& c : cases) {
        // The current record and active column are set afresh each time, because the key of the
        // previous case has moved them.
        table()->setRecNo(c.record + 1);
        card->SetActiveColName(QString::fromLatin1(c.from));
        enter(c.record, c.from, c.modifiers);
        EXPECT_EQ(card->GetActiveColName(), QString::fromLatin1(c.to)) << c.from << " " << int(c.modifiers);
        EXPECT_EQ(table()->recordCount(), c.records) << c.from;
    }
    // The appended record's card is the focused one.
    EXPECT_EQ(card->FocusedRecord(), 3);
}

TEST_F(CardWorld, WhatIsTypedIntoACardReachesTheRecord) {
    open(QStringLiteral("<FORMAT STYLE='CARD' LAYOUT='VERTICAL' WIDTH='240'>"
                        "<OBJECT TYPE='COL' CODE='ecode' LABEL='订单号'/>"
                        "<OBJECT TYPE='COL' CODE='memo' LABEL='备注' PASSWORD='TRUE'/></FORMAT>"));
    editable();
    // A masked row shows one star per character.
    store(2, "memo", QStringLiteral("secret"));
    auto* memo = qobject_cast<QLineEdit*>(card->CardEditor(1, QStringLiteral("memo")));
    ASSERT_NE(memo, nullptr);
    // "secret" has six characters, hence six stars: the editor holds the mask and not the stored
    // text.
    EXPECT_EQ(memo->text(), QStringLiteral("******"));
    auto* number = qobject_cast<QLineEdit*>(card->CardEditor(1, QStringLiteral("ecode")));
    ASSERT_NE(number, nullptr);
    EXPECT_FALSE(number->isReadOnly());
    number->setText(QStringLiteral("SO-NEW"));
    // QLineEdit::setText clears the modified flag, so it is set by hand to make the text look
    // typed.
    number->setModified(true);
    enter(1, "ecode");
    EXPECT_EQ(stored(2, "ecode"), QStringLiteral("SO-NEW"));
    // The neighbouring record must stay untouched, which shows that the value went to the record
    // of the card and not to the first one.
    EXPECT_EQ(stored(1, "ecode"), QStringLiteral("SO202401-0001"));
}

TEST_F(CardWorld, RowColoursAndHintsAreKeptPerRecord) {
    // Runs before open(), so that the retrieve fetches five records; the cache sizes checked below
    // depend on it.
    moreOrders(5);
    open(
        QStringLiteral("<FORMAT STYLE='CARD'>"
                       "<OBJECT TYPE='COL' CODE='ecode' LABEL='号' "
                       "BCOLOREXP=\"IF(orderid == 3, 'clYellow', ' ')\" HINTEXP=\"IF(orderid == 2, '   ', ' 订单 ')\"/>"
                       "<OBJECT TYPE='COL' CODE='amount' LABEL='额' BCOLOREXP=\"IF(amount > 500, 'clRed', ' ')\"/>"
                       "<OBJECT TYPE='COL' CODE='memo' LABEL='备' FCOLOREXP=\"'clBlack'\" BCOLOREXP=\"'0'\"/>"
                       "<OBJECT TYPE='COL' CODE='estatus' LABEL='态'/></FORMAT>"));
    const QColor yellow = PPDataSetCObject::ColorOf(QStringLiteral("clYellow"));
    struct Case {
        const char* code;
        int recNo;
        QColor back; // invalid: left as the caller had it
        QColor font;
    };
    // With a limit of 500, record 2 (850) turns red, while record 1 (80) yields a blank, which
    // sets no colour.
    const Case cases[] = {
        {"ecode", 3, yellow, QColor()},
        {"ecode", 1, QColor(), QColor()},
        {"amount", 2, PPDataSetCObject::ColorOf(QStringLiteral("clRed")), QColor()},
        {"amount", 1, QColor(), QColor()},
        {"estatus", 3, QColor(), QColor()}, // no formula, no cache
    };
    for (const Case& c : cases) {
        // Both start invalid, so a colour still invalid after the call was not touched.
        QColor back, font;
        row(c.code)->GetRowColors(c.recNo, back, font);
        EXPECT_EQ(back, c.back) << c.code << c.recNo;
        EXPECT_EQ(font, c.font) << c.code << c.recNo;
    }
    EXPECT_EQ(row("estatus")->RowColors, nullptr);
    // One entry for each of the five records, including those whose formula gave a blank.
    EXPECT_EQ(row("ecode")->RowColors->size(), 5);
    // The drawing paints the yellow background only; black from a formula is never applied.
    const TPPEditStyle normal = PPFrame::styleNormal();
    QColor back = normal.Color, font = normal.TextColor;
    // Drawing takes the card's index, while GetRowColors takes the record number: index 2 here is
    // the record 3 asked for above.
    card->OnDrawCell(2, *row("ecode")->CardRow, back, font);
    EXPECT_EQ(back, yellow);
    EXPECT_EQ(font, normal.TextColor);
    back = normal.Color;
    font = normal.TextColor;
    card->OnDrawCell(0, *row("memo")->CardRow, back, font);
    EXPECT_EQ(back, normal.Color);
    EXPECT_EQ(font, normal.TextColor);
    // Hints: blanks give none, blanks around a text stay.
    struct Hint {
        int recordIndex;
        const char* shown;
    } hints[] = {{1, "view's"}, {0, " 订单 "}, {-1, "view's"}};
    // Index 1 is order 2, whose formula gives only blanks, so the view's own hint stays. Index -1
    // stands for no record and changes nothing either.
    for (const Hint& h : hints) {
        QString hint = QStringLiteral("view's");
        row("ecode")->GetCellHint(h.recordIndex, hint);
        EXPECT_EQ(hint, QString::fromUtf8(h.shown)) << h.recordIndex;
    }
    // A change of record 2 rebuilds its entry alone.
    editable();
    // The amount falls from 850 to 20, below the formula's limit, so record 2 has to lose its red.
    store(2, "amount", QStringLiteral("20"));
    EXPECT_EQ(row("amount")->RowColors->size(), 5);
    // Cleared first, as it still holds the colour of the last drawing and the call leaves the
    // variable alone when there is none to give.
    back = QColor();
    row("amount")->GetRowColors(2, back, font);
    EXPECT_FALSE(back.isValid());
    // The card in sight paints the record's colour.
    QWidget* third = card->CardEditor(2, QStringLiteral("ecode"));
    ASSERT_NE(third, nullptr);
    // Base is the palette role that paints the background of text entry widgets.
    EXPECT_EQ(third->palette().color(QPalette::Base), yellow);
}

TEST_F(CardWorld, AColourTextOfTheHtmlFormFailsTheColourPass) {
    // The set-up is spelled out instead of calling open(), where the exception from SetControl
    // would escape before errorOf could catch it.
    login("admin", "admin");
    orders = service("DATA");
    orders->Retrieve();
    // The first two records give names, the third the "#" form, which only grid columns read.
    const QString format = QStringLiteral("<FORMAT STYLE='CARD'><OBJECT TYPE='COL' CODE='ecode' LABEL='号' "
                                          "BCOLOREXP=\"IF(orderid == 3, '#FF0000', 'clAqua')\"/></FORMAT>");
    card = new PPDataSetCFormatEQGridCard(orders);
    orders->SetCurFormat(card);
    page = std::make_unique<QWidget>();
    card->SetFormatStr(format);
    const QString error = errorOf([&] { card->SetControl(page.get()); });
    EXPECT_TRUE(error.contains(QStringLiteral("#FF0000"))) << s(error);
    ASSERT_NE(row("ecode"), nullptr);
    // Records 1 and 2 had their entries before the third raised; the pass keeps them and stops
    // there.
    EXPECT_EQ(row("ecode")->RowColors->size(), 2);
    // The controls came back on after the failed pass.
    EXPECT_FALSE(orders->GetControlsDisabled());
}

TEST_F(CardWorld, RowsTakeTheSharedStyleOfTheirState) {
    open(QStringLiteral("<FORMAT STYLE='CARD'><OBJECT TYPE='COL' CODE='ecode' LABEL='号'/>"
                        "<OBJECT TYPE='COL' CODE='memo' LABEL='备' READONLY='TRUE'/></FORMAT>"));
    using Style = Row::Style;
    struct Case {
        const char* code;
        std::function<void(PPDataSetColumnEQCardRow*)> step;
        Style style;
    };
    // The steps act on the same two rows and build on each other. The row ecode goes from normal
    // to required, back to normal when its parent is set, to its own style with a font colour, and
    // to normal again. The read-only memo keeps its style throughout, so the order of the cases
    // matters.
    const Case cases[] = {
        {"ecode", nullptr, Style::Normal},
        {"memo", nullptr, Style::ReadOnlyCol},
        {"ecode", [](PPDataSetColumnEQCardRow* r) { r->setRequiredStyle(); }, Style::RequiredCol},
        {"memo", [](PPDataSetColumnEQCardRow* r) { r->setRequiredStyle(); }, Style::ReadOnlyCol}, // not editable
        {"ecode", [this](PPDataSetColumnEQCardRow* r) { r->SetObjParent(host); }, Style::Normal},
        {"ecode", [](PPDataSetColumnEQCardRow* r) { r->SetFontColor(Qt::blue); }, Style::Own},
        {"memo", [this](PPDataSetColumnEQCardRow* r) { r->SetObjParent(host); }, Style::ReadOnlyCol},
        {"ecode", [this](PPDataSetColumnEQCardRow* r) { r->SetObjParent(host); }, Style::Normal},
    };
    for (const Case& c : cases) {
        PPDataSetColumnEQCardRow* object = row(c.code);
        // An empty std::function tests as false: those cases check the style the row was given on
        // opening.
        if (c.step)
            c.step(object);
        EXPECT_EQ(object->CardRow->ContentStyleKind, c.style) << c.code;
    }
    EXPECT_EQ(row("memo")->CardRow->ContentStyle.Color, PPFrame::styleReadOnlyCol().Color);
    EXPECT_EQ(row("ecode")->CardRow->Tag, 0);
    EXPECT_EQ(row("memo")->CardRow->Tag, 1);
}

TEST_F(CardWorld, PastingAppendsToTheFieldAndPosts) {
    open(QStringLiteral("<FORMAT STYLE='CARD'><OBJECT TYPE='COL' CODE='memo' LABEL='备'/></FORMAT>"));
    editable();
    store(2, "memo", QStringLiteral("AB"));
    // Pasting works on the current record, so the table must stand on record 2 first.
    table()->setRecNo(2);
    row("memo")->pastFromClipboard(QStringLiteral("12"), 0);
    // The paste opens the edit and posts it by itself; no edit is left pending for the caller.
    EXPECT_FALSE(table()->editing());
    EXPECT_EQ(stored(2, "memo"), QStringLiteral("AB12"));
}

TEST_F(CardWorld, AStoredViewComesBackWithGroupsCollapsed) {
    open(QStringLiteral("<FORMAT STYLE='CARD' WIDTH='230'><OBJECT TYPE='COL' CODE='ecode' LABEL='号'/>"
                        "<OBJECT TYPE='COL' CODE='memo' LABEL='备'/><OBJECT TYPE='COL' CODE='amount' LABEL='额'/>"
                        "</FORMAT>"));
    card->SetRowOrder({2, 0, 1});
    const QString saved = card->GetFormatStr();
    // Switched-off settings and missing filters are left out of the text, so restoring has to
    // treat their absence as off.
    EXPECT_FALSE(saved.contains(QStringLiteral("ALWAYSEXPAND")));
    EXPECT_FALSE(saved.contains(QStringLiteral("COLFILTER")));
    card->SetRowOrder({0, 1, 2});
    // The order and both expansion flags are changed on purpose, so that the restore has something
    // to undo.
    card->AlwaysExpandGroup(true);
    card->ChangeFullExpand(true);
    card->RestoreView(saved);
    EXPECT_EQ(card->RowOrder(), (QVector<int>{2, 0, 1}));
    EXPECT_FALSE(card->AlwaysExpanded);
    EXPECT_FALSE(card->FullExpanded);
    EXPECT_EQ(card->CardRect(0).width(), 230);
    // Bad stored views raise to the caller.
    const QString bad[] = {
        QStringLiteral("<FORMAT><GRID>bm90IGpzb24=</GRID></FORMAT>"), // "not json"
        QStringLiteral("<FORMAT><GRID"),
    };
    for (const QString& text : bad)
        EXPECT_NE(errorText([&] { card->RestoreView(text); }), QStringLiteral("<no error>")) << s(text);
}

TEST_F(CardWorld, TheMenusAddAndDeleteRecordsAsTheServiceAllows) {
    login("admin", "admin");
    orders = service("DATA");
    orders->Retrieve();
    // Set before open() builds the card. open() then finds the service already there and does not
    // replace it.
    orders->FormatPath = QStringLiteral("ORDERLIST");
    open(QStringLiteral("<FORMAT STYLE='CARD' LAYOUT='VERTICAL' WIDTH='200'><OBJECT TYPE='COL' CODE='ecode'/>"
                        "</FORMAT>"));
    // The view's menu carries the format submenu while the service has a format path.
    ASSERT_NE(card->GridPopupMenu, nullptr);
    EXPECT_NE(card->GridPopupMenu->findChild<QMenu*>(QStringLiteral("FormatMenu")), nullptr);
    // A browsed list offers no edit menu.
    card->EventEditMenuPopup(QPoint(10, 10));
    ASSERT_NE(card->EditMenu, nullptr);
    EXPECT_FALSE(card->EditMenu->isVisible());
    editable();
    struct Case {
        const char* name;
        std::function<void()> run;
        int records;
        const char* selected;
    };
    // The counts add up from the sample's three orders: 4 after the append, 5 after the insert, 4
    // after the delete, and still 4 once deleting is switched off.
    const Case cases[] = {
        {"append", [this] { card->EventAppendRow(); }, 4, "4"},
        {"insert", [this] { card->EventInsertRow(); }, 5, nullptr},
        {"delete", [this] { card->EventDeleteRow(); }, 4, ""},
        {"delete refused by the flag",
         [this] {
             card->SetEnableDelete(false);
             card->EventDeleteRow();
         },
         4, nullptr},
    };
    for (const Case& c : cases) {
        c.run();
        EXPECT_EQ(table()->recordCount(), c.records) << c.name;
        // Null skips the check, while the empty text demands that nothing is selected, as after
        // the delete.
        if (c.selected) {
            EXPECT_EQ(orders->GetSelectedRecNo(), QString::fromLatin1(c.selected)) << c.name;
        }
    }
    // The edit menu's items follow the flags.
    card->SetEnableInert(false);
    card->EventEditMenuPopup(QPoint(10, 10));
    EXPECT_TRUE(card->EditMenu->isVisible());
    // Still off from the last case of the table, which disabled deleting; the line above switched
    // off only the adding of rows.
    EXPECT_FALSE(card->DeleteRowItem->isEnabled());
    EXPECT_FALSE(card->AppendRowItem->isEnabled());
    card->EditMenu->close();
}

TEST_F(CardWorld, BadFormatTextsAreRefused) {
    login("admin", "admin");
    orders = service("DATA");
    orders->Retrieve();
    card = new PPDataSetCFormatEQGridCard(orders);
    orders->SetCurFormat(card);
    PCXML object(QStringLiteral("<OBJECT TYPE='COL' CODE='ecode'/>"));
    EXPECT_EQ(errorOf([&] { card->CreateObjectByType(QStringLiteral("COL"), object.DocumentElement()); }),
              QStringLiteral("必须首先设置控件才能创建列"));
    page = std::make_unique<QWidget>();
    // The control is set before any text here, so each SetFormatStr below builds its rows at once
    // and raises its own errors.
    card->SetControl(page.get());
    struct Case {
        const char* object;
        const char* error;
    };
    // A ROWCOUNT that is no number stops the memo row, whereas blanks around a number on a check
    // box pass without an error.
    const Case cases[] = {
        {"<OBJECT TYPE='MEMO' CODE='memo' ROWCOUNT='x'/>", "'x' is not a valid integer value"},
        {"<OBJECT TYPE='CBX' CODE='amount' ROWCOUNT=' 2 '/>", "<no error>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorText([&] {
                      card->SetFormatStr(
                          QStringLiteral("<FORMAT STYLE='CARD'>%1</FORMAT>").arg(QString::fromLatin1(c.object)));
                  }),
                  QString::fromUtf8(c.error));
    }
    // A DATATYPE that is no number fails whatever the TYPE; none names the service and the code.
    struct TypeCase {
        const char* dataType;
        const char* start;
        const char* end;
    } types[] = {
        {"x", "'x' is not a valid integer value", ""},
        {"", "(*必须指定列的数据类型*)QVDEMO.ORDER.DATA", " : memo"},
    };
    for (const TypeCase& t : types) {
        // Changes the column definition held by the data set. The value stays there until the next
        // round overwrites it.
        orders->GetDataSet()
            ->GetColNode(QStringLiteral("memo"))
            .SetAttribute(QStringLiteral("DATATYPE"), QString::fromLatin1(t.dataType));
        const QString error = errorOf([&] {
            card->SetFormatStr(QStringLiteral("<FORMAT STYLE='CARD'><OBJECT TYPE='COL' CODE='ecode'/>"
                                              "<OBJECT TYPE='COL' CODE=' memo '/><OBJECT TYPE='COL' CODE='amount'/>"
                                              "</FORMAT>"));
        });
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(t.start))) << s(error);
        // An empty end matches every text, so for the DATATYPE 'x' only the start of the message
        // is really checked.
        EXPECT_TRUE(error.endsWith(QString::fromUtf8(t.end))) << s(error);
        // The row of ecode was made before memo failed, and amount was never reached, so exactly
        // one column remains.
        EXPECT_EQ(card->GetColumnList()->Count(), 1);
    }
}

TEST_F(CardWorld, TheDeleteConditionRefusesWhenASelectedCardFailsIt) {
    open(QStringLiteral("<FORMAT STYLE='CARD' LAYOUT='VERTICAL' WIDTH='200'><OBJECT TYPE='COL' CODE='ecode'/>"
                        "</FORMAT>"));
    orders->SetSelectedRecNo(QStringLiteral("1~2"));
    editable();
    // Deleting has to be allowed first, so that it is the condition and not the flag that refuses.
    card->SetEnableDelete(true);
    // Record 1 holds 7, so "estatus <> 7" is false for it and the deletion is refused; record 2,
    // holding 1, would have met the condition.
    card->DeleteCondition = QStringLiteral("estatus <> 7");
    // Record 1 is audited (7): editing keeps one card, the focused one.
    EXPECT_EQ(errorOf([&] { card->EventDeleteRow(); }), QStringLiteral("记录不允许删除"));
    EXPECT_EQ(table()->recordCount(), 3);
}

} // namespace
