// The field-value setting service: made by its name from the base's registry once the edit
// library is loaded, asking for the value as the action's FIELDVALUE node says, and sending it to
// the server only when the command and the user give everything.
#include "tests/client/DataSetTestWorld.h"
#include "tests/client/ServiceTestWorld.h"
#include "tests/client/UserTestWorld.h"

#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/edit/form/PPDomainFieldValueSetSvr.h"

namespace {

// The service with the server's answer scripted and its calls noted.
class NotingFieldValueSetSvr : public PPDomainFieldValueSetSvr {
public:
    using PPDomainFieldValueSetSvr::PPDomainFieldValueSetSvr;
    QString ServerSetFieldValue(const QString& eri, const QString& actionCode, const QString& ids,
                                const QString& value) override {
        calls << QStringList{eri, actionCode, ids, value};
        if (!error.isEmpty())
            throw Exception(error);
        return answer;
    }
    QList<QStringList> calls;
    QString answer;
    QString error;
};

class PPDomainFieldValueSetSvrTest : public ServiceWorld {
protected:
    void SetUp() override {
        ServiceWorld::SetUp();
        defs.addEntity(QStringLiteral("DEMO.ORDER"),
                       QStringLiteral("<ORDER><ATTRIBUTE CODE='FVS'>"
                                      "<FIELDVALUE TITLE='属性的' OPTIONS='X=旧' CANEDIT='FALSE'/>"
                                      "<ACTIONS>"
                                      "<ACTION CODE='SETSTATE'><FIELDVALUE TITLE='状态' OPTIONS=' 1=新建 ~ 2=审核 '/>"
                                      "</ACTION>"
                                      "<ACTION CODE='SETMEMO'><FIELDVALUE TITLE='备注' OPTIONS='甲~乙' "
                                      "CANEDIT=' true '/></ACTION>"
                                      "<ACTION CODE='ATTRS'/>"
                                      "<ACTION CODE='NOCHOICE'><FIELDVALUE TITLE='空' OPTIONS=' '/></ACTION>"
                                      "</ACTIONS></ATTRIBUTE></ORDER>"));
        service = std::make_unique<NotingFieldValueSetSvr>(order, QStringLiteral("FVS"));
    }
    // Runs the command with the packet's IDs for DEMO.ORDER.FVS.
    void run(const QString& eri, const QString& action, const QString& verb, const QString& ids) {
        PPCommand command(eri, action, verb);
        PPDataPack packet(dptCommand);
        packet.SetIDsOfERI(QStringLiteral("DEMO.ORDER.FVS"), ids);
        service->ExeCommand(&command, &packet);
    }
    ScriptedUserInstalled user;
    std::unique_ptr<NotingFieldValueSetSvr> service;
};

} // namespace

TEST_F(PPDomainFieldValueSetSvrTest, TheLibraryRegistersTheServiceByItsName) {
    ASSERT_NE(PPClassRegistry::find(QStringLiteral(" ppdomainfieldvaluesetsvr ")), nullptr);
    std::unique_ptr<PPAttribute> made(
        market.CreateAtt(order, QStringLiteral("DEMO.ORDER.FVS"), QStringLiteral("PPDomainFieldValueSetSvr"), nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->metaObject()->className(), "PPDomainFieldValueSetSvr");
    EXPECT_EQ(made->GetAttCode(), QStringLiteral("FVS"));
}

TEST_F(PPDomainFieldValueSetSvrTest, TheValueChosenGoesToTheServerAndTheCountIsShown) {
    const struct {
        const char* action;
        const char* chosen;  // the user's answer to the selection
        const char* answer;  // the server's updated IDs
        const char* asked;   // the selection as the user saw it
        const char* sent;    // the value sent; empty: no call
        const char* message; // the box shown; empty: none
    } cases[] = {
        // name=value choices: the value is shown, the name is sent
        {"SETSTATE", "审核", "7~8", "select:状态:新建~审核:fixed", "2", "更新记录数为 2条"},
        // free entry: what is typed is sent
        {"setmemo", "自由文字", "7", "select:备注:甲~乙:free", "自由文字", "更新记录数为 1条"},
        // an action without a node of its own reads the attribute's
        {"ATTRS", "旧", "", "select:属性的:旧:fixed", "X", "更新记录数为 0条"},
        // cancelled: nothing is sent, nothing shown
        {"SETSTATE", "", "7", "select:状态:新建~审核:fixed", "", ""},
        // no choices: nothing asked, sent or shown
        {"NOCHOICE", "甲", "7", "", "", ""},
    };
    for (const auto& c : cases) {
        user.asked.clear();
        user.selectAnswer = QString::fromUtf8(c.chosen);
        market.messages.clear();
        service->calls.clear();
        service->answer = QString::fromUtf8(c.answer);
        run(QStringLiteral(" DEMO.ORDER.FVS "), QString::fromUtf8(c.action), QStringLiteral("FvsSet"),
            QStringLiteral("7~8"));
        EXPECT_EQ(user.asked.join(QLatin1Char('|')), QString::fromUtf8(c.asked)) << c.action;
        if (*c.sent) {
            ASSERT_EQ(service->calls.size(), 1) << c.action;
            EXPECT_EQ(service->calls[0],
                      (QStringList{QStringLiteral("DEMO.ORDER.FVS"), qv::trimStr(QString::fromUtf8(c.action)),
                                   QStringLiteral("7~8"), QString::fromUtf8(c.sent)}));
        } else {
            EXPECT_TRUE(service->calls.isEmpty()) << c.action;
        }
        EXPECT_EQ(market.messages.join(QLatin1Char('|')), QString::fromUtf8(c.message)) << c.action;
    }
}

TEST_F(PPDomainFieldValueSetSvrTest, ACommandWithoutERIIDsOrActionOrOfAnotherVerbDoesNothing) {
    const struct {
        const char* eri;
        const char* action;
        const char* verb;
        const char* ids;
    } cases[] = {
        {"", "SETSTATE", "FvsSet", "7"},
        {"DEMO.ORDER.FVS", " ", "FvsSet", "7"},
        {"DEMO.ORDER.FVS", "SETSTATE", "FvsSet", "  "},
        {"DEMO.ORDER.FVS", "SETSTATE", "Open", "7"},
    };
    user.selectAnswer = QStringLiteral("审核");
    for (const auto& c : cases) {
        run(QString::fromUtf8(c.eri), QString::fromUtf8(c.action), QString::fromUtf8(c.verb), QString::fromUtf8(c.ids));
        EXPECT_TRUE(user.asked.isEmpty()) << c.eri << "/" << c.action << "/" << c.verb;
        EXPECT_TRUE(service->calls.isEmpty());
        EXPECT_TRUE(market.messages.isEmpty());
    }
}

TEST_F(PPDomainFieldValueSetSvrTest, AServerErrorPassesOnWithoutACount) {
    user.selectAnswer = QStringLiteral("审核");
    service->error = QStringLiteral("字段不允许修改");
    try {
        service->SetFieldValue(QStringLiteral("DEMO.ORDER.FVS"), QStringLiteral("SETSTATE"), QStringLiteral("7"));
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("字段不允许修改"));
    }
    EXPECT_EQ(service->calls.size(), 1);
    EXPECT_TRUE(market.messages.isEmpty());
}

