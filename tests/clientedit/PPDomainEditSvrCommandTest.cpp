// The order form's commands, in process on SQLite: which verbs are enabled in which state, the
// verbs that refuse, routed commands binding the requirement, previous and next over the list the
// order browser shows, and the question before a changed record goes.
#include "EditTestWorld.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "core/data/PCDataSet.h"

#include <QPointer>

namespace {

// A grid that shows the list's records in an order of the test's.
class OrderedGrid : public PPDataSetCFormat {
public:
    using PPDataSetCFormat::PPDataSetCFormat;
    // Paired with the indexes below so that the list has a grid view whose order each case can
    // set. The shown rows may come in any order and may leave records out.
    bool IsGridFormat() override { return true; }
    QVector<int> GetViewRecordIndexes() override { return shown; }
    // Indexes here count from 0, while recNo() of the list counts from 1: index 4 is the row that
    // setRecNo(5) selects.
    QVector<int> shown;
};

// Holds one form at a time in svr, and keeps alive the commands the helpers hand out as plain
// pointers. A test acts through run() or enabled(), then compares the form's own state with what a
// separate connection reads from the database.
class CommandWorld : public EditWorld {
protected:
    // Calls DataSetWorld::SetUp() directly so that definitionChanges can run between the
    // database's start and enter(). A derived fixture must fill that list before calling this
    // method; statements added later are not executed.
    void SetUp() override {
        enterpriseAttributes = QStringLiteral(" EDITLOG='TRUE'");
        DataSetWorld::SetUp();
        // A skip in the base SetUp() returns from that function alone, so it has to be checked
        // again before any SQL runs.
        if (IsSkipped())
            return;
        for (const QString& sql : definitionChanges)
            exec(sql);
        enter();
    }
    void TearDown() override {
        // The order matters: commands hold a plain pointer to the form in EnvService, and the form
        // was built on the order entity of the base world, so each goes before what it points to.
        commands.clear();
        svr.reset();
        EditWorld::TearDown();
    }
    // The new form is built before the assignment destroys the previous one, so for a moment both
    // exist. Afterwards pointers from an earlier open() are dangling, as is the EnvService of
    // commands made for that form.
    PPDomainEditSvr* open() {
        svr = std::make_unique<PPDomainEditSvr>(order, QStringLiteral("EDITSVR"), nullptr);
        svr->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
        return svr.get();
    }
    // A command of the form's own menu, or (routed) of another page.
    PPCommand* command(const char* verb, bool routed = false, const char* domain = "QVDEMO.ORDER.EDIT",
                       const char* action = "DEFAULT") {
        commands.push_back(std::make_unique<PPCommand>(QString::fromUtf8(domain), QString::fromUtf8(action),
                                                       QString::fromLatin1(verb)));
        PPCommand* c = commands.back().get();
        // A null EnvService is what marks the command as coming from another page; the form then
        // has to go by the domain and action given.
        c->EnvService = routed ? nullptr : svr.get();
        c->DefaultEnabled = true;
        return c;
    }
    bool enabled(const char* verb) {
        PPCommand* c = command(verb);
        svr->UpdCommand(c);
        return c->EnabledState;
    }
    // Without ids the packet carries no record for the entity, which is how the form's own menu
    // verbs are run here.
    void run(PPCommand* c, const char* ids = nullptr) {
        PPDataPack packet(dptEnvironment);
        if (ids)
            packet.SetIDsOfERI(order->GetERI(), QString::fromLatin1(ids));
        svr->ExeCommand(c, &packet);
    }
    QVTable* rowsOf(int i) { return svr->getDSEditableByIndex(i)->GetDataSet(); }
    // Writes to whichever row is current, so a test with several lines must position the data set
    // first. A row already being edited or inserted, as after a new record, is not put into edit
    // again.
    void set(int i, const char* field, const QString& value) {
        QVTable* rows = rowsOf(i);
        if (!rows->editing())
            rows->edit();
        rows->fieldByName(QString::fromLatin1(field)).setAsString(value);
        rows->post();
    }
    // Reads over a connection of its own, so the answer shows what was stored and not what the
    // form still holds.
    QString value(const QString& sql) { return ASDBConnection(nullptr, constr_, 0, 0).GetValue(sql); }
    // A mark counts as open while its endtime is null; closing it leaves the row in the table, so
    // counting all rows would not do.
    QString openMarks(const char* id) {
        return value(QStringLiteral("select count(*) from s_editlog where tranid = %1 and endtime is null")
                         .arg(QString::fromLatin1(id)));
    }

