/*
 * Builds marketplaces from deploy XML and checks which enterprises they offer, how faulty deploy
 * files are reported, and when the process-wide state appears and goes. The fixture owns an
 * installation into which a test writes the deploy file before constructing a marketplace for one
 * process kind, PR or WS, either directly or through the entry functions. Two globals are shared
 * by the whole process: the marketplace pointer and the attribute definition hook. The marketplace
 * sets the hook while it lives, so the order of writing, constructing, freeing and checking
 * matters in these tests.
 */
#include "MarketTestWorld.h"
#include "tests/TestErrors.h"

#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/market/ASMarketplace.h"
#include "appserver/market/ASSessionMngr.h"
#include "core/base/PCXML.h"
#include "core/meta/PCAttributeDef.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

// Readable QString values in failure messages.
[[maybe_unused]] void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// Each process kind finds two enterprises here: PR takes abc and Second, WS takes abc and WSONLY.
// The blanks around codes, flags and DEPLOY values are deliberate, because the tests expect
// trimmed matching.
const QString kDeploy = QStringLiteral(R"xml(<?xml version="1.0" encoding="GB2312"?>
<ENTERPRISES APPNAME="Quorvane">
  <ENTERPRISE CODE=" abc " EDITLOG=" true "><PR DEPLOY="LOCAL"/><WS DEPLOY="SERVER" COMPRESS=" True "/></ENTERPRISE>
  <ENTERPRISE CODE="Second" PATH="(second)"><PR DEPLOY=" local2 "/></ENTERPRISE>
  <ENTERPRISE CODE="WSONLY"><WS DEPLOY="SERVER"/></ENTERPRISE>
  <ENTERPRISE CODE="LOWER"><pr DEPLOY="LOCAL"/></ENTERPRISE>
  <DEPLOYMENTS>
    <ITEM CODE="LOCAL" TYPE="DB" CONSTR="Provider=SQLite;Data Source=data/abc.db"/>
    <ITEM CODE=" Local2 " TYPE=" db " CONSTR="Provider=SQLite;Data Source=data/second.db" MAXROW="5"/>
    <ITEM CODE="SERVER" TYPE="DB" CONSTR="Provider=SQLite;Data Source=data/server.db"/>
  </DEPLOYMENTS>
  <SYSTEM APPNAME="Quorvane"/>
</ENTERPRISES>
)xml");

class ASMarketplaceTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so a marketplace left by an entry function
    // goes while the installation still exists. Tests that only build local marketplaces pass
    // through here too, with no global one to free.
    void TearDown() override { FreeMarketplace(); }
    TestInstallation install;
};

