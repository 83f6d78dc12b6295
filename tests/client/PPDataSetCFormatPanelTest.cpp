// The panel of editors over the orders of the sample enterprise QVDEMO (SQLite, in process): the
// editor each TYPE makes and where it stands, moving between the editors with Enter and the arrow
// keys, the value maps of check boxes and value lists, typing into each editor, pasting, the
// barcode window, pictures, rich texts, lookups, the selection of the current record, and the
// errors of bad format texts.
#include "DataSetTestWorld.h"

#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/base/formats/PPDataSetCFormatPanel.h"
#include "client/base/formats/PPDataSetColumnDBCheckBox.h"
#include "client/base/formats/PPDataSetColumnDBComboBox.h"
#include "client/base/formats/PPDataSetColumnDBDateEdit.h"
#include "client/base/formats/PPDataSetColumnDBEdit.h"
#include "client/base/formats/PPDataSetColumnDBEditNative.h"
#include "client/base/formats/PPDataSetColumnDBImage.h"
#include "client/base/formats/PPDataSetColumnDBLookupBox.h"
#include "client/base/formats/PPDataSetColumnDBMemo.h"
#include "client/base/formats/PPDataSetColumnDBRich.h"
#include "client/base/formats/PPRtfText.h"
#include "client/base/formats/TPPBarcodeWin.h"
#include "core/base/PCStringList.h"
#include "core/tools/PCTools.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// Notes the keys the service passes on and answers FocusLose as told.
class KeyListener : public PPDataSetEventListener {
public:
    using PPDataSetEventListener::PPDataSetEventListener;
    // Leaves key as it came, so the panel goes on to handle it. Down pressed in ecode is noted as
    // "ecode:40".
    void keyDown(const QString& code, unsigned short& key, Qt::KeyboardModifiers, bool&) override {
        keys << QStringLiteral("%1:%2").arg(code).arg(key);
    }
    // Setting goOn to false is the veto; with keep off the argument is left alone, so the move
    // goes ahead.
    void focusLost(bool, bool& goOn) override {
        if (keep)
            goOn = false;
    }
    QStringList keys;
    bool keep = false;
};

// An OBJECT element: the attributes as written, visible unless they say otherwise.
QString object(const QString& attributes) {
    return QStringLiteral("<OBJECT VISIBLE='TRUE' %1/>").arg(attributes);
}

// Builds panels over the orders on one host widget that lasts for the whole test. A test calls
// panel() as often as it likes; each call replaces the format, so column pointers have to be
// fetched again afterwards.
class PanelWorld : public DataSetWorld {
protected:
    // Read-only is lifted here because the editors are expected to write. The host starts 400 by
    // 100, lower than the default format height of 300, so a test can see the panel set the
    // height.
    void SetUp() override {
        DataSetWorld::SetUp();
        login("admin", "admin");
        orders = service("DATA");
        orders->Retrieve();
        orders->SetReadOnly(false);
        host = std::make_unique<QWidget>();
        host->setObjectName(QStringLiteral("panel"));
        host->setProperty("qvHostKind", QStringLiteral("TPanel"));
        host->resize(400, 100);
    }
    // The host and the editors on it are destroyed before the base class's teardown runs, not
    // after it in the fixture's destructor.
    void TearDown() override {
        host.reset();
        DataSetWorld::TearDown();
    }
    // The panel of the objects on the host, shown and active when asked.
    PPDataSetCFormatPanel* panel(const QString& objects, bool show = false, const char* size = "400' HEIGHT='300") {
        // size is pasted between the quotes of WIDTH, so the default closes that attribute and
        // opens the next: the result reads WIDTH='400' HEIGHT='300'. Both values go through one
        // arg call, so a percent sign inside objects is not taken for a placeholder.
        orders->SetFormat(QStringLiteral("<FORMAT CODE='P' STYLE='PANEL' WIDTH='%1'>%2</FORMAT>")
                              .arg(QString::fromLatin1(size), objects));
        orders->SetControl(host.get());
        // The cast gives null when the service's format is not a panel; tests that use the result
        // directly check it first where that matters.
        auto* format = dynamic_cast<PPDataSetCFormatPanel*>(orders->GetFormat());
        // Focus and key tests need an active window, since Qt gives a widget the keyboard focus
        // only then. Tests that merely look at the objects leave show off and skip the wait.
        if (show && format) {
            host->show();
            host->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
        }
        return format;
    }
    // Gives null when there is no format, or when the column found is not a T, so a test can check
    // the editor class by asserting on the result. A current format must be a panel, because the
    // lookup goes through it.
    template <typename T> T* column(const char* code) {
        return dynamic_cast<T*>(orders->GetFormat() ? static_cast<PPDataSetCFormat*>(
                                                          dynamic_cast<PPDataSetCFormatPanel*>(orders->GetFormat()))
                                                          ->GetColByName(QString::fromLatin1(code))
                                                    : nullptr);
    }
    // Reads the current record from the data set, not the editor, so it shows what was really
    // written.
    QString field(const char* name) {
        return orders->GetDataSet()->getFieldValue(QString::fromLatin1(name)).toString();
    }

    WatchedDataSetSvr* orders = nullptr;
    std::unique_ptr<QWidget> host;
};

} // namespace

