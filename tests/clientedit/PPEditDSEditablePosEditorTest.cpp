// Fast entry on the sample's order form, in process on SQLite: the entry row above the lines
// posts into them by product, a query line fetches a customer's orders, shortcuts of the data
// sets move the cursor and save, and the definition errors of these parts.
#include "EditTestWorld.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/formats/TPPRFIDReader.h"
#include "client/base/kernel/PPFrame.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSEditablePosEditorPostRow.h"
#include "client/edit/form/PPEditDSEditablePosEditorPostToTarget.h"
#include "client/edit/form/PPEditDSEditablePosEditorRetrieveTarget.h"
#include "client/edit/form/PPEditRFID.h"
#include "client/edit/form/PPEditSvrEditDSEventKeyOp.h"
#include "client/edit/form/PPEditSvrEditDSEventKeyOpCommands.h"
#include "client/edit/form/PPEditSvrEditDSEventKeyOpNavi.h"
#include "core/base/PCStringList.h"
#include "core/data/PCDataSet.h"
#include "core/tools/PCTools.h"
#include "tests/LocalHttpServer.h"

#include <QPushButton>
#include <QTimer>

#include <mutex>

namespace {

// Windows virtual-key codes. A letter has its capital's code whatever else is held, so Ctrl+S
// arrives as 83 with the modifier passed separately, and vkF8 + 1 is F9.
constexpr unsigned short vkClear = 12, vkEnter = 13, vkEscape = 27, vkF8 = 119, vkS = 83;

// The main window as the status line reaches it.
class QuietFrame : public PPFrame {
public:
    // The frame is published for exactly as long as the object lives, so a fixture needs only to
    // hold one as a member.
    QuietFrame() { PPFrame::publish(this); }
    ~QuietFrame() override { PPFrame::withdraw(this); }
    void LanguageChanged() override {}
    int MDIChildCount() const override { return 0; }
    void SetStatusText(int, const QString&) override {}
    void ShowProgress(int) override {}
    bool GetTimer() const override { return false; }
    void SetTimer(bool) override {}
    QString GetTaskName() const override { return QString(); }
    void SetTaskName(const QString&) override {}
    QString GetTaskMessage() const override { return QString(); }
    QTimer* GetMarketTimer() const override { return &timer_; }

private:
    // Mutable because the const GetMarketTimer hands out a pointer through which callers may
    // change the timer.
    mutable QTimer timer_;
};

// Notes every run of the shortcut instead of doing anything.
class CountingKeyOp : public PPEditSvrEditDSEventKeyOp {
public:
    using PPEditSvrEditDSEventKeyOp::PPEditSvrEditDSEventKeyOp;
    // Replaces the action alone. The checks of key, column, state and condition stay in the base
    // class's keyUp, so runs counts the key events that passed them all.
    void ExeKeyOp() override { ++runs; }
    int runs = 0;
};

// Opens the sample's order form for one test. Derived fixtures queue edits of the stored
// definitions in their constructors, SetUp applies them, and the test then calls open() or
// newOrder(). The helpers below work on the form held in svr, so none of them may be used before
// one of these two calls.
class FastEntryWorld : public EditWorld {
protected:
    void SetUp() override {
        start(engine, road);
        // A skip or fatal failure inside start() leaves only start() itself, so SetUp has to check
        // and stop here; otherwise the statements below would run on a world that never came up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The edits must be in the tables before a test opens the form, because a form already
        // open would have been built from the old text.
        for (const QString& sql : definitionChanges)
            exec(sql);
        enter();
        // The MDI service is kept aside and nulled for the length of the test, since the form runs
        // here without main-window children. TearDown puts the same pointer back.
        mdiService = pp->MDIFrmSvr;
        pp->MDIFrmSvr = nullptr;
    }
    void TearDown() override {
        // The form goes first, while the world it was opened on still stands; the base class takes
        // that down last.
        svr.reset();
        // After a SetUp that returned early mdiService is still null, and then there is nothing to
        // put back.
        if (pp && mdiService)
            pp->MDIFrmSvr = mdiService;
        EditWorld::TearDown();
    }
    // Queues a text replacement in one stored definition; nothing reaches the database before
    // SetUp. The texts go into SQL literals as they are, so neither may hold a single quote. A
    // text that does not occur changes nothing and raises no error, so from must match the stored
    // definition to the letter. Attribute 7 holds the data set definitions, and RFIDWorld passes
    // 60 for the head's format.
    void change(const QString& from, const QString& to, int attribute = 7) {
        definitionChanges << QStringLiteral("update s_attribute set attributedef = replace(attributedef, '%1', '%2') "
                                            "where attributeid = %3")
                                 .arg(from, to)
                                 .arg(attribute);
    }
    // The fixture keeps ownership, and the returned pointer is good until the next open() or the
    // end of the test.
    PPDomainEditSvr* open() {
        svr = std::make_unique<PPDomainEditSvr>(order, QStringLiteral("EDITSVR"), nullptr);
        svr->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
        return svr.get();
    }
    // Leaves a form in the new state with its order date set and no lines, so that a test can
    // compare lines() with exactly what it posted.
    PPDomainEditSvr* newOrder() {
        PPDomainEditSvr* s = open();
        EXPECT_EQ(s->NewRec(true), 1);
        set("DATA", "orderdate", QStringLiteral("2026-12-01"));
        // The new record's first line is left empty by the form; fast entry brings the lines.
        QVTable* lines = rows("LINES");
        // Takes the first row again after each deletion, because the remaining rows move up; the
        // loop ends whatever number of rows the form began with.
        while (!lines->isEmpty()) {
            lines->first();
            lines->deleteRecord();
        }
        return s;
    }
    // The code must name a data set of the open form: rows() and service() follow the result
    // without a check.
    PPEditDS* ds(const char* code) { return svr->getEditDSMngr()->getDSSet()->Find(QString::fromLatin1(code)); }
    QVTable* rows(const char* code) { return ds(code)->GetDataSet(); }
    PPDomainDataSetSvr* service(const char* code) { return ds(code)->GetDataSetSvr(); }
    // Writes one field of the current row and posts it, so several calls in a row fill the same
    // row. With more than one row the caller has to place the cursor first.
    void set(const char* code, const char* field, const QString& value) {
        QVTable* t = rows(code);
        // An empty data set has no row to write to, so one is added through the service, the way
        // the form does it.
        if (t->isEmpty())
            service(code)->AddRow(-1);
        // Adding a row may already have opened it for editing, so edit() is called only when
        // needed.
        if (!t->editing())
            t->edit();
        t->fieldByName(QString::fromLatin1(field)).setAsString(value);
        t->post();
    }
    // A key pressed (down) or released (up) in the data set's grid; the key as the listeners leave it.
    unsigned short down(const char* code, unsigned short key, Qt::KeyboardModifiers shift = Qt::NoModifier,
                        const char* column = "product") {
        // The key goes in by reference, and a listener consumes it by setting it to 0. The result
        // is therefore 0 for a consumed key and the unchanged code, for example 13 for Enter, when
        // nobody took it.
        bool handled = true;
        service(code)->KeyDown(service(code), QString::fromLatin1(column), key, shift, handled);
        return key;
    }
    unsigned short up(const char* code, unsigned short key, Qt::KeyboardModifiers shift = Qt::NoModifier,
                      const char* column = "product") {
        bool handled = true;
        service(code)->KeyUp(service(code), QString::fromLatin1(column), key, shift, handled);
        return key;
    }
    // The entry row typed and Enter pressed.
    void post(const char* product, const char* qty, const char* price = "2.5") {
        set("ENTRY", "product", QString::fromUtf8(product));
        set("ENTRY", "qty", QString::fromLatin1(qty));
        set("ENTRY", "price", QString::fromLatin1(price));
        // The entry row reacts to the key going down, while shortcuts and the fetch from the lines
        // react to its release; that is why tests use down() here and up() there.
        down("ENTRY", vkEnter);
    }
    // "product=qty" of every line, in the lines' order.
    QStringList lines() {
        QStringList out;
        QVTable* t = rows("LINES");
        // Record numbers run from 1. The walk moves the cursor and leaves it on the last line, so
        // a test that needs another line has to set it afterwards.
        for (int i = 1; i <= t->recordCount(); ++i) {
            t->setRecNo(i);
            // The quantity is turned into a number and back, so that 7, 7.0 and 7.00 all read as
            // "7" and one expected text serves both database engines.
            out << t->fieldByName(u"product").asString() + QLatin1Char('=') +
                       QString::number(t->fieldByName(u"qty").asFloat());
        }
        return out;
    }
    // The marker text keeps two cases apart: a missing entry row gives "<no row>", a fresh row
    // with a blank product gives an empty string.
    QString entryProduct() {
        QVTable* t = rows("ENTRY");
        return t->isEmpty() ? QStringLiteral("<no row>") : (t->first(), t->fieldByName(u"product").asString());
    }
    // Uses a connection of its own for the one query, so the answer comes from the database and
    // not from the data sets of the form. It sees only what has been saved.
    QString value(const QString& sql) { return ASDBConnection(nullptr, constr_, 0, 0).GetValue(sql); }

