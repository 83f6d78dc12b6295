/*
 * Pins down how a login session behaves as a set of named values that can be written to text and
 * read back. Most tests build a session through makeSession, change it or pass its text to a
 * second session, and compare the answers with literals that depend on the helper's fixed
 * arguments. Rights are traced from the granted actions through the session's own enterprise to
 * its direct sub-sessions, and reading a new text replaces both. The remaining tests cover
 * expression tokens, one parser shared by several threads, the process-wide administrator code,
 * password removal and failures.
 */
#include "core/session/PCLoginSession.h"
#include "core/base/PCValueList.h"
#include "platform/QVDateTime.h"
#include "tests/TestErrors.h"

#include <QVariant>
#include <gtest/gtest.h>

#include <barrier>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Builds the rights text a session takes: one value per ERI, holding its actions separated by "~".
// The pairs go through fromLatin1, so grants given here must stay within Latin-1.
QString actionsText(std::initializer_list<std::pair<const char*, const char*>> grants) {
    PCValueList list;
    for (const auto& g : grants)
        list.SetValue(QString::fromLatin1(g.first), QString::fromLatin1(g.second));
    return list.GetValuesStr();
}

const double kBegin = qv::toSerial(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
const double kEnd = qv::toSerial(QDateTime(QDate(2024, 5, 6), QTime(18, 0, 0)));

// Only the enterprise and the rights vary. The session ID is derived from the enterprise exactly
// as given, so "ENT" yields "sid-ENT". The other arguments reappear as literals in the
// expectations below, so changing one here means changing those too.
std::unique_ptr<PCLoginSession> makeSession(const QString& enterprise, const QString& actions) {
    return std::make_unique<PCLoginSession>(enterprise, QStringLiteral("sid-") + enterprise, QStringLiteral("U01"),
                                            QStringLiteral("zhang"), QStringLiteral("张三"), QStringLiteral("10.0.0.5"),
                                            QStringLiteral("host5"), QStringLiteral("00-11-22-33-44-55"),
                                            QStringLiteral("<AREA/>"), kBegin, kEnd, QStringLiteral("OPEN MAIN"),
                                            QStringLiteral("R1~R2"), actions);
}

} // namespace

TEST(PCLoginSession, WrittenAndReadBackGivesTheSameSession) {
    auto built = makeSession(QStringLiteral("ENT"), actionsText({{"ENT.E.A", "EDIT~ view"}, {"ENT.E.B", "SAVE"}}));
    // Building a session from its parts upper-cases the session ID for ObjectNo, while the ID
    // itself keeps its case, as the session read back below shows.
    EXPECT_EQ(s(built->ObjectNo), "SID-ENT");
    const QString text = built->getValueStr();

    // The names are compared by position because the order of the written values is part of what
    // is held fixed. It differs from the constructor's order: the MAC is written before the host
    // name, though it is passed after it.
    PCValueList values(text);
    const char* const order[] = {"__ENTERPRISECODE", "__SESSIONID",      "__USERID",   "__USERCODE",    "__USERNAME",
                                 "__HOSTIP",         "__HOSTMAC",        "__HOSTNAME", "__DATAAREADEF", "__BEGINTIME",
                                 "__ENDTIME",        "__DEFAULTCOMMAND", "__ROLEIDS",  "__ACTIONS"};
    // This has to be an ASSERT, since the loop below indexes 14 names and would run past a shorter
    // list. A session without sub-sessions writes no further value.
    ASSERT_EQ(values.GetCount(), 14);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(s(values.GetValueNameByIndex(i)), order[i]);

    PCLoginSession read(text);
    EXPECT_EQ(s(read.ObjectNo), "sid-ENT"); // the session ID as read, unchanged
    EXPECT_EQ(s(read.getSessionID()), "sid-ENT");
    EXPECT_EQ(s(read.getEnterpriseCode()), "ENT");
    EXPECT_EQ(s(read.getUserID()), "U01");
    EXPECT_EQ(s(read.getUserCode()), "zhang");
    EXPECT_EQ(s(read.getUserName()), "张三");
    EXPECT_EQ(s(read.getHostIP()), "10.0.0.5");
    EXPECT_EQ(s(read.getHostName()), "host5");
    EXPECT_EQ(s(read.getHostMac()), "00-11-22-33-44-55");
    EXPECT_EQ(s(read.getDataAreaDef()), "<AREA/>");
    EXPECT_EQ(s(read.getDefaultCommand()), "OPEN MAIN");
    EXPECT_EQ(s(read.getRoleIDs()), "R1~R2");
    // The times travel through text, so they are compared within a tolerance rather than bit for
    // bit.
    EXPECT_NEAR(read.getBeginTime(), kBegin, 1e-9);
    EXPECT_NEAR(read.getEndTime(), kEnd, 1e-9);
    // The lookup ignores the case of the ERI and returns the grant as it was written, blank
    // included. Splitting at "~" and trimming matter only when a single action is asked for.
    EXPECT_EQ(s(read.actionsOfERI(QStringLiteral("ent.e.a"))), "EDIT~ view");
    EXPECT_EQ(s(PCValueList(read.getLoginActions()).GetPropValue(QStringLiteral("ENT.E.B"))), "SAVE");
    EXPECT_TRUE(read.hasRight(QStringLiteral("ENT.E.B"), QStringLiteral("save")));
    EXPECT_EQ(read.getParentSession(), nullptr);
    EXPECT_EQ(s(read.property("UserName").toString()), "张三");
}