TEST_F(PanelWorld, EachTypeMakesItsEditorAtItsBounds) {
    // The data set's DATATYPE of amount says date only: still a line editor.
    orders->GetDataSet()
        ->GetColNode(QStringLiteral("amount"))
        .SetAttribute(QStringLiteral("DATATYPE"), QStringLiteral("9"));
    // The TYPE is matched without regard to case or surrounding blanks (" natcol ", "Col"). COL
    // alone does not settle the editor: with orderdate it makes a date editor, with memo and
    // amount a line editor.
    const struct {
        const char* type;
        const char* code;
        const char* objectClass;
        const char* controlClass;
    } cases[] = {
        {" natcol ", "ecode", "PPDataSetColumnDBEditNative", "QLineEdit"},
        {"Col", "memo", "PPDataSetColumnDBEdit", "QLineEdit"},
        {"COL", "orderdate", "PPDataSetColumnDBDateEdit", "QDateTimeEdit"},
        {"COL", "amount", "PPDataSetColumnDBEdit", "QLineEdit"},
        {"TEXT", "", "PPDataSetCObjectText", "QLabel"},
        {"MEMO", "memo", "PPDataSetColumnDBMemo", "QPlainTextEdit"},
        {"RICH", "memo", "PPDataSetColumnDBRich", "QTextEdit"},
        {"DL", "estatus", "PPDataSetColumnDBComboBox", "QComboBox"},
        {"CBX", "memo", "PPDataSetColumnDBCheckBox", "QCheckBox"},
        {"DT", "orderdate", "PPDataSetColumnDBDateEdit", "QDateTimeEdit"},
        {"IMG", "memo", "PPDataSetColumnDBImage", "QScrollArea"},
        {"COLOR", "memo", "PPDataSetColumnDBColorEdit", "QComboBox"},
        {"LOOKUP", "customerid", "PPDataSetColumnDBLookupBox", "QComboBox"},
        {"RFID", "memo", "PPDataSetColumnDBEditRFID", "TPPRFIDReader"},
    };
    // Each pass builds a new panel on the same host, so the object at index 0 is the one just
    // described and not one left from the pass before.
    for (const auto& c : cases) {
        PPDataSetCFormatPanel* format =
            panel(object(QStringLiteral("TYPE='%1' CODE='%2' LABEL='说明' X='30' Y='40' WIDTH='120' HEIGHT='32'")
                             .arg(QString::fromLatin1(c.type), QString::fromLatin1(c.code))));
        ASSERT_NE(format, nullptr) << c.type;
        PPDataSetCObject* made = format->getObjectByIndex(0);
        ASSERT_NE(made, nullptr) << c.type;
        EXPECT_STREQ(made->metaObject()->className(), c.objectClass) << c.type;
        QWidget* control = made->GetControl();
        ASSERT_NE(control, nullptr) << c.type;
        EXPECT_TRUE(control->inherits(c.controlClass)) << c.type << " " << control->metaObject()->className();
        EXPECT_EQ(control->parentWidget(), host.get()) << c.type;
        // The editor is 8 lower than its HEIGHT, 32 giving 24, while X, Y and WIDTH are taken as
        // written. The same 8 come off in the SIZERATIO checks below.
        EXPECT_EQ(control->geometry(), QRect(30, 40, 120, 24)) << c.type;
        EXPECT_TRUE(control->isVisibleTo(host.get())) << c.type;
    }
    // The host began at 100 high; the format's HEIGHT of 300 has been applied to it.
    EXPECT_EQ(host->height(), 300);

    // Without VISIBLE an object stays hidden; on a wider host SIZERATIO moves and widens it.
    PPDataSetCFormatPanel* format = panel(
        object(QStringLiteral("TYPE='TEXT' LABEL='订单号' X='10' Y='10' WIDTH='80' HEIGHT='32'")) +
            object(QStringLiteral("TYPE='COL' CODE='ecode' X='100' Y='10' WIDTH='200' HEIGHT='32' SIZERATIO='0,100'")) +
            object(QStringLiteral("TYPE='COL' CODE='memo' X='100' Y='50' WIDTH='200' HEIGHT='32' SIZERATIO='50,50'")) +
            QStringLiteral("<OBJECT TYPE='COL' CODE='amount' X='100' Y='90' WIDTH='200' HEIGHT='32'/>"),
        false, "400' HEIGHT='130");
    // The format is 400 wide, so the resize to 600 leaves 200 of extra width to share out. The
    // events are processed before the bounds are read.
    host->show();
    host->resize(600, 130);
    QApplication::processEvents();
    // '0,100' moves the editor by 0% of the extra 200 and widens it by 100%: x stays 100 and the
    // width becomes 200 + 200 = 400.
    EXPECT_EQ(format->GetEditor(QStringLiteral("ecode"))->geometry(), QRect(100, 10, 400, 24));
    // '50,50' moves it by half of 200 and widens it by the other half: x is 100 + 100 = 200 and
    // the width 200 + 100 = 300.
    EXPECT_EQ(format->GetEditor(QStringLiteral("memo"))->geometry(), QRect(200, 50, 300, 24));
    EXPECT_FALSE(format->GetEditor(QStringLiteral("amount"))->isVisibleTo(host.get()));
    // Saving a pixmap does not create folders, so the folder is made first, relative to the
    // working directory.
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(host->grab().save(QStringLiteral("screenshots/PanelSizeRatio.png")));
}

