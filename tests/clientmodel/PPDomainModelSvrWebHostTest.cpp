// The model designer through the running web host (a "WS" deployment of QVDEMO) on each engine:
// a new package and entity stored with the server's IDs, the package's entities checked out and
// in with one request each, and both deleted again.
#include "tests/client/UserTestWorld.h"

#include "WebHostWorld.h"
#include "appserver/market/ASMarketplace.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/login/PPDomainRightSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPSheet.h"
#include "client/model/designer/PPDomainModelItemDataSet.h"
#include "client/model/designer/PPDomainModelItemEntity.h"
#include "client/model/designer/PPDomainModelItemPackage.h"
#include "client/model/designer/PPDomainModelSvr.h"
#include "client/model/designer/TPPFormEntityMngr.h"
#include "core/base/PCXML.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

// Each test runs with USERPROFILE pointing at its own temporary directory, so whatever resolves a
// path through that variable during the test stays out of the real profile.
class ModelWebHostTest : public WebHostTest {
protected:
    void SetUp() override {
        WebHostTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be checked again here, before world is dereferenced below.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Read before the overwrite. An unset variable comes back as a null array, which isNull()
        // in TearDown tells from a set one.
        userProfile_ = qgetenv("USERPROFILE");
        qputenv("USERPROFILE", profile_.path().toLocal8Bit());
        writePresentationFiles(world->install.home());
    }
    void TearDown() override {
        // The marketplace goes first, while USERPROFILE still names the temporary directory and
        // the base class has not yet torn down its part.
        FreeMarketplace();
        if (userProfile_.isNull())
            qunsetenv("USERPROFILE");
        else
            qputenv("USERPROFILE", userProfile_);
        WebHostTest::TearDown();
    }

    // A member rather than a local of SetUp: the directory is removed with the fixture object,
    // after TearDown has run.
    QTemporaryDir profile_;
    QByteArray userProfile_;
};

} // namespace