// The identity a batch binds (user ID, code, name, host name) is answered from a copy of the values:
// whatever changes the values changes what the session answers.
TEST(PCLoginSession, IdentityFollowsEveryChangeOfTheValues) {
    // One way of changing the values and the four identity answers expected afterwards. The label
    // is printed when an expectation fails.
    struct Case {
        const char* what;
        std::function<void(PCLoginSession&)> change;
        const char *userID, *userCode, *userName, *hostName;
    };
    // Replacing across the whole text is precise enough here, because "zhang" occurs in it only as
    // the user code.
    const QString otherText = makeSession(QStringLiteral("ENT"), QString())
                                  ->getValueStr()
                                  .replace(QStringLiteral("zhang"), QStringLiteral("wang"));
    // The name " __userid " must reach the same value as "__USERID", so the copy has to be
    // refreshed by the normalised name. The last case shows that a new text replaces the values
    // instead of merging with them: identity values it lacks become empty, not left over.
    const Case cases[] = {
        {"made", [](PCLoginSession&) {}, "U01", "zhang", "张三", "host5"},
        {"user code set",
         [](PCLoginSession& x) { x.setUserProperty(QStringLiteral("__USERCODE"), QStringLiteral("li")); }, "U01", "li",
         "张三", "host5"},
        {"name given as the list normalises it",
         [](PCLoginSession& x) { x.setUserProperty(QStringLiteral(" __userid "), QStringLiteral("U02")); }, "U02",
         "zhang", "张三", "host5"},
        {"other values untouched",
         [](PCLoginSession& x) { x.setUserProperty(QStringLiteral("DEPT"), QStringLiteral("D1")); }, "U01", "zhang",
         "张三", "host5"},
        {"values text read", [&](PCLoginSession& x) { x.setValueStr(otherText); }, "U01", "wang", "张三", "host5"},
        {"values text without them",
         [](PCLoginSession& x) { x.setValueStr(QStringLiteral("<VALUES><__SESSIONID>s</__SESSIONID></VALUES>")); }, "",
         "", "", ""},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh session, so no change carries over into the next one.
        auto session = makeSession(QStringLiteral("ENT"), QString());
        c.change(*session);
        EXPECT_EQ(s(session->getUserID()), c.userID) << c.what;
        EXPECT_EQ(s(session->getUserCode()), c.userCode) << c.what;
        EXPECT_EQ(s(session->getUserName()), c.userName) << c.what;
        EXPECT_EQ(s(session->getHostName()), c.hostName) << c.what;
        // The named property is a second way to the same answer and has to follow the change as
        // well.
        EXPECT_EQ(s(session->property("UserCode").toString()), c.userCode) << c.what;
    }
}

TEST(PCLoginSession, HasRightInTheOwnEnterprise) {
    // The enterprise is given in lower case with a trailing blank, yet it still has to match the
    // "ENT" in front of the ERIs.
    auto session = makeSession(QStringLiteral("ent "), actionsText({{"ENT.E.A", "EDIT~ view"}}));
    struct Case {
        const char* eri;
        const char* action;
        // An ERI must match a grant as a whole: "ENT.E" is only the start of "ENT.E.A" and gets
        // nothing. These refusals return false rather than throwing, because the part before the
        // first dot is still the session's own enterprise.
        bool granted;
    } const cases[] = {
        {"ENT.E.A", "EDIT", true},    {"ENT.E.A", "edit", true},  {" ent.e.a ", "View", true},
        {"ENT.E.A", "DELETE", false}, {"ENT.E.X", "EDIT", false}, {"ENT.E", "EDIT", false},
        {"ENT.E A", "EDIT", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.eri) + "/" + c.action);
        EXPECT_EQ(session->hasRight(QString::fromLatin1(c.eri), QString::fromLatin1(c.action)), c.granted);
    }
    // An ERI of another enterprise is passed to the sub-session under that code. With none there
    // the call throws, and the message ends with the code, so callers must expect an exception as
    // well as false.
    EXPECT_EQ(s(errorText([&] { session->hasRight(QStringLiteral("OTHER.E.A"), QStringLiteral("EDIT")); })),
              "无法获得链接企业OTHER");
    // A relative ERI is not the session's own: it looks for a sub-session under the empty code.
    EXPECT_EQ(s(errorText([&] { session->hasRight(QStringLiteral(".E.A"), QStringLiteral("EDIT")); })),
              "无法获得链接企业");
    // A rights text of blanks counts as no grants at all and is not parsed as a values text, which
    // would fail.
    auto blank = makeSession(QStringLiteral("ENT"), QStringLiteral("  "));
    EXPECT_FALSE(blank->hasRight(QStringLiteral("ENT.E.A"), QStringLiteral("EDIT")));
}