// Both cases put a good object before the bad one, to show that reading stops at the error, what
// came before it stays, and the failed object leaves no widget behind.
TEST_F(PanelWorld, BadObjectsAreRefusedWithNothingHalfMade) {
    const QString good = object(QStringLiteral("TYPE='COL' CODE='ecode'"));
    const QString bad = QStringLiteral("<OBJECT TYPE='XYZ' CODE='memo'/>");
    // Without DATATYPE a COL object for memo cannot be built, which is what the first case relies
    // on. The second case fails on its unknown TYPE instead.
    orders->GetDataSet()->GetColNode(QStringLiteral("memo")).RemoveAttribute(QStringLiteral("DATATYPE"));
    // The second message quotes the offending element as XML is written out again, hence double
    // quotes where the source text has single ones.
    const struct {
        QString objects;
        QString error;
    } cases[] = {
        {good + object(QStringLiteral("TYPE='COL' CODE='memo'")), QStringLiteral("必须指定列的数据类型memo")},
        {good + bad, QStringLiteral("错误控件类型") + QStringLiteral("<OBJECT TYPE=\"XYZ\" CODE=\"memo\"/>")},
    };
    for (const auto& c : cases) {
        // The host is bound before the format here, the reverse of panel(), so the objects are
        // built while SetFormat runs and its error can be caught there.
        orders->SetControl(host.get());
        // Only direct children are counted, so the inner widgets of a composite editor do not
        // disturb the comparison.
        const int before = host->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size();
        const QString error =
            errorText([&] { orders->SetFormat(QStringLiteral("<FORMAT STYLE='PANEL'>%1</FORMAT>").arg(c.objects)); });
        EXPECT_EQ(error.trimmed().remove(QLatin1Char('\n')), c.error);
        auto* format = dynamic_cast<PPDataSetCFormatPanel*>(orders->GetFormat());
        ASSERT_NE(format, nullptr);
        // Only the object before the bad one is there.
        EXPECT_EQ(format->GetObjectList()->Count(), 1);
        // At most the good object's editor has been added. It is an upper bound because replacing
        // the format of the previous pass may also remove widgets.
        EXPECT_LE(host->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), before + 1);
    }
}

TEST_F(PanelWorld, EnterWalksTheDocumentOrderAndTheArrowsTheGeometry) {
    // Constructing the listener on the service is all it takes to be told of its events; no other
    // call registers it. As a local it is gone before TearDown.
    KeyListener listener(orders, QString());
    // The document order is ecode (A), memo (B), amount, customername (C), which Enter and the
    // fallback of the arrows follow. Down looks for an editor whose left edge is less than 20
    // away: C at 119 is 19 off from A's 100 and is taken, at 120 it is 20 off and the focus goes
    // to memo instead.
    const struct {
        int xB, xC;       // left edges of B and C; A stands at 100, 80 wide
        const char* from; // the editor the key is pressed in
        int key;          // Windows key code
        bool shift;
        bool keep;         // a listener keeps the focus from wrapping
        const char* focus; // the editor that has the focus afterwards
        int keyAfter;
    } cases[] = {
        {300, 110, "ecode", 40, false, false, "customername", 0}, // Down: C below A
        {300, 110, "ecode", 13, false, false, "memo", 0},         // Enter: B next
        {300, 120, "ecode", 40, false, false, "memo", 0},         // 20 off: no match, the next one
        {300, 119, "ecode", 40, false, false, "customername", 0}, // 19 off matches
        {60, 300, "ecode", 40, false, false, "memo", 0},          // B's span holds A's left edge
        {300, 110, "customername", 13, false, false, "ecode", 0}, // Enter on the last wraps
        {300, 110, "customername", 13, false, true, "customername", 0},
        {300, 110, "ecode", 38, false, false, "customername", 0}, // Up on the first wraps
        {300, 110, "customername", 38, false, false, "ecode", 0}, // Up: A above C
        {300, 110, "memo", 13, true, false, "ecode", 0},          // Shift+Enter: the one before
        {300, 110, "memo", 27, false, false, "memo", 27},         // Escape stays
        {300, 110, "amount", 13, false, false, "amount", 13},     // a read-only column stays
    };
    for (const auto& c : cases) {
        // C sits below A and B at Y 50, which makes it the target of Down. The read-only amount
        // stands between B and C in document order but far below them on the panel.
        PPDataSetCFormatPanel* format = panel(
            object(QStringLiteral("TYPE='COL' CODE='ecode' X='100' Y='10' WIDTH='80' HEIGHT='30'")) +
                object(QStringLiteral("TYPE='COL' CODE='memo' X='%1' Y='10' WIDTH='80' HEIGHT='30'").arg(c.xB)) +
                object(
                    QStringLiteral("TYPE='COL' CODE='amount' X='0' Y='200' WIDTH='50' HEIGHT='30' READONLY='TRUE'")) +
                object(QStringLiteral("TYPE='COL' CODE='customername' X='%1' Y='50' WIDTH='80' HEIGHT='30'").arg(c.xC)),
            true);
        ASSERT_NE(format, nullptr);
        listener.keep = c.keep;
        listener.keys.clear();
        const QString from = QString::fromLatin1(c.from);
        // The focus is placed by hand for each case, because the previous one may have left it on
        // another editor and the panel has just been rebuilt.
        format->GetEditor(from)->setFocus();
        unsigned short key = static_cast<unsigned short>(c.key);
        // The handler is called directly with Windows key codes, so no Qt event translation is
        // involved. key goes in by reference and comes back as 0 when the panel used it for a
        // move; Escape and the read-only column leave it at 27 and 13.
        format->EventColKeyDown(format->GetObjByName(from), key,
                                c.shift ? Qt::KeyboardModifiers(Qt::ShiftModifier) : Qt::NoModifier);
        EXPECT_EQ(format->GetActiveColName(), QString::fromLatin1(c.focus)) << c.from << " " << c.key;
        EXPECT_EQ(key, c.keyAfter) << c.from << " " << c.key;
        // The listener hears the original code exactly once, even where the panel then sets key to
        // 0 or where nothing moves.
        EXPECT_EQ(listener.keys, QStringList{QStringLiteral("%1:%2").arg(from).arg(c.key)}) << c.from;
    }

    // The value list, the memo and the rich text keep Enter, Up and Down; the line editor moves.
    PPDataSetCFormatPanel* format =
        panel(object(QStringLiteral("TYPE='DL' CODE='estatus' X='10' Y='10' WIDTH='80' HEIGHT='30'")) +
                  object(QStringLiteral("TYPE='MEMO' CODE='memo' X='10' Y='50' WIDTH='80' HEIGHT='60'")) +
                  object(QStringLiteral("TYPE='RICH' CODE='customername' X='10' Y='120' WIDTH='80' HEIGHT='60'")) +
                  object(QStringLiteral("TYPE='COL' CODE='ecode' X='10' Y='190' WIDTH='80' HEIGHT='30'")),
              true);
    // Nine combinations, three editors by three keys. Here real Qt key events are sent, to show
    // that these editors use the keys themselves and do not hand them to the service.
    for (const char* code : {"estatus", "memo", "customername"}) {
        for (const Qt::Key qtKey : {Qt::Key_Return, Qt::Key_Up, Qt::Key_Down}) {
            QWidget* editor = format->GetEditor(QString::fromLatin1(code));
            editor->setFocus();
            // Focus changes and a list that drops down on entry are settled first; the key then
            // goes to whichever widget really has the focus, which need not be the editor widget
            // itself.
            QApplication::processEvents();
            listener.keys.clear();
            QTest::keyClick(QApplication::focusWidget(), qtKey);
            // A list left open would catch the key of the next round, so it is closed before going
            // on.
            if (QApplication::activePopupWidget())
                QApplication::activePopupWidget()->close();
            EXPECT_EQ(format->GetActiveColName(), QString::fromLatin1(code)) << code << " " << qtKey;
            EXPECT_TRUE(listener.keys.isEmpty()) << code << " " << qtKey;
        }
    }
    // ecode is the last object, so Enter wraps to the first one, estatus.
    format->GetEditor(QStringLiteral("ecode"))->setFocus();
    QTest::keyClick(format->GetEditor(QStringLiteral("ecode")), Qt::Key_Return);
    // Entering the value list drops its list down.
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    // The list is closed before the check so that no popup stays open at the end of the test.
    QApplication::activePopupWidget()->close();
    EXPECT_EQ(format->GetActiveColName(), QStringLiteral("estatus"));
}