    // Four posts, the last replacing the first product's line, then the order saved.
    void postAndSave();

    // Filled in the constructors of derived fixtures, which GoogleTest runs before SetUp, and
    // applied there in the order of the list.
    QStringList definitionChanges;
    // Declared before svr: members are destroyed in reverse order, so the frame is still published
    // should the form be destroyed with the fixture.
    QuietFrame mainFrame;
    decltype(PPMetaDataMngrPP::MDIFrmSvr) mdiService = nullptr;
    std::unique_ptr<PPDomainEditSvr> svr;
};

// The order form with the entry row posting at the top of the lines.
class FastEntryAtTheTopWorld : public FastEntryWorld {
protected:
    FastEntryAtTheTopWorld() {
        // Dropping TOLAST is the whole difference from the sample's definition; POSTTO stays as it
        // was.
        change(QStringLiteral("POSTTO=\"LINES\" TOLAST=\"TRUE\""), QStringLiteral("POSTTO=\"LINES\""));
    }
};

// The order's lines as a row-posting editor checked in qty, adding at the end or at the top.
class RowPostingWorld : public FastEntryWorld {
protected:
    // SAVETODB is set to FALSE on purpose: the test expects this kind of editor to be saved all
    // the same.
    RowPostingWorld() { linesAs("ADDLAST=\"TRUE\" SAVETODB=\"FALSE\""); }
    // Puts the editor type, its check column and the given options into the LINES element. The
    // searched text ends in ERI, so it matches only while nothing stands between CODE and ERI,
    // which means the change can be applied once.
    void linesAs(const char* options) {
        change(QStringLiteral("<DATASET CODE=\"LINES\" ERI"),
               QStringLiteral("<DATASET CODE=\"LINES\" TYPE=\"POSTEDITROW\" CHECKCOL=\"qty\" %1 ERI")
                   .arg(QString::fromLatin1(options)));
    }
};

class RowPostingAtTheTopWorld : public RowPostingWorld {
protected:
    RowPostingAtTheTopWorld() {
        // The base constructor has already queued its ADDLAST change. Left in the list it would
        // run first and break up the text the second change looks for, and the rows would still be
        // added at the end.
        definitionChanges.clear();
        linesAs("");
    }
};

// The entry row asked to be saved.
class FastEntrySavedWorld : public FastEntryWorld {
protected:
    FastEntrySavedWorld() {
        // Inserts SAVETODB="TRUE" before POSTTO, to show that the entry editor does not follow it.
        change(QStringLiteral("CAPTION=\"快速录入\" POSTTO"),
               QStringLiteral("CAPTION=\"快速录入\" SAVETODB=\"TRUE\" POSTTO"));
    }
};

// The order's head with an RFID reader on the panel whose tags fill the lines' products.
class RFIDWorld : public FastEntryWorld {
protected:
    RFIDWorld() {
        // The reader needs two entries joined by the code "memo": this one gives it a place on the
        // head's panel, the next one names the column and data set it fills.
        change(QStringLiteral("<FORMAT CODE=\"HEAD\" NAME=\"单头\" STYLE=\"PANEL\" WIDTH=\"560\" HEIGHT=\"300\">"),
               QStringLiteral("<FORMAT CODE=\"HEAD\" NAME=\"单头\" STYLE=\"PANEL\" WIDTH=\"560\" HEIGHT=\"300\">"
                              "<OBJECT TYPE=\"RFID\" CODE=\"memo\" VISIBLE=\"TRUE\" X=\"300\" Y=\"200\" "
                              "WIDTH=\"200\" HEIGHT=\"40\"/>"),
               60);
        // DATASET counts from 1, so "2" is the item at index 1 of the list, here the lines. The
        // address is a fallback that a RFIDURL setting replaces.
        change(QStringLiteral("<DISTINCTCOLSSVR>ecode</DISTINCTCOLSSVR>"),
               QStringLiteral("<DISTINCTCOLSSVR>ecode</DISTINCTCOLSSVR><RFID CODE=\"memo\" COL=\"product\" "
                              "DATASET=\"2\" URL=\"http://127.0.0.1:9/rfid\"/>"));
    }
    // Finds the reading among the listeners of the form's data set manager. It is null when no
    // listener is of that type, so tests assert on it before use.
    PPEditRFID* rfid() {
        PCSet<PPEditEventListener>* all = svr->getEditDSMngr()->getListeners();
        for (int i = 0; i < all->Count(); ++i)
            if (auto* found = qobject_cast<PPEditRFID*>(all->Items(i)))
                return found;
        return nullptr;
    }
};

// Each table runs in process on SQLite and through the web host on PostgreSQL.
using FastEntry = OnEachRoad<FastEntryWorld>;
using FastEntryAtTheTop = OnEachRoad<FastEntryAtTheTopWorld>;
using RowPosting = OnEachRoad<RowPostingWorld>;
using RowPostingAtTheTop = OnEachRoad<RowPostingAtTheTopWorld>;
using FastEntrySaved = OnEachRoad<FastEntrySavedWorld>;
using RFIDReading = OnEachRoad<RFIDWorld>;

// A reader service on this machine: it counts three tags and hands them over, noting each
// request's param.
class ThreeTagReader : public LocalHttpServer {
public:
    ThreeTagReader() {
        // The route is registered before start(), so no request can arrive ahead of it. Params
        // other than count and tags are answered with OK and an empty message.
        server().Post("/rfid", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string param = request.get_param_value("param");
            {
                // Requests are handled on the server's thread while the test reads the list on its
                // own, so both sides take the lock.
                std::lock_guard<std::mutex> guard(lock_);
                got_ << QString::fromStdString(param);
            }
            // The blanks around T2 are there to show that they are trimmed: the test expects a
            // line for "T2", not for " T2 ".
            const std::string message = param == "count" ? "3" : param == "tags" ? "T1, T2 ,T3" : "";
            response.set_content("{\"result\":\"OK\",\"message\":\"" + message + "\"}",
                                 "application/json; charset=utf-8");
        });
        start();
    }
    // Returns a copy made under the lock, so the caller can compare it while further requests come
    // in.
    QStringList got() {
        std::lock_guard<std::mutex> guard(lock_);
        return got_;
    }

private:
    std::mutex lock_;
    QStringList got_;
};

} // namespace