TEST(PCLoginSession, SubSessionsTwoLevelsDeep) {
    auto top = makeSession(QStringLiteral("ENT"), actionsText({{"ENT.E.A", "EDIT"}}));
    // The pointers are released from their unique_ptr because they are handed to the parent
    // session below; nothing in this test deletes them afterwards.
    auto* l1 = makeSession(QStringLiteral("L1"), actionsText({{"L1.X.A", "AUDIT"}})).release();
    auto* l2 = makeSession(QStringLiteral("L2"), actionsText({{"L2.Y.B", "POST"}})).release();
    l1->setEnterpriseSession(QStringLiteral("l2"), l2);
    top->setEnterpriseSession(QStringLiteral(" l1 "), l1);
    EXPECT_EQ(l1->getParentSession(), nullptr); // adding does not set the parent
    const QString text = top->getValueStr();
    // This value is written only when there are sub-sessions; the plain session above has 14
    // values without it.
    EXPECT_TRUE(PCValueList(text).ExistName(QStringLiteral("__SUBSESSIONS")));

    PCLoginSession read(text);
    PCLoginSession* r1 = read.getEnterpriseSession(QStringLiteral("l1"));
    ASSERT_NE(r1, nullptr);
    // Reading, unlike adding, links each sub-session to the session that holds it, and does so at
    // both levels.
    EXPECT_EQ(r1->getParentSession(), &read);
    EXPECT_EQ(s(r1->getEnterpriseCode()), "L1");
    PCLoginSession* r2 = r1->getEnterpriseSession(QStringLiteral("L2"));
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(r2->getParentSession(), r1);
    EXPECT_EQ(s(read.getSubSessions()->Strings(0)), "L1");

    EXPECT_TRUE(read.hasRight(QStringLiteral("ENT.E.A"), QStringLiteral("edit")));
    // The code "l1" leads to r1, whose own grant "AUDIT" on L1.X.A then answers. The next line
    // asks for "EDIT", which only the top session grants, and for a different ERI, so the answer
    // is false.
    EXPECT_TRUE(read.hasRight(QStringLiteral("l1.x.a"), QStringLiteral("audit")));
    EXPECT_FALSE(read.hasRight(QStringLiteral("L1.X.A"), QStringLiteral("EDIT")));
    EXPECT_TRUE(r1->hasRight(QStringLiteral("L2.Y.B"), QStringLiteral("POST")));
    // Only the session's own sub-sessions are asked, not theirs.
    EXPECT_EQ(s(errorText([&] { read.hasRight(QStringLiteral("L2.Y.B"), QStringLiteral("POST")); })),
              "无法获得链接企业L2");
    // Unlike hasRight, this looks only at the session's own grants and gives an empty text,
    // although L1 does grant an action on that ERI.
    EXPECT_EQ(s(read.actionsOfERI(QStringLiteral("L1.X.A"))), "");

    // Reading a new text replaces the sub-sessions and the rights.
    read.setValueStr(makeSession(QStringLiteral("ENT"), actionsText({{"ENT.E.B", "POST"}}))->getValueStr());
    EXPECT_EQ(read.getSubSessions()->Count(), 0);
    EXPECT_EQ(read.getEnterpriseSession(QStringLiteral("L1")), nullptr);
    EXPECT_FALSE(read.hasRight(QStringLiteral("ENT.E.A"), QStringLiteral("EDIT")));
    EXPECT_TRUE(read.hasRight(QStringLiteral("ENT.E.B"), QStringLiteral("post")));
    // A text without grants must also clear the earlier ones; otherwise the "POST" read just
    // before would survive.
    read.setValueStr(makeSession(QStringLiteral("ENT"), QString())->getValueStr());
    EXPECT_FALSE(read.hasRight(QStringLiteral("ENT.E.B"), QStringLiteral("POST")));
}