    QStringList definitionChanges;
    std::unique_ptr<PPDomainEditSvr> svr;
    std::vector<std::unique_ptr<PPCommand>> commands;
};

} // namespace

TEST_F(CommandWorld, EachStateEnablesItsVerbs) {
    PPDomainEditSvr* s = open();
    const char* verbs[] = {"EdtSave", "Edtfresh",  "EdtPrint",   "EdtPrintPreview", "EdtCopy", "EdtExport",
                           "EdtNew",  "EdtModify", "EdtOpenHis", "PreRec",          "NextRec", "WfTaskMngr"};
    // The rows run in sequence on the same form and build on each other: modify works on order 2,
    // which view opened. PreRec and NextRec stay off in all four because this test gives the form
    // no list to walk.
    const struct {
        const char* state;
        std::function<void()> reach;
        QString enabled; // one letter per verb above: y or n
    } states[] = {
        {"none", [] {}, QStringLiteral("nnnnnnyynnny")},
        // A new order starts with the sample's default customer, whose orders fill the history.
        {"new", [s] { s->NewRec(true); }, QStringLiteral("ynnnyyyyynny")},
        {"view", [s] { s->OpenRec(QStringLiteral("2"), false); }, QStringLiteral("nyyyyyyyynny")},
        {"modify", [s] { s->ModifyRec(); }, QStringLiteral("yynnyyyyynny")},
    };
    for (const auto& st : states) {
        st.reach();
        QString got;
        for (const char* v : verbs)
            got += enabled(v) ? u'y' : u'n';
        EXPECT_EQ(got, st.enabled) << st.state;
    }
    // A command whose environment has no record for it is off whatever the state.
    PPCommand* off = command("EdtNew");
    off->DefaultEnabled = false;
    s->UpdCommand(off);
    EXPECT_FALSE(off->EnabledState);
}

TEST_F(CommandWorld, RoutedCommandsBindTheRequirementAndWrongOnesAreRefused) {
    PPDomainEditSvr* s = open();
    PPDomainEditIReq* first = s->GetRequirement();
    QStringList after;
    s->onAfterCommand = [&](PPCommand* c, PPDataPack*) { after << c->Verb; };
    // These rows are cumulative too. The second leaves the form on VIEW, so the two refused
    // commands after it must find VIEW still in place, not DEFAULT.
    const struct {
        const char* kind;
        const char* verb;
        const char* domain;
        const char* action;
        QString error;
        bool sameRequirement;
        const char* actionAfter;
    } cases[] = {
        {"the same action in other case", "EdtNew", " qvdemo.order.edit ", " default ", QStringLiteral("<no error>"),
         true, "DEFAULT"},
        {"another action", "EdtOpen", "QVDEMO.ORDER.EDIT", "view", QStringLiteral("<no error>"), false, "VIEW"},
        {"no action", "EdtNew", "QVDEMO.ORDER.EDIT", " ", QStringLiteral("错误命令格式"), true, "VIEW"},
        {"no domain", "EdtNew", "", "DEFAULT", QStringLiteral("错误命令格式"), true, "VIEW"},
    };
    for (const auto& c : cases) {
        // Watched, not compared by address: a new requirement may take the freed one's place.
        QPointer<PPDomainEditIReq> before = s->GetRequirement();
        EXPECT_EQ(failure([&] { run(command(c.verb, true, c.domain, c.action), "1"); }), c.error) << c.kind;
        // The QPointer turns null when its requirement is deleted, so a replaced one yields false
        // even if the new object sits at the old address.
        EXPECT_EQ(before && s->GetRequirement() == before, c.sameRequirement) << c.kind;
        EXPECT_EQ(s->GetRequirement()->ActionCode, QString::fromLatin1(c.actionAfter)) << c.kind;
    }
    // By now this pointer may refer to a freed requirement, so it is compared with null and must
    // not be dereferenced.
    EXPECT_NE(first, nullptr);
    // Four commands ran but two are listed: a refused command ends in its error before the
    // callback. The verbs read back in upper case although they were given in mixed case.
    EXPECT_EQ(after, (QStringList{"EDTNEW", "EDTOPEN"}));
    EXPECT_EQ(s->GetCurID(), QStringLiteral("1"));
}