TEST_P(FastEntry, EnterPostsTheEntryRowAtTheEndOfTheLinesAndTheSameProductReplacesItsLine) {
    postAndSave();
}

class FastEntryOnPostgreSQLWorld : public FastEntryWorld {
protected:
    // The engine has to be chosen in the constructor, because SetUp hands it to start(). The road
    // keeps the fixture's default, which makes this a combination of its own beside the
    // parameterised runs.
    FastEntryOnPostgreSQLWorld() { engine = TestEngine::PostgreSQL; }
};

TEST_F(FastEntryOnPostgreSQLWorld, EnterPostsTheEntryRowAndTheSavedOrderHoldsTheLines) {
    postAndSave();
}

// Shared by the parameterised test and the PostgreSQL one. The posts build on one another, so each
// expected list is the state after all posts so far and the rows of the table can't be reordered.
void FastEntryWorld::postAndSave() {
    newOrder();
    EXPECT_EQ(rows("ENTRY")->recordCount(), 1) << "a new record starts with one entry row";
    const struct {
        const char* product;
        const char* qty;
        QStringList lines;
    } posts[] = {
        {"螺丝 M6", "2", {"螺丝 M6=2"}},
        {"螺母 M6", "3", {"螺丝 M6=2", "螺母 M6=3"}},
        {"垫圈 M6", "4", {"螺丝 M6=2", "螺母 M6=3", "垫圈 M6=4"}},
        // The same product again: its line goes and the new one comes last.
        {"螺丝 M6", "7", {"螺母 M6=3", "垫圈 M6=4", "螺丝 M6=7"}},
    };
    for (const auto& p : posts) {
        // Cleared before each post, so that the size checked below counts the sound of this post
        // alone.
        user.sounds.clear();
        post(p.product, p.qty);
        EXPECT_EQ(lines(), p.lines) << p.product;
        EXPECT_EQ(rows("ENTRY")->recordCount(), 1) << p.product;
        EXPECT_EQ(entryProduct(), QString()) << "a fresh entry row after " << p.product;
        EXPECT_EQ(user.sounds.size(), 1) << p.product;
        EXPECT_EQ(rows("LINES")->recNo(), rows("LINES")->recordCount()) << "the lines show the posted one";
    }
    // The saved order holds the posted lines; the entry row is no part of it.
    svr->SaveRec(false);
    // A successful save brings the form to view. The queries below need the saved order's ID, so
    // the test stops here if the save was refused.
    ASSERT_EQ(svr->GetEditStatus(), psView);
    const QString id = svr->GetCurID();
    // Four posts but three products: the second post of the first product replaced its line, so
    // three lines are stored.
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_orderline where orderid = ") + id), QStringLiteral("3"));
    // Compared as a number, since the engines may write the same quantity as 7 or 7.0. The 7 of
    // the last post shows that the 2 of the first is gone.
    EXPECT_EQ(
        value(QStringLiteral("select qty from t_orderline where product = '螺丝 M6' and orderid = ") + id).toDouble(),
        7.0);
    EXPECT_EQ(rows("ENTRY")->recordCount(), 0) << "no entry row in view";
}

// Each post goes above the one before, so the order is the reverse of the typing.
TEST_P(FastEntryAtTheTop, WithoutToLastEachPostComesFirst) {
    newOrder();
    post("A", "1");
    post("B", "2");
    post("C", "3");
    EXPECT_EQ(lines(), (QStringList{"C=3", "B=2", "A=1"}));
}