// Adding under a code already taken neither replaces nor rejects: "l1" and "L1" are one code, the
// count becomes 2, and the lookup keeps returning the first.
TEST(PCLoginSession, SecondSubSessionUnderOneCodeIsKeptBehindTheFirst) {
    auto top = makeSession(QStringLiteral("ENT"), QString());
    auto* first = makeSession(QStringLiteral("L1"), QString()).release();
    auto* second = makeSession(QStringLiteral("L1"), QString()).release();
    top->setEnterpriseSession(QStringLiteral("L1"), first);
    top->setEnterpriseSession(QStringLiteral("l1"), second);
    EXPECT_EQ(top->getSubSessions()->Count(), 2);
    EXPECT_EQ(top->getEnterpriseSession(QStringLiteral("L1")), first);
    // A null session is ignored, so the count stays at 2 and no empty entry is left for writing to
    // stumble over.
    top->setEnterpriseSession(QStringLiteral("L2"), nullptr);
    EXPECT_EQ(top->getSubSessions()->Count(), 2);
    EXPECT_FALSE(top->getValueStr().isEmpty());
}

// Token names are trimmed and compared without case, and the user tokens also accept one leading
// underscore. Two underscores, as in the stored value name "__USERNAME", are not a token, and
// neither is a longer name such as "USERNAMES".
TEST(PCLoginSession, TokensOfTheSession) {
    auto session = makeSession(QStringLiteral("ENT"), QString());
    session->setUserProperty(QStringLiteral("employeeid"), QStringLiteral("E-7"));
    struct Case {
        const char* token;
        bool handled;
        const char* value;
    } const cases[] = {
        {" username ", true, "张三"},   {"_USERNAME", true, "张三"}, {"UserCode", true, "zhang"},
        {"_usercode", true, "zhang"},   {"USERID", true, "U01"},     {"_UserID", true, "U01"},
        {"SessionID", true, "sid-ENT"}, {"USERNAMES", false, ""},    {"__USERNAME", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        PCVariantArray args;
        // Starts as the opposite of what is expected, so the check passes only if the call really
        // sets it.
        bool handled = !c.handled;
        const PCVariant v = session->GetValueOfToken(QString::fromUtf8(c.token), args, handled);
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(s(v.toString()), c.value);
    }
    // The argument names the user property, again without regard to case: it was stored as
    // "employeeid". A null argument gives an empty text, while a missing one throws.
    PCVariantArray args{PCVariant("EmployeeID")};
    bool handled = false;
    EXPECT_EQ(s(session->getTKParser()->GetValueOfToken(QStringLiteral("USERPROP"), args, handled).toString()), "E-7");
    EXPECT_TRUE(handled);
    PCVariantArray nullArg{PCVariant::null()};
    EXPECT_EQ(s(session->GetValueOfToken(QStringLiteral("userproperty"), nullArg, handled).toString()), "");
    PCVariantArray none;
    EXPECT_THROW(session->GetValueOfToken(QStringLiteral("USERPROP"), none, handled), PCArgIndexError);
    EXPECT_EQ(session->getTKParser(), session->getTKParser());
}

// The requests of one session run on the server's worker threads at once, each asking the
// session's parser for the user's values: all of them get the one parser, and it answers each.
TEST(PCLoginSession, OneParserServesTheThreadsOfTheSession) {
    auto session = makeSession(QStringLiteral("ENT"), QString());
    session->setUserProperty(QStringLiteral("employeeid"), QStringLiteral("E-7"));
    constexpr int threads = 16;
    // Holds all 16 threads until the last has arrived, so their first calls for the parser
    // coincide. Asking for the parser before this point would take away the contention the test is
    // after.
    std::barrier start(threads);
    // Both vectors get their full size before the threads start. Each thread writes only its own
    // slot and the slots are read after the joins, so no lock is needed.
    std::vector<PCExpTkParser*> seen(threads, nullptr);
    std::vector<QString> answers(threads);
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&, i] {
            start.arrive_and_wait();
            PCExpTkParser* parser = session->getTKParser();
            seen[size_t(i)] = parser;
            QString answer;
            // Each round overwrites the answer, so the text compared at the end is that of the
            // last round.
            for (int n = 0; n < 50; ++n) {
                PCVariantArray none;
                PCVariantArray prop{PCVariant("EmployeeID")};
                bool handled = false;
                answer = parser->GetValueOfToken(QStringLiteral("USERCODE"), none, handled).toString() + "/" +
                         parser->GetValueOfToken(QStringLiteral("USERPROP"), prop, handled).toString() + "/" +
                         parser->GetValueOfToken(QStringLiteral("SESSIONID"), none, handled).toString();
            }
            answers[size_t(i)] = answer;
        });
    for (std::thread& t : pool)
        t.join();
    for (int i = 0; i < threads; ++i) {
        EXPECT_EQ(seen[size_t(i)], seen[0]) << i;
        EXPECT_EQ(s(answers[size_t(i)]), "zhang/E-7/sid-ENT") << i;
    }
    EXPECT_EQ(session->getTKParser(), seen[0]);
}