TEST_F(PanelWorld, CheckBoxesAndValueListsMapTheirValues) {
    // A check box: the default map, and one with a grayed value.
    const struct {
        const char* expression;
        QStringList written; // after each click
        QString grayShown;   // the field's text shown grayed ("" none)
    } boxes[] = {
        {"", {"1", "0"}, ""},
        {"TRUE=Y~FALSE=N~GRAY=?", {"?", "Y", "N"}, "?"},
    };
    // With the empty expression the box writes 1 when checked and 0 when not. With a GRAY entry it
    // has three states, and Qt steps from unchecked to grayed to checked and back, so three clicks
    // write ?, Y and N. The first ? shows that a memo text outside the map starts as unchecked.
    for (const auto& b : boxes) {
        panel(object(QStringLiteral("TYPE='CBX' CODE='memo' LABLE='锁定' EXPRESSION='%1' X='10' Y='10' WIDTH='80' "
                                    "HEIGHT='30'")
                         .arg(QString::fromLatin1(b.expression))),
              true);
        auto* box = column<PPDataSetColumnDBCheckBox>("memo");
        ASSERT_NE(box, nullptr);
        // The caption is taken from the attribute LABLE, spelled as in the object text above.
        EXPECT_EQ(box->GetCheckBox()->text(), QStringLiteral("锁定"));
        QStringList written;
        for (int i = 0; i < b.written.size(); ++i) {
            // Each click reaches the field at once; the box need not lose the focus first.
            QTest::mouseClick(box->GetCheckBox(), Qt::LeftButton);
            written << field("memo");
        }
        EXPECT_EQ(written, b.written) << b.expression;
        if (!b.grayShown.isEmpty()) {
            // The other direction: the value is set in the data set and the box has to follow it.
            orders->GetDataSet()->setFieldValueStr(QStringLiteral("memo"), b.grayShown);
            EXPECT_EQ(box->GetCheckBox()->checkState(), Qt::PartiallyChecked);
        }
        // Drops the pending edit so that the second map starts from the stored memo and not from
        // the last click of the first.
        orders->GetDataSet()->GetDS()->cancel();
    }

    // The status list: names shown, codes stored and posted; a code without entry shows empty.
    PPDataSetCFormatPanel* format =
        panel(object(QStringLiteral("TYPE='DL' CODE='EStatus' X='10' Y='10' WIDTH='120' HEIGHT='30'")) +
                  object(QStringLiteral("TYPE='DL' CODE='memo' EXPRESSION='A=甲~B=乙' X='10' Y='50' WIDTH='120' "
                                        "HEIGHT='30'")),
              true);
    // The object was declared with CODE='EStatus' and is found as estatus, so codes are matched
    // without regard to case.
    auto* status = column<PPDataSetColumnDBComboBox>("estatus");
    ASSERT_NE(status, nullptr);
    // The rows were there before the format: the list shows the record's status by its name.
    EXPECT_EQ(status->GetComboBox()->currentText(), PCTools::StatusName(field("estatus").toInt()));
    // The list reads "code=name~code=name". Entry 1 is the second one; it is cut at its first '=',
    // so a name holding another '=' would stay whole.
    const PCStringList names(PCTools::StatusNameList(), QStringLiteral("~"));
    ASSERT_GT(names.Count(), 1);
    EXPECT_EQ(status->GetComboBox()->count(), names.Count());
    const QString code = names.Strings(1).section(QLatin1Char('='), 0, 0);
    const QString name = names.Strings(1).section(QLatin1Char('='), 1);
    // The name is typed as text instead of being picked from the list, and Enter has to turn it
    // into its code and post the record.
    status->GetComboBox()->setEditText(name);
    QTest::keyClick(status->GetComboBox(), Qt::Key_Return);
    EXPECT_EQ(field("estatus"), code);
    EXPECT_FALSE(orders->GetDataSet()->GetDS()->editing()); // posted
    EXPECT_EQ(status->GetComboBox()->currentText(), name);
    orders->GetDataSet()->setFieldValueStr(QStringLiteral("estatus"), QStringLiteral("99"));
    EXPECT_EQ(status->GetComboBox()->currentText(), QString());
    // A text of no entry leaves the field; blank clears it.
    auto* letters = column<PPDataSetColumnDBComboBox>("memo");
    // The rows build on each other: 乙 stores its code B, the unknown 丙 must leave that B in place,
    // and the single blank then empties the field.
    const struct {
        const char* typed;
        const char* stored;
    } texts[] = {{"乙", "B"}, {"丙", "B"}, {" ", ""}};
    for (const auto& t : texts) {
        letters->GetComboBox()->setEditText(QString::fromUtf8(t.typed));
        QTest::keyClick(letters->GetComboBox(), Qt::Key_Return);
        EXPECT_EQ(field("memo"), QString::fromUtf8(t.stored)) << t.typed;
    }
    // With a pop-up event the field's own texts.
    letters->setInitialPopupEvent([](QObject*) {}, nullptr, QString(), QString(), 0);
    // Neither text is in the A and B map. Once the pop-up event is set, the first is shown as it
    // is and the second is stored as typed, where before an unknown text was shown empty or
    // refused.
    orders->GetDataSet()->setFieldValueStr(QStringLiteral("memo"), QStringLiteral("自由"));
    EXPECT_EQ(letters->GetComboBox()->currentText(), QStringLiteral("自由"));
    letters->GetComboBox()->setEditText(QStringLiteral("别的"));
    QTest::keyClick(letters->GetComboBox(), Qt::Key_Return);
    EXPECT_EQ(field("memo"), QStringLiteral("别的"));
    // Posting from the editors has not moved the current record.
    EXPECT_EQ(format->GetSelectedRecNo(), QStringLiteral("1"));
}