TEST_P(FastEntry, EnterEscapeAndClearActOnlyWhileTheRecordIsWritten) {
    newOrder();
    post("A", "1");
    svr->SaveRec(false);
    ASSERT_EQ(svr->GetEditStatus(), psView);
    const QString id = svr->GetCurID();
    // The cases run in sequence on one saved order, so the counts carry over. In view the saved
    // line stays alone; in modify Enter adds B and makes two; Escape and Clear then throw away
    // another typed B, and the two lines must remain.
    const struct {
        const char* state;
        PPEditStatus status;
        unsigned short key;
        int entryRows; // afterwards
        int lineCount; // afterwards
        bool consumed;
    } cases[] = {
        {"view: Enter", psView, vkEnter, 0, 1, false},
        {"view: Escape", psView, vkEscape, 0, 1, false},
        {"modify: Enter posts", psModify, vkEnter, 1, 2, true},
        {"modify: Escape empties the entry row", psModify, vkEscape, 1, 2, true},
        {"modify: Clear empties it as well", psModify, vkClear, 1, 2, true},
    };
    for (const auto& c : cases) {
        // The state changes once, from view to modify. The later cases stay in modify and work
        // with the row the case before left behind.
        if (svr->GetEditStatus() != c.status) {
            if (c.status == psModify)
                svr->ModifyRec();
            ASSERT_EQ(svr->GetEditStatus(), c.status) << c.state;
        }
        // Nothing is typed in view: set() would add a row to the empty entry editor and spoil the
        // expected count of 0.
        if (c.status == psModify) {
            set("ENTRY", "product", QStringLiteral("B"));
            set("ENTRY", "qty", QStringLiteral("2"));
        }
        // Consumed means the key came back as 0. In view Enter and Escape must come back
        // unchanged, so that others can still use them.
        EXPECT_EQ(down("ENTRY", c.key) == 0, c.consumed) << c.state;
        EXPECT_EQ(rows("ENTRY")->recordCount(), c.entryRows) << c.state;
        EXPECT_EQ(rows("LINES")->recordCount(), c.lineCount) << c.state;
        if (c.status == psModify) {
            EXPECT_EQ(entryProduct(), QString()) << c.state;
        }
    }
    EXPECT_EQ(id, svr->GetCurID());
}

TEST_P(FastEntry, ARefusedPostKeepsTheEntryRowAndPutsTheReplacedLineBack) {
    newOrder();
    post("A", "1");
    post("B", "2");
    const struct {
        const char* name;
        const char* product;
        const char* qty;
    } cases[] = {
        // The lines' rule refuses a quantity of 0.
        {"a new product", "C", "-1"},
        {"a product already in the lines", "A", "-1"},
        {"a product in the middle", "B", "-1"},
    };
    for (const auto& c : cases) {
        user.sounds.clear();
        // The rule's error goes on to whoever delivered the key (the grid shows it).
        EXPECT_EQ(failure([&] { post(c.product, c.qty); }), QStringLiteral("数量必须大于零")) << c.name;
        // For A the old line had to make way before the new one was refused. Finding "A=1" in
        // first place again shows that it returned to its position and not to the end.
        EXPECT_EQ(lines(), (QStringList{"A=1", "B=2"})) << c.name;
        EXPECT_EQ(entryProduct(), QString::fromUtf8(c.product)) << c.name << ": the entry row stays as typed";
        // A refused post makes exactly one sound too, so the sound alone does not tell success
        // from refusal.
        EXPECT_EQ(user.sounds.size(), 1) << c.name;
    }
    // A required column left empty posts nothing and keeps the row.
    set("ENTRY", "product", QStringLiteral("D"));
    set("ENTRY", "qty", QString());
    // Called without failure(), because a blank required column stops the post quietly; an error
    // thrown here would fail the test.
    down("ENTRY", vkEnter);
    EXPECT_EQ(lines(), (QStringList{"A=1", "B=2"}));
    EXPECT_EQ(entryProduct(), QStringLiteral("D"));
}

TEST_P(FastEntry, EnterOrADoubleClickOnALineBringsItBackForAnotherPost) {
    newOrder();
    post("A", "1");
    post("B", "2");
    // Both ways must do the same thing, so they share the checks: the entry row takes the line's
    // values while the line itself stays where it is.
    const struct {
        const char* how;
        std::function<void()> fetch;
    } ways[] = {
        {"Enter released", [&] { up("LINES", vkEnter); }},
        {"a double click", [&] { service("LINES")->DblClickRecord(service("LINES"), nullptr); }},
    };
    for (const auto& w : ways) {
        // The fetch takes the line under the cursor, so the cursor is put on A, the first line.
        rows("LINES")->setRecNo(1);
        w.fetch();
        EXPECT_EQ(entryProduct(), QStringLiteral("A")) << w.how;
        EXPECT_EQ(rows("LINES")->recNo(), 1) << w.how;
    }
    set("ENTRY", "qty", QStringLiteral("9"));
    // Only the quantity was typed; the product A came with the fetched line. The post therefore
    // replaces: "A=1, B=2" loses its first line and ends as "B=2, A=9".
    down("ENTRY", vkEnter);
    EXPECT_EQ(lines(), (QStringList{"B=2", "A=9"}));
    // Other keys on the lines bring nothing.
    rows("LINES")->setRecNo(1);
    up("LINES", vkF8 + 1);
    EXPECT_EQ(entryProduct(), QString());
}

TEST_P(FastEntry, CtrlSSavesFromTheEntryRowAndF8MovesToTheLinesAtTheNextIdle) {
    newOrder();
    post("A", "1");
    // Another set of modifiers is another shortcut.
    EXPECT_EQ(up("ENTRY", vkS, Qt::ControlModifier | Qt::ShiftModifier), vkS) << "the key is never consumed";
    // Still in the new state, which shows that no save ran: a save would have brought the form to
    // view.
    EXPECT_EQ(svr->GetEditStatus(), psNew);
    up("ENTRY", vkS, Qt::NoModifier);
    EXPECT_EQ(svr->GetEditStatus(), psNew);

    // The key handler only records where the cursor should go, because the grid is still in the
    // middle of its own key event. Idle() makes the move and clears the request.
    up("ENTRY", vkF8);
    EXPECT_EQ(svr->GetPendingFocusDataSet(), service("LINES")) << "the move waits for the idle moment";
    EXPECT_EQ(svr->GetPendingFocusColumn(), QStringLiteral("product"));
    svr->Idle();
    EXPECT_EQ(svr->GetPendingFocusDataSet(), nullptr);
    up("LINES", vkF8);
    EXPECT_EQ(svr->GetPendingFocusDataSet(), service("ENTRY"));
    // Carries out the move back to the entry row, so that no pending request is left to disturb
    // the check in view at the end.
    svr->Idle();

    // The key comes back unchanged even when the shortcut has run, unlike Enter in the entry row,
    // which is consumed.
    EXPECT_EQ(up("ENTRY", vkS, Qt::ControlModifier), vkS);
    ASSERT_EQ(svr->GetEditStatus(), psView);
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_orderline where orderid = ") + svr->GetCurID()),
              QStringLiteral("1"));
    // In view the shortcuts are off.
    up("ENTRY", vkF8);
    EXPECT_EQ(svr->GetPendingFocusDataSet(), nullptr);
}