// The code is static and so shared by every test in the process. The last line puts "admin" back,
// and the checks are EXPECTs so that a failed one does not skip it.
TEST(PCLoginSession, AdministratorCodeIsASetting) {
    EXPECT_EQ(s(PCLoginSession::getAdminCode()), "admin");
    EXPECT_TRUE(PCLoginSession::isAdmin(QStringLiteral("  ADMIN ")));
    EXPECT_TRUE(PCLoginSession::isAdmin(QStringLiteral("admin")));
    EXPECT_FALSE(PCLoginSession::isAdmin(QStringLiteral("administrator")));
    EXPECT_FALSE(PCLoginSession::isAdmin(QString()));

    PCLoginSession::setAdminCode(QStringLiteral("root"));
    EXPECT_TRUE(PCLoginSession::isAdmin(QStringLiteral("ROOT")));
    EXPECT_FALSE(PCLoginSession::isAdmin(QStringLiteral("admin")));
    PCLoginSession::setAdminCode(QString());
    EXPECT_FALSE(PCLoginSession::isAdmin(QString())); // an empty setting makes nobody administrator
    EXPECT_FALSE(PCLoginSession::isAdmin(QStringLiteral("  ")));
    PCLoginSession::setAdminCode(QStringLiteral("admin"));
}

// Whether a value is dropped is decided by its name, in whatever case: "asLoginPass" and
// "db_passwd" go, while "PASSPORTNO" stays although it begins with "PASS".
TEST(PCLoginSession, ValueTextNeverCarriesAPassword) {
    auto session = makeSession(QStringLiteral("ENT"), QString());
    for (const char* name : {"PASSWORD", "asLoginPass", "userpwd", "db_passwd", "Pass"})
        session->setUserProperty(QString::fromLatin1(name), QStringLiteral("secret-1"));
    session->setUserProperty(QStringLiteral("PASSPORTNO"), QStringLiteral("P123"));
    session->setUserProperty(QStringLiteral("CLIENTRELEASE"), QStringLiteral("7.0"));
    const QString text = session->getValueStr();
    EXPECT_FALSE(text.contains(QStringLiteral("secret-1")));
    // The value is not merely left out of the written text; the session itself no longer answers
    // it.
    EXPECT_EQ(s(session->getUserProperty(QStringLiteral("PASSWORD"))), "");
    EXPECT_EQ(s(session->getUserProperty(QStringLiteral("passportno"))), "P123");
    EXPECT_EQ(s(session->getUserProperty(QStringLiteral("ClientRelease"))), "7.0");

    // A text that carries one (written by someone else) loses it when read.
    PCValueList values(text);
    // Added to the plain list, because setting it on a session would already drop it and leave
    // nothing to test in the reading.
    values.SetValue(QStringLiteral("LOGINPASS"), QStringLiteral("secret-2"));
    PCLoginSession read(values.GetValuesStr());
    EXPECT_EQ(s(read.getUserProperty(QStringLiteral("LOGINPASS"))), "");
    EXPECT_FALSE(read.getValueStr().contains(QStringLiteral("secret-2")));
    EXPECT_EQ(s(read.getUserProperty(QStringLiteral("CLIENTRELEASE"))), "7.0");
}

TEST(PCLoginSession, Failures) {
    auto session = makeSession(QStringLiteral("ENT"), QString());
    // Setting takes the text as it is; the conversion fails only when the time is asked for.
    session->setUserProperty(QStringLiteral("__BEGINTIME"), QStringLiteral("yesterday"));
    EXPECT_THROW(session->getBeginTime(), VariantConversionError);
    EXPECT_ANY_THROW(PCLoginSession(QStringLiteral("not a values text")));
    PCValueList bad;
    // The outer text is well formed, since the list escapes the "<". The constructor still throws
    // because it reads the rights as a values text of their own.
    bad.SetValue(QStringLiteral("__ACTIONS"), QStringLiteral("<broken"));
    EXPECT_ANY_THROW(PCLoginSession(bad.GetValuesStr()));
}
