// Data-set lists of the browser over the sample enterprise: the sample's order list with its
// condition bar, the first selection's default conditions, the item's vocabulary, its verbs and
// their rights, the navigators, double clicks and packets.
#include "BrowserTestWorld.h"
#include "tests/client/UserTestWorld.h"

#include "client/base/conditions/TPPDataSetCond.h"
#include "client/base/conditions/TPPDataSetCond_Param.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormatEQGrid.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemDataSet.h"
#include "client/browse/browser/PPParamMngr.h"
#include "client/browse/browser/TPPFrameViewItemCondition.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// Lists of the sample's order list data set in a group of their own; the first is ORDERS.
const char* const listView =
    "<ITEM TYPE=\"FOLDER\"><ITEM TYPE=\"FOLDER\" LABEL=\"组\">"
    "<ITEM TYPE=\"DATASET\" ID=\"ORDERS\" LABEL=\"订单\" ERI=\".ORDER.BRSLIST\" ALIASES=\"DEFAULT\" FORMATES=\"LIST\" "
    "SHOWCONDFRM=\" true \" PATH=\"T\" DOUBLECLICKCMD=\"BRSNEXT\" PARAMS=\"custcode=&apos;C00&apos; + "
    "1~orderdate=&apos;&apos;\">"
    "<LINKER PARAM=\"orderid\" VALUEEXP=\"orderid\" VIEWID=\"LINES\" FIELDS=\"ecode\"/>"
    "<LINKER PARAM=\"orderid\" VALUEEXP=\"orderid\" VIEWID=\"EMPTYLINES\" FIELDS=\" ECODE ~amount\"/>"
    "<NEXT PARAM=\"orderid\" VALUEEXP=\"orderid\" VIEWID=\"LINES\"/>"
    "<DETAIL ID=\"D1\" SIDE=\"RIGHT\" PARAMVALUE=\"orderid\" ERI=\".ORDER.EDIT\" ACTION=\"VIEW\"/><DETAIL ID=\"D2\"/>"
    "<DOUBLECLICK>"
    "<COMMANDS CONDITION=\"1 == 2\" IDEXP=\"orderid\" ERI=\".ORDER.EDIT\"/>"
    "<COMMANDS FIELD=\"amount\" IDEXP=\"orderid\" ERI=\".ORDER.EDIT\"/>"
    "<COMMANDS FIELD=\" \" FIELDS=\"ecode~custcode\" IDEXP=\"&apos;&apos;\" ERI=\".ORDER.EDIT\"/>"
    "<COMMANDS CONDITION=\"amount &gt;= 800\" FIELD=\"customername\" IDEXP=\"orderid\" ERI=\".ORDER.EDIT\">"
    "<CMD VERB=\"BrsHomePage\" DOMAIN=\".ENTERPRISE.VIEW\" ACTION=\"LISTS\"/></COMMANDS>"
    "</DOUBLECLICK></ITEM>"
    "<ITEM TYPE=\"DATASET\" ID=\"LINES\" LABEL=\"明细\" ERI=\".ORDER.LINES\" SHOWCONDFRM=\"YES\" PATH=\"L\"/>"
    "<ITEM TYPE=\"DATASET\" ID=\"EMPTYLINES\" LABEL=\"空明细\" ERI=\".ORDER.LINES\" PATH=\"E\"/>"
    "</ITEM></ITEM>";