// Builds the designer by hand from the class registry, opens the model with a command, then works
// down the tree and back: package, entity, check-out, check-in, and deletion from the inside out.
// Steps that later lines depend on are ASSERTs, the others EXPECTs.
TEST_P(ModelWebHostTest, SaveAndCheckOutGoThroughTheHost) {
    TestMarketplace market;
    ScriptedUserInstalled user;
    ASSERT_EQ(market.Load(), 1);
    auto* rights = qobject_cast<PPDomainRightSvr*>(market.GetPresentationMngr()->RightSvr);
    PPMetaDataMngrCOMP* manager =
        rights->Login(QStringLiteral("QVDEMO"), QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_NE(manager, nullptr);
    // The sheet is given this window's raw pointer, so the window is declared first; if an ASSERT
    // leaves the test early, reverse destruction still frees the sheet before it.
    auto window = std::make_unique<TPPSheet>();
    auto sheet = std::make_unique<PPDomainSheetSvr>(manager->GetEntity(QStringLiteral("ENTERPRISE")),
                                                    QStringLiteral("SHEET"), window.get());
    sheet->MetaDataMngr = manager;
    // The wizard shows once on the new entity and is closed at once.
    int wizards = 0;
    // A modal wizard would block the test, so the timer ticks inside the wizard's own event loop
    // and rejects it there. With no modal window, or one of another class, the cast gives null and
    // the tick does nothing.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&wizards] {
        if (auto* wizard = qobject_cast<TPPFormEntityMngr*>(QApplication::activeModalWidget())) {
            ++wizards;
            wizard->reject();
        }
    });
    closer.start(10);
    PPClassMaker maker = PPClassRegistry::find(QStringLiteral("PPDomainModelSvr"));
    ASSERT_NE(maker, nullptr);
    // qobject_cast also checks the registration: a maker that built some other class would give
    // null and stop at the ASSERT.
    auto* svr =
        qobject_cast<PPDomainModelSvr*>(maker(market.GetEntityByERI(QStringLiteral("_PP.MDL.SVRMDL")),
                                              QStringLiteral("SVRMDL"), static_cast<PPSheetHost*>(sheet.get())));
    ASSERT_NE(svr, nullptr);
    PPCommand command(QStringLiteral("QVDEMO.ENTERPRISE.DESIGNER"), QStringLiteral("DEFAULT"),
                      QStringLiteral("MdlOpen"));
    PPDataPack packet(dptCommand);
    svr->DoCommand(&command, &packet);
    // The texts put to the user are printed on failure, since a refusal may end in a message
    // window instead of an exception.
    ASSERT_NE(svr->RootItem, nullptr) << user.asked.join(QLatin1Char('\n')).toStdString();

    auto* package = qobject_cast<PPDomainModelItemPackage*>(svr->RootItem->NewSubItem(mitPackage));
    ASSERT_NE(package, nullptr);
    ASSERT_TRUE(package->Save());
    // The ID is checked only after Save, because the server assigns it.
    EXPECT_FALSE(package->ID.isEmpty());
    auto* entity = qobject_cast<PPDomainModelItemEntity*>(package->NewSubItem(mitEntity));
    ASSERT_NE(entity, nullptr);
    ASSERT_TRUE(entity->Save());
    EXPECT_FALSE(entity->ID.isEmpty());
    EXPECT_EQ(wizards, 1);

    package->CheckInOut(true);
    // The call went to the package, but the mark is read from the entity object already in memory,
    // so the check-out must reach the children and update them in place.
    EXPECT_GT(entity->CheckOutUserID, 0);
    EXPECT_EQ(entity->CheckOutUserName, QStringLiteral("系统管理员"));
    package->CheckInOut(false);
    // -1 is the value for nobody; a user ID left at 0 would fail here.
    EXPECT_EQ(entity->CheckOutUserID, -1);

    package->DeleteSubItem(entity);
    svr->RootItem->DeleteSubItem(package);
    // 3 is the root's count without the new package, so a deletion that left it in the tree would
    // give 4. The number depends on the sample enterprise's own items.
    EXPECT_EQ(svr->RootItem->SubItemCount(), 3);
    // The sheet goes before the window it was given, and both before LogOff, because the sheet
    // still refers to the manager.
    sheet.reset();
    window.reset();
    rights->LogOff(manager);
}