TEST_F(CommandWorld, ANewRecordIsRefusedWhileTheFormForbidsIt) {
    PPDomainEditSvr* s = open();
    s->getEditDSMngr()->SetNewEnabled(false);
    EXPECT_EQ(failure([&] { run(command("EdtNew")); }), QStringLiteral("当前状态不允许新建记录"));
    // The refusal must come before the form leaves its empty state, or it would be left in a
    // half-started new record.
    EXPECT_EQ(s->GetEditStatus(), psNone);
}

class SaveAndNewWorld : public CommandWorld {
protected:
    void SetUp() override {
        // The replacement needs the exact option text in attribute 7. If the sample's definition
        // is worded differently the statement changes nothing, and the test fails later at the
        // psNew check.
        definitionChanges << QStringLiteral("update s_attribute set attributedef = replace(attributedef, "
                                            "'<OPTION IMMODIFY=\"TRUE\"/>', '<OPTION IMMODIFY=\"TRUE\" "
                                            "SAVEANDNEW=\"TRUE\"/>') where attributeid = 7");
        CommandWorld::SetUp();
    }
};

TEST_F(SaveAndNewWorld, SavingStartsTheNextRecordWhenTheDefinitionSaysSo) {
    PPDomainEditSvr* s = open();
    const QString count = value(QStringLiteral("select count(*) from t_order"));
    run(command("EdtNew"));
    set(0, "orderdate", QStringLiteral("2026-12-01"));
    set(0, "customerid", QStringLiteral("2"));
    set(1, "product", QStringLiteral("垫圈"));
    set(1, "qty", QStringLiteral("3"));
    run(command("EdtSave"));
    // Exactly one more: the record started after the save exists in the form but has not reached
    // the table.
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_order")).toInt(), count.toInt() + 1);
    EXPECT_EQ(s->GetEditStatus(), psNew);
    // A fresh record: the sample's default customer, not the saved order's.
    EXPECT_EQ(rowsOf(0)->fieldByName(u"customerid").asString(), QStringLiteral("1"));
}

TEST_F(CommandWorld, PreviousAndNextWalkTheListAsItIsShownAndCountARepeatedRecordOnce) {
    WatchedDataSetSvr* list = service("DATA");
    list->Retrieve();
    QVTable* listRows = list->GetDataSet()->GetDS();
    ASSERT_EQ(listRows->recordCount(), 3);
    // Order 3 shows on three rows.
    list->SetReadOnly(false);
    for (int i = 0; i < 2; ++i) {
        const int added = list->AddRow(-1);
        ASSERT_GT(added, 0);
        storeText(list->GetDataSet(), added, "orderid", QStringLiteral("3"));
    }
    ASSERT_EQ(column(list->GetDataSet(), "orderid"), (QStringList{"1", "2", "3", "3", "3"}));
    auto* grid = new OrderedGrid(list);
    list->SetCurFormat(grid);
    order->setCurDataSetSvr(list);
    PPDomainEditSvr* s = open();
    run(command("EdtOpen", true), "1"); // routed: the service takes the entity's list
    ASSERT_EQ(s->GetListDataSet(), list);
    // Neighbours are sought in the shown order, skipping rows with the same id. Reversed and on
    // row 5 (index 4), indexes 3 and 2 are order 3 again, so next is index 0, order 1. On row 3 in
    // order, indexes 3 and 4 repeat order 3, so next is empty.
    const struct {
        const char* view;
        QVector<int> shown;
        int at; // the list's row
        const char* pre;
        const char* next;
    } cases[] = {
        {"in order, on the first", {0, 1, 2, 3, 4}, 1, "", "2"},
        {"in order, on a repeated record", {0, 1, 2, 3, 4}, 3, "2", ""},
        {"reversed without 2, on its first", {4, 3, 2, 0}, 5, "", "1"},
        {"reversed without 2, on its last", {4, 3, 2, 0}, 1, "3", ""},
        {"a row the view hides", {4, 3, 2, 0}, 2, "", ""},
    };
    for (const auto& c : cases) {
        grid->shown = c.shown;
        listRows->setRecNo(c.at);
        // The form still has order 1 open throughout, so these answers follow the list's current
        // row, not the form's record. Asking with false must leave that row where it was.
        EXPECT_EQ(s->getRelativeIDPre(false), QString::fromLatin1(c.pre)) << c.view;
        EXPECT_EQ(s->getRelativeIDNext(false), QString::fromLatin1(c.next)) << c.view;
        EXPECT_EQ(s->getRelativeID(), QString::fromLatin1(c.pre) + u'=' + QString::fromLatin1(c.next)) << c.view;
        EXPECT_EQ(listRows->recNo(), c.at) << c.view;
    }
    // The form follows the list; the list follows the form; the ends disable the commands.
    grid->shown = {0, 1, 2, 3, 4};
    listRows->setRecNo(1);
    s->OpenRec(QStringLiteral("1"), false);
    EXPECT_FALSE(enabled("PreRec"));
    EXPECT_TRUE(enabled("NextRec"));
    run(command("NextRec"));
    EXPECT_EQ(s->GetCurID(), QStringLiteral("2"));
    EXPECT_EQ(listRows->recNo(), 2);
    run(command("NextRec"));
    EXPECT_EQ(s->GetCurID(), QStringLiteral("3"));
    EXPECT_EQ(listRows->recNo(), 3);
    EXPECT_TRUE(enabled("PreRec"));
    EXPECT_FALSE(enabled("NextRec"));
    // Run although it is disabled: at the end the command has to leave the record alone and raise
    // no error.
    run(command("NextRec"));
    EXPECT_EQ(s->GetCurID(), QStringLiteral("3"));
    run(command("PreRec"));
    EXPECT_EQ(s->GetCurID(), QStringLiteral("2"));
    // A list that is gone leads nowhere.
    services.clear();
    EXPECT_EQ(s->getRelativeID(), QString());
    EXPECT_EQ(s->getRelativeIDNext(true), QString());
}