// Fixture for the plain lists. LISTS holds ORDERS, whose linkers and NEXT lead to LINES and
// EMPTYLINES, both over the same order lines; BADTIMER holds an item that cannot be read. The
// helpers reach through the service to the item, its condition editors and the rows it shows, so
// they need a view to be open.
class DataSetItemTest : public BrowserWorld {
protected:
    std::vector<std::pair<QString, QString>> views() const override {
        // The text is a plain char array with Chinese labels, so it has to be decoded as UTF-8
        // explicitly.
        return {{QStringLiteral("LISTS"), QString::fromUtf8(listView)},
                {QStringLiteral("BADTIMER"),
                 QStringLiteral("<ITEM TYPE=\"FOLDER\"><ITEM TYPE=\"FOLDER\" LABEL=\"组\"><ITEM TYPE=\"DATASET\" "
                                "ID=\"X\" ERI=\".ORDER.BRSLIST\"><TIMER INTERVAL=\"often\"/></ITEM></ITEM></ITEM>")}};
    }
    // Gives null when the ID is unknown or belongs to an item of another type, such as a folder.
    PPDomainBrowserReqRes_ViewItemDataSet* item(PPDomainBrowserSvr* service, const char* id) {
        return qobject_cast<PPDomainBrowserReqRes_ViewItemDataSet*>(
            resourceOf(service)->GetRoot()->FindItemByID(QLatin1String(id)));
    }
    // Finds the input of a parameter in the condition bar by the parameter's code. The item must
    // already have its bar, as nothing is checked for null on the way.
    static TPPDataSetCond_Param* editor(PPDomainBrowserReqRes_ViewItemDataSet* list, const char* code) {
        return list->GetConditionBar()->GetParamMngr()->GetParams()->Find(QLatin1String(code));
    }
    // "<closed>" keeps a list that was not retrieved apart from one that was retrieved without
    // rows, which gives an empty list.
    static QStringList codes(PPDomainBrowserReqRes_ViewItemDataSet* list) {
        PCDataSet* ds = list->GetService()->GetDataSet();
        return ds->GetDS() && ds->GetDS()->active() ? column(ds, "ecode") : QStringList{"<closed>"};
    }
    // Being a member, it is installed before SetUp runs and stays until after TearDown, so
    // questions and beeps of the whole test, login included, end up here and no real dialog waits
    // for an answer.
    ScriptedUserInstalled user;
};

TEST_F(DataSetItemTest, TheSampleOrderListRetrievesWhatTheBarSays) {
    PPDomainBrowserSvr* service = opened();
    ASSERT_NE(service, nullptr);
    // Selecting the item is what creates its service and its bar, so this has to come before the
    // checks on them.
    service->FocusItemByID(QStringLiteral("ORDERLIST"));
    ASSERT_EQ(currentID(service), QStringLiteral("ORDERLIST"));
    PPDomainBrowserReqRes_ViewItemDataSet* list = item(service, "ORDERLIST");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(tabCaption(service).contains(QStringLiteral("订单列表")), true);
    // No default conditions saved: the first selection shows an empty grid.
    EXPECT_EQ(codes(list), QStringList{"<closed>"});
    TPPFrameViewItemCondition* bar = list->GetConditionBar();
    ASSERT_NE(bar, nullptr);
    // The bar is not only created but placed in the frame's top panel.
    EXPECT_EQ(resourceOf(service)->GetResFrame()->GetTopControl(), bar);
    EXPECT_EQ(list->GetConditionBar()->GetParamMngr()->GetParams()->Count(), 2);
    EXPECT_EQ(editor(list, "orderdate")->Label1->text(), QStringLiteral("订单日期从"));
    EXPECT_FALSE(editor(list, "orderdate")->BitBtn1->isHidden());
    EXPECT_FALSE(editor(list, "custcode")->BitBtn1->isHidden());
    // Text typed into the bar takes effect only with the button, which passes it to the data set's
    // parameters and retrieves. C002 has a single order, so one number is expected.
    editor(list, "custcode")->MaskEdit1->setText(QStringLiteral("C002"));
    bar->cxButton1->click();
    EXPECT_EQ(codes(list), QStringList{"SO202401-0002"});
    EXPECT_EQ(list->GetService()->GetDataSet()->GetDS()->fieldByName(u"customername").asString(),
              QStringLiteral("江南电子厂"));
    // A refresh from the menu keeps the conditions and shows them in the bar.
    editor(list, "custcode")->MaskEdit1->setText(QStringLiteral("typed"));
    // This verb works from the parameters of the last retrieval and not from the bar. "typed" is
    // therefore ignored, the list stays at C002, and the bar is written back to C002.
    run(service, "BrsReFresh");
    EXPECT_EQ(codes(list), QStringList{"SO202401-0002"});
    EXPECT_EQ(editor(list, "custcode")->MaskEdit1->text(), QStringLiteral("C002"));
    // Hidden, the list gives the top panel up.
    service->FocusItemByID(QStringLiteral("HOMEPAGE"));
    EXPECT_EQ(resourceOf(service)->GetResFrame()->GetTopControl(), nullptr);
}

