// The field-value service on the sample orders, on SQLite and PostgreSQL, through FIELDVALUE
// batches of the facade: conditions, UPDATEALL, CHECKFORMODIFY and the user's value spliced into
// the formulas only as one literal; and its condition truth and literal tests on their own.
#include "SampleFacade.h"
#include "tests/TestErrors.h"

#include "appserver/data/ASFieldValueSvr.h"
#include "appserver/enterprise/ASEnterpriseCache.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "platform/PCVariant.h"

// Pins the rule by example: a boolean counts as itself, a number holds when it is not zero, and
// text is trimmed before it is compared, so " true " holds and " 0 " does not. Text outside the
// known words, such as "yes", fails, as do an undefined value and a null. A date fails even when
// made from -1, although the plain number -1 holds.
TEST(ASFieldValueSvrRules, ConditionTruth) {
    struct Case {
        PCVariant value;
        bool holds;
    };
    const Case cases[] = {
        {PCVariant(true), true},
        {PCVariant(false), false},
        {PCVariant(-1), true},
        {PCVariant(1), true},
        {PCVariant(2.5), true},
        {PCVariant(0), false},
        {PCVariant(-1.0), true},
        {PCVariant(qint64(-1)), true},
        {PCVariant(QStringLiteral(" true ")), true},
        {PCVariant(QStringLiteral("-1")), true},
        {PCVariant(QStringLiteral("1")), true},
        {PCVariant(QStringLiteral(" 0 ")), false},
        {PCVariant(QStringLiteral("false")), false},
        {PCVariant(QStringLiteral("yes")), false},
        {PCVariant(), false},
        {PCVariant::null(), false},
        {PCVariant::dateTime(-1), false},
    };
    // The value's text is streamed into the message because the cases have no names of their own.
    for (const Case& c : cases)
        EXPECT_EQ(ASFieldValueSvr::ConditionHolds(c.value), c.holds) << c.value.toString().toStdString();
}

