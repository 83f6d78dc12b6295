// The lookup service over the customer lookup of the sample enterprise QVDEMO (SQLite, in
// process): when it asks the server for rows, which records the status filters keep out, the
// answers it gives without a window, the group tree it prepares, the remembered search column,
// the rebuilding of its requirements once the definitions changed, and its guard against a
// lookup started from inside a lookup.
#include "DataSetTestWorld.h"

#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/lookup/PPDomainAttendeeIReq.h"
#include "client/base/lookup/PPDomainAttendeeSvr.h"
#include "core/base/PCValueList.h"
#include "core/base/PCVariantConvert.h"
#include "core/data/PCDataSetParams.h"
#include "core/tools/PCTools.h"

#include <QMap>

#include <tuple>

#include <utility>
#include <vector>

namespace {

// This address is used both to open the lookup and as the section under which its search column is
// remembered, so the test on that column has to write and read with exactly this text.
const QString kLookup = QStringLiteral("QVDEMO.CUSTOMER.ATTENDEE");

// A data set of the lookup that counts what it asks of the server, by its attribute code.
class CountingSvr : public PPDomainDataSetSvr {
public:
    using PPDomainDataSetSvr::PPDomainDataSetSvr;
    // Counting comes before the call goes on, so a retrieval that ends in an error is counted too.
    // The key is the attribute code alone; that is how listFetches and treeFetches tell the list
    // (LOOKUPDS) from the tree (GROUPS), although both run through this class.
    QString RetrieveDS(const QString& params) override {
        ++fetches[PCTools::ERIAttCode(GetERI())];
        return PPDomainDataSetSvr::RetrieveDS(params);
    }
    // Static because the class registry creates the data sets by name and a test holds no pointer
    // to them beforehand. The counts therefore outlive a test and have to be cleared in SetUp or
    // at the start of a step.
    static inline QMap<QString, int> fetches;
};

// The lookup service without its window: it notes each showing and answers the value column of
// the current record when told to choose; it may start a lookup from inside the window.
class WindowlessLookups : public PPDomainAttendeeSvr {
public:
    using PPDomainAttendeeSvr::PPDomainAttendeeSvr;
    // Called by prompt where the window would open. Returning false stands for a dismissed window:
    // answer is left alone here, and the tests expect prompt to hand back an empty string in that
    // case.
    bool showPrompt(PPDomainAttendeeIReq* req, const QString& caption, const QString& valueColumn, QString&,
                    QString& answer, bool, QString&, const QString&, PCSet<PPAttendeeRecord>*, QWidget*,
                    bool) override {
        shown << caption;
        if (reenter) {
            // The nested call forces a fetch and writes to innerAnswer, so letting it through
            // would show as a further caption, a further fetch and a changed answer. As reenter
            // stays set, it is the service's guard alone that keeps this from calling itself
            // without end.
            PCValueList none;
            QString mapping;
            prompt(kLookup, QStringLiteral("DEFAULT"), &none, valueColumn, true, innerAnswer, false, mapping, QString(),
                   true, QString(), nullptr, nullptr, false);
        }
        if (!choose)
            return false;
        // The answer is read from the record the list currently stands on. With ecode C002 as the
        // parameter that is the only row, so customerid gives 2.
        answer = VariantToString(req->DS->GetValues(valueColumn));
        return true;
    }
    QStringList shown;
    bool choose = false;
    bool reenter = false;
    // Starts with a text that no lookup returns, so an answer written by the nested call, even an
    // empty one, can be told from no answer at all.
    QString innerAnswer = QStringLiteral("untouched");
};

using Entries = std::vector<std::pair<const char*, const char*>>;

// The caller owns the list. Written as values(...).get() inside a call, the list lives until that
// full statement ends, so the pointer is good for the length of the call and dangles if it is kept
// longer.
std::unique_ptr<PCValueList> values(const Entries& entries) {
    auto list = std::make_unique<PCValueList>();
    for (const auto& [name, value] : entries)
        list->SetValue(QString::fromUtf8(name), QString::fromUtf8(value));
    return list;
}

// Swaps in the two test classes through the definitions: the names registered here are written
// into the stored attributes and a home file by SetUp, and the program then creates the classes
// itself. Tests call start once their own changes to the definitions are made.
class AttendeeWorld : public DataSetWorld {
protected:
    // As members, both registrations are made when the fixture is constructed, so the names are
    // known before SetUp writes them into the definitions.
    const PPClassRegistration counting{"AttendeeTestCountingSvr", PPMakeWithCode<CountingSvr>};
    const PPClassRegistration lookups{"AttendeeTestLookups", PPMakeWithCode<WindowlessLookups>};

