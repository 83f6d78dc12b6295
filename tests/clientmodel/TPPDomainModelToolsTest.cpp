// The model designer's maintenance window: its components as the designer shows them, and its two
// commands, each acknowledged only after the server did its part.
#include "tests/client/UserTestWorld.h"

#include "client/model/designer/TPPDomainModelTools.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The window with the server's calls noted, or refused.
class NotingModelTools : public TPPDomainModelTools {
public:
    using TPPDomainModelTools::TPPDomainModelTools;
    void ServerUpdateActionRight() override { call(QStringLiteral("actions")); }
    void ServerUpdateRightAtt() override { call(QStringLiteral("passwords")); }
    // The call is noted before the throw, so a refused command still appears in calls, for example
    // as "actions:QVDEMO". An empty error means the server accepts.
    void call(const QString& what) {
        calls << what + QLatin1Char(':') + GetEnterpriseCode();
        if (!error.isEmpty())
            throw Exception(error);
    }
    QStringList calls;
    QString error;
};

} // namespace

TEST(TPPDomainModelToolsTest, TheWindowShowsTheNoteAndTwoCommands) {
    TestProfile profile;
    TestMarketplace market;
    NotingModelTools tools(nullptr, QStringLiteral("QVDEMO"));
    EXPECT_EQ(tools.windowTitle(), QStringLiteral("PPDomainModelTools"));
    EXPECT_EQ(tools.size(), QSize(393, 205));
    EXPECT_EQ(tools.Memo1->toPlainText(), QStringLiteral("活动权限 可以在元数据定义中直接通过活动的Right属性修\n"
                                                         "改,要是这些活动出现在权限管理窗口中,可供分配必须刷新\n"
                                                         "权限,使其可以分配."));
    EXPECT_EQ(tools.bt_FreshRight->text(), QStringLiteral("刷新权限"));
    EXPECT_EQ(tools.Button2->text(), QStringLiteral("加密密码"));
    // The window is never shown, so isVisible() would be false for all its children; isHidden()
    // picks out those hidden explicitly.
    EXPECT_TRUE(tools.Button1->isHidden());
    EXPECT_TRUE(tools.Button3->isHidden());
    // The lookup goes by object name, so the button must carry its member's name as well as exist.
    EXPECT_EQ(tools.findChild<QPushButton*>(QStringLiteral("bt_FreshRight")), tools.bt_FreshRight);
}

// A click's refusal ends at the window's guard, in the system message window.
TEST(TPPDomainModelToolsTest, EachCommandIsAcknowledgedAfterTheServer) {
    TestProfile profile;
    TestMarketplace market;
    ScriptedUserInstalled user;
    // Pointers to members let one loop click different buttons. In the third row the call is
    // noted, then refused: no acknowledgement appears, and the refusal is found among the user's
    // texts. The last two rows click the hidden buttons, which click() still reaches, and expect
    // no call and no box.
    const struct {
        QPushButton* NotingModelTools::*button;
        const char* call;
        const char* error; // the server's refusal; empty: none
        const char* box;   // the acknowledgement
        bool refused;      // the refusal shown as a system message
    } cases[] = {
        {&NotingModelTools::bt_FreshRight, "actions:QVDEMO", "", "权限刷新完毕", false},
        {&NotingModelTools::Button2, "passwords:QVDEMO", "", "完毕", false},
        {&NotingModelTools::bt_FreshRight, "actions:QVDEMO", "没有权限", "", true},
        {&NotingModelTools::Button2, "passwords:QVDEMO", "没有权限", "", true},
        {&NotingModelTools::Button1, "", "", "", false},
        {&NotingModelTools::Button3, "", "", "", false},
    };
    for (const auto& c : cases) {
        NotingModelTools tools(nullptr, QStringLiteral("QVDEMO"));
        tools.error = QString::fromUtf8(c.error);
        // The window is new in each round, but market and user outlive it, so their logs are
        // emptied by hand; otherwise the second row would also see the first row's
        // acknowledgement.
        market.messages.clear();
        user.asked.clear();
        (tools.*c.button)->click();
        EXPECT_EQ(tools.calls.join(QLatin1Char('|')), QString::fromUtf8(c.call));
        EXPECT_EQ(market.messages.join(QLatin1Char('|')), QString::fromUtf8(c.box)) << c.call << c.error;
        // Checked in both directions: an accepted command must not show the refusal either.
        EXPECT_EQ(user.asked.join(QLatin1Char('|')).contains(QStringLiteral("没有权限")), c.refused)
            << user.asked.join(QLatin1Char('|')).toStdString();
    }
}

// Calls the handlers directly instead of clicking, so no guard stands between the exception and
// the test.
TEST(TPPDomainModelToolsTest, AServerErrorPassesToTheCallerBeforeTheBox) {
    TestProfile profile;
    TestMarketplace market;
    NotingModelTools tools(nullptr, QStringLiteral("QVDEMO"));
    tools.error = QStringLiteral("没有权限");
    // The pointers name the base class's handlers, but the server calls inside them are virtual
    // and still reach the noting overrides.
    for (void (TPPDomainModelTools::*command)() :
         {&TPPDomainModelTools::bt_FreshRightClick, &TPPDomainModelTools::Button2Click}) {
        try {
            (tools.*command)();
            // Not fatal, so the second command is tried even if the first one did not throw.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("没有权限"));
        }
    }
    // Checked after both commands: neither may acknowledge before its server call has returned.
    EXPECT_TRUE(market.messages.isEmpty());
}