TEST_F(DataSetItemTest, TheDefinitionIsReadAsWritten) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("LISTS"));
    PPDomainBrowserReqRes_ViewItemDataSet* orders = item(service, "ORDERS");
    PPDomainBrowserReqRes_ViewItemDataSet* lines = item(service, "LINES");
    ASSERT_NE(orders, nullptr);
    ASSERT_NE(lines, nullptr);
    // The definition has " true " for ORDERS and "YES" for LINES: blanks and case are forgiven,
    // but no word other than true switches the bar on.
    EXPECT_TRUE(orders->GetShowCondFrm());
    EXPECT_FALSE(lines->GetShowCondFrm());
    EXPECT_EQ(orders->GetLinkers().size(), 2u);
    EXPECT_NE(orders->GetNext(), nullptr);
    // ORDERS has a NEXT element but no PRE, so the way back is null.
    EXPECT_EQ(orders->GetPre(), nullptr);
    // Two DETAIL elements are written, D1 and D2; the first one counts.
    EXPECT_EQ(orders->GetDetailNode().Attributes(QStringLiteral("ID")), QStringLiteral("D1"));
    // The second linker has FIELDS=" ECODE ~amount". The names are split at "~" and compared
    // without regard to blanks or case, on the side of the definition as well as on that of the
    // caller.
    EXPECT_TRUE(orders->GetLinkers()[1]->HasField(QStringLiteral("amount")));
    EXPECT_TRUE(orders->GetLinkers()[1]->HasField(QStringLiteral(" ecode ")));
    EXPECT_FALSE(orders->GetLinkers()[1]->HasField(QStringLiteral("orderid")));
    // The first item is current: its service exists with the PARAMS set in order.
    ASSERT_EQ(currentID(service), QStringLiteral("ORDERS"));
    PCDataSetParams* params = orders->GetService()->GetDataSet()->GetParams();
    // PARAMS values are expressions: 'C00' + 1 is evaluated to the text C001, not taken literally.
    EXPECT_EQ(params->GetParams(QStringLiteral("custcode")), QStringLiteral("C001"));
    EXPECT_EQ(orders->GetService()->PRINTFORMATS, QString());
    // Saved conditions and formats are kept apart for each item by its PATH: "T" is appended to
    // Alias_ and to Format_ under the view's ERI. Changing PATH would cut a list off from what
    // users saved.
    EXPECT_EQ(orders->GetService()->AliasPath, QStringLiteral(".ENTERPRISE.VIEW:Alias_T"));
    EXPECT_EQ(orders->GetService()->FormatPath, QStringLiteral(".ENTERPRISE.VIEW:Format_T"));
    // An item never selected has no service.
    EXPECT_EQ(lines->GetService(), nullptr);
}

