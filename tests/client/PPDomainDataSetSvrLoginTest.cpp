// Each user's own aliases and display formats of the order list of the sample enterprise QVDEMO
// (in process, through the enterprise's invoker, on SQLite and PostgreSQL): saved, listed by a
// fresh service, chosen, replaced and deleted; the user's default entries; the entries of another
// login; the choice among the definition's formats.
#include "DataSetTestWorld.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSetParams.h"

#include <functional>

namespace {

const QString kEri = QStringLiteral("QVDEMO.ORDER.BROWSEDS");

// The order list's definition gains a second alias and three formats, two of them of one name.
const QString kDefinitionEntries = QStringLiteral(
    "update s_attribute set attributedef = replace(attributedef, '</ALIASES>', '<ALIAS CODE=\"BIG\" NAME=\"大额\">"
    "<COLSFILTER><COL CODE=\"amount\" OP=\">=\" VALUE=\"500\"/></COLSFILTER></ALIAS></ALIASES><FORMATS>"
    "<FORMAT CODE=\"WIDE\" NAME=\"表格\" STYLE=\"STRINGGRID\"><OBJECT TYPE=\"COL\" CODE=\"ecode\"/></FORMAT>"
    "<FORMAT CODE=\"NARROW\" NAME=\"表格\" STYLE=\"STRINGGRID\"/><FORMAT CODE=\"LIST\" NAME=\"清单\" "
    "STYLE=\"STRINGGRID\"/></FORMATS>') where attributeid = 6");

// An entry of another user (张三, ID 2) under the path the tests use.
const QString kOtherUsersEntry = QStringLiteral(
    "insert into s_reportinstance (reportinstanceid, ecode, ename, createby, createtime, modifyby, modifytime, "
    "estatus, reportinstancedef, reportinstancememo, reportinstancepath, reportinstancecontent, employeeid, "
    "attributeid) values (9001, 'HIS', '他的', '张三', '2024-01-02 09:00:00', '张三', '2024-01-02 09:00:00', 1, "
    "'<ALIAS CODE=\"HIS\" NAME=\"他的\"/>', '', 'ORDERS', 'A', 2, 6)");

const QString kMine = QStringLiteral("<ALIAS CODE='MINE' NAME='我的' MEMO='一百以上'><COLSFILTER>"
                                     "<COL CODE='amount' OP='&gt;=' VALUE='100'/></COLSFILTER></ALIAS>");

// The entries of a list as "CODE:NAME", in order.
QStringList entries(const PCXML* list) {
    QStringList out;
    const XMLNode root = list ? list->DocumentElement() : XMLNode();
    for (XMLNode c = root ? root.FirstChild() : XMLNode(); c; c = c.NextSibling())
        out << c.Attributes(QStringLiteral("CODE")) + QLatin1Char(':') + c.Attributes(QStringLiteral("NAME"));
    return out;
}

QString idOf(const PCXML* list, const QString& code) {
    const XMLNode root = list ? list->DocumentElement() : XMLNode();
    for (XMLNode c = root ? root.FirstChild() : XMLNode(); c; c = c.NextSibling())
        if (c.Attributes(QStringLiteral("CODE")) == code)
            return c.Attributes(QStringLiteral("ID"));
    return QString();
}

// A format that notes the views it is asked to restore.
class ViewNotingFormat : public PPDataSetCFormat {
public:
    using PPDataSetCFormat::PPDataSetCFormat;
    void RestoreView(const QString& text) override { restored << PCXML(text).DocumentElement().Attributes("MEMO"); }
    QStringList restored;
};

} // namespace

class LoginEntriesWorld : public DataSetWorld {
protected:
    void SetUp() override { begin(TestEngine::SQLite); }
    void begin(TestEngine engine) {
        start(engine);
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(kDefinitionEntries);
        exec(kOtherUsersEntry);
        login("admin", "admin");
    }
    // An order list service whose lists of the paths are loaded.
    WatchedDataSetSvr* orders(const QString& aliasPath = QStringLiteral("ORDERS"),
                              const QString& formatPath = QStringLiteral("ORDERS/F")) {
        WatchedDataSetSvr* s = service("BROWSEDS");
        if (!aliasPath.isEmpty())
            s->SetAliasPath(aliasPath);
        if (!formatPath.isEmpty())
            s->SetFormatPath(formatPath);
        return s;
    }
    ASAppServer& server() { return *PPEnterpriseServer::of(kEri).GetFacade(); }
};

