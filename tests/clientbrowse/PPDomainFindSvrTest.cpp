// The find service over the sample enterprise QVDEMO: made by its name from the base's registry
// once the browse library is loaded, its page built from the find definition, the details that
// follow the main data set's current record, the menus its page shows and hides, the main grid's
// double click and the sort verb.
#include "tests/client/DataSetTestWorld.h"

#include "client/base/conditions/TPPDataSetCond.h"
#include "client/base/conditions/TPPDataSetSort.h"
#include "client/base/formats/PPDataSetCFormatEQGrid.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "client/base/kernel/PPDomainMenuAndToolBarIReq.h"
#include "client/base/kernel/PPGlobleCommands.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPSheet.h"
#include "client/browse/find/PPDomainFindSvr.h"
#include "client/browse/find/TPPFrameDomainFind.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

QString attribute(int id, const char* code, const char* name, const char* dataSets) {
    return QStringLiteral("insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, "
                          "typecurver, createby, createtime, modifyby, modifytime, estatus) values (%1, 2, '%2', "
                          "'%3', '<ATTRIBUTE TYPE=\"PS\" PROGID=\"PPDOMAINFINDSVR\">%4</ATTRIBUTE>', '', '6.1', "
                          "'admin', '2024-01-02 09:00:00', 'admin', '2024-01-02 09:00:00', 1)")
        .arg(id)
        .arg(QString::fromLatin1(code), QString::fromUtf8(name), QString::fromUtf8(dataSets));
}

QString action(int id, int attributeId, const char* code, const char* definition) {
    return QStringLiteral("insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionright, estatus) "
                          "values (%1, %2, '%3', '%3', '%4', '0', 1)")
        .arg(id)
        .arg(attributeId)
        .arg(QString::fromLatin1(code), QString::fromUtf8(definition));
}

// Customers (no PARAMS) above the orders, which are the main data set, above the order's lines.
const char* const findDataSets =
    "<DATASETS MAINDSINDEX=\" 2 \"><DATASET ERI=\".CUSTOMER.BROWSEDS\" TITLE=\"客户\" DEFAULTALIAS=\"DEFAULT\"/>"
    "<NOTE TITLE=\"不是数据集\"/>"
    "<DATASET ERI=\"..BROWSEDS\" TITLE=\"订单\" DEFAULTALIAS=\"DEFAULT\"/>"
    "<DATASET ERI=\"..LINES\" TITLE=\"明细\" PARAMS=\" orderid=orderid \"/></DATASETS>";