TEST_F(ASMarketplaceTest, LoadsTheEnterprisesOfTheProcessKind) {
    install.writeDeployFile(kDeploy);
    ASMarketplace pr(ttPR);
    EXPECT_EQ(pr.GetTieTypeStr(), QStringLiteral("PR"));
    ASSERT_EQ(pr.GetEnterpriseCount(), 2);
    ASEnterprise* abc = pr.GetEnterprise(QStringLiteral("ABC"));
    EXPECT_EQ(abc->getCode(), QStringLiteral("ABC"));
    // Only the first segment of a dotted ERI chooses the enterprise, in any letter case, so
    // abc.SALES.LIST leads to the same object as ABC.
    EXPECT_EQ(pr.GetEnterprise(QStringLiteral("abc.SALES.LIST")), abc);
    EXPECT_EQ(pr.GetEnterprise(QStringLiteral(" abc ")), abc);
    EXPECT_EQ(abc->getMarketplace(), &pr);
    EXPECT_TRUE(abc->getEditLog());
    // COMPRESS stands on the WS element, so the PR marketplace does not see it, while EDITLOG
    // stands on the ENTERPRISE element itself. The WS marketplace below reads the same enterprise
    // as compressed.
    EXPECT_FALSE(abc->getCompress());
    EXPECT_TRUE(abc->getIsDBInvoker());
    ASEnterprise* second = pr.GetEnterprise(QStringLiteral("second"));
    EXPECT_NE(second, abc);
    EXPECT_FALSE(second->getEditLog());
    // An ITEM code with blanks and another case matches the DEPLOY value.
    EXPECT_EQ(pr.getEnterpriseDeployNode(QStringLiteral("Second")).Attributes(QStringLiteral("MAXROW")),
              QStringLiteral("5"));
    // Entries for web servers only, and a child spelled "pr", give no enterprise here.
    for (const QString& code : {QStringLiteral("WSONLY"), QStringLiteral("LOWER"), QStringLiteral("NONE.X.Y")}) {
        EXPECT_EQ(pr.GetEnterpriseOrNull(code), nullptr) << code.toStdString();
        EXPECT_EQ(errorText([&] { pr.GetEnterprise(code); }), QStringLiteral("错误ERI,没有企业代码存在") + code);
    }
    // The list keeps the spelling of the file, trimmed, whereas getCode() gives the upper-case
    // form.
    EXPECT_EQ(pr.GetAvailableEnterprises(), QStringLiteral("abc~Second"));
    // The document stays for the client's own elements.
    EXPECT_EQ(pr.GetDeployDoc()->GetSubNode(QStringLiteral("SYSTEM")).Attributes(QStringLiteral("APPNAME")),
              QStringLiteral("Quorvane"));

    ASMarketplace ws(ttWS);
    EXPECT_EQ(ws.GetAvailableEnterprises(), QStringLiteral("abc~WSONLY"));
    EXPECT_TRUE(ws.GetEnterprise(QStringLiteral("abc"))->getCompress());
    EXPECT_NE(ws.GetEnterpriseOrNull(QStringLiteral("WSONLY")), nullptr);
    EXPECT_EQ(ws.GetEnterpriseOrNull(QStringLiteral("Second")), nullptr);
}

TEST_F(ASMarketplaceTest, AvailableEnterprisesKeepAnEntryWithoutCode) {
    install.writeDeployFile(QStringLiteral(
        "<ENTERPRISES><ENTERPRISE CODE='A'><PR DEPLOY='D'/></ENTERPRISE><ENTERPRISE><PR DEPLOY='D'/></ENTERPRISE>"
        "<ENTERPRISE CODE=' B '><PR DEPLOY='D'/></ENTERPRISE>"
        "<DEPLOYMENTS><ITEM CODE='D' TYPE='DB' CONSTR='Provider=SQLite;Data Source=x.db'/></DEPLOYMENTS>"
        "</ENTERPRISES>"));
    ASMarketplace market(ttPR);
    // The entry without a code is not counted as an enterprise, yet it keeps its place in the
    // list: three entries give a count of 2 and the text A~~B.
    EXPECT_EQ(market.GetEnterpriseCount(), 2);
    EXPECT_EQ(market.GetAvailableEnterprises(), QStringLiteral("A~~B"));
    market.UnLoad();
    // Unloading twice must do no harm. Afterwards the count is 0, but asking for the list raises
    // an error instead of giving an empty text.
    market.UnLoad();
    EXPECT_EQ(market.GetEnterpriseCount(), 0);
    EXPECT_EQ(errorText([&] { market.GetAvailableEnterprises(); }), QStringLiteral("无法获得企业代码"));
}