TEST_F(DataSetItemTest, NavigatorsAndTheirCommands) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("LISTS"));
    PPDomainBrowserReqRes_ViewItemDataSet* orders = item(service, "ORDERS");
    ASSERT_NE(orders, nullptr);
    // Without a selection: next disabled; the lines list has no navigator at all.
    PPCommand next(kView, QStringLiteral("LISTS"), QStringLiteral("BrsNext"));
    // UpdCommand writes the state into the command passed in, so the same object is asked again
    // below as the situation changes.
    service->UpdCommand(&next);
    EXPECT_FALSE(next.EnabledState);
    // Disabled but still visible: the item has a NEXT, it only lacks a selected record to start
    // from.
    EXPECT_TRUE(next.isVisible());
    // The definition has set custcode to C001; blanking the input lifts that condition, so all
    // three orders come and row 2 exists.
    editor(orders, "custcode")->MaskEdit1->setText(QString());
    orders->GetConditionBar()->cxButton1->click();
    ASSERT_EQ(codes(orders).size(), 3);
    orders->GetService()->SetSelectedRecNo(QStringLiteral("2"));
    service->UpdCommand(&next);
    EXPECT_TRUE(next.EnabledState);
    // The jump evaluates VALUEEXP on the selected order, passes the result as orderid to LINES,
    // retrieves there and moves the focus.
    run(service, "BrsNext", "LISTS");
    ASSERT_EQ(currentID(service), QStringLiteral("LINES"));
    PPDomainBrowserReqRes_ViewItemDataSet* lines = item(service, "LINES");
    EXPECT_TRUE(lines->GetService()->GetHasData());
    // The target's parameters are its own again after the jump.
    EXPECT_EQ(lines->GetService()->GetDataSet()->GetParams()->GetParams(QStringLiteral("orderid")), QString());
    PPCommand pre(kView, QStringLiteral("LISTS"), QStringLiteral("BrsPre"));
    service->UpdCommand(&pre);
    // LINES defines neither PRE nor NEXT, so both commands disappear instead of being greyed out.
    EXPECT_FALSE(pre.isVisible());
    service->UpdCommand(&next);
    EXPECT_FALSE(next.isVisible());
    // Back on the orders, the shared command shows again.
    service->FocusItemByID(QStringLiteral("ORDERS"));
    // Visibility follows the current item, so a command hidden for LINES must come back for
    // ORDERS.
    service->UpdCommand(&next);
    EXPECT_TRUE(next.isVisible());
}

TEST_F(DataSetItemTest, ACtrlClickRunsEveryLinkerOfTheFieldAndAnEmptyTargetBeeps) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("LISTS"));
    PPDomainBrowserReqRes_ViewItemDataSet* orders = item(service, "ORDERS");
    editor(orders, "custcode")->MaskEdit1->setText(QStringLiteral("C001"));
    orders->GetConditionBar()->cxButton1->click();
    orders->GetService()->SetSelectedRecNo(QStringLiteral("1"));
    // Order 1 has lines; EMPTYLINES, run second, shows the same lines and takes the focus.
    PPDomainBrowserDataSetEventListener* listener = nullptr;
    // The service may have listeners of other kinds, so the browser's own is found by its type. It
    // is called directly below, which spares the test from aiming mouse events at a grid cell.
    for (int i = 0; i < orders->GetService()->GetListenerCount(); ++i)
        if (auto* l = qobject_cast<PPDomainBrowserDataSetEventListener*>(orders->GetService()->GetListener(i)))
            listener = l;
    ASSERT_NE(listener, nullptr);
    QVField* ecode = orders->GetService()->GetDataSet()->GetDS()->findField(u"ecode");
    // A plain click on a linked field must do nothing.
    listener->cellClick(ecode, false, Qt::NoModifier);
    EXPECT_EQ(currentID(service), QStringLiteral("ORDERS"));
    // Both linkers name ecode, so both run in the order they are written: LINES first, then
    // EMPTYLINES, which keeps the focus as the last one with rows.
    listener->cellClick(ecode, false, Qt::ControlModifier);
    EXPECT_EQ(currentID(service), QStringLiteral("EMPTYLINES"));
    // Not being the current item doesn't mean being skipped; the first target was filled as well.
    EXPECT_TRUE(item(service, "LINES")->GetService()->GetHasData());
    EXPECT_TRUE(user.sounds.isEmpty());
    // An order without lines: both targets are left without rows, so four beeps and no focus.
    service->FocusItemByID(QStringLiteral("ORDERS"));
    // The orders on screen stay as they are; only the targets' next retrieval finds nothing.
    exec(QStringLiteral("delete from t_orderline"));
    listener->cellClick(ecode, false, Qt::ControlModifier);
    EXPECT_EQ(currentID(service), QStringLiteral("ORDERS"));
    EXPECT_EQ(user.sounds, (QStringList{"beep", "beep", "beep", "beep"}));
}