// The data-set page's parse reaches the server through the host: a join of two sample tables is
// described with the engine's types, base columns and tables, and the saved definition reloads.
TEST_P(ModelWebHostTest, TheDataSetPageParsesThroughTheHost) {
    TestMarketplace market;
    market.askUser = true;
    ScriptedUserInstalled user;
    user.boxAnswer = 6;
    ASSERT_EQ(market.Load(), 1);
    auto* rights = qobject_cast<PPDomainRightSvr*>(market.GetPresentationMngr()->RightSvr);
    PPMetaDataMngrCOMP* manager =
        rights->Login(QStringLiteral("QVDEMO"), QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_NE(manager, nullptr);
    auto window = std::make_unique<TPPSheet>();
    auto sheet = std::make_unique<PPDomainSheetSvr>(manager->GetEntity(QStringLiteral("ENTERPRISE")),
                                                    QStringLiteral("SHEET"), window.get());
    sheet->MetaDataMngr = manager;
    auto* svr = qobject_cast<PPDomainModelSvr*>(PPClassRegistry::find(QStringLiteral("PPDomainModelSvr"))(
        market.GetEntityByERI(QStringLiteral("_PP.MDL.SVRMDL")), QStringLiteral("SVRMDL"),
        static_cast<PPSheetHost*>(sheet.get())));
    ASSERT_NE(svr, nullptr);
    PPCommand command(QStringLiteral("QVDEMO.ENTERPRISE.DESIGNER"), QStringLiteral("DEFAULT"),
                      QStringLiteral("MdlOpen"));
    PPDataPack packet(dptCommand);
    svr->DoCommand(&command, &packet);
    ASSERT_NE(svr->RootItem, nullptr) << user.asked.join(QLatin1Char('\n')).toStdString();
    // Returns the first sub-item whose code matches exactly, case included, or null; a null item
    // also gives null. The return type is spelled out because the returned item and nullptr would
    // deduce different types.
    auto child = [](PPDomainModelItem* item, const char* code) -> PPDomainModelItem* {
        for (int i = 0; item && i < item->SubItemCount(); ++i)
            if (item->SubItem(i)->GetCode() == QLatin1String(code))
                return item->SubItem(i);
        return nullptr;
    };
    PPDomainModelItem* sales = child(svr->RootItem.get(), "SALES");
    ASSERT_NE(sales, nullptr);
    // Each level is expanded before its children are searched: SALES, then ORDER, then DESIGNDS.
    sales->Node->setExpanded(true);
    PPDomainModelItem* order = child(sales, "ORDER");
    ASSERT_NE(order, nullptr);
    order->Node->setExpanded(true);
    auto* item = qobject_cast<PPDomainModelItemDataSet*>(child(order, "DESIGNDS"));
    ASSERT_NE(item, nullptr);
    svr->OpenItem(item);
    TPPFrameDomainModelViewItemDataSet* frame = item->Frame();
    ASSERT_NE(frame, nullptr);

    frame->Memo_SQL->setPlainText(
        QStringLiteral("select t_order.orderid, t_order.amount, t_order.orderdate, t_customer.ename as customername "
                       "from t_order join t_customer on t_customer.customerid = t_order.customerid"));
    frame->bt_GenerateClick();
    // Only texts containing "sys:" count as errors here; other questions to the user may occur.
    ASSERT_TRUE(user.asked.filter(QStringLiteral("sys:")).isEmpty()) << user.asked.join('|').toStdString();
    // TABLES joins the names with "~". Names are lowercased before comparing, so an engine that
    // reports them in upper case passes too.
    const XMLNode sql = item->XML->GetSubNode(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.SQL"));
    EXPECT_EQ(sql.Attributes(QStringLiteral("TABLES")).toLower(), QStringLiteral("t_order~t_customer"));
    // The rows follow the select list, as the loop pairs them by index. The fourth column is
    // selected as customername, yet DBNAME must be t_customer.ename: the base column, not the
    // alias.
    const struct {
        const char* dbName;
        const char* dataType;
        const char* format; // empty: none
    } expected[] = {{"t_order.orderid", "3", ""},
                    {"t_order.amount", "8", "#,##0.00"},
                    {"t_order.orderdate", "11", "YYYY/MM/DD"},
                    {"t_customer.ename", "1", ""}};
    const XMLNode cols = item->XML->GetSubNode(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.COLUMNS"));
    // An ASSERT, because the loop below reads children 0 to 3.
    ASSERT_EQ(cols.ChildCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].dbName);
        const XMLNode col = cols.Child(i);
        EXPECT_EQ(col.Attributes(QStringLiteral("DBNAME")).toLower(), QLatin1String(expected[i].dbName));
        EXPECT_EQ(col.Attributes(QStringLiteral("DATATYPE")), QLatin1String(expected[i].dataType));
        EXPECT_EQ(col.Attributes(QStringLiteral("FORMAT")), QLatin1String(expected[i].format));
    }
    // Re-indented with a format's update, stored and read back from the host.
    frame->ed_FormatCode->setEditText(QStringLiteral("CARD"));
    frame->bt_FormatGenerateClick();
    frame->ed_FormatUpdateClick();
    ASSERT_TRUE(item->Save());
    item->LoadDef();
    // The node is fetched again, as cols was taken before the reload. Only the count is compared:
    // four columns went in, and none may be lost or doubled.
    EXPECT_EQ(item->XML->GetSubNode(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.COLUMNS")).ChildCount(), 4);
    sheet.reset();
    window.reset();
    rights->LogOff(manager);
}

// The TEST_P bodies run only through this line, once for each value in QV_ENGINES.
INSTANTIATE_TEST_SUITE_P(Engines, ModelWebHostTest, QV_ENGINES);