    // The customer data sets count their fetches; the lookup service is the windowless one.
    void SetUp() override {
        DataSetWorld::start(engine());
        // A skip raised inside start leaves only that function, so SetUp has to check for itself;
        // otherwise the statements below would run without a prepared database.
        if (IsSkipped())
            return;
        // The replacement works on the stored text of entity 1 and matches only this exact
        // spelling. An attribute without it keeps its class, and its fetches are then not counted.
        exec(QStringLiteral("update s_attribute set attributedef = replace(attributedef, "
                            "'PROGID=\"PPDOMAINDATASETSVR\"', 'PROGID=\"AttendeeTestCountingSvr\"') "
                            "where entityid = 1"));
        // Has to be written before the login, because start expects the service it finds right
        // after logging in to be the windowless one.
        profile.writeHomeFile(QStringLiteral("XML/_PP_ATD.xml"),
                              QStringLiteral("<ENTITY CODE=\"ATD\"><ATTRIBUTE CODE=\"SVRATD\" "
                                             "PROGID=\"AttendeeTestLookups\"/></ENTITY>"));
        CountingSvr::fetches.clear();
    }
    virtual TestEngine engine() const { return TestEngine::SQLite; }
    // Kept apart from SetUp so that a test can still edit definitions and rows before the login.
    // The cast gives null when the service is of another class, which means the home file did not
    // take effect.
    void start() {
        login("admin", "admin");
        svc = dynamic_cast<WindowlessLookups*>(pp->AttendeeSvr);
        ASSERT_NE(svc, nullptr);
    }
    // The lookup of the customers with the window, answering the chosen customer ID.
    QString prompt(const Entries& entries, bool force = false, bool fetch = true) {
        // Set to a text no lookup returns, so a test sees that a dismissed window really
        // overwrites it with an empty string.
        QString answer = QStringLiteral("before");
        QString mapping;
        // The action is passed in lower case with blanks around it, while req() asks for DEFAULT
        // and has to find the same requirement. Every test going through this helper thus also
        // relies on the service normalising the name.
        svc->prompt(kLookup, QStringLiteral(" default "), values(entries).get(), QStringLiteral("customerid"), force,
                    answer, false, mapping, QString(), fetch, QString(), nullptr, nullptr, false);
        return answer;
    }
    // Ask again for each use once definitions may have changed: the service then replaces the
    // requirement, and a pointer held from before no longer leads to the current one.
    PPDomainAttendeeIReq* req() { return svc->GetAttendeeReq(kLookup, QStringLiteral("DEFAULT")); }
    // A code that is not in the map reads as 0, so a data set that has not fetched since the last
    // clear needs no entry.
    int listFetches() const { return CountingSvr::fetches.value(QStringLiteral("LOOKUPDS")); }
    int treeFetches() const { return CountingSvr::fetches.value(QStringLiteral("GROUPS")); }