// Covers when each editor writes: the line and date editors on Enter, the memo and the rich text
// when AcceptText asks for it, since Enter only adds a line there.
TEST_F(PanelWorld, WhatIsTypedIntoEachEditorReachesItsField) {
    PPDataSetCFormatPanel* format = panel(
        object(QStringLiteral("TYPE='COL' CODE='customername' PASSWORD='TRUE' X='10' Y='10' WIDTH='120' HEIGHT='30'")) +
            object(
                QStringLiteral("TYPE='MEMO' CODE='memo' SCROLLBAR='horizon' X='10' Y='50' WIDTH='200' HEIGHT='60'")) +
            object(QStringLiteral("TYPE='DT' CODE='orderdate' TIME=' true ' X='10' Y='120' WIDTH='200' HEIGHT='30'")) +
            object(QStringLiteral("TYPE='RICH' CODE='ecode' X='10' Y='160' WIDTH='200' HEIGHT='60'")),
        true);
    ASSERT_NE(format, nullptr);
    // The line editor: masked, written on Enter.
    auto* edit = column<PPDataSetColumnDBEdit>("customername");
    // Masking concerns the display only; the field below receives the plain text. Selecting all
    // first makes the typed text replace the old value instead of adding to it.
    EXPECT_EQ(edit->GetEdit()->echoMode(), QLineEdit::Password);
    edit->GetEdit()->setFocus();
    edit->GetEdit()->selectAll();
    QTest::keyClicks(edit->GetEdit(), QStringLiteral("New one"));
    QTest::keyClick(edit->GetEdit(), Qt::Key_Return);
    EXPECT_EQ(field("customername"), QStringLiteral("New one"));
    // The memo: Enter is a new line, the text is written when the memo is left.
    auto* memo = column<PPDataSetColumnDBMemo>("memo");
    // SCROLLBAR='horizon' switches the horizontal bar on and the vertical one off. Without the
    // attribute both are on, as checked at the end.
    EXPECT_EQ(memo->GetMemo()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->GetMemo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    memo->GetMemo()->setFocus();
    memo->GetMemo()->selectAll();
    QTest::keyClicks(memo->GetMemo(), QStringLiteral("one"));
    QTest::keyClick(memo->GetMemo(), Qt::Key_Return);
    QTest::keyClicks(memo->GetMemo(), QStringLiteral("two"));
    // AcceptText writes what is still pending in the editor, so the focus does not have to move
    // away to store the memo.
    format->AcceptText();
    EXPECT_EQ(field("memo"), QStringLiteral("one\ntwo"));
    // The date editor with its time.
    auto* date = column<PPDataSetColumnDBDateEdit>("orderdate");
    // The TIME value is written as ' true ', so blanks around it and its case do not matter; it
    // also adds the time part to the display format.
    EXPECT_TRUE(date->GetWithTime());
    EXPECT_EQ(date->GetDateEdit()->displayFormat(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    date->GetDateEdit()->setFocus();
    // Only the year is typed over, so the month and day of the record stay and 2025-01-05 comes
    // out. Only the start is compared, which leaves the time open.
    date->GetDateEdit()->setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClicks(date->GetDateEdit(), QStringLiteral("2025"));
    QTest::keyClick(date->GetDateEdit(), Qt::Key_Return);
    EXPECT_TRUE(field("orderdate").startsWith(QStringLiteral("2025-01-05"))) << field("orderdate").toStdString();
    // The rich text: written as RTF, read back with its bold text.
    auto* rich = column<PPDataSetColumnDBRich>("ecode");
    EXPECT_EQ(rich->GetRich()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(rich->GetRich()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    rich->GetRich()->setFocus();
    rich->GetRich()->selectAll();
    QTest::keyClick(rich->GetRich(), Qt::Key_B, Qt::ControlModifier);
    // Bold is set on the current format explicitly, so the text typed next is bold whatever the
    // shortcut before it did. Typing over the selection replaces the old content, leaving just
    // this text.
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    rich->GetRich()->mergeCurrentCharFormat(bold);
    QTest::keyClicks(rich->GetRich(), QStringLiteral("Bold"));
    format->AcceptText();
    EXPECT_TRUE(PPRtfText::isRtf(field("ecode")));
    // The RTF is compared by reading it back, not by its exact characters, so the wording of the
    // RTF may change without breaking the test.
    QTextDocument back;
    PPRtfText::read(field("ecode"), back);
    EXPECT_EQ(back.toPlainText(), QStringLiteral("Bold"));
    EXPECT_EQ(back.begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);
    // SCROLLBAR absent: both bars on the memo.
    panel(object(QStringLiteral("TYPE='MEMO' CODE='memo' X='10' Y='50' WIDTH='200' HEIGHT='60'")));
    EXPECT_EQ(column<PPDataSetColumnDBMemo>("memo")->GetMemo()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(column<PPDataSetColumnDBMemo>("memo")->GetMemo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// A position above 0 says where to insert; 0 means at the caret. The answer is the position after
// the inserted text.
TEST_F(PanelWorld, PastingInsertsAtThePositionOrTheCaret) {
    // In "abcdef", position 3 gives abcXYdef and the answer 3 + 2 = 5. Position 0 with the caret
    // at 1 gives aXYbcdef and 1 + 2 = 3.
    const struct {
        const char* type;
        int position;
        int caret; // where the caret stands before (for position 0)
        const char* text;
        int answer;
    } cases[] = {
        {"COL", 3, 0, "abcXYdef", 5},  {"COL", 0, 1, "aXYbcdef", 3},  {"MEMO", 3, 0, "abcXYdef", 5},
        {"MEMO", 0, 1, "aXYbcdef", 3}, {"RICH", 3, 0, "abcXYdef", 5}, {"RICH", 0, 1, "aXYbcdef", 3},
    };
    for (const auto& c : cases) {
        // The memo is reset and the edit ended before the panel is built, since the previous case
        // has changed the text and the last check wants the record not in edit.
        orders->GetDataSet()->setFieldValueStr(QStringLiteral("memo"), QStringLiteral("abcdef"));
        orders->GetDataSet()->endEdit();
        panel(object(QStringLiteral("TYPE='%1' CODE='memo' X='10' Y='10' WIDTH='200' HEIGHT='60'")
                         .arg(QString::fromLatin1(c.type))),
              true);
        PPDataSetColumn* col = column<PPDataSetColumn>("memo");
        QWidget* control = col->GetControl();
        control->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(control))
            line->setCursorPosition(c.caret);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
            // textCursor gives a copy, so moving it has no effect on the editor until it is set
            // back.
            QTextCursor cursor = plain->textCursor();
            cursor.setPosition(c.caret);
            plain->setTextCursor(cursor);
        } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
            QTextCursor cursor = rich->textCursor();
            cursor.setPosition(c.caret);
            rich->setTextCursor(cursor);
        }
        EXPECT_EQ(col->pastFromClipboard(QStringLiteral("XY"), c.position), c.answer) << c.type;
        QString stored = field("memo");
        // The rich editor stores RTF, so its text is taken out before it is compared with the same
        // plain result as the other editors.
        if (PPRtfText::isRtf(stored)) {
            QTextDocument document;
            PPRtfText::read(stored, document);
            stored = document.toPlainText();
        }
        EXPECT_EQ(stored, QString::fromLatin1(c.text)) << c.type << c.position;
        // Pasting posts the record itself; no Enter and no AcceptText is needed.
        EXPECT_FALSE(orders->GetDataSet()->GetDS()->editing()) << c.type;
    }
    // Without its field an editor writes nothing.
    panel(object(QStringLiteral("TYPE='COL' CODE='memo' X='10' Y='10' WIDTH='200' HEIGHT='30'")));
    auto* edit = column<PPDataSetColumnDBEdit>("memo");
    // Changing Code and binding again leaves the column without a field. The paste then answers 0
    // and does not put the record into edit.
    edit->Code = QStringLiteral("nofield");
    edit->setField();
    EXPECT_EQ(edit->pastFromClipboard(QStringLiteral("XY"), 3), 0);
    EXPECT_FALSE(orders->GetDataSet()->GetDS()->editing());
}

// A scanned code is written only if it differs from the field by more than blanks or case, and
// only if the field exists and may be written.
TEST_F(PanelWorld, TheBarcodeWindowWritesChangedCodesOnly) {
    // The rows share the stored memo. The first four expect it unchanged, so the one that really
    // writes has to stay last. It closes with Escape, which shows that Escape stores the text just
    // as Enter does.
    const struct {
        const char* code;  // the field of the editor
        const char* typed; // into the window
        Qt::Key key;
        bool readOnly;
        const char* stored; // the field afterwards
    } cases[] = {
        {"memo", "  首单 ", Qt::Key_Return, false, "首单"},                 // the same but for blanks: not written
        {"ecode", "so202401-0001", Qt::Key_Return, false, "SO202401-0001"}, // the same but for case
        {"memo", "扫描", Qt::Key_Return, true, "首单"},
        {"nofield", "扫描", Qt::Key_Return, false, "首单"},
        {"memo", "扫描", Qt::Key_Escape, false, "扫描"},
    };
    // Each pass drops any pending edit and returns to record 1, whose memo is the one the table
    // expects.
    for (const auto& c : cases) {
        orders->GetDataSet()->GetDS()->cancel();
        orders->ScrollToRec(1);
        panel(object(QStringLiteral("TYPE='NATCOL' CODE='%1' X='10' Y='10' WIDTH='200' HEIGHT='30'")
                         .arg(QString::fromLatin1(c.code))),
              true);
        // The service is made read-only after the panel is built, so the window has to look at the
        // state when it is shown; its editor then refuses typing as well.
        orders->SetReadOnly(c.readOnly);
        auto* native = column<PPDataSetColumnDBEditNative>(c.code);
        ASSERT_NE(native, nullptr);
        native->ShowBarcodeWin();
        TPPBarcodeWin* window = native->GetBarcodeWin();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Editor->isReadOnly(), c.readOnly);
        window->Editor->setText(QString::fromUtf8(c.typed));
        // The window's key handler is called directly, with the text put in by setText in place of
        // a scanner's keystrokes. setText works on a read-only line edit too, so the read-only
        // case really tests the writing.
        window->FormKeyDown(c.key, Qt::NoModifier);
        // For nofield the memo is read, to show that a code without a field did not land in the
        // other column.
        const QString written = QString::fromLatin1(c.code) == QLatin1String("ecode") ? field("ecode") : field("memo");
        EXPECT_EQ(written, QString::fromUtf8(c.stored)) << c.typed;
        EXPECT_FALSE(orders->GetDataSet()->GetDS()->editing()) << c.typed;
        window->close();
        // Writing is allowed again for the next pass; the flag belongs to the service and would
        // outlast the new panel.
        orders->SetReadOnly(false);
    }
    // A column the form shows read-only takes no scanned code, though the keys still move on.
    orders->GetDataSet()->GetDS()->cancel();
    orders->ScrollToRec(1);
    panel(object(QStringLiteral("TYPE='NATCOL' CODE='memo' X='10' Y='10' WIDTH='200' HEIGHT='30'")), true);
    auto* native = column<PPDataSetColumnDBEditNative>("memo");
    ASSERT_NE(native, nullptr);
    // Here only the column is read-only while the service can be written, so the window must
    // respect the column's own setting too.
    native->SetReadOnly(true);
    native->ShowBarcodeWin();
    TPPBarcodeWin* window = native->GetBarcodeWin();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Editor->isReadOnly());
    // Compared with the value found now, because the last row of the table above has changed the
    // memo.
    const QString before = field("memo");
    window->Editor->setText(QStringLiteral("另一个码"));
    window->FormKeyDown(Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(field("memo"), before);
    window->close();
}

// A value written while the barcode window is open (a code chosen in a lookup opened from the
// edit) shows in the window too, and the key that closes the window keeps it instead of writing
// the text the window opened with back over it; a text scanned into the window is still written.
TEST_F(PanelWorld, TheBarcodeWindowShowsAValueWrittenWhileItIsOpen) {
    // In the first case nothing is typed after the write, so window and field agree when Escape
    // comes and the chosen code must survive. In the second the scanned text differs from the
    // field and is stored.
    const struct {
        const char* name;
        const char* typed; // into the window after the write, "" for nothing
        const char* shown; // in the window before its key
        const char* stored;
    } cases[] = {
        {"written meanwhile, then Escape", "", "选中的码", "选中的码"},
        {"written meanwhile, then scanned", "扫描", "扫描", "扫描"},
    };
    for (const auto& c : cases) {
        orders->GetDataSet()->GetDS()->cancel();
        orders->ScrollToRec(1);
        panel(object(QStringLiteral("TYPE='NATCOL' CODE='memo' X='10' Y='10' WIDTH='200' HEIGHT='30'")), true);
        auto* native = column<PPDataSetColumnDBEditNative>("memo");
        ASSERT_NE(native, nullptr);
        native->ShowBarcodeWin();
        TPPBarcodeWin* window = native->GetBarcodeWin();
        ASSERT_NE(window, nullptr);
        // The value is written and posted on the table directly, past the editor and the window,
        // so both can learn of it only through the data set's notifications.
        QVTable* rows = orders->GetDataSet()->GetDS();
        rows->edit();
        rows->fieldByName(u"memo").setAsString(QStringLiteral("选中的码"));
        rows->post();
        EXPECT_EQ(native->GetEdit()->text(), QStringLiteral("选中的码")) << c.name;
        // An empty typed leaves the window's editor alone, so the next check sees what the window
        // took over by itself.
        if (*c.typed)
            window->Editor->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(window->Editor->text(), QString::fromUtf8(c.shown)) << c.name;
        window->FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
        EXPECT_EQ(field("memo"), QString::fromUtf8(c.stored)) << c.name;
        window->close();
    }
}

TEST_F(PanelWorld, PicturesRichTextsAndLookups) {
    // A read-only picture offers only saving it.
    const struct {
        const char* readOnly;
        QStringList menu;
    } pictures[] = {
        {"TRUE", {QStringLiteral("保存图片...")}},
        {"FALSE",
         {QStringLiteral("剪切"), QStringLiteral("复制"), QStringLiteral("粘贴"), QStringLiteral("删除"),
          QStringLiteral("装入图片..."), QStringLiteral("保存图片...")}},
    };
    // The texts are compared as a list, so the order of the menu counts as well as its entries. A
    // writable picture has six actions and a read-only one keeps just the last.
    for (const auto& p : pictures) {
        panel(object(QStringLiteral("TYPE='IMG' CODE='memo' READONLY='%1' X='10' Y='10' WIDTH='100' HEIGHT='100'")
                         .arg(QString::fromLatin1(p.readOnly))));
        QStringList menu;
        for (QAction* action : column<PPDataSetColumnDBImage>("memo")->GetImageEditor()->actions())
            menu << action->text();
        EXPECT_EQ(menu, p.menu) << p.readOnly;
    }

    // RTF round trips its text, bold, italic, underline, size and colour; other RTF shows its text.
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("粗"), format);
    format = QTextCharFormat();
    format.setFontItalic(true);
    format.setFontUnderline(true);
    format.setFontPointSize(14);
    format.setForeground(QColor(255, 0, 0));
    // Braces, and the backslash in the next block, are control characters in RTF. They must be
    // escaped on writing and come back as plain characters.
    cursor.insertText(QStringLiteral("斜{x}"), format);
    cursor.insertBlock();
    // A fresh format is passed so that the italic, underline and colour of the run before do not
    // carry over to this text.
    cursor.insertText(QStringLiteral("plain\\"), QTextCharFormat());
    const QString rtf = PPRtfText::write(document);
    QTextDocument back;
    PPRtfText::read(rtf, back);
    EXPECT_EQ(back.toPlainText(), QStringLiteral("粗斜{x}\nplain\\"));
    const QTextFragment first = back.begin().begin().fragment();
    EXPECT_EQ(first.charFormat().fontWeight(), QFont::Bold);
    // A fragment is a run of one format, so the first block has two: the bold character, then the
    // italic text with its size and colour.
    QTextBlock::iterator second = back.begin().begin();
    ++second;
    const QTextCharFormat italic = second.fragment().charFormat();
    EXPECT_TRUE(italic.fontItalic());
    EXPECT_TRUE(italic.fontUnderline());
    EXPECT_EQ(italic.fontPointSize(), 14);
    EXPECT_EQ(italic.foreground().color(), QColor(255, 0, 0));
    // Writing what was read gives the same RTF, so opening and storing a text again does not alter
    // the field.
    EXPECT_EQ(PPRtfText::write(back), rtf);
    const struct {
        const char* text;
        const char* plain;
    } others[] = {
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\generator X;}\\pard\\qc Hi\\tab there\\par}", "Hi\tthere\n"},
        {"{\\rtf1\\ansi\\ansicpg936 \\'c4\\'e3\\u22909?}", "你好"},
        {"not rtf {\\b}", "not rtf {\\b}"},
    };
    for (const auto& o : others) {
        QTextDocument shown;
        PPRtfText::read(QString::fromLatin1(o.text), shown);
        EXPECT_EQ(shown.toPlainText(), QString::fromUtf8(o.plain)) << o.text;
    }

    // A lookup's list fields and widths; a width that is no integer raises, earlier ones kept.
    panel(object(QStringLiteral("TYPE='LOOKUP' CODE='customerid' X='10' Y='10' WIDTH='100' HEIGHT='30'")));
    auto* lookup = column<PPDataSetColumnDBLookupBox>("customerid");
    ASSERT_NE(lookup, nullptr);
    // The lookup's combo box takes no input method text.
    EXPECT_EQ(lookup->GetComboBox()->testAttribute(Qt::WA_InputMethodEnabled), false);
    // The entries are parted by '~', each with an optional width after a colon: NAME:120~CODE
    // gives the field list NAME;CODE and a width of 120 for column 0.
    lookup->setInitialPopupEvent([](QObject*) {}, nullptr, QStringLiteral("NAME:120~CODE"), QStringLiteral("ID"), 0);
    EXPECT_EQ(lookup->GetListFieldNames(), QStringLiteral("NAME;CODE"));
    EXPECT_EQ(lookup->GetListColumnWidth(0), 120);
    // NAME:80 is read before CODE:x fails, so column 0 already has its new width of 80 when the
    // error is raised.
    const QString error = errorText([&] {
        lookup->setInitialPopupEvent([](QObject*) {}, nullptr, QStringLiteral("NAME:80~CODE:x"), QStringLiteral("ID"),
                                     0);
    });
    // errorText answers "<no error>" when nothing was raised, so any other text means an error
    // came.
    EXPECT_NE(error, QStringLiteral("<no error>"));
    EXPECT_EQ(lookup->GetListColumnWidth(0), 80);
}

// A panel shows one record at a time, so selecting means moving to a record, and the selection
// lists hold just that one.
TEST_F(PanelWorld, OnlyTheCurrentRecordIsSelected) {
    // Adds orders 4 to 6, which makes six with the sample's three; record numbers 5 and 6 are
    // needed below, and 7 must be just past the end.
    for (int i = 4; i <= 6; ++i)
        exec(QStringLiteral("insert into t_order (ecode, orderdate, customerid, amount, memo, estatus, lockstatus, "
                            "closestatus, xstatus, createby, createtime, modifyby, modifytime) values "
                            "('SO202401-000%1', '2024-01-25 00:00:00', 1, 10.00, '', 1, '0', '0', 1, '张三', "
                            "'2024-01-02 09:00:00', '张三', '2024-01-02 09:00:00')")
                 .arg(i));
    // The rows were inserted straight into the database, so the service has to fetch again before
    // it can see them.
    orders->Retrieve();
    PPDataSetCFormatPanel* format = panel(object(QStringLiteral("TYPE='COL' CODE='ecode'")));
    ASSERT_EQ(orders->GetDataSet()->GetDS()->recordCount(), 6);
    // "5~9" goes to 5, although 9 does not exist. An empty text and 7, past the last of six
    // records, leave the panel on record 2, blanks around 6 are ignored, and "x" raises an error
    // without moving.
    const struct {
        const char* recNos;
        int at; // the record afterwards, from record 2
        const char* error;
    } cases[] = {
        {"5~9", 5, ""}, {"", 2, ""}, {"7", 2, ""}, {" 6 ", 6, ""}, {"x", 2, "x"},
    };
    for (const auto& c : cases) {
        // Every case starts on record 2, so an expected 2 means the call did not move.
        orders->ScrollToRec(2);
        const QString error = errorText([&] { format->SetSelectedRecNo(QString::fromLatin1(c.recNos)); });
        // Only whether an error came is compared with the table, not its wording.
        EXPECT_EQ(error != QLatin1String("<no error>"), *c.error != 0) << c.recNos;
        EXPECT_EQ(format->GetSelectedRecNo(), QString::number(c.at)) << c.recNos;
    }
    // The last case left the panel on record 2, and the ID list is that record's orderid alone.
    EXPECT_EQ(format->GetSelectedIDs(), orders->GetDataSet()->getFieldValue(QStringLiteral("orderid")).toString());
    // Browsing, AcceptText changes nothing.
    format->AcceptText();
    EXPECT_FALSE(orders->GetDataSet()->GetDS()->editing());
    // An empty data set gives empty lists.
    orders->GetDataSet()->GetDS()->emptyTable();
    // Without a current record the answer is an empty text, not a record number such as 0.
    EXPECT_EQ(format->GetSelectedRecNo(), QString());
    EXPECT_EQ(format->GetSelectedIDs(), QString());
}