TEST_P(FastEntry, TheQueryLineOpensTheFirstOrderOfACustomerAndIsBackToItsTemplateInEveryState) {
    PPDomainEditSvr* s = open();
    ASSERT_TRUE(s->OpenRec(QStringLiteral("1"), false));
    // Looked up in the database, so the expectation follows the sample data instead of repeating
    // an ID from it.
    const QString firstOfCustomer2 = value(QStringLiteral("select min(orderid) from t_order where customerid = 2"));
    // The cases run in sequence on one form. The blank query is stopped before anything is opened,
    // so it still shows the order found for customer 2, while the unknown customer 999 leaves no
    // record at all.
    const struct {
        const char* typed;
        const char* error;   // empty: none
        QString opened;      // the form's ID afterwards; "" for none
        PPEditStatus status; // afterwards
    } cases[] = {
        {"2", "", firstOfCustomer2, psView},
        {"", "请输入客户", firstOfCustomer2, psView},
        // No order of that customer: the form is asked for record "-1" and empties.
        {"999", "", "", psNone},
        {"1", "", "1", psView},
    };
    for (const auto& c : cases) {
        set("QUERY", "customerid", QString::fromLatin1(c.typed));
        const QString error = failure([&] { down("QUERY", vkEnter, Qt::NoModifier, "customerid"); });
        EXPECT_EQ(error, *c.error ? QString::fromUtf8(c.error) : QStringLiteral("<no error>")) << c.typed;
        EXPECT_EQ(s->GetEditStatus(), c.status) << c.typed;
        EXPECT_EQ(s->GetCurID(), c.opened) << c.typed;
        QVTable* query = rows("QUERY");
        // The query line has to be there in view and also with no record open, or nobody could ask
        // for the next customer.
        ASSERT_EQ(query->recordCount(), 1) << c.typed;
        query->first();
        // A stopped query keeps the line as typed; otherwise it is the template's empty line.
        EXPECT_EQ(query->fieldByName(u"customerid").asString(), *c.error ? QString::fromLatin1(c.typed) : QString())
            << c.typed;
        // The order itself is closed to typing in view, but the query line must stay writable; the
        // next case types into it.
        EXPECT_FALSE(query->readOnly()) << c.typed;
    }
}

TEST_P(RowPosting, RowPostingLinesAddTheirNextRowAtTheIdleMomentAndAreSavedWhateverSaveToDB) {
    newOrder();
    // The cast checks that TYPE="POSTEDITROW" in the changed definition really produced this
    // class, and gives access to GetPending().
    auto* lines = dynamic_cast<PPEditDSEditablePosEditorPostRow*>(ds("LINES"));
    ASSERT_NE(lines, nullptr);
    EXPECT_TRUE(lines->GetSaveToDB());
    set("LINES", "product", QStringLiteral("A"));
    set("LINES", "qty", QStringLiteral("1"));
    // The steps build on each other, so the counts are running totals. Enter asks for a row only
    // in the check column qty, only when the required columns of the current row are filled, and
    // only from the last row: 1, then 2, still 2 while the product is blank, 3 after B, and still
    // 3 from row 1.
    const struct {
        const char* step;
        std::function<void()> act;
        int rows; // after the next idle
    } steps[] = {
        {"Enter in another column", [&] { up("LINES", vkEnter, Qt::NoModifier, "product"); }, 1},
        {"Enter in the check column", [&] { up("LINES", vkEnter, Qt::NoModifier, "qty"); }, 2},
        {"a blank required column", [&] { up("LINES", vkEnter, Qt::NoModifier, "qty"); }, 2},
        {"filled, on the last row",
         [&] {
             set("LINES", "product", QStringLiteral("B"));
             set("LINES", "qty", QStringLiteral("2"));
             up("LINES", vkEnter, Qt::NoModifier, "qty");
         },
         3},
        {"on a middle row",
         [&] {
             rows("LINES")->setRecNo(1);
             up("LINES", vkEnter, Qt::NoModifier, "qty");
         },
         3},
    };
    for (const auto& s : steps) {
        s.act();
        // The key only leaves a request; the row is added here. Without this call the counts would
        // lag behind.
        svr->Idle();
        EXPECT_EQ(rows("LINES")->recordCount(), s.rows) << s.step;
        // The request must also be gone when no row was added, or a later idle moment would add
        // one unasked.
        EXPECT_FALSE(lines->GetPending()) << s.step;
    }
    // The empty last row is left out of the save (its required columns are blank).
    rows("LINES")->last();
    // The last accepted Enter left a row without a product. It is removed here, which leaves A and
    // B to be saved.
    rows("LINES")->deleteRecord();
    svr->SaveRec(false);
    ASSERT_EQ(svr->GetEditStatus(), psView);
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_orderline where orderid = ") + svr->GetCurID()),
              QStringLiteral("2"));
}

TEST_P(RowPostingAtTheTop, WithoutAddLastTheRowComesAboveTheFirst) {
    newOrder();
    set("LINES", "product", QStringLiteral("A"));
    set("LINES", "qty", QStringLiteral("1"));
    // A is the only line, so it is both first and last; the new row's place is decided by the
    // missing ADDLAST alone.
    up("LINES", vkEnter, Qt::NoModifier, "qty");
    svr->Idle();
    ASSERT_EQ(rows("LINES")->recordCount(), 2);
    EXPECT_EQ(lines(), (QStringList{"=1", "A=1"})) << "the new row has the lines' default quantity";
}

TEST_P(FastEntrySaved, EntryEditorsAreNeverSavedWhateverSaveToDBSays) {
    // Opening the form is enough, without a record: the flag is settled when the definition is
    // read.
    open();
    EXPECT_FALSE(dynamic_cast<PPEditDSEditable*>(ds("ENTRY"))->GetSaveToDB());
    EXPECT_FALSE(dynamic_cast<PPEditDSEditable*>(ds("QUERY"))->GetSaveToDB());
    // The counterpart: an ordinary editor of the same form is saved, so the flag is not simply off
    // everywhere.
    EXPECT_TRUE(dynamic_cast<PPEditDSEditable*>(ds("LINES"))->GetSaveToDB());
}

// ---- reading the definitions ----

class FastEntryDefinitionWorld : public EditWorld {};
using FastEntryDefinition = OnEachRoad<FastEntryDefinitionWorld>;