TEST_F(ASMarketplaceTest, DeployFileFaultsPreventTheMarketplace) {
    const QString item = QStringLiteral("<ITEM CODE='D' TYPE='DB' CONSTR='Provider=SQLite;Data Source=x.db'/>");
    // The error is compared as a whole, so a case also fixes which check answers first. In the
    // case of two elements, X and x are the same code and the first one decides: it has only a WS
    // entry, so the PR entry of the second does not help.
    struct Case {
        const char* what;
        QString xml;
        QString error;
    } cases[] = {
        {"unknown link type",
         QStringLiteral("<E><ENTERPRISE CODE=' abc '><PR DEPLOY='D'/></ENTERPRISE><DEPLOYMENTS>"
                        "<ITEM CODE='D' TYPE='FTP'/></DEPLOYMENTS></E>"),
         QStringLiteral("错误配置文件,企业abc没有指定链接类型")},
        {"empty link type",
         QStringLiteral("<E><ENTERPRISE CODE='X'><PR DEPLOY='D'/></ENTERPRISE><DEPLOYMENTS><ITEM CODE='D'/>"
                        "</DEPLOYMENTS></E>"),
         QStringLiteral("错误配置文件,企业X没有指定链接类型")},
        {"empty DEPLOY",
         QStringLiteral("<E><ENTERPRISE CODE='X'><PR DEPLOY=' '/></ENTERPRISE><DEPLOYMENTS>") + item +
             QStringLiteral("</DEPLOYMENTS></E>"),
         QStringLiteral("配置文件错误")},
        {"no DEPLOYMENTS",
         QStringLiteral("<E><ENTERPRISE CODE='X'><PR DEPLOY='D'/></ENTERPRISE><deployments>") + item +
             QStringLiteral("</deployments></E>"),
         QStringLiteral("配置文件错误")},
        {"no ITEM of the code",
         QStringLiteral("<E><ENTERPRISE CODE='X'><PR DEPLOY='OTHER'/></ENTERPRISE><DEPLOYMENTS>") + item +
             QStringLiteral("</DEPLOYMENTS></E>"),
         QStringLiteral("错误配置文件")},
        {"first of two elements of the code without the entry",
         QStringLiteral("<E><ENTERPRISE CODE='X'><WS DEPLOY='D'/></ENTERPRISE><ENTERPRISE CODE='x'>"
                        "<PR DEPLOY='D'/></ENTERPRISE><DEPLOYMENTS>") +
             item + QStringLiteral("</DEPLOYMENTS></E>"),
         QStringLiteral("错误配置文件")},
        {"database deployment without connection text",
         QStringLiteral("<E><ENTERPRISE CODE='X'><PR DEPLOY='D'/></ENTERPRISE><DEPLOYMENTS><ITEM CODE='D' TYPE='DB'/>"
                        "</DEPLOYMENTS></E>"),
         QStringLiteral("没有指定数据库链接参数")},
    };
    for (const Case& c : cases) {
        install.writeDeployFile(c.xml);
        EXPECT_EQ(errorText([] { ASMarketplace market(ttPR); }), c.error) << c.what;
        // A constructor that throws must leave no definition hook behind, since the hook would
        // lead to a marketplace that was never completed.
        EXPECT_FALSE(globleVariableGetAttDef) << c.what;
    }
    // XML that cannot be parsed surfaces as the parser's own exception type, not as one of the
    // configuration messages above.
    install.writeDeployFile(QStringLiteral("<ENTERPRISES><ENTERPRISE"));
    EXPECT_THROW(ASMarketplace market(ttPR), XMLError);
}

TEST_F(ASMarketplaceTest, MissingDeployFileNamesThePath) {
    // Nothing has been written yet, so the message can only name the default upper-case path. Once
    // a file exists, DeployFilePath() returns the spelling found on disk.
    EXPECT_EQ(errorText([] { ASMarketplace market(ttWS); }),
              QStringLiteral("路径设置错误") + install.home() + QStringLiteral("SET/QV.XML"));
    // The folder and file names of the installation are matched without case.
    install.writeDeployFile(kDeploy, QStringLiteral("set/qv.xml"));
    EXPECT_EQ(ASMarketplace::DeployFilePath(), install.home() + QStringLiteral("set/qv.xml"));
    ASMarketplace market(ttWS);
    EXPECT_EQ(market.GetEnterpriseCount(), 2);
}

