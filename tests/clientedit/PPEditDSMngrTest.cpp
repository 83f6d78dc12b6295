// The data sets of an edit form: the reader builds them from the order's definition (or a small
// one of the test's), one server command loads a record into them, the browse list fetches only
// when its parameter changes, the focus moves between them in order, and the listeners hear
// every step of the record's life in the order they registered.
#include "EditTestWorld.h"

#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "client/edit/form/PCExpTkParserEditMngr.h"
#include "client/edit/form/PPEditDSBrowse.h"
#include "client/edit/form/PPEditDSBrowseRetrieveRelationItem.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSNavigator.h"
#include "core/base/PCStringList.h"

#include <functional>

namespace {

// Two editable data sets and the customer's orders; %1: attributes of DATASETS, %2: of the
// header's DATASET, %3: its children.
QString twoAndList(const char* datasets = "", const char* head = "", const char* headChildren = "") {
    // All three texts go in with one arg() call, so a % inside one of them is not taken for a
    // placeholder of the next. Several tests change this definition with replace() on exact pieces
    // such as ALIAS='DEFAULT' FORMAT='HEAD'. Changing a blank, a quote or the attribute order here
    // makes such a replace() find nothing, and the test then runs on the unchanged definition.
    return QStringLiteral("<DATASETS %1><IDPARAMCODE EDIT='orderid'/><EDITDS>"
                          "<DATASET CODE='DATA' ERI='.ORDER.EDITHEAD' ALIAS='DEFAULT' FORMAT='HEAD' %2>%3</DATASET>"
                          "<DATASET CODE='LINES' ERI='.ORDER.EDITLINES' ALIAS='DEFAULT' FORMAT='LINES'/></EDITDS>"
                          "<BROWSEDS><DATASET CODE='CUSTORDERS' ERI='.ORDER.CUSTORDERS' ALIAS='DEFAULT' FORMAT='LIST'/>"
                          "</BROWSEDS></DATASETS>")
        .arg(QString::fromUtf8(datasets), QString::fromUtf8(head), QString::fromUtf8(headChildren));
}

// What GetPasteException() gives for a header without exceptions of its own. It is compared as one
// joined string, so the order of the names counts as much as the names; columns from the
// definition come after jzsj.
const char* const kSystemColumns = "ecode~createby~createtime~modifyby~modifytime~estatus~auditby~audittime~"
                                   "closestatus~closeby~closetime~lockstatus~lockby~locktime~jzr~jzsj";

// Looks in the set that holds editable and browse data sets alike, so either kind of code works.
// The result of Find is used unchecked: the code must exist in the definition under test.
PPDomainDataSetSvr* svr(PPEditDSMngr* m, const char* code) {
    return m->getDSSet()->Find(QString::fromLatin1(code))->GetDataSetSvr();
}

// Goes past the server's data set to the table beneath, so that tests can count, position and edit
// rows directly.
QVTable* rows(PPEditDSMngr* m, const char* code) {
    return svr(m, code)->GetDataSet()->GetDS();
}

} // namespace