TEST_P(FastEntryDefinition, DefinitionsThatNameNoDataSetFailToLoadWithTheirText) {
    // The marker in the element must be filled even when there is nothing to add, so the cases
    // pass an empty text; otherwise "%1" would stay in the XML.
    const QString lines = QStringLiteral("<DATASET CODE=\"LINES\" ERI=\".ORDER.EDITLINES\" ALIAS=\"DEFAULT\" "
                                         "FORMAT=\"LINES\"%1/>");
    // The places are the editor type, further attributes and the child elements, in that order.
    const QString entry = QStringLiteral("<DATASET CODE=\"ENTRY\" TYPE=\"%1\" ERI=\".ORDER.ENTRYROW\" "
                                         "ALIAS=\"DEFAULT\" FORMAT=\"ENTRY\" %2>%3</DATASET>");
    const QString navi = QStringLiteral("<KEYNAVI KEY=\"F8\" DSCODE=\"%1\" DSCOL=\"%2\"/>");
    const QString retrieve = QStringLiteral("<RETRIEVEDS POSTTO=\"%1\">%2</RETRIEVEDS>");
    // The order of the elements matters. POSTEDIT looks up its target while it is read, so a
    // target defined further down counts as none, while POSTRETRIEVE may name a later one. The
    // first case writes "lines" for LINES, which shows that codes match in any letter case. The
    // errors end with what was at fault: the editor's code, or the text of the whole child
    // element.
    const struct {
        const char* name;
        QString editds;
        QString error; // "" loads
    } cases[] = {
        {"a target read earlier", lines.arg(QString()) + entry.arg("POSTEDIT", "POSTTO=\"lines\"", QString()), ""},
        {"a target read later", entry.arg("POSTEDIT", "POSTTO=\"LINES\"", QString()) + lines.arg(QString()),
         "无法创建数据集,没有指定目标数据集代码ENTRY"},
        {"no target", lines.arg(QString()) + entry.arg("POSTEDIT", QString(), QString()),
         "无法创建数据集,没有指定目标数据集代码ENTRY"},
        {"a navigation to a data set",
         lines.arg(QString()) + entry.arg("POSTEDIT", "POSTTO=\"LINES\"", navi.arg("LINES", "qty")), ""},
        {"a navigation to no data set",
         lines.arg(QString()) + entry.arg("POSTEDIT", "POSTTO=\"LINES\"", navi.arg("NOSUCH", "qty")),
         "按键导航定义错误" + navi.arg("NOSUCH", "qty")},
        {"a navigation to no column",
         lines.arg(QString()) + entry.arg("POSTEDIT", "POSTTO=\"LINES\"", navi.arg("LINES", " ")),
         "按键导航定义错误" + navi.arg("LINES", " ")},
        {"a query into a later data set",
         entry.arg("POSTRETRIEVE", QString(), retrieve.arg("LINES", "<PARAM CODE=\"orderid\" VALUE=\"product\"/>")) +
             lines.arg(QString()),
         ""},
        {"a query into no data set", entry.arg("POSTRETRIEVE", QString(), "<RETRIEVEDS POSTTO=\"NOSUCH\"/>"),
         "无法创建数据集,没有指定目标数据集代码<RETRIEVEDS POSTTO=\"NOSUCH\"/>"},
        {"a parameter from no data set",
         entry.arg("POSTRETRIEVE", QString(),
                   retrieve.arg("ENTRY", "<PARAM SOURCEDS=\"NOSUCH\" CODE=\"orderid\" VALUE=\"1\"/>")),
         "无法创建数据集,没有指定来源数据集代码<PARAM SOURCEDS=\"NOSUCH\" CODE=\"orderid\" VALUE=\"1\"/>"},
        {"a parameter without a value",
         entry.arg("POSTRETRIEVE", QString(), retrieve.arg("ENTRY", "<PARAM CODE=\"orderid\"/>")),
         "无法创建数据集,没有指定来源数据集代码<PARAM CODE=\"orderid\"/>"},
    };
    for (const auto& c : cases) {
        const QString datasets = QStringLiteral("<DATASETS><EDITDS>") + c.editds +
                                 QStringLiteral("</EDITDS><IDPARAMCODE EDIT=\"orderid\"/></DATASETS>");
        const QString error = failure([&] { defined(datasets); });
        // An empty error in the table stands for a definition that loads, which failure() reports
        // as "<no error>".
        EXPECT_EQ(error, c.error.isEmpty() ? QStringLiteral("<no error>") : c.error) << c.name;
    }
}

TEST_P(FastEntryDefinition, AShortcutFiresOnItsExactKeysInItsColumnsStatesAndCondition) {
    DefinedMngr* m = defined(QStringLiteral("<DATASETS><EDITDS><DATASET CODE=\"LINES\" ERI=\".ORDER.EDITLINES\" "
                                            "ALIAS=\"DEFAULT\" FORMAT=\"LINES\"/></EDITDS>"
                                            "<IDPARAMCODE EDIT=\"orderid\"/></DATASETS>"));
    PPEditDS* lines = m->getDSSet()->Find(QStringLiteral("LINES"));
    m->RetrieveFormat();
    // One row with quantity 3 is all the conditions need: "qty > 2" holds and "qty > 5" does not.
    lines->GetDataSetSvr()->AddRow(-1);
    QVTable* rows = lines->GetDataSet();
    rows->edit();
    rows->fieldByName(u"qty").setAsString(QStringLiteral("3"));
    rows->post();
    PCXML doc(QStringLiteral("<D/>"));
    // States and columns are lists divided by "~" and match in any letter case, so "new~Modify"
    // covers new and "price~QTY" covers qty. Leaving out the states means the shortcut never
    // fires, while leaving out the columns means it fires in each of them. The unreadable key is
    // tried with code 0, so that a definition without a usable key can't match an event without
    // one.
    const struct {
        const char* name;
        const char* element;
        PPEditStatus status;
        const char* column;
        unsigned short key;
        Qt::KeyboardModifiers shift;
        int runs;
    } cases[] = {
        {"its key", "KEY=\"Ctrl+S\" ENABLESTATUS=\"new~Modify\"", psNew, "qty", vkS, Qt::ControlModifier, 1},
        {"Ctrl and Shift held", "KEY=\"Ctrl+S\" ENABLESTATUS=\"NEW\"", psNew, "qty", vkS,
         Qt::ControlModifier | Qt::ShiftModifier, 0},
        {"without Ctrl", "KEY=\"Ctrl+S\" ENABLESTATUS=\"NEW\"", psNew, "qty", vkS, Qt::NoModifier, 0},
        {"a function key", "KEY=\"F8\" ENABLESTATUS=\"NEW\"", psNew, "qty", vkF8, Qt::NoModifier, 1},
        {"an unreadable key", "KEY=\"Ctrl+Nokey\" ENABLESTATUS=\"NEW\"", psNew, "qty", 0, Qt::ControlModifier, 0},
        {"another state", "KEY=\"F8\" ENABLESTATUS=\"NEW~MODIFY\"", psView, "qty", vkF8, Qt::NoModifier, 0},
        {"view named", "KEY=\"F8\" ENABLESTATUS=\"VIEW\"", psView, "qty", vkF8, Qt::NoModifier, 1},
        {"no state named", "KEY=\"F8\"", psNew, "qty", vkF8, Qt::NoModifier, 0},
        {"a listed column", "KEY=\"F8\" COLS=\"price~QTY\" ENABLESTATUS=\"NEW\"", psNew, "qty", vkF8, Qt::NoModifier,
         1},
        {"another column", "KEY=\"F8\" COLS=\"price\" ENABLESTATUS=\"NEW\"", psNew, "qty", vkF8, Qt::NoModifier, 0},
        {"no column", "KEY=\"F8\" COLS=\"price\" ENABLESTATUS=\"NEW\"", psNew, "", vkF8, Qt::NoModifier, 0},
        {"a true condition", "KEY=\"F8\" ENABLESTATUS=\"NEW\" ENABLEEXP=\"qty &gt; 2\"", psNew, "qty", vkF8,
         Qt::NoModifier, 1},
        {"a false condition", "KEY=\"F8\" ENABLESTATUS=\"NEW\" ENABLEEXP=\"qty &gt; 5\"", psNew, "qty", vkF8,
         Qt::NoModifier, 0},
        {"a condition over no data set", "KEY=\"F8\" ENABLESTATUS=\"NEW\" ENABLEEXP=\"1 == 1\" DATASET=\"NOSUCH\"",
         psNew, "qty", vkF8, Qt::NoModifier, 0},
    };
    for (const auto& c : cases) {
        // The attributes go straight into XML, which is why the table writes the greater-than sign
        // of a condition as an entity.
        PCXML element(QStringLiteral("<KEYCOMMAND %1/>").arg(QString::fromLatin1(c.element)));
        // A new shortcut for each case, so runs starts from 0. The element is declared before it
        // and therefore outlives it.
        CountingKeyOp op(lines, element.DocumentElement());
        // Writes the field alone instead of calling SetEditStatus, so the data sets don't react
        // and the row with quantity 3 stays for the conditions.
        m->editStatus = c.status;
        unsigned short key = c.key;
        bool handled = true;
        op.keyUp(QString::fromLatin1(c.column), key, c.shift, handled);
        EXPECT_EQ(op.runs, c.runs) << c.name;
        EXPECT_EQ(key, c.key) << c.name << ": never consumed";
    }
}