namespace {

// The sample's memo setting of the orders on each engine, through the real field-value service.
class FieldValueSampleWorld : public DataSetWorld, public ::testing::WithParamInterface<TestEngine> {
protected:
    void SetUp() override { start(GetParam()); }
    QString memos() {
        QStringList found;
        ASDBConnection connection(nullptr, constr_, 0, 0);
        for (int id = 1; id <= 3; ++id)
            found << connection.GetValue(
                QStringLiteral("select coalesce(memo, '') from t_order where orderid = %1").arg(id));
        return found.join(QLatin1Char('|'));
    }
    // 设置备注 of the order list with the IDs selected; the error it passes on, if any.
    QString setMemo(const char* ids) {
        PPEntity* order = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))->GetEntity(QStringLiteral("ORDER"));
        PPDomainFieldValueSetSvr svr(order, QStringLiteral("SETMEMO"));
        PPCommand command(QStringLiteral("QVDEMO.ORDER.SETMEMO"), QStringLiteral("MEMO"), QStringLiteral("FvsSet"));
        PPDataPack packet(dptCommand);
        packet.SetIDsOfERI(QStringLiteral("QVDEMO.ORDER.SETMEMO"), QString::fromLatin1(ids));
        try {
            svr.ExeCommand(&command, &packet);
        } catch (const std::exception& e) {
            return qv::messageOf(e);
        }
        return QString();
    }
};

} // namespace

TEST_P(FieldValueSampleWorld, TheChosenMemoIsWrittenAndAUserWithoutTheActionIsRefusedByTheServer) {
    exec(QStringLiteral("delete from s_roleaction where roleid = 2 and actionid = 31"));
    const struct {
        const char* user;
        const char* password;
        const char* chosen;
        const char* error; // contained in the error passed on; empty: none
        const char* memos; // of orders 1 to 3 afterwards
        const char* told;
    } cases[] = {
        {"admin", "admin", "已核对", "", "已核对||已核对", "更新记录数为 2条"},
        {"admin", "admin", "清除备注", "", "||", "更新记录数为 2条"},
        {"zhangsan", "1234", "加急", "无权限", "||", ""},
    };
    for (const auto& c : cases) {
        PPMetaDataMngrCOMP* manager = login(c.user, c.password);
        ASSERT_NE(manager, nullptr) << c.user;
        market.messages.clear();
        user.selectAnswer = QString::fromUtf8(c.chosen);
        const QString error = setMemo("1~3");
        if (*c.error) {
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << c.user << " " << error.toStdString();
        } else {
            EXPECT_EQ(error, QString()) << c.user;
        }
        EXPECT_EQ(memos(), QString::fromUtf8(c.memos)) << c.user << c.chosen;
        EXPECT_EQ(market.messages.join(QLatin1Char('|')), QString::fromUtf8(c.told)) << c.user << c.chosen;
        market.CloseMDM(manager);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, FieldValueSampleWorld, QV_ENGINES);