TEST_F(DataSetItemTest, ARetrievalThatFailsFromTheBarKeepsWhatWasTyped) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("LISTS"));
    PPDomainBrowserReqRes_ViewItemDataSet* orders = item(service, "ORDERS");
    editor(orders, "custcode")->MaskEdit1->setText(QStringLiteral("C003"));
    editor(orders, "orderdate")->MaskEdit1->setText(QStringLiteral("no date"));
    // With the table gone the retrieval fails whatever the conditions are.
    exec(QStringLiteral("drop table t_order"));
    // DoRetrieve is called directly instead of clicking the button, so the error comes straight
    // back to errorText and does not have to pass through Qt's signal delivery.
    EXPECT_NE(errorText([&] { orders->GetConditionBar()->DoRetrieve(); }), QStringLiteral("<no error>"));
    // A retrieval that works may rewrite the inputs, as the menu's refresh does, but a failed one
    // must leave both texts for the user to correct, even one that is no date.
    EXPECT_EQ(editor(orders, "custcode")->MaskEdit1->text(), QStringLiteral("C003"));
    EXPECT_EQ(editor(orders, "orderdate")->MaskEdit1->text(), QStringLiteral("no date"));
}

} // namespace

namespace {

// Counts the retrievals of the service it follows.
class RetrievalCounter : public PPDataSetEventListener {
public:
    explicit RetrievalCounter(PPDomainDataSetSvr* service) : PPDataSetEventListener(service, QString()) {}
    // Called once a retrieval is over, so the count tells how many took place since the counter
    // was made or last set to 0.
    void afterRetrieve() override { ++count; }
    int count = 0;
};

// The lists' view with the refresh and print verbs taken from its action.
class DataSetItemRightsTest : public DataSetItemTest {
protected:
    // Runs after the view's action was inserted and before the login. The disabled verbs are
    // separated by "~" and written in capitals, while the test sends BrsReFresh and BrsPrint in
    // mixed case.
    void prepare() override {
        exec(QStringLiteral("update s_action set actiondef = replace(actiondef, '<ACTION RIGHT=\"TRUE\">', '<ACTION "
                            "RIGHT=\"TRUE\" DISABLECMDS=\"BRSREFRESH~BRSPRINT\">') where ecode = 'LISTS'"));
    }
};

// Hands out a plain pointer that stays valid until the program ends, because the static vector
// owns the command. Growing the vector moves only the unique_ptrs, so earlier pointers keep
// pointing at their commands.
PPCommand* command(const char* verb) {
    static std::vector<std::unique_ptr<PPCommand>> made;
    made.push_back(std::make_unique<PPCommand>(kView, QStringLiteral("LISTS"), QLatin1String(verb)));
    return made.back().get();
}

} // namespace

TEST_F(DataSetItemRightsTest, AVerbTheActionDisablesIsRefusedBeforeAnythingRuns) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("LISTS"));
    PPDomainBrowserReqRes_ViewItemDataSet* orders = item(service, "ORDERS");
    RetrievalCounter counter(orders->GetService());
    PPDataPack packet(dptCommand);
    // The first two verbs are refused by the action. The other three are allowed but find a closed
    // data set, so they end quietly, without an error, a retrieval or a question.
    const struct {
        const char* verb;
        const char* error;
        int retrievals;
    } cases[] = {
        {"BrsReFresh", "无权限执行此命令", 0}, {"BrsPrint", "无权限执行此命令", 0},
        {"BrsResOrder", "<no error>", 0}, // allowed, but the data set is closed
        {"BrsSaveAS", "<no error>", 0},        {"BrsPrintPreview", "<no error>", 0},
    };
    for (const auto& c : cases) {
        // One counter serves all cases, so it starts from 0 in each.
        counter.count = 0;
        // The verb goes to the item itself, so the refusal checked here is the item's own.
        EXPECT_EQ(errorText([&] { orders->ExeCommand(command(c.verb), &packet); }), QString::fromUtf8(c.error))
            << c.verb;
        EXPECT_EQ(counter.count, c.retrievals) << c.verb;
    }
    // Checked once after the loop: neither a refused nor an allowed verb may have put up a message
    // or a save dialog.
    EXPECT_TRUE(user.asked.isEmpty()) << user.asked.join(QLatin1Char(' ')).toStdString();
}