class FindWorld : public DataSetWorld {
protected:
    void SetUp() override {
        DataSetWorld::SetUp();
        // The customer list offers the alias DEFAULT, as the order list does (the order lines offer
        // one alias, of the empty code).
        exec(QStringLiteral("update s_attribute set attributedef = replace(attributedef, '</ATTRIBUTE>', "
                            "'<ALIASES><ALIAS CODE=\"DEFAULT\" NAME=\"全部\"/></ALIASES></ATTRIBUTE>') "
                            "where attributeid = 2"));
        exec(attribute(990, "FIND", "订单查找", findDataSets));
        exec(action(990, 990, "DEFAULT", "<ACTION RIGHT=\"FALSE\"/>"));
        // An action of its own DATASETS: one data set, with print and display formats.
        exec(action(991, 990, "ONE",
                    "<ACTION RIGHT=\"FALSE\"><DATASETS><DATASET ERI=\"..BROWSEDS\" TITLE=\"订单\" "
                    "DEFAULTALIAS=\"DEFAULT\" PRINTFORMATS=\" P1~P2 \" FORMATS=\"F1\"/></DATASETS></ACTION>"));
        // A detail whose PARAMS name a parameter its data set does not have.
        exec(attribute(991, "BADFIND", "错误查找",
                       "<DATASETS><DATASET ERI=\"..BROWSEDS\" DEFAULTALIAS=\"DEFAULT\"/><DATASET ERI=\"..LINES\" "
                       "PARAMS=\"nosuch=orderid\"/></DATASETS>"));
        exec(action(992, 991, "DEFAULT", "<ACTION RIGHT=\"FALSE\"/>"));
        // An action whose second data set names an alias its data set does not have.
        exec(action(993, 991, "NOALIAS",
                    "<ACTION RIGHT=\"FALSE\"><DATASETS><DATASET ERI=\"..BROWSEDS\" DEFAULTALIAS=\"DEFAULT\"/>"
                    "<DATASET ERI=\"..LINES\" DEFAULTALIAS=\"NOSUCH\"/></DATASETS></ACTION>"));
        // A find whose main data set has a menu of its own and a double-click command, as its
        // detail has (a detail's is never run); another whose menu names no action.
        exec(attribute(992, "MENUFIND", "菜单查找",
                       "<DATASETS><DATASET ERI=\"..BROWSEDS\" TITLE=\"订单\" DEFAULTALIAS=\"DEFAULT\" "
                       "MENUERI=\"_PP.FND.ORDERS\" MENUACTION=\"DEFAULT\" DOUBLECLICKCMD=\" FNDFRESH \"/>"
                       "<DATASET ERI=\"..LINES\" TITLE=\"明细\" PARAMS=\"orderid=orderid\" "
                       "DOUBLECLICKCMD=\"FNDFRESH\"/></DATASETS>"));
        exec(action(994, 992, "DEFAULT", "<ACTION RIGHT=\"FALSE\"/>"));
        exec(attribute(993, "HALFMENU", "半菜单查找",
                       "<DATASETS><DATASET ERI=\"..BROWSEDS\" DEFAULTALIAS=\"DEFAULT\" "
                       "MENUERI=\"_PP.FND.ORDERS\"/></DATASETS>"));
        exec(action(995, 993, "DEFAULT", "<ACTION RIGHT=\"FALSE\"/>"));
        // The find page's menu and the main data set's own.
        profile.writeHomeFile(
            QStringLiteral("XML/_PP_FND.xml"),
            QStringLiteral("<ENTITY CODE=\"FND\" NAME=\"查找\">"
                           "<ATTRIBUTE CODE=\"REQMTB\" PROGID=\"PPDomainMenuAndToolBarReqLMC\"><COMMANDS>"
                           "<CMD CODE=\"FNDFRESH\" VERB=\"FndFresh\" NAME=\"刷新\"/></COMMANDS><ACTIONS>"
                           "<ACTION CODE=\"DEFAULT\"><MENU><GROUP INDEX=\"1\"><ITEM COMMAND=\"FNDFRESH\"/>"
                           "</GROUP></MENU></ACTION></ACTIONS></ATTRIBUTE>"
                           "<ATTRIBUTE CODE=\"ORDERS\" PROGID=\"PPDomainMenuAndToolBarReqLMC\"><COMMANDS>"
                           "<CMD CODE=\"ORDERNOTE\" VERB=\"OrderNote\" NAME=\"备注\"/></COMMANDS><ACTIONS>"
                           "<ACTION CODE=\"DEFAULT\"><MENU><GROUP INDEX=\"1\"><ITEM COMMAND=\"ORDERNOTE\"/>"
                           "</GROUP></MENU></ACTION></ACTIONS></ATTRIBUTE></ENTITY>"));
        ASSERT_NE(login("admin", "admin"), nullptr);
        order = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))->GetEntity(QStringLiteral("ORDER"));
        window = std::make_unique<TPPSheet>();
        sheet = std::make_unique<PPDomainSheetSvr>(order, QStringLiteral("SHEET"), window.get());
    }
    void TearDown() override {
        sheet.reset();
        window.reset();
        DataSetWorld::TearDown();
    }
    // A find service on the sheet, which destroys it.
    PPDomainFindSvr* make() {
        PPClassMaker maker = PPClassRegistry::find(QStringLiteral("PPDomainFindSvr"));
        return maker ? qobject_cast<PPDomainFindSvr*>(maker(order, QStringLiteral("FIND"), sheet.get())) : nullptr;
    }
    void run(PPDomainFindSvr* find, const char* verb, const char* eri = "QVDEMO.ORDER.FIND",
             const char* actionCode = "DEFAULT") {
        PPCommand command(QString::fromLatin1(eri), QString::fromLatin1(actionCode), QString::fromLatin1(verb));
        PPDataPack packet(dptCommand);
        find->DoCommand(&command, &packet);
    }
    PPDomainFindSvr* opened(const char* eri = "QVDEMO.ORDER.FIND", const char* actionCode = "DEFAULT") {
        PPDomainFindSvr* find = make();
        if (find)
            run(find, "FndOpen", eri, actionCode);
        return find;
    }
    static int rows(PPDomainDataSetSvr* service) {
        return service->GetHasData() ? service->GetDataSet()->GetDS()->recordCount() : 0;
    }

    PPEntity* order = nullptr;
    std::unique_ptr<TPPSheet> window;
    std::unique_ptr<PPDomainSheetSvr> sheet;
};

} // namespace

TEST_F(FindWorld, TheLibraryRegistersTheServiceWhichOpensItsPageOnTheSheet) {
    ASSERT_NE(PPClassRegistry::find(QStringLiteral(" ppdomainfindsvr ")), nullptr);
    PPDomainFindSvr* find = make();
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->ServiceOption, 4);
    EXPECT_EQ(find->ParentControl, find->GetTabSheet());
    EXPECT_EQ(window->PageControl1->indexOf(find->GetTabSheet()), 0);
    EXPECT_EQ(find->GetFrame()->parentWidget(), find->GetTabSheet());
    EXPECT_EQ(find->GetDataSetCount(), 0);
    EXPECT_EQ(find->GetCurDataSetSvr(), nullptr);
    EXPECT_TRUE(find->CanClose());
    // Without a sheet there is no page to open.
    EXPECT_EQ(errorText([&] { PPDomainFindSvr(order, QStringLiteral("FIND"), nullptr); }), QStringLiteral("没有页面"));
}