class LoginEntriesEngineWorld : public LoginEntriesWorld, public ::testing::WithParamInterface<TestEngine> {
protected:
    void SetUp() override { begin(GetParam()); }
};

TEST_P(LoginEntriesEngineWorld, EntriesAreSavedListedChosenReplacedAndDeleted) {
    WatchedDataSetSvr* first = orders();
    EXPECT_EQ(first->AliasPath, "ORDERS");
    EXPECT_EQ(first->GetValues(QStringLiteral("_DSALIASPATH")).toString(), "ORDERS");
    EXPECT_TRUE(entries(first->GetLoginAliasList()).isEmpty()); // 张三's entry is not listed

    QString id;
    first->SaveLoginAlias(id, kMine);
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(entries(first->GetLoginAliasList()), QStringList{QStringLiteral("MINE:我的")});
    EXPECT_EQ(idOf(first->GetLoginAliasList(), "MINE"), id);

    // A fresh service lists it, chooses it by code (trimmed, any case) and by ID, and retrieves.
    WatchedDataSetSvr* second = orders();
    EXPECT_EQ(entries(second->GetLoginAliasList()), QStringList{QStringLiteral("MINE:我的")});
    EXPECT_EQ(PCXML(second->GetAliasContent(QStringLiteral(" mine "))).DocumentElement().Attributes("MEMO"),
              "一百以上");
    second->SetCurAlias(QStringLiteral(" mine "));
    EXPECT_EQ(second->GetCurAlias(), "MINE");
    EXPECT_EQ(second->GetCurAliasID(), id);
    second->Retrieve();
    EXPECT_EQ(column(second->GetDataSet(), "orderid"), (QStringList{"2", "3"}));
    second->SetCurAlias(QStringLiteral("DEFAULT"));
    second->SetCurAliasID(QLatin1Char(' ') + id);
    EXPECT_EQ(second->GetCurAlias(), "MINE");

    WatchedDataSetSvr* third = orders(QStringLiteral("ORDERS"), QString());
    third->RetrieveByLoginAlias(QStringLiteral(" %1 ").arg(id));
    EXPECT_EQ(column(third->GetDataSet(), "orderid"), (QStringList{"2", "3"}));
    third->sent.clear();
    third->RetrieveByLoginAlias(QStringLiteral("9001")); // 张三's: not listed to this login
    EXPECT_TRUE(third->sent.isEmpty());

    // Saved again under its ID it is replaced, on the server and in the list.
    QString same = id;
    second->SaveLoginAlias(same, QStringLiteral("<ALIAS CODE='MINE' NAME='改名'/>"));
    EXPECT_EQ(same, id);
    EXPECT_EQ(entries(second->GetLoginAliasList()), QStringList{QStringLiteral("MINE:改名")});
    EXPECT_EQ(entries(orders()->GetLoginAliasList()), QStringList{QStringLiteral("MINE:改名")});

    // A second entry of the same code is refused; list and ID stay.
    QString fresh;
    EXPECT_EQ(errorText([&] { second->SaveLoginAlias(fresh, QStringLiteral("<ALIAS CODE='MINE' NAME='又'/>")); }),
              "代码重复");
    EXPECT_TRUE(fresh.isEmpty());
    EXPECT_EQ(entries(second->GetLoginAliasList()), QStringList{QStringLiteral("MINE:改名")});

    // Formats the same way, chosen as the display format.
    QString formatID;
    second->SaveLoginFormat(formatID, QStringLiteral("<FORMAT CODE='MYGRID' NAME='我的表' STYLE='STRINGGRID'>"
                                                     "<OBJECT TYPE='COL' CODE='amount'/></FORMAT>"));
    WatchedDataSetSvr* fourth = orders();
    EXPECT_EQ(entries(fourth->GetLoginFormatList()), QStringList{QStringLiteral("MYGRID:我的表")});
    fourth->SetCurFormatCode(QStringLiteral("mygrid"));
    EXPECT_EQ(fourth->GetCurFormatCode(), "MYGRID");

    // Deleted, it is gone from the list and from the server; a second delete finds nothing.
    second->DeleteLoginAlias(id);
    EXPECT_TRUE(entries(second->GetLoginAliasList()).isEmpty());
    EXPECT_TRUE(entries(orders()->GetLoginAliasList()).isEmpty());
    EXPECT_EQ(errorText([&] { second->DeleteLoginAlias(id); }), "没有发现制定的格式无法删除");
    fourth->DeleteLoginFormat(formatID);
    EXPECT_TRUE(entries(orders()->GetLoginFormatList()).isEmpty());
}