// Checks the reader's whole result on the order's own definition: the sets and their order first,
// then the columns of each kind of data set, last the link from the customer's orders to the
// header.
TEST_F(EditWorld, TheOrderDefinitionBuildsItsDataSetsInDefinitionOrder) {
    requirement->Open();
    PPEditDSMngr* m = requirement->getEditDSMngr();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(codes(m->getEditdsSet()), (QStringList{"DATA", "LINES", "ENTRY", "QUERY"}));
    EXPECT_EQ(codes(m->getBrowsedsSet()), (QStringList{"CUSTORDERS", "MEMOVIEW"}));
    // The common set is the editable codes followed by the browse codes, each part in its own
    // order.
    EXPECT_EQ(codes(m->getDSSet()), (QStringList{"DATA", "LINES", "ENTRY", "QUERY", "CUSTORDERS", "MEMOVIEW"}));
    // Being in the common set does not make a data set a stop for the keyboard: ENTRY, QUERY and
    // MEMOVIEW have no navigator here.
    EXPECT_EQ(codes(m->getNavigators()), (QStringList{"DATA", "LINES", "CUSTORDERS"}));
    EXPECT_EQ(m->editIdParam, QStringLiteral("orderid"));
    EXPECT_EQ(m->browseIdParam, QStringLiteral("orderid"));
    EXPECT_TRUE(m->checkStatus);
    EXPECT_EQ(m->getRelations()->Count(), 1);
    // Codes are found in any case and with blanks around them.
    ASSERT_NE(m->getDSSet()->Find(QStringLiteral(" lines ")), nullptr);

    // A null editable marks a data set that must not be a PPEditDSEditable; required and lookups
    // are then not read. For the others the three lists are compared as joined strings, so column
    // order matters.
    struct {
        const char* code;
        const char* caption;
        const char* format;
        bool grid;
        const char* editable; // "~"-joined; the browse list has none
        const char* required;
        const char* lookups;
    } cases[] = {
        {"DATA", "订单", "HEAD", false, "orderdate~custcode~customerid~memo", "orderdate~customerid",
         "custcode~customerid"},
        {"LINES", "明细", "LINES", true, "product~qty~price~barcode", "product~qty", "attachname"},
        {"CUSTORDERS", "本客户的订单", "LIST", true, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        PPEditDS* ds = m->getDSSet()->Find(QString::fromLatin1(c.code));
        ASSERT_NE(ds, nullptr) << c.code;
        EXPECT_EQ(ds->GetCaption(), QString::fromUtf8(c.caption)) << c.code;
        ASSERT_NE(ds->GetDataSetSvr(), nullptr) << c.code;
        EXPECT_EQ(ds->GetDataSetSvr()->GetCurFormatCode(), QString::fromLatin1(c.format)) << c.code;
        ASSERT_NE(ds->GetDataSetSvr()->GetFormat(), nullptr) << c.code;
        EXPECT_EQ(ds->GetDataSetSvr()->GetFormat()->IsGridFormat(), c.grid) << c.code;
        // The type that was built picks the branch, not the table. If DATA or LINES came out as a
        // browse data set, the else branch would fail because their editable entry is not null.
        if (auto* editable = qobject_cast<PPEditDSEditable*>(ds)) {
            EXPECT_EQ(editable->getEditableCols()->GetSeparatorString(), QString::fromLatin1(c.editable));
            EXPECT_EQ(editable->getRequiredCols()->GetSeparatorString(), QString::fromLatin1(c.required));
            EXPECT_EQ(editable->getAttendeeCols()->GetSeparatorString(), QString::fromLatin1(c.lookups));
            EXPECT_TRUE(editable->GetEditable());
            EXPECT_TRUE(editable->GetSaveToDB());
        } else {
            EXPECT_EQ(c.editable, nullptr) << c.code;
        }
    }
    auto* list = m->getBrowsedsSet()->Items(0);
    ASSERT_EQ(list->GetRelations()->Count(), 1);
    PPEditDSBrowseRetrieveRelationItem* item = list->GetRelations()->Items(0);
    EXPECT_TRUE(item->GetRequired());
    // Compared by pointer: the relation must hold the header's own server, not another one with
    // the same code, since that is where the customer to follow is found.
    EXPECT_EQ(item->getDataSetSvr(), svr(m, "DATA"));
}

// Holds the test body once, so that both engines are put through the same checks and differ only
// in SetUp.
class RecordWorld : public EditWorld {
protected:
    void loadsTheOrderAndFollowsItsCustomer() { checkOrderRecordAndCustomerList(orderMngr()); }
};

TEST_F(RecordWorld, OneCommandLoadsTheOrderAndTheCustomersOrdersFollowOnSQLite) {
    loadsTheOrderAndFollowsItsCustomer();
}

class RecordWorldPG : public RecordWorld {
protected:
    // Replaces EditWorld's SetUp without calling it, so the engine, the order's status and enter()
    // all have to be dealt with here, in that order.
    void SetUp() override {
        start(TestEngine::PostgreSQL);
        // A skip raised inside start() ends only that function, so SetUp has to look for itself.
        // Without the return, the update and enter() would still run with no engine started.
        if (IsSkipped())
            return;
        exec(QStringLiteral("update t_order set estatus = 1 where orderid = 1")); // as EditWorld does
        enter();
    }
};

TEST_F(RecordWorldPG, OneCommandLoadsTheOrderAndTheCustomersOrdersFollowOnPostgreSQL) {
    loadsTheOrderAndFollowsItsCustomer();
}

TEST_F(EditWorld, TheNavigationOrderIsOrderOrEveryDataSetEditableOnesFirst) {
    // ORDER is split at ~, with blanks dropped and case ignored: ' LINES ~ data ' gives LINES,
    // DATA. A data set it leaves out gets no navigator, as CUSTORDERS in that case. The third case
    // shows that a browse data set may come before the editable ones.
    const struct {
        const char* order;
        QStringList navigators;
    } cases[] = {
        {"", {"DATA", "LINES", "CUSTORDERS"}},
        {"ORDER=' LINES ~ data '", {"LINES", "DATA"}},
        {"ORDER='CUSTORDERS~DATA~LINES'", {"CUSTORDERS", "DATA", "LINES"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codes(defined(twoAndList(c.order))->getNavigators()), c.navigators) << c.order;
}

TEST_F(EditWorld, NavigatingMovesInOrderAndWrapsAtBothEnds) {
    NotingMngr* m = orderMngr();
    bindToFrame(m); // the formats know their entry columns once shown
    m->RetrieveFormat();
    m->SetEditStatus(psNew);
    // Going forward enters a data set at its first entry column, going back at its last: back from
    // CUSTORDERS lands on LINES:barcode, the end of product~qty~price~barcode. The jumps to either
    // end pass forward as false and still arrive at the first column, so toLast gives
    // CUSTORDERS:ecode and not CUSTORDERS:amount.
    const struct {
        const char* from;
        bool forward, toFirst, toLast;
        const char* focused; // "code:entry column"
    } cases[] = {
        {"DATA", true, false, false, "LINES:product"},        {"LINES", true, false, false, "CUSTORDERS:ecode"},
        {"CUSTORDERS", true, false, false, "DATA:orderdate"}, {"DATA", false, false, false, "CUSTORDERS:amount"},
        {"CUSTORDERS", false, false, false, "LINES:barcode"}, {"LINES", false, true, false, "DATA:orderdate"},
        {"DATA", false, false, true, "CUSTORDERS:ecode"},
    };
    for (const auto& c : cases) {
        // The manager adds to focused at each move, so it is emptied to leave just this case's
        // entry; comparing the whole list also catches a second, unwanted move.
        m->focused.clear();
        m->Navigate(m->getNavigators()->Find(QString::fromLatin1(c.from)), c.forward, QString(), c.toFirst, c.toLast);
        EXPECT_EQ(m->focused, QStringList{QString::fromLatin1(c.focused)}) << c.from << c.forward;
    }
    // A single data set in the order: nothing moves, and its keys are still taken.
    DefinedMngr* single = defined(twoAndList("ORDER='DATA'"));
    PPEditDSNavigator* only = single->getNavigators()->Items(0);
    single->Navigate(only, true, QString(), false, false);
    unsigned short key = 115;
    bool goOn = true;
    // keyDown answers through its arguments: a key set to 0 together with goOn set to false means
    // the key was used up. That must hold even when there is nowhere else to go.
    only->keyDown(QString(), key, Qt::NoModifier, goOn);
    EXPECT_EQ(key, 0);
    EXPECT_FALSE(goOn);
    EXPECT_TRUE(single->focused.isEmpty());
    // A navigator of another manager moves nothing.
    single->Navigate(m->getNavigators()->Items(0), true, QString(), false, false);
    EXPECT_TRUE(single->focused.isEmpty());
}

TEST_F(EditWorld, TheNavigatorsKeysMoveBetweenDataSets) {
    NotingMngr* m = orderMngr();
    m->RetrieveFormat();
    m->RetrieveRec(QStringLiteral("1"));
    // Order 1 has two lines, so row 1 is the first and row 2 the last of LINES, and the Up and
    // Down cases depend on that. In a grid the arrow leaves only from the outer row; in the header
    // panel it needs Ctrl.
    const struct {
        const char* from;
        unsigned short key;
        bool ctrl;
        int row;             // the current row of the data set
        PPEditStatus status; // the lines take input in the modify state
        const char* focused; // empty: the key is left to the display
    } cases[] = {
        {"DATA", 115, false, 1, psView, "LINES"},      // F4
        {"DATA", 40, true, 1, psView, "LINES"},        // Ctrl+Down
        {"DATA", 34, true, 1, psView, "LINES"},        // Ctrl+Page Down
        {"DATA", 38, true, 1, psView, "CUSTORDERS"},   // Ctrl+Up goes back, round to the end
        {"DATA", 35, true, 1, psView, "CUSTORDERS"},   // Ctrl+End
        {"LINES", 36, true, 2, psView, "DATA"},        // Ctrl+Home
        {"DATA", 40, false, 1, psView, ""},            // Down in a panel
        {"LINES", 38, false, 1, psView, "DATA"},       // Up on the first row of a grid
        {"LINES", 38, false, 2, psView, ""},           // Up below it moves the grid
        {"LINES", 38, true, 2, psView, ""},            // Ctrl+Up in a grid is Up
        {"LINES", 40, false, 2, psView, "CUSTORDERS"}, // Down on the last row of a read-only grid
        {"LINES", 40, false, 2, psModify, ""},         // an editable grid appends a row there
        {"LINES", 40, false, 1, psView, ""},           // Down above the last row
        {"CUSTORDERS", 115, false, 1, psView, "DATA"}, // F4 from the last goes round
    };
    for (const auto& c : cases) {
        // Set anew for each case, so that the single psModify case does not carry over into the
        // ones after it.
        m->SetEditStatus(c.status);
        rows(m, c.from)->setRecNo(c.row);
        m->focused.clear();
        // A copy, because keyDown writes 0 into the key it takes and the table's value is still
        // needed for the comparison below.
        unsigned short key = c.key;
        bool goOn = true;
        m->getNavigators()
            ->Find(QString::fromLatin1(c.from))
            ->keyDown(QString(), key, c.ctrl ? Qt::ControlModifier : Qt::NoModifier, goOn);
        // An empty focused means the key is left alone: no focus change, the key keeps its value
        // and goOn stays true. Otherwise all three are reversed.
        const bool moved = *c.focused != 0;
        EXPECT_EQ(m->focused.size(), moved ? 1 : 0) << c.from << c.key << c.row;
        if (moved && !m->focused.isEmpty()) {
            // Only the data set is checked. The form is not bound to a frame here, so the entry
            // column after the colon is left out of the comparison; the colon itself makes sure
            // the whole code matched.
            EXPECT_TRUE(m->focused.first().startsWith(QString::fromLatin1(c.focused) + QLatin1Char(':')))
                << c.from << c.key << m->focused.first().toStdString();
        }
        EXPECT_EQ(key, moved ? 0 : c.key) << c.from << c.key;
        EXPECT_EQ(goOn, !moved) << c.from << c.key;
    }
    // Leaving the last entry column goes on and keeps the display from going round.
    m->focused.clear();
    bool goOn = true;
    m->getNavigators()->Find(QStringLiteral("DATA"))->focusLost(true, goOn);
    EXPECT_FALSE(goOn);
    EXPECT_EQ(m->focused.size(), 1);
}

// Each step goes to both listeners before the next step starts. Only the change to psModify has a
// step before and after it; the other states just announce themselves.
TEST_F(EditWorld, ListenersHearTheStatusInTheirOrder) {
    // The number after editStatusChanged is the new status as an integer: 2 for psModify, 3 for
    // psView, 0 for psNone. The lines are open for input in psModify alone.
    const struct {
        PPEditStatus status;
        QStringList trace;
        bool linesReadOnly;
    } cases[] = {
        {psModify,
         {"a:beforeModify", "b:beforeModify", "a:editStatusChanged:2", "b:editStatusChanged:2", "a:afterModify",
          "b:afterModify"},
         false},
        {psView, {"a:editStatusChanged:3", "b:editStatusChanged:3"}, true},
        {psNone, {"a:editStatusChanged:0", "b:editStatusChanged:0"}, true},
    };
    NotingMngr* m = orderMngr();
    m->RetrieveFormat();
    m->RetrieveRec(QStringLiteral("1"));
    QStringList trace;
    auto* a = new TraceListener(m, &trace, "a");
    new TraceListener(m, &trace, "b");
    // psNone has to stay the last case: the empty lines and the refusal checked after the loop
    // both start from it.
    for (const auto& c : cases) {
        trace.clear();
        m->SetEditStatus(c.status);
        EXPECT_EQ(trace, c.trace) << int(c.status);
        EXPECT_EQ(m->editStatus, c.status);
        EXPECT_EQ(svr(m, "LINES")->GetReadOnly(), c.linesReadOnly) << int(c.status);
        // Every change must leave the controls switched on again, or the grid would stop following
        // its data.
        EXPECT_FALSE(svr(m, "LINES")->GetControlsDisabled()) << int(c.status);
    }
    EXPECT_EQ(rows(m, "LINES")->recordCount(), 0); // the state none empties the rows

    // A refusal before the modify state stops there; the controls come back on.
    a->refuse = true;
    trace.clear();
    // The refusal comes out of SetEditStatus as an error whose text failure() hands back. Since a
    // is asked first, b hears nothing, and no editStatusChanged is sent.
    EXPECT_EQ(failure([&] { m->SetEditStatus(psModify); }), QStringLiteral("不允许修改"));
    EXPECT_EQ(trace, QStringList{"a:beforeModify"});
    // The manager keeps the state it had (none, from the last case).
    EXPECT_EQ(m->editStatus, psNone);
    EXPECT_TRUE(svr(m, "LINES")->GetReadOnly());
    EXPECT_FALSE(svr(m, "LINES")->GetControlsDisabled());
}

TEST_F(EditWorld, TheRecordsStepsReachTheListenersInOrder) {
    NotingMngr* m = orderMngr();
    m->RetrieveFormat();
    QStringList trace;
    new TraceListener(m, &trace, "a");
    new TraceListener(m, &trace, "b");
    PPCommand command(QString(), QString(), QStringLiteral("copypast:x"));
    // The steps run on one manager in this order, so the row counts after the loop also show that
    // the rows made by the first step outlive the later ones. The command is given as copypast:x
    // and reaches the listeners in upper case.
    const struct {
        const char* step;
        std::function<void()> act;
        QStringList trace;
    } steps[] = {
        {"new record", [m] { m->OnNewRec(true); }, {"a:recCreated", "b:recCreated"}},
        {"before save", [m] { m->FireBeforeSave(); }, {"a:beforeSave", "b:beforeSave"}},
        {"after save", [m] { m->FireAfterSave(); }, {"a:afterSave", "b:afterSave"}},
        {"refresh", [m] { m->FireRefresh(); }, {"a:refresh", "b:refresh"}},
        {"command", [&] { m->ExeCommand(&command); }, {"a:doCommand:COPYPAST:X", "b:doCommand:COPYPAST:X"}},
        {"load", [m] { m->AfterLoad(); }, {"a:recLoaded", "b:recLoaded"}},
    };
    for (const auto& s : steps) {
        trace.clear();
        s.act();
        EXPECT_EQ(trace, s.trace) << s.step;
    }
    // The new record: a first row in each editable data set, none in the list.
    EXPECT_EQ(rows(m, "DATA")->recordCount(), 1);
    EXPECT_EQ(rows(m, "LINES")->recordCount(), 1);
    // The flag may be up only while a new record is being made; left on, it would make the later
    // steps look like part of that work.
    EXPECT_FALSE(m->newRecInProgress);
}

TEST_F(EditWorld, CanCloseStopsAtTheFirstRefusal) {
    // Zero or a negative answer ends the round and is returned as it is; a positive one passes the
    // question on. With 1, 0, 1 the third listener is never asked: result 0 after two questions.
    // The answer 2 is no refusal either, and with no listener at all the result is 1.
    const struct {
        QList<int> answers;
        int result;
        int asked;
    } cases[] = {
        {{}, 1, 0}, {{1, 1}, 1, 2}, {{1, 0, 1}, 0, 2}, {{-1, 1}, -1, 1}, {{2, 1}, 1, 2},
    };
    for (const auto& c : cases) {
        // A new manager for each case, as listeners from an earlier one would go on answering and
        // be counted.
        DefinedMngr* m = defined(twoAndList());
        QStringList trace;
        for (int answer : c.answers)
            (new TraceListener(m, &trace, "l"))->answer = answer;
        EXPECT_EQ(m->CanClose(), c.result) << c.answers.size();
        EXPECT_EQ(trace.size(), c.asked) << c.answers.size();
    }
}

TEST_F(EditWorld, ANewRecordPermissionReachesTheListenersOnlyWhenItChanges) {
    DefinedMngr* m = defined(twoAndList());
    QStringList trace;
    new TraceListener(m, &trace, "l");
    // The first step is silent because a manager starts with new records allowed, and the third
    // because the permission is already off. Each step therefore depends on the one before it.
    const struct {
        bool on;
        QStringList trace;
    } steps[] = {
        {true, {}},
        {false, {"l:newEnabledChanged:false"}},
        {false, {}},
        {true, {"l:newEnabledChanged:true"}},
    };
    for (const auto& s : steps) {
        trace.clear();
        m->SetNewEnabled(s.on);
        EXPECT_EQ(trace, s.trace) << s.on;
        EXPECT_EQ(m->newEnabled, s.on);
    }
}

TEST_F(EditWorld, AFormulaReadsAnotherEditableDataSetByEDITDS) {
    NotingMngr* m = orderMngr();
    m->RetrieveFormat();
    m->RetrieveRec(QStringLiteral("1"));
    // EDITDS takes a data set code and a column; the function name and the code are read in any
    // case, the code also with blanks around it. The header's customerid is 1, so adding 1 gives
    // 2, which shows the result can be calculated with. CUSTORDERS exists in the form but is not
    // editable, so it is refused just like the unknown NOPE.
    const struct {
        const char* formula; // on the lines' current row
        const char* value;   // or the error
    } cases[] = {
        {"EDITDS('DATA', 'ecode')", "SO202401-0001"},
        {"editds(' data ', 'customerid') + 1", "2"},
        {"EDITDS('LINES', 'product')", "螺丝 M6"},
        {"EDITDS('NOPE', 'ecode')", "错误表达式:EDITDS('NOPE', 'ecode')错误数据集代码NOPE"},
        {"EDITDS('CUSTORDERS', 'ecode')", "错误表达式:EDITDS('CUSTORDERS', 'ecode')错误数据集代码CUSTORDERS"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(valueOrError([&] { return svr(m, "LINES")->GetValues(QString::fromUtf8(c.formula)).toString(); }),
                  QString::fromUtf8(c.value))
            << c.formula;
    // Another name is left to the next resolver.
    PCVariantArray none;
    bool found = false;
    // The 0 that comes back is not a value to use: found staying false is what tells the caller
    // that the name was not resolved here.
    EXPECT_EQ(m->getTKParser()->GetValueOfToken(QStringLiteral("OTHER"), none, found).toString(), QStringLiteral("0"));
    EXPECT_FALSE(found);
}

TEST_F(EditWorld, TheHeadersOptionsAreReadAsWritten) {
    // A blank CAPTION falls back to the code. READONLY=' true ' counts despite its blanks, while
    // 'yes' leaves the data set editable; an empty SAVETODB still saves. The last case adds memo,
    // amount and Ecode2 in that order, trimmed but with their case kept, and drops the column
    // whose DEFAULT is blank.
    const struct {
        const char* attributes;
        const char* children;
        const char* caption;
        bool editable, saved;
        int newRows; // rows after a new record with a first row asked
        QString pasteException;
    } cases[] = {
        {"", "", "DATA", true, true, 1, QString::fromLatin1(kSystemColumns)},
        {"CAPTION='   ' READONLY=' true '", "", "DATA", false, true, 0, QString::fromLatin1(kSystemColumns)},
        {"CAPTION='单头' SAVETODB='false'", "", "单头", true, false, 1, QString::fromLatin1(kSystemColumns)},
        {"SAVETODB='' READONLY='yes' HASRELATION='TRUE'", "", "DATA", true, true, 0,
         QString::fromLatin1(kSystemColumns)},
        {"INSERT='FALSE'", "", "DATA", true, true, 0, QString::fromLatin1(kSystemColumns)},
        {"",
         "<PASTEEXCEPTION>memo~ amount </PASTEEXCEPTION><AUTONOCOL><COL CODE=' Ecode2 ' DEFAULT='X'/>"
         "<COL CODE='skipped' DEFAULT=' '/></AUTONOCOL>",
         "DATA", true, true, 1, QString::fromLatin1(kSystemColumns) + QStringLiteral("~memo~amount~Ecode2")},
    };
    for (const auto& c : cases) {
        DefinedMngr* m = defined(twoAndList("", c.attributes, c.children));
        // The options are checked before RetrieveFormat: they come from the definition alone and
        // must be known without any format.
        auto* head = m->getEditdsSet()->Find(QStringLiteral("DATA"));
        EXPECT_EQ(head->GetCaption(), QString::fromUtf8(c.caption)) << c.attributes;
        EXPECT_EQ(head->GetEditable(), c.editable) << c.attributes;
        EXPECT_EQ(head->GetSaveToDB(), c.saved) << c.attributes;
        EXPECT_EQ(head->GetPasteException(), c.pasteException) << c.children;
        m->RetrieveFormat();
        // Asks for a first row, which the header may decline. INSERT='FALSE' gives 0 rows although
        // the header remains editable, so being editable is not enough to get one.
        m->OnNewRec(true);
        EXPECT_EQ(rows(m, "DATA")->recordCount(), c.newRows) << c.attributes;
    }
}

TEST_F(EditWorld, RequiredColumnsMustBeFilledBeforeTheRowIsLeft) {
    NotingMngr* m = orderMngr();
    m->RetrieveFormat();
    m->RetrieveRec(QStringLiteral("1"));
    m->SetEditStatus(psModify);
    auto* lines = m->getEditdsSet()->Find(QStringLiteral("LINES"));
    // The loaded row passes because product and qty, the required columns of LINES, are both
    // filled. Without this the refusal below would prove nothing.
    EXPECT_TRUE(lines->CanBePos(true));
    QVTable* t = rows(m, "LINES");
    // Emptying qty and posting goes through on the table itself; the required columns are enforced
    // by CanBePos when the row is to be left, not by post().
    t->edit();
    t->fieldByName(u"qty").setValue(PCVariant());
    t->post();
    EXPECT_FALSE(lines->CanBePos(true));
    // The starting column of a new record does not move to the column that failed: qty is the
    // empty one, and product is still named.
    EXPECT_EQ(lines->GetNewRecFocusField(), QStringLiteral("product"));
}

TEST_F(EditWorld, ADefinitionErrorReachesTheCallerAndNoManagerIsBuilt) {
    // Each definition carries one fault and expects the message for it. In the relations case the
    // SubDetail entry is accepted and the error names TREE, the second one. A FORMAT of one blank
    // counts as not given, with the same message as a header without ALIAS.
    const struct {
        QString datasets;
        const char* error;
    } cases[] = {
        {QStringLiteral("<DATASETS><EDITDS/></DATASETS>"), "编辑属性定义错误,没有制定编辑参数名称"},
        {twoAndList().replace(
             QStringLiteral("<BROWSEDS>"),
             QStringLiteral("<RELATIONS><RELATION TYPE='SubDetail' ISEDITOR='TRUE' MASTERTYPE='EDIT' MASTERINDEX='1' "
                            "DSINDEX='2' RELFIELDS='orderid=orderid'/><RELATION TYPE='TREE'/>"
                            "</RELATIONS><BROWSEDS>")),
         "未知关系类型:TREE"},
        {twoAndList("ORDER='DATA~NOPE'"), "无法创建数据集顺序对象,没有发现数据集NOPE"},
        {twoAndList().replace(QStringLiteral("ALIAS='DEFAULT' FORMAT='HEAD'"), QStringLiteral("FORMAT='HEAD'")),
         "错误属性定义,没有编辑数据集的别名或格式"},
        {twoAndList().replace(QStringLiteral("ALIAS='DEFAULT' FORMAT='LINES'"),
                              QStringLiteral("ALIAS='DEFAULT' FORMAT=' '")),
         "错误属性定义,没有编辑数据集的别名或格式"},
        {twoAndList().replace(QStringLiteral("ALIAS='DEFAULT' FORMAT='LIST'"), QStringLiteral("FORMAT='LIST'")),
         "错误属性定义"},
        {twoAndList().replace(QStringLiteral("FORMAT='LIST'/>"),
                              QStringLiteral("FORMAT='LIST'><PARAMSOURCE><FIELD CODE='customerid'/></PARAMSOURCE>"
                                             "</DATASET>")),
         "浏览数据集查询参数定义错误"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure([&] { defined(c.datasets); }), QString::fromUtf8(c.error)) << c.datasets.toStdString();
    // Has to stand before the valid definition below, which does build a manager.
    EXPECT_TRUE(managers.empty());
    // The browse list's FORMATS wins over FORMAT; its first is shown.
    DefinedMngr* m = defined(
        twoAndList().replace(QStringLiteral("FORMAT='LIST'"), QStringLiteral("FORMAT='NOPE' FORMATS=' LIST ~ OTHER'")));
    EXPECT_EQ(svr(m, "CUSTORDERS")->GetCurFormatCode(), QStringLiteral("LIST"));
    // The blanks around the codes are gone, but the list stays in the order written, which decides
    // the format shown first.
    EXPECT_EQ(svr(m, "CUSTORDERS")->FORMATS, QStringLiteral("LIST~OTHER"));
}