TEST_F(FindWorld, OpeningBuildsOneFrameAndServicePerDataSetAndRetrievesNothing) {
    const struct {
        const char* action;
        QStringList titles;
        int main;
    } cases[] = {
        {"DEFAULT", {"客户", "订单", "明细"}, 1}, {"ONE", {"订单"}, 0}, // the action's own DATASETS
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        PPDomainFindSvr* find = opened("QVDEMO.ORDER.FIND", c.action);
        ASSERT_NE(find, nullptr);
        ASSERT_TRUE(find->IsOpened());
        const int n = int(c.titles.size());
        ASSERT_EQ(find->GetDataSetCount(), n);
        EXPECT_EQ(find->GetMainIndex(), c.main);
        EXPECT_EQ(find->GetCurDataSetSvr(), find->GetDataSetSvr(c.main));
        EXPECT_EQ(find->GetDataSetSvr(n), nullptr);
        EXPECT_EQ(find->GetDataSetSvr(-1), nullptr);
        TPPFrameDomainFind* page = find->GetFrame();
        ASSERT_EQ(page->GetDataSetFrameCount(), n);
        EXPECT_EQ(page->GetSplitterCount(), n - 1);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(find->GetDataSetTitle(i), c.titles[i]);
            EXPECT_EQ(page->GetDataSetFrame(i)->objectName(), QStringLiteral("DSFrame") + QString::number(i));
            EXPECT_EQ(page->GetDataSetFrame(i)->GetDataSetSvr(), find->GetDataSetSvr(i));
            EXPECT_EQ(page->GetDataSetFrame(i)->GetTitle(), c.titles[i]);
            EXPECT_FALSE(find->GetDataSetSvr(i)->GetHasData());
        }
        for (int i = 0; i + 1 < n; ++i)
            EXPECT_EQ(page->GetSplitter(i)->objectName(), QStringLiteral("DSSplitter") + QString::number(i));
        const int tab = window->PageControl1->indexOf(find->GetTabSheet());
        EXPECT_EQ(window->PageControl1->tabText(tab), QStringLiteral("订单查找"));
        // A second opening changes nothing.
        PPDomainDataSetSvr* first = find->GetDataSetSvr(0);
        run(find, "FndOpen", "QVDEMO.ORDER.FIND", "DEFAULT");
        EXPECT_EQ(find->GetDataSetCount(), n);
        EXPECT_EQ(find->GetDataSetSvr(0), first);
    }
}

TEST_F(FindWorld, DetailsWithParamsFollowTheMainRecordAndTheOthersKeepTheirRows) {
    PPDomainFindSvr* find = opened();
    ASSERT_NE(find, nullptr);
    ASSERT_EQ(find->GetDataSetCount(), 3);
    PPDomainDataSetSvr* customers = find->GetDataSetSvr(0);
    PPDomainDataSetSvr* orders = find->GetDataSetSvr(1);
    PPDomainDataSetSvr* lines = find->GetDataSetSvr(2);
    customers->Retrieve();
    const int customerRows = rows(customers);
    ASSERT_GT(customerRows, 0);
    run(find, "FndFresh");
    ASSERT_EQ(rows(orders), 3);
    const struct {
        int steps; // moves of the main data set's cursor before the look
        const char* orderid;
        QStringList products;
    } cases[] = {
        {0, "1", {"螺丝 M6", "螺母 M6"}},
        {1, "2", {"电源模块"}},
        {1, "3", {"Cable 2m", "Adapter", "Box"}},
        {-2, "1", {"螺丝 M6", "螺母 M6"}},
    };
    QVTable* main = orders->GetDataSet()->GetDS();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orderid);
        for (int s = 0; s < c.steps; ++s)
            main->next();
        for (int s = 0; s > c.steps; --s)
            main->prior();
        EXPECT_EQ(main->fieldByName(QStringLiteral("orderid")).asString(), QString::fromLatin1(c.orderid));
        EXPECT_EQ(lines->GetDataSet()->GetParams()->GetParams(QStringLiteral("orderid")),
                  QString::fromLatin1(c.orderid));
        EXPECT_EQ(column(lines->GetDataSet(), "product"), c.products);
        EXPECT_EQ(rows(customers), customerRows);
    }
}