// 张三's entry: not listed, not deletable through the service, and the server refuses to show,
// change or delete it to another login.
TEST_P(LoginEntriesEngineWorld, EntriesOfAnotherLoginAreNeitherListedNorDeletable) {
    WatchedDataSetSvr* mine = orders();
    EXPECT_TRUE(entries(mine->GetLoginAliasList()).isEmpty());
    EXPECT_EQ(errorText([&] { mine->DeleteLoginAlias(QStringLiteral("9001")); }), "没有发现制定的格式无法删除");
    EXPECT_EQ(errorText([&] { mine->SetCurAliasID(QStringLiteral("9001")); }),
              "错误数据集语法,无法找到指定的别名(ID):9001");

    EXPECT_EQ(errorText([&] { server().GetLoginAlias(kEri, QStringLiteral("2"), QStringLiteral("ORDERS")); }),
              "只能访问本人的格式和别名");
    QString his = QStringLiteral("9001");
    EXPECT_EQ(errorText([&] {
                  server().SaveLoginAlias(kEri, QStringLiteral("2"), QStringLiteral("ORDERS"), his,
                                          QStringLiteral("<ALIAS CODE='HIS' NAME='改'/>"));
              }),
              "只能访问本人的格式和别名");
    EXPECT_EQ(errorText([&] {
                  server().SaveLoginAlias(kEri, QStringLiteral("1"), QStringLiteral("ORDERS"), his,
                                          QStringLiteral("<ALIAS CODE='HIS' NAME='改'/>"));
              }),
              "只能访问本人的格式和别名");
    server().DeleteLoginAlias(kEri, QStringLiteral("9001")); // names the session's own login: nothing goes
    ASDBConnection connection(nullptr, constr_, 0, 0);
    EXPECT_EQ(connection.GetValue(QStringLiteral("select ename from s_reportinstance where reportinstanceid = 9001")),
              "他的");
}

INSTANTIATE_TEST_SUITE_P(Engines, LoginEntriesEngineWorld, QV_ENGINES);

// The default entry "0000": made by the first save, replaced by the later ones, restored.
TEST_F(LoginEntriesWorld, TheDefaultEntryIsReplacedNeverDuplicated) {
    WatchedDataSetSvr* first = orders();
    first->RestoreDefaultAlias(); // none yet: nothing changes
    EXPECT_EQ(first->GetCurAlias(), "");

    first->SetCurAlias(QStringLiteral("BIG"));
    first->SaveDefaultAlias();
    const QString id = idOf(first->GetLoginAliasList(), "0000");
    ASSERT_FALSE(id.isEmpty());
    first->GetDataSet()->GetParams()->SetParamsStrRetrieve(kMine);
    first->SaveDefaultAlias();
    EXPECT_EQ(entries(first->GetLoginAliasList()), QStringList{QStringLiteral("0000:0000")});
    EXPECT_EQ(idOf(first->GetLoginAliasList(), "0000"), id);

    WatchedDataSetSvr* second = orders();
    EXPECT_EQ(entries(second->GetLoginAliasList()), QStringList{QStringLiteral("0000:0000")});
    second->RestoreDefaultAlias();
    EXPECT_TRUE(second->sent.isEmpty()); // nothing is retrieved
    EXPECT_EQ(second->GetCurAlias(), "0000");
    second->Retrieve();
    EXPECT_EQ(column(second->GetDataSet(), "orderid"), (QStringList{"2", "3"}));

    // Formats: nothing without a display format; then one default, replaced, restored as a view.
    second->SaveDefaultFormat();
    EXPECT_TRUE(entries(second->GetLoginFormatList()).isEmpty());
    auto* format = new ViewNotingFormat(second);
    second->SetCurFormat(format);
    format->SetFormatStr(QStringLiteral("<FORMAT CODE='WIDE' NAME='表格' MEMO='一' STYLE='STRINGGRID'/>"));
    second->SaveDefaultFormat();
    format->SetFormatStr(QStringLiteral("<FORMAT CODE='WIDE' NAME='表格' MEMO='二' STYLE='STRINGGRID'/>"));
    second->SaveDefaultFormat();
    EXPECT_EQ(entries(second->GetLoginFormatList()), QStringList{QStringLiteral("0000:0000")});
    second->RestoreDefaultFormat();
    EXPECT_EQ(format->restored, QStringList{QStringLiteral("二")});
    EXPECT_EQ(entries(orders()->GetLoginFormatList()), QStringList{QStringLiteral("0000:0000")});
}