// Links before a command list always open; a row whose IDEXP gives no ID ends the walk at the
// command list, so the links after it stay shut.
TEST_P(FastEntryDefinition, AShortcutsWalkStopsAtItsCommandListWhenTheRowGivesNoID) {
    DefinedMngr* m = defined(QStringLiteral("<DATASETS><EDITDS><DATASET CODE=\"LINES\" ERI=\".ORDER.EDITLINES\" "
                                            "ALIAS=\"DEFAULT\" FORMAT=\"LINES\"/></EDITDS>"
                                            "<IDPARAMCODE EDIT=\"orderid\"/></DATASETS>"));
    PPEditDS* lines = m->getDSSet()->Find(QStringLiteral("LINES"));
    m->RetrieveFormat();
    lines->GetDataSetSvr()->AddRow(-1);
    QVTable* rows = lines->GetDataSet();
    rows->edit();
    rows->fieldByName(u"qty").setAsString(QStringLiteral("3"));
    rows->post();
    // The row has quantity 3 and no product, so IDEXP gives "3" for qty and a blank for product.
    // The same three children are walked in both cases: link, command list, link.
    const struct {
        const char* name;
        const char* idExpression;
        QStringList opened; // the links' titles
    } cases[] = {
        {"an ID", "qty", {"前", "后"}},
        {"a blank ID", "product", {"前"}},
    };
    for (const auto& c : cases) {
        PCXML element(QStringLiteral("<KEYCOMMAND KEY=\"F9\" ENABLESTATUS=\"NEW\" IDEXP=\"%1\">"
                                     "<CMDLINK TITLE=\"前\" URL=\"http://example.test/a?q={qty}\"/><COMMANDS/>"
                                     "<CMDLINK TITLE=\"后\" URL=\"http://example.test/b?q={qty}\"/></KEYCOMMAND>")
                          .arg(QLatin1String(c.idExpression)));
        PPEditSvrEditDSEventKeyOpCommands op(lines, element.DocumentElement());
        user.asked.clear();
        // Called directly, so the shortcut's key and state play no part here; only the walk
        // through the children is tested.
        op.ExeKeyOp();
        QStringList opened;
        // An opened link is noted as "web:", its title and the address. Field 1 between the colons
        // is the title, and the colons within the address come after it.
        for (const QString& asked : user.asked.filter(QStringLiteral("web:")))
            opened << asked.section(QLatin1Char(':'), 1, 1);
        EXPECT_EQ(opened, c.opened) << c.name << ": " << user.asked.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_P(FastEntryDefinition, AKeyColumnTheTargetLacksPostsNothingAndSaysSo) {
    // The query row's key (customerid) is no column of the lines.
    DefinedMngr* m = defined(QStringLiteral("<DATASETS><EDITDS><DATASET CODE=\"LINES\" ERI=\".ORDER.EDITLINES\" "
                                            "ALIAS=\"DEFAULT\" FORMAT=\"LINES\"/><DATASET CODE=\"ENTRY\" "
                                            "TYPE=\"POSTEDIT\" POSTTO=\"LINES\" ERI=\".ORDER.QUERYROW\" "
                                            "ALIAS=\"DEFAULT\" FORMAT=\"QUERY\"/></EDITDS>"
                                            "<IDPARAMCODE EDIT=\"orderid\"/></DATASETS>"));
    m->RetrieveFormat();
    // Entering modify is what gives the entry editor its row; the form's own commands are not used
    // here.
    m->SetEditStatus(psModify);
    PPEditDS* entry = m->getDSSet()->Find(QStringLiteral("ENTRY"));
    QVTable* rows = entry->GetDataSet();
    ASSERT_EQ(rows->recordCount(), 1) << "one entry row in modify";
    rows->edit();
    rows->fieldByName(u"customerid").setAsString(QStringLiteral("5"));
    rows->post();
    // Counted beforehand, so the check below doesn't depend on what the lines held in modify.
    const int lines = rowsOf(m, "LINES")->recordCount();
    user.sounds.clear();
    unsigned short key = 13;
    bool handled = true;
    entry->GetDataSetSvr()->KeyDown(entry->GetDataSetSvr(), QStringLiteral("customerid"), key, Qt::NoModifier, handled);
    // Enter is consumed although nothing was posted, so it does not go on to do something else in
    // the grid.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(rowsOf(m, "LINES")->recordCount(), lines);
    ASSERT_EQ(rows->recordCount(), 1);
    EXPECT_EQ(rows->fieldByName(u"customerid").asString(), QStringLiteral("5")) << "the entry row stays";
    // No error is thrown in this case; the beep is the only sign to the user.
    EXPECT_EQ(user.sounds, QStringList{"beep"});
    // In view the editor is empty.
    m->SetEditStatus(psView);
    EXPECT_EQ(rows->recordCount(), 0);
}

TEST_P(RFIDReading, AReadOfThreeTagsReplacesTheLinesOnlyWhileTheRecordIsWritten) {
    PPDomainEditSvr* s = newOrder();
    set("LINES", "product", QStringLiteral("old"));
    PPEditRFID* reading = rfid();
    ASSERT_NE(reading, nullptr);
    TPPRFIDReader* reader = reading->GetReader();
    ASSERT_NE(reader, nullptr) << "the panel's RFID column has its reader frame";
    EXPECT_FALSE(reader->getReadOnly());
    EXPECT_EQ(reader->getURL(), QStringLiteral("http://127.0.0.1:9/rfid")) << "no RFIDURL: the definition's";
    PCStringList tags(QStringLiteral("T1~T2~T3"));
    // Hands over the tags the way the reader does at the end of a reading, so the whole path from
    // reader to lines is tested without a service. The line "old" goes, each tag becomes a
    // product, and the quantity 1 is the lines' default.
    reader->getterEnd(&tags);
    EXPECT_EQ(lines(), (QStringList{"T1=1", "T2=1", "T3=1"}));
    // A definition naming no target or no column fails before any line goes.
    const struct {
        const char* element;
        const char* error;
    } wrong[] = {
        {"<RFID CODE=\"memo\" COL=\"nosuch\" DATASET=\"2\"/>", "Field 'nosuch' not found"},
        {"<RFID CODE=\"memo\" COL=\"product\" DATASET=\"9\"/>", "List index out of bounds (8)"},
        {"<RFID CODE=\"memo\" COL=\"product\"/>", "List index out of bounds (-1)"},
    };
    // DATASET counts from 1 and the list from 0: "9" asks for index 8, and a missing number counts
    // as 0 and asks for -1. Each error must come before the old lines are deleted, so the three
    // tags have to be there after every case.
    for (const auto& w : wrong) {
        PCXML element(QString::fromUtf8(w.element));
        // Built by hand beside the form's own reading and deleted at the end of the pass. The
        // checks in between are EXPECTs, which don't leave the loop, so the delete is always
        // reached.
        auto* other = new PPEditRFID(svr->getEditDSMngr(), element.DocumentElement(),
                                     dynamic_cast<PPEditDSEditable*>(ds("DATA")));
        EXPECT_EQ(failure([&] { other->OnTagsRead(&tags); }), QString::fromUtf8(w.error)) << w.element;
        EXPECT_EQ(lines(), (QStringList{"T1=1", "T2=1", "T3=1"})) << w.element;
        delete other;
    }
    // Saved and shown: the reader is read-only and a read changes nothing.
    set("DATA", "orderdate", QStringLiteral("2026-12-02"));
    s->SaveRec(false);
    ASSERT_EQ(s->GetEditStatus(), psView);
    EXPECT_TRUE(reader->getReadOnly());
    PCStringList more(QStringLiteral("T9"));
    // Goes past the read-only reader straight to the reading, to show that the reading itself also
    // refuses tags in view.
    reading->OnTagsRead(&more);
    EXPECT_EQ(lines(), (QStringList{"T1=1", "T2=1", "T3=1"}));
}

TEST_P(RFIDReading, TheSettingsAddressOfTheReaderWinsOverTheDefinitions) {
    // Has to be set before the form is opened, because the reader takes its address then.
    PCTools::SetRegItem(QStringLiteral("RFIDURL"), QStringLiteral("http://127.0.0.1:8/reader"));
    newOrder();
    // Reset at once, before the first assertion that could end the test, so the setting does not
    // reach other tests. The reader keeps the address it has taken.
    PCTools::SetRegItem(QStringLiteral("RFIDURL"), QString());
    TPPRFIDReader* reader = rfid() ? rfid()->GetReader() : nullptr;
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->getURL(), QStringLiteral("http://127.0.0.1:8/reader"));
}

TEST_P(RFIDReading, AnInventoryAtTheReaderServiceOfTheSettingsFillsTheLinesWithItsTags) {
    ThreeTagReader service;
    // The service picks its address when it starts, so the setting can only be written after it
    // has been created.
    PCTools::SetRegItem(QStringLiteral("RFIDURL"), service.url("/rfid"));
    newOrder();
    PCTools::SetRegItem(QStringLiteral("RFIDURL"), QString());
    set("LINES", "product", QStringLiteral("old"));
    TPPRFIDReader* reader = rfid() ? rfid()->GetReader() : nullptr;
    ASSERT_NE(reader, nullptr);
    // 盘点 starts the count, a tick shows it, 确定 asks for the tags and the next tick brings them.
    reader->cb_Ok->click();
    // The timer's handler is called by hand, so the test waits for no real interval and the order
    // of requests is fixed.
    reader->Timer1Timer();
    EXPECT_EQ(reader->lb_count->text(), QStringLiteral("3"));
    // The same button as before, now in its second role: once a count has been started it asks for
    // the tags.
    reader->cb_Ok->click();
    reader->Timer1Timer();
    EXPECT_EQ(market.messages, QStringList()) << "no error of the reader";
    // The first click sends clear and inventory, the tick count, the second click get, and the
    // last tick tags.
    EXPECT_EQ(service.got(), (QStringList{"clear", "inventory", "count", "get", "tags"}))
        << "the definition's address (port 9) is never asked";
    EXPECT_EQ(lines(), (QStringList{"T1=1", "T2=1", "T3=1"}));
    EXPECT_EQ(reader->getStatus(), 0);
    svr->SaveRec(false);
    ASSERT_EQ(svr->GetEditStatus(), psView);
    // Three and not four: the line "old" was replaced by the reading before the save.
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_orderline where orderid = ") + svr->GetCurID()),
              QStringLiteral("3"));
}

// Each parameterised suite needs its own line here; without one GoogleTest has no parameters for
// it and runs none of its tests.
INSTANTIATE_TEST_SUITE_P(Roads, FastEntry, QV_ROADS);
INSTANTIATE_TEST_SUITE_P(Roads, FastEntryAtTheTop, QV_ROADS);
INSTANTIATE_TEST_SUITE_P(Roads, RowPosting, QV_ROADS);
INSTANTIATE_TEST_SUITE_P(Roads, RowPostingAtTheTop, QV_ROADS);
INSTANTIATE_TEST_SUITE_P(Roads, FastEntrySaved, QV_ROADS);
INSTANTIATE_TEST_SUITE_P(Roads, FastEntryDefinition, QV_ROADS);
INSTANTIATE_TEST_SUITE_P(Roads, RFIDReading, QV_ROADS);