TEST_F(FindWorld, ACancelledConditionDialogRetrievesNothingButRefreshesTheDetails) {
    PPDomainFindSvr* find = opened();
    ASSERT_NE(find, nullptr);
    PPDomainDataSetSvr* orders = find->GetDataSetSvr(1);
    PPDomainDataSetSvr* lines = find->GetDataSetSvr(2);
    run(find, "FndFresh");
    ASSERT_EQ(rows(lines), 2);
    lines->clearRecords();
    // A retrieval now would show two orders.
    exec(QStringLiteral("delete from t_order where orderid = 3"));
    bool asked = false;
    onModal<TPPDataSetCond>([&](TPPDataSetCond* dialog) {
        asked = true;
        PPDataSetCondEditor* e = dialog->Editor();
        ASSERT_TRUE(QTest::qWaitFor([&] { return e->GetLoaded(); }));
        dialog->cxButton4->click();
    });
    run(find, "FndRetrieve");
    EXPECT_TRUE(asked);
    EXPECT_EQ(rows(orders), 3);
    EXPECT_EQ(column(lines->GetDataSet(), "product"), (QStringList{"螺丝 M6", "螺母 M6"}));
}

TEST_F(FindWorld, AMainRetrievalWithoutRowsEmptiesEveryDetail) {
    PPDomainFindSvr* find = opened();
    ASSERT_NE(find, nullptr);
    PPDomainDataSetSvr* customers = find->GetDataSetSvr(0);
    PPDomainDataSetSvr* lines = find->GetDataSetSvr(2);
    customers->Retrieve();
    lines->GetDataSet()->GetParams()->SetParams(QStringLiteral("orderid"), QStringLiteral("3"));
    lines->Retrieve();
    ASSERT_GT(rows(customers), 0);
    ASSERT_EQ(rows(lines), 3);
    exec(QStringLiteral("delete from t_orderline"));
    exec(QStringLiteral("delete from t_order"));
    run(find, "FndFresh");
    EXPECT_EQ(rows(find->GetCurDataSetSvr()), 0);
    EXPECT_EQ(rows(customers), 0);
    EXPECT_EQ(rows(lines), 0);
    PPDataPack packet(dptCommand);
    find->PrepareSelectedIDs(&packet);
    EXPECT_EQ(packet.GetIDsOfERI(QStringLiteral("QVDEMO.ORDER.FIND")), QString());
}

TEST_F(FindWorld, VerbsAreEnabledByTheMainDataSetAndItsFormats) {
    PPDomainFindSvr* closed = make();
    PPDomainFindSvr* plain = opened();
    PPDomainFindSvr* formats = opened("QVDEMO.ORDER.FIND", "ONE");
    ASSERT_TRUE(closed && plain && formats);
    const struct {
        const char* verb;
        bool closed, plain, formats;
    } cases[] = {
        {"GMTFndOpen", true, true, true},           {"FndRetrieve", true, true, true},
        {"FndReFresh", true, true, true},           {"FndResOrder", false, true, true},
        {"FndSaveAS", false, false, true},          {"FndPrint", false, false, true},
        {"FndPrintShowDialog", false, false, true}, {"FndPrintPreview", false, false, true},
        {"FndSetFormat", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verb);
        const std::pair<PPDomainFindSvr*, bool> services[] = {
            {closed, c.closed}, {plain, c.plain}, {formats, c.formats}};
        for (const auto& [service, enabled] : services) {
            PPCommand command(QString(), QString(), QString::fromLatin1(c.verb));
            command.EnabledState = !enabled;
            service->UpdCommand(&command);
            EXPECT_EQ(command.EnabledState, enabled);
        }
    }
    // Verbs of the other spelling are left as they are.
    for (const char* verb : {"FndFresh", "FndOrder", "FndOpen"}) {
        PPCommand command(QString(), QString(), QString::fromLatin1(verb));
        command.EnabledState = false;
        plain->UpdCommand(&command);
        EXPECT_FALSE(command.EnabledState) << verb;
    }
}

TEST_F(FindWorld, PrintVerbsWithoutPrintFormatsDoNothingAndTheDetailsKeepFollowing) {
    PPDomainFindSvr* find = opened();
    ASSERT_NE(find, nullptr);
    run(find, "FndFresh");
    for (const char* verb : {"FndSaveAS", "FndPrint", "FndPrintShowDialog", "FndPrintPreview", "FndSetFormat"})
        run(find, verb);
    EXPECT_TRUE(user.asked.isEmpty()) << user.asked.join(QLatin1Char('|')).toStdString();
    find->GetCurDataSetSvr()->GetDataSet()->GetDS()->next();
    EXPECT_EQ(column(find->GetDataSetSvr(2)->GetDataSet(), "product"), (QStringList{"电源模块"}));
    // With print formats the choice is made among them: codes the data set does not define are
    // refused, in the system message window (the order list defines the format LIST only).
    PPDomainFindSvr* formats = opened("QVDEMO.ORDER.FIND", "ONE");
    run(formats, "FndFresh");
    run(formats, "FndPrint");
    EXPECT_EQ(user.asked, (QStringList{"sys:数据集不存在格式 P1"}));
}