TEST_F(DataSetItemTest, TheFirstSelectionRetrievesTheUsersDefaultConditionsOnce) {
    // A saved set of conditions with two places to fill, its code and the customer; it serves C002
    // as well, despite the variable's name.
    const QString c003 = QStringLiteral("<ALIAS CODE=\"%1\" NAME=\"x\"><PARAMS><PARAM CODE=\"custcode\" VALUE=\"%2\"/>"
                                        "</PARAMS></ALIAS>");
    // With nothing saved the list stays closed. The set 000 alone is used and shows the order of
    // C003; when 0000 is saved too, it goes before 000 and the order of C002 shows.
    const struct {
        QStringList saved; // code=customer
        QStringList shown;
    } cases[] = {
        {{}, {"<closed>"}},
        {{"000=C003"}, {"SO202401-0003"}},
        {{"000=C003", "0000=C002"}, {"SO202401-0002"}},
    };
    for (const auto& c : cases) {
        // Removes the sets saved by the previous case, which would otherwise decide this one.
        exec(QStringLiteral("delete from s_reportinstance"));
        {
            // A separate service over the same data set does the saving, so the sets exist before
            // the view is opened. It lives only in this block.
            std::unique_ptr<PPDomainDataSetSvr> saver =
                PPDomainDataSetSvr::CreateOf(QStringLiteral("QVDEMO.ORDER.BRSLIST"));
            // Must be the path that the item ORDERS gets from its PATH "T"; sets saved under
            // another path would not be found.
            saver->SetAliasPath(QStringLiteral(".ENTERPRISE.VIEW:Alias_T"));
            for (const QString& entry : c.saved) {
                QString id;
                // An entry such as "000=C003" is cut at the equals sign into the code 000 and the
                // customer C003.
                saver->SaveLoginAlias(id, c003.arg(entry.section('=', 0, 0), entry.section('=', 1)));
            }
        }
        // The defaults are applied at the first selection only, so each case needs a service of
        // its own.
        PPDomainBrowserSvr* service = opened(QStringLiteral("LISTS"));
        PPDomainBrowserReqRes_ViewItemDataSet* orders = item(service, "ORDERS");
        ASSERT_NE(orders, nullptr);
        EXPECT_EQ(codes(orders), c.shown) << c.saved.join(' ').toStdString();
        // Made after the first selection has retrieved, so it counts only what going to LINES and
        // back adds, which must be nothing.
        RetrievalCounter counter(orders->GetService());
        service->FocusItemByID(QStringLiteral("LINES"));
        service->FocusItemByID(QStringLiteral("ORDERS"));
        EXPECT_EQ(counter.count, 0);
        // LINES has no bar of its own, so coming back must put the bar of ORDERS in the top panel
        // again.
        EXPECT_EQ(resourceOf(service)->GetResFrame()->GetTopControl(), orders->GetConditionBar());
        // The sheet owns the service; closing it through the sheet leaves the next case a fresh
        // start.
        sheet->CloseService(service);
    }
}