// Choosing the current alias and format: the definition's entry first, the login's second, and
// the messages for a code found in neither.
TEST_F(LoginEntriesWorld, CurrentAliasAndFormatComeFromTheDefinitionFirst) {
    WatchedDataSetSvr* orders = this->orders();
    QString id;
    orders->SaveLoginAlias(id, QStringLiteral("<ALIAS CODE='BIG' NAME='我的大额'/>"));
    orders->SetCurAlias(QStringLiteral("big"));
    EXPECT_EQ(orders->GetDataSet()->GetParams()->GetAliasName(), "大额");
    orders->SetCurAliasID(id); // only the login's entries: its own BIG
    EXPECT_EQ(orders->GetDataSet()->GetParams()->GetAliasName(), "我的大额");

    WatchedDataSetSvr* withoutFormats = this->orders(QStringLiteral("ORDERS"), QString());
    const struct {
        std::function<void()> call;
        const char* error;
    } refusals[] = {
        {[&] { orders->SetCurAlias(QStringLiteral(" nope ")); }, "错误数据集语法,无法找到指定的别名:NOPE"},
        {[&] { orders->SetCurAliasID(QStringLiteral("DEFAULT")); }, "错误数据集语法,无法找到指定的别名(ID):DEFAULT"},
        {[&] { orders->SetCurFormatCode(QStringLiteral("nope")); }, "错误数据集语法,无法找到指定的格式:NOPE"},
        {[&] { withoutFormats->SetCurFormatCode(QStringLiteral("nope")); },
         "数据集格式不存在,数据集:QVDEMO.ORDER.BROWSEDS 格式名称:NOPE"},
    };
    for (const auto& r : refusals)
        EXPECT_EQ(errorText(r.call), QString::fromUtf8(r.error));

    orders->SetCurFormatCode(QStringLiteral(" wide "));
    EXPECT_EQ(orders->GetCurFormatCode(), "WIDE");
    orders->SetCurFormatCode(QStringLiteral("  "));
    EXPECT_EQ(orders->GetFormat(), nullptr);
    EXPECT_EQ(orders->GetCurFormatCode(), "");
}

// A single code answers without asking; formats of one name show once and answer the later code.
TEST_F(LoginEntriesWorld, PromptForFormatAsksOnlyAmongSeveral) {
    WatchedDataSetSvr* orders = this->orders(QString(), QString());
    const struct {
        const char* codes;
        const char* answer; // the user's choice
        const char* result;
        const char* asked;
    } cases[] = {
        {"  ", "", "", ""},
        {"NOPE", "", "NOPE", ""}, // not even looked up
        {"WIDE~NARROW~LIST", "表格", "NARROW", "select:选择显示格式:表格~清单:fixed"},
        {"NARROW~WIDE~LIST", "表格", "WIDE", "select:选择显示格式:表格~清单:fixed"},
        {"WIDE~LIST", "清单", "LIST", "select:选择显示格式:表格~清单:fixed"},
        {"WIDE~LIST", "", "", "select:选择显示格式:表格~清单:fixed"},
        {"WIDE~NOPE", "", "数据集不存在格式NOPE", ""},
    };
    for (const auto& c : cases) {
        user.asked.clear();
        user.selectAnswer = QString::fromUtf8(c.answer);
        EXPECT_EQ(valueOrError([&] { return orders->PromptForFormat(QString::fromUtf8(c.codes)); }),
                  QString::fromUtf8(c.result))
            << c.codes;
        EXPECT_EQ(user.asked.join(QLatin1Char('|')), QString::fromUtf8(c.asked)) << c.codes;
    }
}

TEST_F(LoginEntriesWorld, TheManagerNeedsAStoragePath) {
    WatchedDataSetSvr* orders = this->orders(QString(), QString());
    QString text = QStringLiteral("<ALIAS/>");
    EXPECT_EQ(errorText([&] { orders->PromptForAlias(text); }), "需指定别名存储的路径");
    EXPECT_EQ(errorText([&] { orders->PromptSaveFormat(text); }), "需指定别名存储的路径");
    orders->SetAliasPath(QStringLiteral("ORDERS")); // the format path is still missing
    EXPECT_EQ(errorText([&] { orders->PromptSaveFormat(text); }), "需指定别名存储的路径");
}