// 显示格式 switches the main list between its grid and its cards; the format of the other kind
// takes the page's host, so the list goes on showing.
TEST_F(FindWorld, ChoosingAFormatOfAnotherKindKeepsTheListOnItsPage) {
    exec(action(996, 990, "CARDS",
                "<ACTION RIGHT=\"FALSE\"><DATASETS><DATASET ERI=\"..BROWSEDS\" TITLE=\"订单\" DEFAULTALIAS=\"DEFAULT\" "
                "DEFAULTFORMAT=\"LIST\" FORMATS=\"LIST~CARD\"/></DATASETS></ACTION>"));
    PPDomainFindSvr* find = opened("QVDEMO.ORDER.FIND", "CARDS");
    ASSERT_NE(find, nullptr);
    run(find, "FndFresh");
    PPDomainDataSetSvr* main = find->GetCurDataSetSvr();
    ASSERT_NE(main, nullptr);
    QWidget* host = main->GetControl();
    ASSERT_NE(host, nullptr);
    const struct {
        const char* answer;
        const char* className;
    } cases[] = {
        {"卡片", "PPDataSetCFormatEQGridCard"},
        {"", "PPDataSetCFormatEQGridCard"}, // cancelled: the cards stay
        {"订单列表", "PPDataSetCFormatEQGrid"},
    };
    for (const auto& c : cases) {
        user.selectAnswer = QString::fromUtf8(c.answer);
        run(find, "FndSetFormat");
        auto* format = dynamic_cast<QObject*>(main->GetFormat());
        ASSERT_NE(format, nullptr) << c.answer;
        EXPECT_EQ(QString::fromLatin1(format->metaObject()->className()), QString::fromLatin1(c.className)) << c.answer;
        EXPECT_EQ(main->GetControl(), host) << c.answer;
        EXPECT_EQ(main->GetFormat()->GetViewRecordIndexes().size(), rows(main)) << c.answer;
    }
    EXPECT_EQ(user.asked.filter(QStringLiteral("select:")).size(), 3);
}

// An opening's error goes to the caller; the service stays unopened and a later opening builds it.
TEST_F(FindWorld, AnOpeningsErrorGoesToTheCaller) {
    PPDomainFindSvr* find = make();
    ASSERT_NE(find, nullptr);
    PPCommand command(QStringLiteral("QVDEMO.ORDER.BADFIND"), QStringLiteral("NOALIAS"), QStringLiteral("FndOpen"));
    EXPECT_EQ(errorText([&] { find->ExeCommand(&command, nullptr); }),
              QStringLiteral("错误数据集语法,无法找到指定的别名:NOSUCH"));
    EXPECT_FALSE(find->IsOpened());
    EXPECT_EQ(find->GetDataSetCount(), 0);
    EXPECT_TRUE(user.asked.isEmpty());
    run(find, "FndOpen", "QVDEMO.ORDER.BADFIND");
    EXPECT_TRUE(find->IsOpened());
    EXPECT_EQ(find->GetFrame()->GetDataSetFrameCount(), 2);
}

TEST_F(FindWorld, AVerbsErrorIsLoggedAndShownAndGoesNoFurther) {
    PPDomainFindSvr* find = make();
    ASSERT_NE(find, nullptr);
    run(find, "FndOpen", "QVDEMO.ORDER.BADFIND");
    ASSERT_EQ(find->GetDataSetCount(), 2);
    run(find, "FndFresh");
    ASSERT_EQ(user.asked.size(), 1);
    EXPECT_EQ(user.asked[0], QStringLiteral("sys:错误数据集语法QVDEMO.ORDER.LINES没有发现指定的参数nosuch"));
    EXPECT_TRUE(market.GetErrorLog()->Text().contains(QStringLiteral("没有发现指定的参数nosuch")));
    // The retrieval itself happened and the busy mark is off again: the next move of the main
    // record is followed, and its error goes to whoever moved it.
    EXPECT_EQ(rows(find->GetCurDataSetSvr()), 3);
    EXPECT_EQ(errorText([&] { find->GetCurDataSetSvr()->GetDataSet()->GetDS()->next(); }),
              QStringLiteral("错误数据集语法QVDEMO.ORDER.LINES没有发现指定的参数nosuch"));
    EXPECT_EQ(user.asked.size(), 1);
}