TEST_F(DataSetItemTest, ACancelledConditionDialogStillWritesTheDefaultSetting) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("LISTS"));
    PPDomainBrowserReqRes_ViewItemDataSet* orders = item(service, "ORDERS");
    const QString section = kView + QStringLiteral("_LISTS");
    PPDataPack packet(dptCommand);
    // The first value has blanks and small letters on purpose, to show that the setting is read
    // loosely but written back as plain TRUE.
    for (const char* setting : {" true ", "FALSE"}) {
        exec(QStringLiteral("delete from s_reportinstance"));
        orders->GetService()->SetAliasPath(orders->GetService()->AliasPath);
        Marketplace->SetLocalParam(section, QStringLiteral("SaveAliasAsDefault"), QLatin1String(setting));
        RetrievalCounter counter(orders->GetService());
        // Queued before the command, since the dialog blocks ExeCommand until Escape closes it.
        onModal<TPPDataSetCond>([](TPPDataSetCond* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        orders->ExeCommand(command("BrsResRetrieve"), &packet);
        // The expected state of the box, worked out in the same loose way: " true " counts as
        // ticked, "FALSE" does not.
        const bool ticked = qv::upTrim(QLatin1String(setting)) == QLatin1String("TRUE");
        // Cancelling must not retrieve, although the setting and the default conditions are still
        // stored.
        EXPECT_EQ(counter.count, 0);
        EXPECT_EQ(Marketplace->GetLocalParam(section, QStringLiteral("SaveAliasAsDefault")),
                  ticked ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        // When ticked, the conditions are saved under 0000, the code that the first selection
        // prefers; otherwise no such set may exist.
        EXPECT_EQ(orders->GetService()->GetAliasContent(QStringLiteral("0000")).isEmpty(), !ticked) << setting;
    }
}

TEST_F(DataSetItemTest, PacketsOfTheListsEntityUpdateItsRowsOthersLeaveThem) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("LISTS"));
    PPDomainBrowserReqRes_ViewItemDataSet* orders = item(service, "ORDERS");
    editor(orders, "custcode")->MaskEdit1->setText(QStringLiteral("C002"));
    orders->GetConditionBar()->cxButton1->click();
    // The row is changed in the database alone, so the list goes on showing SO202401-0002 until
    // something makes it read the row again.
    exec(QStringLiteral("update t_order set ecode = 'SO-NEW' where customerid = 2"));
    // The order of the cases matters. The customer packet must leave the old number standing,
    // which could no longer be seen once the order packet has brought in SO-NEW.
    const struct {
        const char* source;
        QStringList shown;
    } cases[] = {
        {"QVDEMO.CUSTOMER.DATA", {"SO202401-0002"}},
        {"QVDEMO.ORDER.DATA", {"SO-NEW"}},
    };
    for (const auto& c : cases) {
        PPDataPack packet(dptChanged);
        // The source is ORDER.DATA while the list is ORDER.BRSLIST: it is enough that the entity
        // is the same, the attribute may differ.
        packet.SetSource(nullptr, QLatin1String(c.source), QString());
        service->BroadcastMsg(&packet);
        EXPECT_EQ(codes(orders), c.shown) << c.source;
        // Holds for an ignored packet as well as for one that updated the rows.
        EXPECT_FALSE(orders->GetService()->GetControlsDisabled());
    }
}

TEST_F(DataSetItemTest, ADoubleClickWithoutAnApplyingCommandPostsTheItemsVerb) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("LISTS"));
    PPDomainBrowserReqRes_ViewItemDataSet* orders = item(service, "ORDERS");
    editor(orders, "custcode")->MaskEdit1->setText(QStringLiteral("C002"));
    orders->GetConditionBar()->cxButton1->click();
    auto* menus = qobject_cast<PPDomainMenuAndToolBarSvr*>(Marketplace->GetPresentationMngr()->MenuAndToolBarSvr);
    ASSERT_NE(menus, nullptr);
    // Posted commands pile up on the shared menu service, so it is emptied before anything is
    // counted.
    menus->PostedCommands.clear();
    PPDomainBrowserDataSetEventListener* listener = nullptr;
    for (int i = 0; i < orders->GetService()->GetListenerCount(); ++i)
        if (auto* l = qobject_cast<PPDomainBrowserDataSetEventListener*>(orders->GetService()->GetListener(i)))
            listener = l;
    ASSERT_NE(listener, nullptr);
    // Nothing selected: nothing posted.
    listener->dblClickRecord(nullptr);
    EXPECT_TRUE(menus->PostedCommands.empty());
    orders->GetService()->SetSelectedRecNo(QStringLiteral("1"));
    // No COMMANDS applies outside the columns, nor one with a blank ID on the order number; one
    // that runs its commands on the customer name leaves the item's verb unposted.
    const struct {
        const char* field;
        size_t posted;
    } cases[] = {{"", 1}, {"ecode", 1}, {"customername", 0}};
    // An empty name finds no field, and no COMMANDS applies. On ecode the third COMMANDS matches
    // through FIELDS, since its FIELD is blank, but its ID expression is empty, so BRSNEXT is
    // still posted. On customername the condition amount >= 800 holds for this order, its own
    // command runs and nothing is posted.
    for (const auto& c : cases) {
        menus->PostedCommands.clear();
        listener->dblClickRecord(orders->GetService()->GetDataSet()->GetDS()->findField(QString::fromLatin1(c.field)));
        // An assertion and not an expectation, because the first entry is read right after it.
        ASSERT_EQ(menus->PostedCommands.size(), c.posted) << c.field;
        if (c.posted) {
            EXPECT_EQ(menus->PostedCommands[0]->Verb, QStringLiteral("BRSNEXT"));
        }
    }
}