TEST_F(CommandWorld, TheCloseQuestionSavesDropsOrKeepsTheModifiedRecord) {
    // Answering no lets the form close and releases the mark, yet the status remains psModify;
    // canClose and marks tell it apart from cancel, not the status.
    const struct {
        const char* answer;
        int box;
        int canClose;
        const char* qtyAfter; // in the database
        PPEditStatus status;
        const char* marks;
    } cases[] = {
        {"yes", 6, 1, "42", psView, "0"},
        {"no", 7, 1, "10", psModify, "0"},
        // The record stays open in modify, and so does its edit mark.
        {"cancel", 2, 0, "10", psModify, "1"},
    };
    for (const auto& c : cases) {
        // The rows share one database and the yes case stores 42, so the quantity is put back
        // before each.
        exec(QStringLiteral("update t_orderline set qty = 10 where orderid = 2 and lineno = 1"));
        PPDomainEditSvr* s = open();
        s->OpenRec(QStringLiteral("2"), false);
        s->ModifyRec();
        ASSERT_EQ(openMarks("2"), QStringLiteral("1")) << c.answer;
        rowsOf(1)->first();
        set(1, "qty", QStringLiteral("42"));
        market.messages.clear();
        market.boxAnswers = {c.box};
        EXPECT_EQ(s->CanCloseAnswer(), c.canClose) << c.answer;
        EXPECT_EQ(market.messages, QStringList{"(*是否保存数据*):" + s->GetCaption()}) << c.answer;
        // Compared as numbers, since the text of a stored quantity may differ, such as 42 and
        // 42.0.
        EXPECT_EQ(value(QStringLiteral("select qty from t_orderline where orderid = 2 and lineno = 1")).toDouble(),
                  QString::fromLatin1(c.qtyAfter).toDouble())
            << c.answer;
        EXPECT_EQ(s->GetEditStatus(), c.status) << c.answer;
        EXPECT_EQ(openMarks("2"), QString::fromLatin1(c.marks)) << c.answer;
        // True for the cancel row alone: the typed 42 must survive in the form while the database
        // keeps 10.
        if (c.status == psModify && c.canClose == 0) {
            EXPECT_EQ(rowsOf(1)->fieldByName(u"qty").asString(), QStringLiteral("42")) << c.answer;
        }
        // Leaving the form lets the mark go.
        svr.reset();
        EXPECT_EQ(openMarks("2"), QStringLiteral("0")) << c.answer;
    }
    // In view nothing is asked; unchanged in modify the mark goes without a question.
    PPDomainEditSvr* s = open();
    s->OpenRec(QStringLiteral("2"), false);
    market.messages.clear();
    EXPECT_EQ(s->CanCloseAnswer(), 1);
    s->ModifyRec();
    ASSERT_EQ(openMarks("2"), QStringLiteral("1"));
    EXPECT_EQ(s->CanCloseAnswer(), 1);
    EXPECT_EQ(openMarks("2"), QStringLiteral("0"));
    // The messages were cleared before the first of the two calls, so this covers both the view
    // and the unchanged modify.
    EXPECT_TRUE(market.messages.isEmpty());
}