TEST_F(FindWorld, ColumnFilteringSwitchesAndTheRequirementIsTheFindERI) {
    PPDomainFindSvr* find = opened();
    ASSERT_NE(find, nullptr);
    TPPFrameDomainFindDataSet* first = find->GetFrame()->GetDataSetFrame(0);
    EXPECT_FALSE(first->GetColumnFiltering());
    run(find, "FndColumnFiltering");
    EXPECT_TRUE(first->GetColumnFiltering());
    run(find, "FndColumnFiltering");
    EXPECT_FALSE(first->GetColumnFiltering());
    EXPECT_FALSE(find->GetFrame()->GetDataSetFrame(1)->GetColumnFiltering());
    // Once the grid shows its format, the verb switches the format's option, which the grid and
    // the stored layout follow.
    run(find, "FndFresh");
    auto* grid = dynamic_cast<PPDataSetCFormatEQGrid*>(find->GetDataSetSvr(0)->GetFormat());
    ASSERT_NE(grid, nullptr);
    const bool before = grid->GetColumnFiltering();
    run(find, "FndColumnFiltering");
    EXPECT_EQ(grid->GetColumnFiltering(), !before);
    EXPECT_EQ(first->GetColumnFiltering(), !before);
    run(find, "FndColumnFiltering");
    EXPECT_EQ(grid->GetColumnFiltering(), before);

    const struct {
        const char* eri;
        bool held;
    } cases[] = {{"QVDEMO.ORDER.FIND", true}, {" qvdemo.order.find ", true}, {"QVDEMO.ORDER.BROWSEDS", false}};
    for (const auto& c : cases)
        EXPECT_EQ(find->HasRequirement(QString::fromLatin1(c.eri)), c.held) << c.eri;
    EXPECT_FALSE(find->HasReqAction(QStringLiteral("QVDEMO.ORDER.FIND"), QStringLiteral("DEFAULT")));
}

TEST_F(FindWorld, TheSheetTakesThePageAwayWithTheService) {
    PPDomainFindSvr* find = opened();
    ASSERT_NE(find, nullptr);
    QPointer<QWidget> page = find->GetTabSheet();
    QPointer<TPPFrameDomainFind> frame = find->GetFrame();
    QPointer<TPPFrameDomainFindDataSet> dataSetFrame = frame->GetDataSetFrame(1);
    ASSERT_EQ(window->PageControl1->count(), 1);
    sheet.reset();
    EXPECT_TRUE(page.isNull());
    EXPECT_TRUE(frame.isNull());
    EXPECT_TRUE(dataSetFrame.isNull());
    EXPECT_EQ(window->PageControl1->count(), 0);
}

// Activating the page shows the find menu run by the service and, when the main data set's node
// names a menu and its action, that menu run by the global commands; deactivating takes both
// off again.
TEST_F(FindWorld, PageActiveShowsTheFindMenuAndTheMainDataSetsOwnAndPageDeactiveHidesThem) {
    auto* menus = qobject_cast<PPDomainMenuAndToolBarSvr*>(pp->MenuAndToolBarSvr);
    ASSERT_NE(menus, nullptr);
    const struct {
        const char* eri;
        bool ownMenu;
    } cases[] = {
        {"QVDEMO.ORDER.FIND", false},     // the main data set names no menu
        {"QVDEMO.ORDER.MENUFIND", true},  // menu and action
        {"QVDEMO.ORDER.HALFMENU", false}, // a menu without an action
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eri);
        PPDomainFindSvr* find = opened(c.eri);
        ASSERT_NE(find, nullptr);
        find->PageActive();
        PPDomainMenuAndToolBarIReq* page =
            menus->GetMTBRequirement(QStringLiteral("_PP.FND.REQMTB"), QStringLiteral("DEFAULT"));
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->Attached);
        EXPECT_EQ(page->ExeService, find);
        EXPECT_EQ(page->EnvService, find);
        EXPECT_EQ(page->Index, 10);
        PPDomainMenuAndToolBarIReq* own =
            menus->GetMTBRequirement(QStringLiteral("_PP.FND.ORDERS"), QStringLiteral("DEFAULT"));
        EXPECT_EQ(own && own->Attached, c.ownMenu);
        if (c.ownMenu) {
            EXPECT_EQ(own->ExeService, static_cast<PPService*>(pp->GlobleCommandSvr));
            EXPECT_EQ(own->EnvService, find);
            EXPECT_EQ(own->Index, 1);
        }
        find->PageDeactive();
        EXPECT_FALSE(page->Attached);
        EXPECT_EQ(page->ExeService, nullptr);
        EXPECT_EQ(page->EnvService, nullptr);
        EXPECT_FALSE(own && own->Attached);
    }
}