// A keyboard user opens a row with Enter, as a double click on the current cell would: the
// order number's double click posts the item's verb; Shift+Enter and an empty list open nothing.
TEST_F(DataSetItemTest, EnterOnARowOfTheListOpensItAsADoubleClick) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("LISTS"));
    PPDomainBrowserReqRes_ViewItemDataSet* orders = item(service, "ORDERS");
    auto* menus = qobject_cast<PPDomainMenuAndToolBarSvr*>(Marketplace->GetPresentationMngr()->MenuAndToolBarSvr);
    ASSERT_NE(menus, nullptr);
    // NOSUCH matches no customer, so the grid is open but has no row for Enter to act on.
    const struct {
        const char* name;
        const char* customer;
        Qt::KeyboardModifiers modifiers;
        size_t posted;
    } cases[] = {
        {"Enter on an order", "C002", Qt::NoModifier, 1},
        {"Shift+Enter", "C002", Qt::ShiftModifier, 0},
        {"Enter on an empty list", "NOSUCH", Qt::NoModifier, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor(orders, "custcode")->MaskEdit1->setText(QString::fromLatin1(c.customer));
        orders->GetConditionBar()->cxButton1->click();
        // The format is handed out as an interface type, so it is first cast to the format class
        // and then to the grid. It is fetched after the retrieval in each pass.
        auto* grid =
            qobject_cast<PPDataSetCFormatEQGrid*>(dynamic_cast<PPDataSetCFormat*>(orders->GetService()->GetFormat()));
        ASSERT_NE(grid, nullptr);
        ASSERT_NE(grid->GetGridView(), nullptr);
        // The current column decides what Enter does, as with a double click. On ecode the item's
        // verb is posted; customername would run its own command and post nothing.
        grid->SetActiveColName(QStringLiteral("ecode"));
        // Emptied after the retrieval and just before the key, so only what Enter posts is
        // counted.
        menus->PostedCommands.clear();
        QTest::keyClick(grid->GetGridView(), Qt::Key_Return, c.modifiers);
        ASSERT_EQ(menus->PostedCommands.size(), c.posted);
        if (c.posted) {
            EXPECT_EQ(menus->PostedCommands[0]->Verb, QStringLiteral("BRSNEXT"));
            // The test selects no record itself, so by the time the verb is posted the row must
            // have become the selection, or BRSNEXT would have no order to start from.
            EXPECT_EQ(orders->GetService()->GetSelectedIDs().isEmpty(), false);
        }
    }
}

TEST_F(DataSetItemTest, AViewWhoseTimerCannotBeReadDoesNotOpenAndThePreviousStays) {
    PPDomainBrowserSvr* service = opened();
    PPDomainBrowserIReq* shown = service->GetCurReq();
    // The word in INTERVAL fails while the definition is read, and the conversion error reaches
    // the caller with the offending text in it.
    EXPECT_EQ(errorText([&] { run(service, QStringLiteral("BrsOpenView"), QStringLiteral("BADTIMER")); }),
              QStringLiteral("'often' is not a valid integer value"));
    // The same request object must still be current, so the user keeps the view that was open
    // before.
    EXPECT_EQ(service->GetCurReq(), shown);
    // The half-made request must not stay behind in the service's list.
    EXPECT_EQ(service->GetReqCount(), 1);
}