// A value passes only when the whole text, apart from blanks around it, is one quoted string or
// one number. Either quote character will do. A quote doubled inside the string is refused, so
// 'a''b' is no literal, and so are an unclosed quote, a lone sign and an exponent without digits.
TEST(ASFieldValueSvrRules, OnlyOneLiteralIsAValue) {
    struct Case {
        const char* value;
        bool literal;
    };
    const Case cases[] = {
        {"'已处理'", true}, {"\"text\"", true},    {" 12 ", true},    {"-3.5", true},     {"+1e3", true},
        {".5", true},       {"'a' + memo", false}, {"'a''b'", false}, {"1; drop", false}, {"memo", false},
        {"'open", false},   {"1 + 1", false},      {"-", false},      {"1e", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ASFieldValueSvr::IsLiteral(QString::fromUtf8(c.value)), c.literal) << c.value;
}

// Adds an attribute FVS to the sample's ORDER with one action per variant of the FIELDVALUE
// definition, so that a test picks a variant by action code alone.
class ASFieldValueSvrSample : public SampleDataTest {
protected:
    void SetUp() override {
        SampleDataTest::SetUp();
        // The base's SetUp may return without a database, and its return does not end this
        // function, so the check has to be repeated before the sample is touched.
        if (!db)
            return;
        addAttribute(91, 2, QStringLiteral("FVS"), QStringLiteral("<ATTRIBUTE TYPE=\"PS\" PROGID=\"\"/>"));
        // CODE="V" in the definitions names the placeholder :V that the user's value replaces. The
        // second field adds 1 to the amount, which leaves a trace on each record written, even
        // where the memo would not tell.
        const char* fields = "<FIELD CODE=\"memo\" VALUE=\":V\"/><FIELD CODE=\"amount\" VALUE=\"amount + 1\"/>";
        // The bodies differ only in their condition and flags. " true " in MEMOALL carries blanks
        // and lower case on purpose, to show that the flag is read leniently. NOFIELD has a
        // condition but nothing to set, and NODEF has no definition at all.
        const QList<std::pair<const char*, QString>> actions = {
            {"MEMO", QStringLiteral("<FIELDVALUE DSERI=\".ORDER.DATA\" CODE=\"V\" CONDITION=\"amount &gt; 100\">%1"
                                    "</FIELDVALUE>")
                         .arg(QLatin1String(fields))},
            {"MEMOALL", QStringLiteral("<FIELDVALUE DSERI=\".ORDER.DATA\" CODE=\"V\" CONDITION=\"amount &gt; 100\" "
                                       "UPDATEALL=\" true \">%1</FIELDVALUE>")
                            .arg(QLatin1String(fields))},
            {"CHECKED", QStringLiteral("<FIELDVALUE DSERI=\".ORDER.DATA\" CODE=\"V\" CHECKFORMODIFY=\"TRUE\">%1"
                                       "</FIELDVALUE>")
                            .arg(QLatin1String(fields))},
            {"BOTH", QStringLiteral("<FIELDVALUE DSERI=\".ORDER.DATA\" CODE=\"V\" CHECKFORMODIFY=\"TRUE\" "
                                    "UPDATEALL=\"TRUE\">%1</FIELDVALUE>")
                         .arg(QLatin1String(fields))},
            {"NOFIELD", QStringLiteral("<FIELDVALUE DSERI=\".ORDER.DATA\" CODE=\"V\" CONDITION=\":V == amount\"/>")},
            {"NODEF", QString()},
        };
        // The six actions take the ids 91 to 96; 97 stays free for the action that the rights test
        // adds. The second argument of addAction is the attribute's id, also 91.
        int id = 91;
        for (const auto& [code, body] : actions)
            addAction(id++, 91, QLatin1String(code), body);
        // The definitions were added behind the cache, so it must be told that ORDER changed
        // before a test asks for the new actions.
        demo->getCache()->EntityDefUpdated(QStringLiteral("ORDER"), QString());
    }
    QString orders() { return rows(QStringLiteral("select orderid, memo, amount from t_order order by orderid")); }
    // The ids go in as one text joined by "~", and the ids of the records that qualified come back
    // in the same form.
    QString set(const char* action, const char* ids, const QString& value) {
        return facade->SetFieldValueSvr(eri, QLatin1String(action), QLatin1String(ids), value);
    }

    const QString eri = QStringLiteral("QVDEMO.ORDER.FVS");
    // With these amounts the condition amount > 100 rejects order 1 (80) and accepts orders 2
    // (850) and 3 (180).
    const QString unchanged = QStringLiteral("1|首单|80; 2||850; 3|加急|180");
};

TEST_P(ASFieldValueSvrSample, QualifyingRecordsChangeAndTheirIDsComeBack) {
    // The ids are given as 3~1~2 but come back as 2~3, so the answer does not follow the order of
    // the request.
    EXPECT_EQ(set("MEMO", "3~1~2", QStringLiteral("'已处理'")), QStringLiteral("2~3"));
    // The amounts rise by one, 850 to 851 and 180 to 181, and the literal's quotes are not stored.
    // The NOFIELD call that follows depends on this step: its value 851 matches order 2 only after
    // the update.
    EXPECT_EQ(orders(), QStringLiteral("1|首单|80; 2|已处理|851; 3|已处理|181"));
    // A record without a field to set still counts; the value takes part in the condition.
    EXPECT_EQ(set("NOFIELD", "1~2~3", QStringLiteral(" 851 ")), QStringLiteral("2"));
    // An id without a record gives an empty answer, not an error.
    EXPECT_EQ(set("MEMO", "99", QStringLiteral("'x'")), QString());
}

TEST_P(ASFieldValueSvrSample, UpdateAllLeavesEveryRecordWhenOneFails) {
    // Order 1 comes last in the list, after two records that qualify, so an update made record by
    // record without looking ahead would show up in the next check.
    EXPECT_EQ(set("MEMOALL", "2~3~1", QStringLiteral("'全部'")), QString());
    EXPECT_EQ(orders(), unchanged);
    EXPECT_EQ(set("MEMOALL", "2~3", QStringLiteral("'全部'")), QStringLiteral("2~3"));
    EXPECT_EQ(orders(), QStringLiteral("1|首单|80; 2|全部|851; 3|全部|181"));
}

// CHECKED and BOTH have no condition, so the permission to modify alone decides which records
// qualify.
TEST_P(ASFieldValueSvrSample, CheckForModifySkipsRecordsThatMayNotChange) {
    // Order 1 is audited; order 3 gets locked.
    facade->SetLockStatusOfIDs(QStringLiteral("QVDEMO.ORDER.DATA"), QStringLiteral("3"), QStringLiteral("TRUE"),
                               QStringLiteral("FALSE"));
    // Order 2 could be changed, but order 3 is locked, and UPDATEALL turns one refusal into no
    // change for the whole list.
    EXPECT_EQ(set("BOTH", "2~3", QStringLiteral("-1")), QString());
    EXPECT_EQ(orders(), unchanged);
    // Without UPDATEALL the audited order 1 and the locked order 3 are passed over one by one and
    // order 2 is still written. The number -1 is a literal too and lands in the memo as text.
    EXPECT_EQ(set("CHECKED", "1~2~3", QStringLiteral("-1")), QStringLiteral("2"));
    EXPECT_EQ(orders(), QStringLiteral("1|首单|80; 2|-1|851; 3|加急|180"));
}

TEST_P(ASFieldValueSvrSample, ValuesThatAreNoLiteralAndMissingDefinitionsFail) {
    struct Case {
        const char* action;
        const char* value;
        const char* error;
    };
    // The first two values would read as formulas over the record's own fields if they were
    // spliced in. The error repeats the refused value, while the other two errors name the action
    // by its full ERI.
    const Case cases[] = {
        {"MEMO", "'x' + ecode", "错误的字段值:'x' + ecode"},
        {"MEMO", "memo", "错误的字段值:memo"},
        {"NOSUCH", "'x'", "动作定义不存在:QVDEMO.ORDER.FVS.NOSUCH"},
        {"NODEF", "'x'", "没有字段值定义FIELDVALUE:QVDEMO.ORDER.FVS.NODEF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorText([&] { set(c.action, "1~2~3", QString::fromUtf8(c.value)); }), QString::fromUtf8(c.error))
            << c.action;
    // Orders 2 and 3 meet MEMO's condition, so unchanged rows show that the value was refused
    // before any record was written.
    EXPECT_EQ(orders(), unchanged);

    // Another verb does nothing and fails nothing.
    PCCommands batch;
    // The batch is built by hand, because the facade's SetFieldValueSvr chooses the verb itself.
    batch.SetERI(QStringLiteral("QVDEMO"));
    ASFieldValueSvr svc(conn.get(), eri);
    PCCommand* command = batch.AddItem(-1, QStringLiteral("FIELDVALUE"), eri, QStringLiteral("MEMO"),
                                       QStringLiteral("Other"), QStringLiteral("2"), QString());
    PCResults results(&batch);
    PCResult* result = results.AddItem(-1, command);
    // errorText answers "<no error>" when nothing was thrown.
    EXPECT_EQ(errorText([&] { svc.DoCommand(command, result); }), QStringLiteral("<no error>"));
    EXPECT_EQ(result->ReturnValue, QString());
}

// The action that runs is the one the command's parameter names: a user needs the right to it,
// whatever action the command itself carries (none, blanks or the same).
TEST_P(ASFieldValueSvrSample, TheNamedActionRunsOnlyWithItsRight) {
    // SETMEMO has no condition, so whether a memo changes depends on the right to the action
    // alone.
    addAction(97, 91, QStringLiteral("SETMEMO"),
              QStringLiteral("<FIELDVALUE DSERI=\".ORDER.DATA\" CODE=\"V\"><FIELD CODE=\"memo\" VALUE=\":V\"/>"
                             "</FIELDVALUE>"));
    demo->getCache()->EntityDefUpdated(QStringLiteral("ORDER"), QString());
    // The order matters: the grant inserted in the second round stays in the database, so the
    // round without it has to come first.
    for (const bool granted : {false, true}) {
        // The salesman's rights come with a new login.
        if (granted)
            conn->ExeSQL(QStringLiteral("insert into s_roleaction (roleid, actionid) values (2, 97)"));
        facade->setSession(nullptr);
        QString properties;
        facade->Login(QStringLiteral("zhangsan"), QStringLiteral("1234"), properties);
        for (const char* commandAction : {"", "  ", "SETMEMO"}) {
            SCOPED_TRACE(std::string(granted ? "granted, " : "not granted, ") + "command action '" + commandAction +
                         "'");
            // Each round starts from the same memo, so a change left by the previous one cannot
            // pass for its own.
            conn->ExeSQL(QStringLiteral("update t_order set memo = 'before'"));
            // Built by hand so that the command's own action can differ from asAction, the
            // parameter that names what is to run.
            PCCommand* command = facade->NewCommand(QStringLiteral("FIELDVALUE"), QStringLiteral("SetFieldValueSvr"),
                                                    eri, QLatin1String(commandAction), QStringLiteral("1~2"));
            command->SetParams(QStringLiteral("asERI"), eri);
            command->SetParams(QStringLiteral("asAction"), QStringLiteral("SETMEMO"));
            command->SetParams(QStringLiteral("asID"), QStringLiteral("1~2"));
            command->SetParams(QStringLiteral("asValue"), QStringLiteral("'after'"));
            EXPECT_EQ(errorText([&] { facade->ExeCommands(); }),
                      granted ? QStringLiteral("<no error>") : QStringLiteral("无权限执行此命令"));
            // Order 3 is not among the ids and keeps "before" even when the action is granted,
            // which shows that the update stays within the list.
            EXPECT_EQ(rows(QStringLiteral("select memo from t_order order by orderid")),
                      granted ? QStringLiteral("after; after; before") : QStringLiteral("before; before; before"));
        }
    }
}

// Runs each TEST_P above once per engine listed in QV_ENGINES.
INSTANTIATE_TEST_SUITE_P(Engines, ASFieldValueSvrSample, QV_ENGINES);