// A page closed while it is active takes its menus with it: none of them still runs the service
// that went.
TEST_F(FindWorld, APageClosedWhileActiveLeavesNoMenuOnTheServiceThatWent) {
    auto* menus = qobject_cast<PPDomainMenuAndToolBarSvr*>(pp->MenuAndToolBarSvr);
    ASSERT_NE(menus, nullptr);
    PPDomainFindSvr* find = opened("QVDEMO.ORDER.MENUFIND");
    ASSERT_NE(find, nullptr);
    find->PageActive();
    PPDomainMenuAndToolBarIReq* page =
        menus->GetMTBRequirement(QStringLiteral("_PP.FND.REQMTB"), QStringLiteral("DEFAULT"));
    PPDomainMenuAndToolBarIReq* own =
        menus->GetMTBRequirement(QStringLiteral("_PP.FND.ORDERS"), QStringLiteral("DEFAULT"));
    ASSERT_TRUE(page && own && page->Attached && own->Attached);
    delete find;
    for (PPDomainMenuAndToolBarIReq* menu : {page, own}) {
        EXPECT_FALSE(menu->Attached);
        EXPECT_NE(menu->ExeService, static_cast<PPService*>(find));
        EXPECT_NE(menu->EnvService, static_cast<PPService*>(find));
    }
}

TEST_F(FindWorld, PageActiveBringsTheDetailsToTheMainRecord) {
    PPDomainFindSvr* find = opened();
    ASSERT_NE(find, nullptr);
    run(find, "FndFresh");
    PPDomainDataSetSvr* orders = find->GetCurDataSetSvr();
    PPDomainDataSetSvr* lines = find->GetDataSetSvr(2);
    orders->GetDataSet()->GetDS()->last();
    lines->clearRecords();
    find->PageActive();
    EXPECT_EQ(column(lines->GetDataSet(), "product"), (QStringList{"Cable 2m", "Adapter", "Box"}));
}

// A double click on a grid's row runs the DOUBLECLICKCMD of the main data set's node through the
// shown menus; a detail's command is not run.
TEST_F(FindWorld, ADoubleClickOnTheMainGridRunsItsCommandAndOnADetailNothing) {
    auto* menus = qobject_cast<PPDomainMenuAndToolBarSvr*>(pp->MenuAndToolBarSvr);
    ASSERT_NE(menus, nullptr);
    PPDomainFindSvr* find = opened("QVDEMO.ORDER.MENUFIND");
    ASSERT_NE(find, nullptr);
    window->resize(900, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    find->PageActive();
    menus->Fresh();
    PPDomainDataSetSvr* orders = find->GetCurDataSetSvr();
    // Grids showing a column each.
    orders->GetFormat()->SetFormatStr(
        QStringLiteral("<FORMAT><OBJECT TYPE='COL' CODE='orderid' LABEL='ID'/></FORMAT>"));
    find->GetDataSetSvr(1)->GetFormat()->SetFormatStr(
        QStringLiteral("<FORMAT><OBJECT TYPE='COL' CODE='product' LABEL='产品'/></FORMAT>"));
    run(find, "FndFresh");
    ASSERT_EQ(rows(orders), 3);
    // A retrieval now would show two orders.
    exec(QStringLiteral("delete from t_order where orderid = 3"));
    const struct {
        int frame;
        int orders; // rows of the main data set after the double click
    } cases[] = {{1, 3}, {0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        auto* format = dynamic_cast<PPDataSetCFormatEQGrid*>(find->GetDataSetSvr(c.frame)->GetFormat());
        ASSERT_NE(format, nullptr);
        QTableView* grid = format->GetGridView();
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(grid->model() && grid->model()->rowCount() > 0);
        // The first row's first shown cell.
        QRect cell;
        for (int col = 0; col < grid->model()->columnCount() && cell.isEmpty(); ++col)
            cell = grid->visualRect(grid->model()->index(0, col));
        ASSERT_FALSE(cell.isEmpty());
        // A double click follows a click, as the user's does.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        EXPECT_EQ(rows(orders), c.orders);
    }
    EXPECT_TRUE(user.asked.isEmpty()) << user.asked.join(QLatin1Char('|')).toStdString();
    find->PageDeactive();
}

// "FndOrder" opens the sort window on the main data set: what is chosen there sorts it, a closed
// window leaves it; a find without a main data set opens none.
TEST_F(FindWorld, FndOrderSortsTheMainDataSetThroughTheSortWindow) {
    PPDomainFindSvr* find = opened();
    ASSERT_NE(find, nullptr);
    PPDomainDataSetSvr* orders = find->GetCurDataSetSvr();
    // The columns the sort window offers are the format's.
    orders->GetFormat()->SetFormatStr(QStringLiteral("<FORMAT><OBJECT TYPE='COL' CODE='orderid' LABEL='ID'/>"
                                                     "<OBJECT TYPE='COL' CODE='amount' LABEL='金额'/></FORMAT>"));
    run(find, "FndFresh");
    ASSERT_EQ(column(orders->GetDataSet(), "orderid"), (QStringList{"1", "2", "3"}));
    const struct {
        const char* column; // chosen in the first row; none: the window is closed
        bool up;
        QStringList order;
    } cases[] = {
        {nullptr, true, {"1", "2", "3"}},
        {"ID", false, {"3", "2", "1"}},
        {"ID", true, {"1", "2", "3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column ? c.column : "closed");
        bool shown = false;
        onModal<TPPDataSetSort>([&](TPPDataSetSort* w) {
            shown = true;
            if (!c.column) {
                w->cxButton2->click();
                return;
            }
            QComboBox* columns = w->GetRow(0)->ComboBox1;
            columns->setCurrentIndex(columns->findText(QString::fromUtf8(c.column)));
            ASSERT_GE(columns->currentIndex(), 0);
            w->GetRow(0)->CheckBox1->setChecked(c.up);
            w->cxButton1->click();
        });
        run(find, "FndOrder");
        EXPECT_TRUE(shown);
        EXPECT_EQ(column(orders->GetDataSet(), "orderid"), c.order);
    }
    // No main data set: no window (one that opened would be closed and noted here).
    PPDomainFindSvr* closed = make();
    ASSERT_NE(closed, nullptr);
    bool opened = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&opened] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            opened = true;
            w->close();
        }
    });
    guard.start(0);
    run(closed, "FndOrder");
    QTest::qWait(10);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(user.asked.isEmpty()) << user.asked.join(QLatin1Char('|')).toStdString();
}