TEST_F(ASMarketplaceTest, EntryFunctionsMakeOneMarketplaceAndRetryAfterAFailure) {
    // No deploy file exists yet. The failed attempt must leave the global pointer null, or the
    // later call could not try again.
    EXPECT_THROW(GetPRMarketplace(), Exception);
    EXPECT_EQ(globleVariableASMarket.get(), nullptr);
    install.writeDeployFile(kDeploy);
    ASMarketplace* market = GetPRMarketplace();
    ASSERT_NE(market, nullptr);
    EXPECT_EQ(globleVariableASMarket.get(), market);
    // The first call's kind holds for the process.
    EXPECT_EQ(GetWSMarketplace(), market);
    EXPECT_EQ(market->GetTieType(), ttPR);
    ASSERT_NE(market->getSessionMngr(), nullptr);
    // Freeing also forgets the kind, which is why the calls below can make a WS marketplace in the
    // same process.
    FreeMarketplace();
    EXPECT_EQ(globleVariableASMarket.get(), nullptr);

    // Concurrent first calls of a web server get the one marketplace.
    std::vector<ASMarketplace*> got(8, nullptr);
    // Each thread writes only its own element of a vector that is already at full size, so no lock
    // is needed. After the joins, a set of size 1 shows that all eight received the same pointer.
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&got, i] { got[i] = GetWSMarketplace(); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(std::set<ASMarketplace*>(got.begin(), got.end()).size(), 1u);
    EXPECT_EQ(got[0], globleVariableASMarket.get());
    EXPECT_EQ(got[0]->GetTieType(), ttWS);
}

TEST_F(ASMarketplaceTest, DefinitionHookLivesWithTheMarketplace) {
    install.writeDeployFile(kDeploy);
    TextCacheFactory caches(QStringLiteral("M1"), QStringLiteral("演示"));
    {
        // The inner block ends the marketplace's life before the hook is checked again.
        ASMarketplace market(ttPR);
        ASSERT_TRUE(globleVariableGetAttDef);
        PCAttributeDef* def = globleVariableGetAttDef(QStringLiteral("abc.ENTERPRISE.DEFAULT"));
        ASSERT_NE(def, nullptr);
        // The hook and the method return the same object, not equal copies, although the
        // enterprise code is spelled in different case.
        EXPECT_EQ(def, market.GetAttDef(QStringLiteral("ABC.ENTERPRISE.DEFAULT")));
        EXPECT_EQ(errorText([] { globleVariableGetAttDef(QStringLiteral("NONE.ENTERPRISE.DEFAULT")); }),
                  QStringLiteral("错误ERI,没有企业代码存在NONE.ENTERPRISE.DEFAULT"));
        EXPECT_EQ(errorText([] { globleVariableGetAttDef(QStringLiteral("abc.ENTERPRISE.NONE")); }),
                  QStringLiteral("属性定义不存在abc.ENTERPRISE.NONE"));
        EXPECT_TRUE(caches.serverCaches.at(QStringLiteral("ABC")));
    }
    // A late call fails instead of reaching the marketplace that is gone.
    EXPECT_FALSE(globleVariableGetAttDef);
    EXPECT_THROW(globleVariableGetAttDef(QStringLiteral("abc.ENTERPRISE.DEFAULT")), std::bad_function_call);
}

TEST_F(ASMarketplaceTest, WithoutCacheADefinitionLookupRaises) {
    install.writeDeployFile(kDeploy);
    const ASEnterprise::CacheFactory library = ASEnterprise::getCacheFactory();
    // The factory is static and shared by the process, so it is cleared only while the marketplace
    // is constructed and then put back for later tests. The enterprise created in between keeps
    // its null cache, and the lookup raises even though the factory has been restored.
    ASEnterprise::setCacheFactory(nullptr);
    ASMarketplace market(ttPR);
    ASEnterprise::setCacheFactory(library);
    EXPECT_EQ(market.GetEnterprise(QStringLiteral("ABC"))->getCache(), nullptr);
    EXPECT_THROW(globleVariableGetAttDef(QStringLiteral("ABC.ENTERPRISE.DEFAULT")), Exception);
}

} // namespace