    WindowlessLookups* svc = nullptr;
};

TEST_F(AttendeeWorld, TheListIsFetchedOnlyWhenTheAskedParametersDifferOrTheCallerForcesIt) {
    start();
    struct Step {
        const char* what;
        Entries params;
        bool force;
        bool fetch;
        int fetches;
        QStringList codes; // the rows held afterwards
    };
    const QStringList all{"C001", "C002", "C003"};
    // The steps share one requirement and build on each other, so their order matters. The fifth
    // expects 0 fetches only because the fourth already asked for C001, and the last keeps the
    // three rows which the seventh fetched, although C002 is asked for.
    const std::vector<Step> steps{
        {"first opening, nothing held", {}, false, true, 1, all},
        {"same parameters", {}, false, true, 0, all},
        {"forced", {}, true, true, 1, all},
        {"a new parameter", {{"ecode", "C001"}}, false, true, 1, {"C001"}},
        {"the same parameter again", {{"ecode", "C001"}}, false, true, 0, {"C001"}},
        {"an entry named like the value column is not applied",
         {{" CustomerID ", "2"}, {"ecode", "C001"}},
         false,
         true,
         0,
         {"C001"}},
        {"a held parameter the caller leaves out is cleared", {}, false, true, 1, all},
        {"a change without fetching", {{"ecode", "C002"}}, false, false, 0, all},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        CountingSvr::fetches.clear();
        EXPECT_EQ(prompt(s.params, s.force, s.fetch), QString());
        EXPECT_EQ(listFetches(), s.fetches);
        // The tree follows the list's current record, so it is fetched with every list fetch.
        EXPECT_EQ(treeFetches(), s.fetches);
        EXPECT_EQ(column(req()->DS->GetDataSet(), "ecode"), s.codes);
        // customerid is the value column. If the sixth step's entry were applied despite its
        // blanks and capitals, this would read 2 and the step would also cost a fetch.
        EXPECT_EQ(req()->DS->GetDataSet()->GetParams()->GetParams(QStringLiteral("customerid")), QString());
    }
    // The window is shown in each of the eight steps, whether or not rows were fetched for it.
    EXPECT_EQ(svc->shown.size(), int(steps.size()));
    EXPECT_EQ(svc->shown.first(), QStringLiteral("选择客户"));
}

TEST_F(AttendeeWorld, TheCopyingFetchLeavesTheTargetAloneWhenNothingWasFetched) {
    start();
    QVTable target;
    const auto asked = values({{"ecode", "C002"}});
    // Nothing is held yet, so the unforced call fetches and copies the one matching row into
    // target.
    svc->getPromptDS(kLookup, QStringLiteral("DEFAULT"), QStringLiteral("customerid"), asked.get(), false, &target);
    EXPECT_EQ(listFetches(), 1);
    ASSERT_TRUE(target.active());
    EXPECT_EQ(target.recordCount(), 1);
    QVTable untouched;
    // Same parameters and no force: nothing is fetched and the second table is not even opened. A
    // caller can therefore tell from active() whether new rows arrived.
    svc->getPromptDS(kLookup, QStringLiteral("DEFAULT"), QStringLiteral("customerid"), asked.get(), false, &untouched);
    EXPECT_EQ(listFetches(), 1);
    EXPECT_FALSE(untouched.active());
    // The four-argument form always fetches.
    PPDomainDataSetSvr* ds =
        svc->getPromptDS(kLookup, QStringLiteral("DEFAULT"), QStringLiteral("customerid"), asked.get());
    EXPECT_EQ(listFetches(), 2);
    // What comes back is the requirement's own data set and not a copy, so its rows and parameters
    // are shared with later lookups.
    EXPECT_EQ(ds, req()->DS);
}

struct StatusCase {
    const char* noaudit; // the NOAUDIT attribute of the lookup data set, as written
    const char* filter;  // the user filter the lookup data set gets
    int count;           // customers offered: C002 is closed, C003 not audited
};

class AttendeeStatusWorld : public AttendeeWorld,
                            public ::testing::WithParamInterface<std::tuple<TestEngine, StatusCase>> {
protected:
    TestEngine engine() const override { return std::get<0>(GetParam()); }
};

TEST_P(AttendeeStatusWorld, ClosedAndUnauditedRecordsStayOutAsTheStatusFiltersSay) {
    const StatusCase& c = std::get<1>(GetParam());
    // Done before start so that the login already meets the changed definition. The text with
    // blanks and small letters has to count the same as TRUE.
    exec(QStringLiteral("update s_action set actiondef = replace(actiondef, 'NOAUDIT=\"TRUE\"', 'NOAUDIT=\"%1\"') "
                        "where actionid = 30")
             .arg(QString::fromUtf8(c.noaudit)));
    // With NOAUDIT true the filter looks at closestatus alone, so closing customer 2 leaves two of
    // the three.
    exec(QStringLiteral("update t_customer set closestatus = '1' where customerid = 2"));
    exec(QStringLiteral("update t_customer set estatus = 0 where customerid = 3"));
    start();
    PCValueList none;
    EXPECT_EQ(svc->AttendeeExist(kLookup, QStringLiteral("DEFAULT"), &none), c.count);
    // CreateAttendeeDS hands over a new data set that belongs to the caller, unlike getPromptDS,
    // which returns the shared one.
    std::unique_ptr<PPDomainDataSetSvr> ds(req()->CreateAttendeeDS());
    // Only the expected text is trimmed, so the data set must hold its filter without a trailing
    // blank, while the two blanks before "and" have to match exactly.
    EXPECT_EQ(ds->GetDataSet()->GetParams()->GetUserFilter(), QString::fromUtf8(c.filter).trimmed());
}

INSTANTIATE_TEST_SUITE_P(
    NoAudit, AttendeeStatusWorld,
    ::testing::Combine(
        ::testing::Values(TestEngine::SQLite, TestEngine::PostgreSQL),
        ::testing::Values(StatusCase{"TRUE", "t_customer.closestatus = '0' ", 2},
                          StatusCase{" true ", "t_customer.closestatus = '0' ", 2},
                          StatusCase{"FALSE", "t_customer.closestatus = '0'  and t_customer.estatus <> '1' ", 1})),
    [](const auto& info) {
        // Test names must be unique and made of letters, digits and underscores. Two engines with
        // three cases give six names, from SQLite_0 to PostgreSQL_5.
        return std::string(std::get<0>(info.param) == TestEngine::SQLite ? "SQLite" : "PostgreSQL") + "_" +
               std::to_string(info.index);
    });

TEST_F(AttendeeWorld, AnswersAreGivenWithoutAWindow) {
    start();
    {
        SCOPED_TRACE("the first record's values, a further data set's rows and a missing one");
        const auto params = values({{"ecode", "C002"}});
        // Each entry carries a request and receives its answer in the same place. N asks for a
        // column of the first record, D for the rows of a further data set (blanks around _2 are
        // ignored), and E names one that does not exist and comes back empty.
        const auto found = values({{"N", "ename"}, {"D", " _2 "}, {"E", "_9"}});
        PCValueList& asked = *found;
        EXPECT_EQ(svc->AttendeeValue(kLookup, QStringLiteral("DEFAULT"), params.get(), &asked), 1);
        EXPECT_EQ(asked.GetPropValue(QStringLiteral("N")), QStringLiteral("江南电子厂"));
        QVTable rows;
        // The rows arrive as XML text, so they are loaded into a table before their values can be
        // compared.
        PCDataSet::SetDSXMLData(&rows, asked.GetPropValue(QStringLiteral("D")));
        QStringList phones;
        for (rows.first(); !rows.eof(); rows.next())
            phones << rows.fieldByName(QStringLiteral("phone")).asString();
        EXPECT_EQ(phones, QStringList{"0571-86661234"});
        EXPECT_EQ(asked.GetPropValue(QStringLiteral("E")), QString());
        // The one-off reads never touch the requirement's own data set.
        EXPECT_FALSE(req()->DS->GetDataSet()->GetDS()->active());
    }
    {
        SCOPED_TRACE("no record: the requests stay unanswered");
        const auto params = values({{"ecode", "NONE"}});
        const auto asked = values({{"N", "ename"}});
        EXPECT_EQ(svc->AttendeeValue(kLookup, QStringLiteral("DEFAULT"), params.get(), asked.get()), 0);
        // With no record found the entry still holds the request itself, ename. Callers have to
        // look at the returned 0 first, or they would take the column name for a value.
        EXPECT_EQ(asked->GetPropValue(QStringLiteral("N")), QStringLiteral("ename"));
    }
    struct Count {
        Entries params;
        int count;
    };
    // A parameter the data set does not have gives -1 and not 0, which keeps a failed count apart
    // from an empty result.
    for (const Count& c : std::vector<Count>{{{}, 3}, {{{"ecode", "C001"}}, 1}, {{{"nosuch", "1"}}, -1}})
        EXPECT_EQ(svc->AttendeeExist(kLookup, QStringLiteral("DEFAULT"), values(c.params).get()), c.count);
    struct First {
        const char* ecode;
        int answer;
        const char* value;
    };
    // C003 returns 1 and writes 3; NONE returns -1 and must leave the caller's old value in place.
    for (const First& f : {First{"C003", 1, "3"}, First{"NONE", -1, "old"}}) {
        SCOPED_TRACE(f.ecode);
        QString value = QStringLiteral("old");
        EXPECT_EQ(svc->PromptFirstValue(kLookup, QStringLiteral("DEFAULT"), values({{"ecode", f.ecode}}).get(),
                                        QStringLiteral("customerid"), false, value, values({{"N", "ename"}}).get()),
                  f.answer);
        EXPECT_EQ(value, QString::fromUtf8(f.value));
    }
    // The first value is taken from the held rows when the parameters are unchanged.
    const int before = listFetches();
    QString value;
    // The loop ended by asking for NONE, so the requirement holds that parameter with no rows. The
    // same question is answered from there: -1 again, without another fetch.
    EXPECT_EQ(svc->PromptFirstValue(kLookup, QStringLiteral("DEFAULT"), values({{"ecode", "NONE"}}).get(),
                                    QStringLiteral("customerid"), false, value, nullptr),
              -1);
    EXPECT_EQ(listFetches(), before);
    EXPECT_TRUE(svc->shown.isEmpty());
}

TEST_F(AttendeeWorld, TheTreeIsPreparedAndFetchedWithItsParameters) {
    start();
    // Rows, unlike definitions, may be changed after the login, since the list reads them when it
    // fetches.
    exec(QStringLiteral("update t_customer set estatus = 0 where customerid = 3"));
    EXPECT_EQ(prompt(Entries({{"ecode", "C003"}})), QString());
    PPDomainAttendeeIReq* r = req();
    ASSERT_TRUE(r->HasTree);
    EXPECT_EQ(r->TreeLabelCol, QStringLiteral("ename"));
    EXPECT_EQ(r->TreeIDCol, QStringLiteral("groupid"));
    EXPECT_EQ(r->TreeParentCol, QStringLiteral("parentid"));
    EXPECT_FALSE(r->TreeRetrieve);
    EXPECT_EQ(r->StatusFormula, QStringLiteral("ename"));
    // The path is built from the lookup's address without its enterprise part, QVDEMO, and ends
    // with the action's name, DEFAULT.
    EXPECT_EQ(r->DS->FormatPath, QStringLiteral(".CUSTOMER.ATTENDEE:Format_PROMPTATTENDEEDEFAULT"));
    // The tree's status parameter takes the estatus of the list's current record, C003's 0.
    ASSERT_NE(r->getTreeDs(), nullptr);
    EXPECT_EQ(r->getTreeDs()->GetDataSet()->GetParams()->GetParams(QStringLiteral("ESTATUS")), QStringLiteral("0"));
    EXPECT_EQ(column(r->getTreeDs()->GetDataSet(), "groupid"), QStringList{"3"});
    // A further fetch of the list fetches the tree again, with the new current record.
    EXPECT_EQ(prompt(Entries({{"ecode", "C001"}})), QString());
    // The requirement pointer is still good here because no definition changed between the two
    // openings. Only the tree's parameter moved, from C003's status to C001's, and with it the
    // groups from 3 to 1 and 2.
    EXPECT_EQ(column(r->getTreeDs()->GetDataSet(), "groupid"), (QStringList{"1", "2"}));
}

struct TreeCase {
    const char* what;
    std::vector<std::pair<const char*, const char*>> edits; // replacements in the action's definition
    int listFetches;                                        // after two openings with other parameters
    int treeFetches;
};

class AttendeeTreeWorld : public AttendeeWorld, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(AttendeeTreeWorld, ATreeWithoutParametersIsFetchedOnceAndATreeThatFetchesTheListLeavesItAlone) {
    // The replacements run one after another on the same definition. Each has to match the stored
    // text exactly, or the case would run with the definition unchanged. Passing both texts in one
    // arg call keeps a percent sign in the first from being read as a placeholder.
    for (const auto& [from, to] : GetParam().edits)
        exec(QStringLiteral("update s_action set actiondef = replace(actiondef, '%1', '%2') where actionid = 30")
                 .arg(QString::fromUtf8(from), QString::fromUtf8(to)));
    start();
    prompt({{"ecode", "C001"}});
    prompt({{"ecode", "C002"}});
    // Two openings with different parameters normally fetch the list twice and a tree without
    // parameters once. With RETRIEVE set the list count is 0, because there the rows wait until a
    // node is chosen.
    EXPECT_EQ(listFetches(), GetParam().listFetches);
    EXPECT_EQ(treeFetches(), GetParam().treeFetches);
    EXPECT_TRUE(req()->getTreeDs()->GetHasData());
    // A parameter whose value is blank is dropped, so that case ends up the same as a tree
    // declared without any.
    EXPECT_EQ(req()->TreeParams->GetCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, AttendeeTreeWorld,
    ::testing::Values(TreeCase{"no parameter", {{"<PARAM CODE=\"estatus\" VALUE=\"estatus\"/>", ""}}, 2, 1},
                      TreeCase{"a blank value", {{"VALUE=\"estatus\"", "VALUE=\" \""}}, 2, 1},
                      TreeCase{"choosing a node fetches the list",
                               {{"<PARAM CODE=\"estatus\" VALUE=\"estatus\"/>", ""},
                                {"<TREE ERI=", "<TREE RETRIEVE=\" true \" ERI="}},
                               0,
                               1}));

TEST_F(AttendeeWorld, TheSearchColumnIsRememberedAndChangedDefinitionsRebuildTheRequirement) {
    start();
    Marketplace->SetLocalParam(kLookup, QStringLiteral("DEFAULTSortCol"), QStringLiteral("ename"));
    prompt({});
    EXPECT_EQ(req()->SearchCol, QStringLiteral("ename"));
    // Stands for the user picking another column. The next opening must keep it, not read ename
    // back from the store, and must write it there.
    req()->SearchCol = QStringLiteral("phone");
    prompt({});
    EXPECT_EQ(Marketplace->GetLocalParam(kLookup, QStringLiteral("DEFAULTSortCol")), QStringLiteral("phone"));
    EXPECT_EQ(listFetches(), 1);

    Marketplace->DefinitionsChanged = true;
    req()->SearchCol = QStringLiteral("ecode"); // lost with the requirement
    Marketplace->SetLocalParam(kLookup, QStringLiteral("DEFAULTSortCol"), QStringLiteral("ename"));
    prompt({});
    // The parameters are the same as before, but the rebuilt requirement holds no rows yet, so the
    // list has to be fetched again.
    EXPECT_EQ(listFetches(), 2);
    EXPECT_EQ(req()->SearchCol, QStringLiteral("ename"));
    // The rebuilt requirement takes the place of the old one and is not kept beside it.
    EXPECT_EQ(svc->Requirements->Count(), 1);
    // The answers without a window keep the requirement they have.
    PPDomainAttendeeIReq* kept = req();
    PCValueList none;
    // DefinitionsChanged is still set at this point, so the unchanged pointer below shows that
    // only an opening of the window rebuilds.
    svc->AttendeeExist(kLookup, QStringLiteral("DEFAULT"), &none);
    EXPECT_EQ(req(), kept);
    Marketplace->DefinitionsChanged = false;
}

TEST_F(AttendeeWorld, AChoiceComesBackAndALookupFromInsideTheWindowDoesNothing) {
    start();
    svc->choose = true;
    EXPECT_EQ(prompt(Entries({{"ecode", "C002"}})), QStringLiteral("2"));
    svc->reenter = true;
    svc->choose = false;
    const int before = listFetches();
    EXPECT_EQ(prompt({}), QString());
    EXPECT_EQ(svc->innerAnswer, QStringLiteral("untouched"));
    EXPECT_EQ(svc->shown.size(), 2);
    // Leaving out C002 accounts for the one fetch; the nested call, which forces one, would have
    // made it two.
    EXPECT_EQ(listFetches(), before + 1);
    // The guard has to be released when the outer lookup ends, or each later one would be turned
    // away like the nested one.
    EXPECT_FALSE(svc->Busy);
}

TEST_F(AttendeeWorld, WrongDefinitionsAreReportedAndLeaveTheServiceUsable) {
    start();
    QString answer;
    QString mapping;
    PCValueList none;
    const auto ask = [&](const QString& eri, const QString& action) {
        // errorText turns the outcome into a text: the message if the call ended in an error,
        // otherwise <no error>.
        return errorText([&] {
            svc->prompt(eri, action, &none, QStringLiteral("customerid"), false, answer, false, mapping, QString(),
                        true, QString(), nullptr, nullptr, false);
        });
    };
    EXPECT_TRUE(ask(QStringLiteral("QVDEMO.NOSUCH.ATTENDEE"), QStringLiteral("DEFAULT"))
                    .startsWith(QStringLiteral("参与属性错误，没有指定参与的数据集")));
    EXPECT_EQ(ask(kLookup, QStringLiteral("NOSUCH")), QStringLiteral("活动不存在NOSUCH"));
    // An error leaves the lookup early, yet the guard must be released and no half-built
    // requirement kept. The correct lookup further down works only if both hold.
    EXPECT_FALSE(svc->Busy);
    EXPECT_EQ(svc->Requirements->Count(), 0);
    EXPECT_EQ(ask(kLookup, QStringLiteral("DEFAULT")), QStringLiteral("<no error>"));
    // Without a window the same wrong action is not raised as an error but answered with -1.
    EXPECT_EQ(svc->AttendeeExist(kLookup, QStringLiteral("NOSUCH"), &none), -1);
}

} // namespace