// The record service tells every page what it changed: the find page's data sets of that entity
// take it at once (no 刷新 needed), the main grid's cursor stays on the user's order where the
// order is still there, and the lines follow the order the cursor is on.
TEST_F(FindWorld, TheRecordServicesPacketsUpdateTheRowsAndTheLinesFollowTheCurrentOrder) {
    PPDomainFindSvr* find = opened();
    ASSERT_NE(find, nullptr);
    PPDomainDataSetSvr* orders = find->GetDataSetSvr(1);
    PPDomainDataSetSvr* lines = find->GetDataSetSvr(2);
    const struct {
        PPDataPackType type;
        const char* source;
        QStringList ids, statuses;
        const char* current; // the main grid's order afterwards
        QStringList products;
    } cases[] = {
        {dptStatus, "QVDEMO.ORDER.DATAOP", {"1", "2", "3"}, {"7", "7", "1"}, "2", {"电源模块"}},
        {dptDeleted, "QVDEMO.ORDER.DATA", {"1", "3"}, {"7", "1"}, "3", {"Cable 2m", "Adapter", "Box"}},
        {dptStatus, "QVDEMO.CUSTOMER.DATA", {"1", "2", "3"}, {"7", "1", "1"}, "2", {"电源模块"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        run(find, "FndFresh");
        QVTable* main = orders->GetDataSet()->GetDS();
        main->next();
        ASSERT_EQ(column(lines->GetDataSet(), "product"), QStringList{"电源模块"});
        PPDataPack packet(c.type);
        packet.SetSource(nullptr, QLatin1String(c.source), QString());
        packet.SetIDsOfERI(QLatin1String(c.source), QStringLiteral("2"));
        packet.SetPropOfIDs(QLatin1String(c.source), {QStringLiteral("2")}, QStringLiteral("estatus"),
                            QStringLiteral("7"));
        sheet->BroadcastMsg(&packet);
        EXPECT_EQ(main->fieldByName(QStringLiteral("orderid")).asString(), QLatin1String(c.current));
        EXPECT_EQ(column(lines->GetDataSet(), "product"), c.products);
        EXPECT_FALSE(orders->GetControlsDisabled());
        // Read last: reading walks the main cursor, which the lines follow.
        EXPECT_EQ(column(orders->GetDataSet(), "orderid"), c.ids);
        EXPECT_EQ(column(orders->GetDataSet(), "estatus"), c.statuses);
    }
}

// The sample's order find page: the orders above their lines, which follow the current order.
TEST_F(FindWorld, TheSamplesOrderFindPageShowsTheLinesOfTheCurrentOrder) {
    PPDomainFindSvr* find = opened("QVDEMO.ORDER.QUERY");
    ASSERT_NE(find, nullptr);
    ASSERT_EQ(find->GetDataSetCount(), 2);
    EXPECT_EQ(find->GetFrame()->GetSplitterCount(), 1);
    run(find, "FndFresh", "QVDEMO.ORDER.QUERY");
    EXPECT_EQ(rows(find->GetCurDataSetSvr()), 3);
    QVTable* main = find->GetCurDataSetSvr()->GetDataSet()->GetDS();
    for (const QStringList& products : {QStringList{"螺丝 M6", "螺母 M6"}, QStringList{"电源模块"}}) {
        EXPECT_EQ(column(find->GetDataSetSvr(1)->GetDataSet(), "product"), products);
        main->next();
    }
}
