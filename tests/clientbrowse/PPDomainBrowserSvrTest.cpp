// The browser page over the sample enterprise: the start view as navigation groups and trees,
// the view vocabulary, the navigation pane's width, the routed commands, idle ticks and packets,
// the service's views and tabs, focus by ID, and views that cannot open.
#include "BrowserTestWorld.h"

#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemGraphView.h"
#include "client/browse/browser/TPPFrameDomainBrowser.h"
#include "core/base/PCXML.h"

#include <QTabBar>

namespace {

// A view of one group holding one board, its root's LEFT as given (none when null).
QString leftView(const char* left) {
    // A null pointer and an empty string give different views: leftView(nullptr) writes no LEFT at
    // all, while leftView("") writes LEFT="". The LEFT table has a case for both.
    const QString attribute = left ? QStringLiteral(" LEFT=\"%1\"").arg(QLatin1String(left)) : QString();
    return QStringLiteral("<ITEM TYPE=\"FOLDER\"%1><ITEM TYPE=\"FOLDER\" LABEL=\"组\"><ITEM TYPE=\"GRAPH\" ID=\"B\" "
                          "LABEL=\"板\"/></ITEM></ITEM>")
        .arg(attribute);
}

// An empty group first, a group with a nested folder, an ID shared in two spellings, a type no
// item has, and a board directly under the root.
const char* const shapeView =
    "<ITEM TYPE=\"FOLDER\" ID=\"ROOTID\"><ITEM TYPE=\"TREE\" LABEL=\"空组\"/>"
    "<ITEM TYPE=\"FOLDER\" LABEL=\"第二组\"><ITEM TYPE=\"FOLDER\" LABEL=\"子目录\"><ITEM TYPE=\"GRAPH\" ID=\"DUP\" "
    "LABEL=\"甲\"/></ITEM><ITEM TYPE=\"GRAPH\" ID=\"HOMEPAGE\" LABEL=\"乙\"/><ITEM TYPE=\" graph \" ID=\"dup\" "
    "LABEL=\"丙\"/><ITEM TYPE=\"DATASETX\" LABEL=\"未知\"/></ITEM><ITEM TYPE=\"GRAPH\" ID=\"UNDER\" LABEL=\"根下\"/>"
    "</ITEM>";

// Every call a probe item gets, "ID:call".
QStringList probeLog;

// A view item that shows nothing and writes down the calls it gets. It overrides the calls the
// service passes on, so the log tells which items of a view were reached and in what order.
class ProbeItem : public PPDomainBrowserReqRes_ViewItem {
public:
    using PPDomainBrowserReqRes_ViewItem::PPDomainBrowserReqRes_ViewItem;
    bool HasView() override { return true; }
    // Takes the focus itself and reports success, so a view made of probes gets a current item as
    // it opens: P1 in the DEFAULT view.
    bool FocusFirst() override {
        FocusItem(this);
        return true;
    }
    void Idle() override { note("Idle"); }
    // The verb is logged as the command holds it, not as the caller wrote it: the commands test
    // sends PrbDo and expects "Exe PRBDO".
    void ExeCommand(PPCommand* command, PPDataPack*) override { note("Exe " + command->Verb); }
    // Clears EnabledState for PrbOff and leaves it alone for other verbs, so an enabled answer for
    // PrbOn comes from the caller's own setting. The verb is logged before the test, so both verbs
    // leave a line.
    void UpdCommand(PPCommand* command) override {
        note("Upd " + command->Verb);
        if (command->IsSameVerb(QStringLiteral("PrbOff")))
            command->EnabledState = false;
    }
    void Resize() override { note("Resize"); }
    void PrepareSelectedIDs(PPDataPack*) override { note("Selected"); }
    void BroadcastMsg(PPDataPack*) override { note("Broadcast"); }
    void SetActive(bool active) override { note(active ? "Active" : "Inactive"); }

private:
    // Lines from different items go into one list, which keeps their order across items. logOf
    // cuts a line at its first colon, so a probe's ID must not contain one.
    void note(const QString& call) { probeLog << GetID() + QLatin1Char(':') + call; }
};

// A resource browser that builds probe items for TYPE PROBE, and no root for a root ITEM whose
// NOROOT is TRUE.
class ProbeReqRes : public PPDomainBrowserReqRes {
public:
    using PPDomainBrowserReqRes::PPDomainBrowserReqRes;
    // Builds the probe types itself and hands the rest to the base class, so folders, groups and
    // the normal root in a probe view are the real ones. The comparisons here are exact, so the
    // type has to arrive as upper case without blanks.
    std::unique_ptr<PPDomainBrowserReqRes_ViewItem> CreateNodeByType(const QString& type, const XMLNode& node,
                                                                     PPDomainBrowserReqRes_ViewItem* parent) override {
        if (type == QLatin1String("PROBE"))
            return std::make_unique<ProbeItem>(this, parent, node);
        // The outermost ITEM is asked for as type ROOT although its own TYPE says FOLDER, so the
        // test is on the type passed in and the mark is read from the node. The null answer makes
        // opening the NOROOT view fail.
        if (type == QLatin1String("ROOT") && node.Attributes(QStringLiteral("NOROOT")) == QLatin1String("TRUE"))
            return nullptr;
        return PPDomainBrowserReqRes::CreateNodeByType(type, node, parent);
    }
};

// Static initialisation enters the class under this name. The PROGID of the attribute inserted in
// prepare() must spell it the same, or the probe views would not get this browser.
const PPClassRegistration probeRegistration("TestProbeReqRes", PPMakeWithParam<ProbeReqRes>);

// A requirement that answers CanClose as told and counts the questions.
class ClosingReq : public PPDomainBrowserIReq {
public:
    // The answer is fixed for the object's life. The tab test uses 1 for a page that may close and
    // -1 for one that stops the closing.
    ClosingReq(PPEntity* entity, void* service, int answer)
        : PPDomainBrowserIReq(entity, QStringLiteral("VIEW"), service), answer_(answer) {}
    QWidget* GetFrame() override { return nullptr; }
    QString GetCaption() override { return QString(); }
    void SetActive(bool) override {}
    void Idle() override {}
    void OpenView(const QString&, const QString&) override {}
    void ExeCommand(PPCommand*, PPDataPack*) override {}
    void UpdCommand(PPCommand*) override {}
    // The comma counts the question first and then returns the answer, so asked includes the call
    // that is running.
    int CanClose() override { return ++asked, answer_; }
    void Resize() override {}
    void PrepareSelectedIDs(PPDataPack*) override {}
    int asked = 0;

private:
    int answer_;
};

// The fixture for the service tests. views() gives the action definitions by code, which is the
// name the tests pass to BrsOpenView, and prepare() adds by SQL the rows those pairs cannot
// express: an action without rights and a second attribute with its own browser class.
class BrowserSvrTest : public BrowserWorld {
protected:
    std::vector<std::pair<QString, QString>> views() const override {
        // The L codes feed the LEFT table. L11 has blanks round its number to show that they are
        // trimmed, and BADPOS carries its LEFT on a nested ITEM below the board, with a letter O
        // in place of the zero, so a bad number deep in the tree is met too.
        return {{"L5", leftView("5")},
                {"L10", leftView("10")},
                {"L11", leftView(" 11 ")},
                {"L300", leftView("300")},
                {"L0", leftView("0")},
                {"LEMPTY", leftView("")},
                {"LNONE", leftView(nullptr)},
                {"LX", leftView("x")},
                {"SHAPE", QString::fromUtf8(shapeView)},
                // The server leaves out a folder with nothing in it: no ITEM at all.
                {"NOITEM", QStringLiteral("<ITEM TYPE=\"FOLDER\"><ITEM TYPE=\"FOLDER\" LABEL=\"空\"/></ITEM>")},
                {"BADPOS", QStringLiteral("<ITEM TYPE=\"FOLDER\"><ITEM TYPE=\"FOLDER\"><ITEM TYPE=\"GRAPH\" ID=\"G\">"
                                          "<ITEM LEFT=\" 1O \"/></ITEM></ITEM></ITEM>")}};
    }
    void prepare() override {
        // An action nobody is granted, and a view attribute built by the probe browser.
        exec(QStringLiteral("insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionright, "
                            "estatus) values (950, 48, 'NORIGHT', 'NORIGHT', '<ACTION RIGHT=\"FALSE\">%1</ACTION>', "
                            "'0', 1)")
                 .arg(leftView("")));
        // This attribute is what QVDEMO.ENTERPRISE.PROBE names when a test opens it. Its PROGID
        // leads to ProbeReqRes instead of the ordinary browser.
        exec(QStringLiteral("insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, "
                            "attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) values "
                            "(951, 0, 'PROBE', '探针', '<ATTRIBUTE TYPE=\"PS\" PROGID=\"TestProbeReqRes\" "
                            "SVRERI=\"_PP.BWR.SVRBWR\"/>', '', '6.1', 'admin', '2024-01-02 09:00:00', 'admin', "
                            "'2024-01-02 09:00:00', 1)"));
        // The three probes of DEFAULT sit at different places: P1 in a group, P2 in a folder
        // nested in that group, P3 directly under the root. A broadcast that missed one of these
        // levels would show in the log.
        const char* const probes[][2] = {
            {"DEFAULT", "<ITEM TYPE=\"FOLDER\"><ITEM TYPE=\"FOLDER\" LABEL=\"组\"><ITEM TYPE=\"PROBE\" ID=\"P1\"/>"
                        "<ITEM TYPE=\"FOLDER\"><ITEM TYPE=\"PROBE\" ID=\"P2\"/></ITEM></ITEM>"
                        "<ITEM TYPE=\"PROBE\" ID=\"P3\"/></ITEM>"},
            {"NOROOT", "<ITEM TYPE=\"FOLDER\" NOROOT=\"TRUE\"><ITEM TYPE=\"PROBE\" ID=\"P\"/></ITEM>"}};
        // Action IDs are a separate column from attribute IDs, so starting at 951 does not clash
        // with the attribute of that number. DEFAULT becomes action 951 and NOROOT 952.
        int id = 951;
        for (const auto& probe : probes) {
            // The number fills %1 first; the two strings then go in together as %2 and %3. Filling
            // them in one call keeps a percent sign in a definition from being taken for a place
            // marker.
            exec(QStringLiteral("insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionright, "
                                "estatus) values (%1, 951, '%2', '%2', '<ACTION RIGHT=\"TRUE\">%3</ACTION>', '1', 1)")
                     .arg(id)
                     .arg(QLatin1String(probe[0]), QString::fromUtf8(probe[1])));
            // Role 1 gets the right to the action just inserted. The number goes up here, after
            // its second use, so both rows of a round carry the same ID.
            exec(QStringLiteral("insert into s_roleaction (roleid, actionid) values (1, %1)").arg(id++));
        }
        // The log is a global that outlives a test, so lines left by an earlier test are dropped
        // here.
        probeLog.clear();
    }
    // Gives the IDs of the items that got one call, in the order they got it: "P1:Broadcast"
    // yields "P1" for "Broadcast". The colon in the compared ending makes the whole call name
    // match, not just its tail.
    static QStringList logOf(const QString& call) {
        QStringList out;
        for (const QString& line : probeLog)
            if (line.endsWith(QLatin1Char(':') + call))
                out << line.section(QLatin1Char(':'), 0, 0);
        return out;
    }
};

} // namespace

TEST_F(BrowserSvrTest, TheStartViewOpensItsGroupsWithTheHomeBoardCurrent) {
    PPDomainBrowserSvr* service = opened();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->ServiceOption, 1);
    // The marketplace's pointer is compared as a PPBrowserFocus, so the service is cast to that
    // base first; a base part need not share the address of the whole object.
    EXPECT_EQ(Marketplace->BrowserSvr, static_cast<PPBrowserFocus*>(service));
    PPDomainBrowserReqRes* r = resourceOf(service);
    ASSERT_NE(r, nullptr);
    TPPFrameDomainBrowserRes* frame = r->GetResFrame();
    EXPECT_EQ(groups(r), (QStringList{"开始", "销售管理"}));
    EXPECT_EQ(frame->dxNavBar1->ActiveGroupIndex(), 0);
    EXPECT_EQ(currentID(service), QStringLiteral("HOMEPAGE"));
    EXPECT_EQ(frame->GetNavBarWidth(), 220);
    // The nested folder is a node of its group; EXPAND opens every level.
    const auto& top = r->GetRoot()->GetSubItems();
    ASSERT_EQ(top.size(), 2u);
    auto* sales = qobject_cast<PPDomainBrowserReqRes_ViewItemTreeView*>(top[1].get());
    ASSERT_NE(sales, nullptr);
    // In these lists the dashes give a node's depth and a trailing plus marks a node that is open,
    // so "-看板+" is an open folder one level below its group.
    EXPECT_EQ(nodes(sales->GetTree()), (QStringList{"销售管理+", "-看板+", "--销售看板", "-订单+", "--订单列表",
                                                    "--订单明细", "--订单命令", "--订单报表", "--消息记录"}));
    auto* start = qobject_cast<PPDomainBrowserReqRes_ViewItemTreeView*>(top[0].get());
    EXPECT_EQ(nodes(start->GetTree()), (QStringList{"开始+", "-首页"}));
    // The tree's selection has to agree with the browser's current item, which was set by the
    // opening and not by a click.
    EXPECT_EQ(start->GetTree()->currentItem()->text(0), QStringLiteral("首页"));
    // The board shows in the picture area instead of the grid, and names itself in the tab.
    EXPECT_FALSE(frame->Panel_Graph->isHidden());
    EXPECT_TRUE(frame->cxGrid1->isHidden());
    EXPECT_EQ(frame->cxGrid1->property("qvHostKind").toString(), QStringLiteral("TcxGrid"));
    EXPECT_EQ(tabCaption(service), QStringLiteral("企业首页(首页)"));
    EXPECT_EQ(service->GetFrame()->GetShownFrame(), frame);
    // Compares the last part of the path, so the test does not depend on the folder the message
    // file lies in.
    EXPECT_EQ(r->GetMessageFile().section(QLatin1Char('/'), -1), QStringLiteral("message.txt"));
    // The frame's panels as it is made: right and bottom hidden, no top control.
    EXPECT_EQ(frame->GetRightWidth(), 0);
    EXPECT_EQ(frame->GetBottomHeight(), 0);
    EXPECT_TRUE(frame->Panel2->isHidden());
    EXPECT_EQ(PPNavBar::ResourceText(QStringLiteral("CollapseBar")), QStringLiteral("导航面板"));
}

TEST_F(BrowserSvrTest, LeftSetsTheNavigationPaneOrClosesItAndANonNumberFails) {
    // Starts with a view already shown, because the failing cases check that the view before them
    // stays. The cases then open their views one after another on this same service.
    PPDomainBrowserSvr* service = opened(QStringLiteral("SHAPE"));
    ASSERT_NE(service, nullptr);
    struct Case {
        const char* action;
        bool closed;
        int width;
        const char* error;
    };
    // 5 and 10 close the pane, 11 is already a width of its own, and 0, an empty LEFT and a
    // missing one all read back 289. The error texts quote the value without its blanks: " 1O " is
    // reported as '1O'. Where the pane is closed or an error is expected, the width is a filler
    // that is not compared.
    const Case cases[] = {
        {"L5", true, 0, "<no error>"},
        {"L10", true, 0, "<no error>"},
        {"L11", false, 11, "<no error>"},
        {"L300", false, 300, "<no error>"},
        {"L0", false, 289, "<no error>"},
        {"LEMPTY", false, 289, "<no error>"},
        {"LNONE", false, 289, "<no error>"},
        {"LX", false, 0, "'x' is not a valid integer value"},
        {"BADPOS", false, 0, "'1O' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, since the cases that succeed add views and tabs to the service
        // as the loop goes on.
        PPDomainBrowserIReq* before = service->GetCurReq();
        const int reqs = service->GetReqCount();
        const int tabs = service->GetFrame()->TabSet1->count();
        const QString error = errorText([&] { run(service, QStringLiteral("BrsOpenView"), QLatin1String(c.action)); });
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.action;
        // After a failure the service still shows the earlier view, so the pane checks further
        // down would measure the wrong frame; the round ends here instead.
        if (error != QLatin1String("<no error>")) {
            // The view shown before stays, with its tabs.
            EXPECT_EQ(service->GetCurReq(), before) << c.action;
            EXPECT_EQ(service->GetReqCount(), reqs) << c.action;
            EXPECT_EQ(service->GetFrame()->TabSet1->count(), tabs) << c.action;
            EXPECT_EQ(service->GetFrame()->GetShownFrame(), before->GetFrame()) << c.action;
            continue;
        }
        TPPFrameDomainBrowserRes* frame = resourceOf(service)->GetResFrame();
        EXPECT_EQ(frame->IsNavBarClosed(), c.closed) << c.action;
        if (!c.closed) {
            EXPECT_EQ(frame->GetNavBarWidth(), c.width) << c.action;
        }
    }
}

TEST_F(BrowserSvrTest, GroupsNodesAndFindingItemsByID) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("SHAPE"));
    PPDomainBrowserReqRes* r = resourceOf(service);
    ASSERT_NE(r, nullptr);
    // Groups in order; the empty one is passed over by the first focus; an unknown type is left out.
    EXPECT_EQ(groups(r), (QStringList{"空组", "第二组"}));
    // The first focus looks for something to show: group 0 has no items, so it goes on to group 1
    // and down into the nested folder, where DUP comes before the boards beside that folder.
    EXPECT_EQ(r->GetResFrame()->dxNavBar1->ActiveGroupIndex(), 1);
    EXPECT_EQ(currentID(service), QStringLiteral("DUP"));
    const auto& top = r->GetRoot()->GetSubItems();
    // Three children but two groups: the board UNDER is a child of the root like the groups are,
    // yet gets no place in the navigation pane.
    ASSERT_EQ(top.size(), 3u);
    auto* empty = qobject_cast<PPDomainBrowserReqRes_ViewItemTreeView*>(top[0].get());
    auto* second = qobject_cast<PPDomainBrowserReqRes_ViewItemTreeView*>(top[1].get());
    ASSERT_TRUE(empty && second);
    // A group without items makes no node for itself either, unlike the second group, whose own
    // label is the top node of its tree.
    EXPECT_EQ(empty->GetTopNode(), nullptr);
    EXPECT_EQ(empty->GetTree()->topLevelItemCount(), 0);
    // The nested folder has no plus although it holds a board, as this view asks for no expansion.
    // The DATASETX item leaves no node.
    EXPECT_EQ(nodes(second->GetTree()), (QStringList{"第二组+", "-子目录", "--甲", "-乙", "-丙"}));

    struct Find {
        const char* id;
        const char* label; // of the item found; empty: none
    };
    // Blanks and case are ignored in the lookup, and the first match in tree order wins: " dup"
    // fits both DUP and dup and finds 甲, not 丙.
    const Find finds[] = {{" homepage ", "乙"}, {"DUP", "甲"},     {" dup", "甲"},
                          {"rootid", ""},       {"UNDER", "根下"}, {"NOSUCH", nullptr}};
    for (const Find& f : finds) {
        PPDomainBrowserReqRes_ViewItem* found = r->GetRoot()->FindItemByID(QLatin1String(f.id));
        // A null label expects that nothing is found. An empty one, as for rootid, still expects
        // an item, namely the root, which has no LABEL.
        if (!f.label) {
            EXPECT_EQ(found, nullptr) << f.id;
            continue;
        }
        EXPECT_EQ(found ? found->GetLabel() : QStringLiteral("<none>"), QString::fromUtf8(f.label)) << f.id;
    }
    EXPECT_EQ(r->GetRoot()->FindItemByID(QStringLiteral("ROOTID")), r->GetRoot());

    // The board under the root is built but never current.
    PPDomainBrowserReqRes_ViewItem* under = r->GetRoot()->FindItemByID(QStringLiteral("UNDER"));
    // The board can be found by its ID, but as it belongs to no group the request to focus it
    // changes nothing and DUP stays current.
    under->FocusItem(under);
    EXPECT_EQ(currentID(service), QStringLiteral("DUP"));
    // The folder's and the group's nodes change nothing; another board's node shows it.
    QTreeWidget* tree = second->GetTree();
    PPDomainBrowserReqRes_ViewItem* first = r->GetCurItem();
    // child(0) is the nested folder and the top-level item is the group. Both differ from the node
    // selected before them, so the tree really reports a change of selection each time.
    for (QTreeWidgetItem* node : {tree->topLevelItem(0)->child(0), tree->topLevelItem(0)}) {
        tree->setCurrentItem(node);
        EXPECT_EQ(r->GetCurItem(), first) << node->text(0).toStdString();
        EXPECT_TRUE(first->GetVisible());
    }
    tree->setCurrentItem(tree->topLevelItem(0)->child(1));
    EXPECT_EQ(currentID(service), QStringLiteral("HOMEPAGE"));
    EXPECT_FALSE(first->GetVisible());
    EXPECT_TRUE(r->GetCurItem()->GetVisible());
    EXPECT_TRUE(second->GetReady());
    // The home page verb goes back to the item of ID HOMEPAGE; the layout verbs do nothing.
    tree->setCurrentItem(tree->topLevelItem(0)->child(2));
    // The ID keeps the spelling of the view, so the lower case shows that 丙 is current and not 甲,
    // which the lookup would treat as the same ID.
    EXPECT_EQ(currentID(service), QStringLiteral("dup"));
    // The verb is written in lower case with blanks round it to show that neither matters.
    run(service, QStringLiteral(" brshomepage "));
    EXPECT_EQ(currentID(service), QStringLiteral("HOMEPAGE"));
    for (const char* verb : {"BrsTreeOnly", "BrsGridOnly", "BrsTreeGridDefault"}) {
        run(service, QLatin1String(verb));
        EXPECT_TRUE(enabled(service, QLatin1String(verb))) << verb;
    }
    EXPECT_EQ(currentID(service), QStringLiteral("HOMEPAGE"));
}

TEST_F(BrowserSvrTest, TheVocabularyBuildsTheItemsItKnows) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("SHAPE"));
    PPDomainBrowserReqRes* r = resourceOf(service);
    ASSERT_NE(r, nullptr);
    const PCXML doc(QStringLiteral("<ITEM LABEL=\"甲\"/>"));
    struct Case {
        const char* type;
        const char* made; // class name; empty: none
    };
    // Types match with blanks trimmed and case ignored. LINK gives no item of its own even though
    // views may contain one; the factory answers null for it as it does for an empty or unknown
    // type.
    const Case cases[] = {
        {" graph ", "PPDomainBrowserReqRes_ViewItemGraphView"},
        {"Folder", "PPDomainBrowserReqRes_ViewItemFolder"},
        {"TREE", "PPDomainBrowserReqRes_ViewItemTreeView"},
        {"root", "PPDomainBrowserReqRes_ViewItemRoot"},
        {" dataset ", "PPDomainBrowserReqRes_ViewItemDataSet"},
        {"LINK", ""},
        {"", ""},
        {"WEB PAGE", ""},
    };
    for (const Case& c : cases) {
        // The test owns the item and drops it at the end of the round; the root is passed as its
        // parent. The same node serves all types, so the type argument alone decides the class.
        std::unique_ptr<PPDomainBrowserReqRes_ViewItem> item =
            r->CreateNodeByType(QLatin1String(c.type), doc.DocumentElement(), r->GetRoot());
        // The meta object names the item's actual class, not the declared base. A null result
        // becomes a null QString, which Qt treats as equal to the empty name in the table.
        EXPECT_EQ(item ? QString::fromLatin1(item->metaObject()->className()) : QString(), QLatin1String(c.made))
            << c.type;
    }
    // ERIs of an item's own attributes are completed from its REFERI.
    PPDomainBrowserReqRes_ViewItem* board = r->GetRoot()->FindItemByID(QStringLiteral("HOMEPAGE"));
    EXPECT_EQ(board->GetRefERI(), kView);
    // The leading dot leaves the first part open, and it is filled from REFERI: .order.browseds
    // becomes QVDEMO.ORDER.BROWSEDS, trimmed and in upper case. A blank ERI stays empty and does
    // not turn into the REFERI itself.
    EXPECT_EQ(board->GetFullERI(QStringLiteral(" .order.browseds ")), QStringLiteral("QVDEMO.ORDER.BROWSEDS"));
    EXPECT_EQ(board->GetFullERI(QStringLiteral("  ")), QString());
}

TEST_F(BrowserSvrTest, CommandsAndIdleReachTheCurrentItemPacketsEveryItem) {
    // Made without a view, unlike opened(), to see what the calls do when there is no current item
    // to pass them to.
    PPDomainBrowserSvr* service = make();
    ASSERT_NE(service, nullptr);
    // Without a view every verb reads disabled, yet the view opens.
    EXPECT_FALSE(enabled(service, QStringLiteral("BrsOpenView")));
    EXPECT_FALSE(enabled(service, QStringLiteral("BrsHomePage")));
    // With no view there is nothing to focus and nothing to tick; this call and the next pass by
    // simply returning.
    service->FocusItemByID(QStringLiteral("P1"));
    service->Idle();
    run(service, QStringLiteral("BrsOpenView"), QStringLiteral("DEFAULT"), QStringLiteral("QVDEMO.ENTERPRISE.PROBE"));
    ASSERT_EQ(service->GetReqCount(), 1);
    EXPECT_EQ(currentID(service), QStringLiteral("P1"));
    // Opening may already have made calls on the probes. They are dropped so that the full list
    // compared below starts with the broadcast.
    probeLog.clear();
    PPDataPack packet(dptCommand);
    service->BroadcastMsg(&packet);
    EXPECT_EQ(logOf("Broadcast"), (QStringList{"P1", "P2", "P3"}));
    run(service, QStringLiteral("PrbDo"));
    service->Idle();
    service->Resize();
    service->PrepareSelectedIDs(&packet);
    // Asking whether a verb is enabled goes through the item's UpdCommand, so this check and the
    // next add the two "Upd" lines that end the expected log.
    EXPECT_TRUE(enabled(service, QStringLiteral("PrbOn")));
    EXPECT_FALSE(enabled(service, QStringLiteral("PrbOff")));
    EXPECT_TRUE(service->GetIdleSeen());
    EXPECT_EQ(probeLog, (QStringList{"P1:Broadcast", "P2:Broadcast", "P3:Broadcast", "P1:Exe PRBDO", "P1:Idle",
                                     "P1:Resize", "P1:Selected", "P1:Upd PRBON", "P1:Upd PRBOFF"}));
    // The page's activation reaches the current item through its browser.
    probeLog.clear();
    service->SetActive(true);
    service->SetActive(false);
    EXPECT_EQ(probeLog, (QStringList{"P1:Active", "P1:Inactive"}));
    EXPECT_TRUE(service->EnvIDChanged(nullptr, nullptr));
}

TEST_F(BrowserSvrTest, TwoViewsGiveTwoTabsAndTheLastIsCurrent) {
    PPDomainBrowserSvr* service = opened();
    PPDomainBrowserIReq* first = service->GetCurReq();
    run(service, QStringLiteral("BrsOpenView"), QStringLiteral("SHAPE"));
    ASSERT_EQ(service->GetReqCount(), 2);
    EXPECT_NE(service->GetCurReq(), first);
    EXPECT_EQ(service->GetReq(1), service->GetCurReq());
    QTabBar* tabs = service->GetFrame()->TabSet1;
    EXPECT_EQ(tabs->count(), 2);
    // The bar is hidden but still holds the state the views switch by: changing its index, as done
    // below, is enough to bring a view back.
    EXPECT_TRUE(tabs->isHidden());
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("企业首页"));
    // The second of two tabs is current, so there is one before it and none after; once the first
    // tab is chosen the two answers swap.
    EXPECT_TRUE(enabled(service, QStringLiteral("BrsPreTab")));
    EXPECT_FALSE(enabled(service, QStringLiteral("BrsNextTab")));
    EXPECT_EQ(service->GetFrame()->GetShownFrame(), service->GetCurReq()->GetFrame());
    // The user's choice of the first tab brings its view back.
    tabs->setCurrentIndex(0);
    EXPECT_EQ(service->GetCurReq(), first);
    EXPECT_EQ(service->GetFrame()->GetShownFrame(), first->GetFrame());
    EXPECT_FALSE(enabled(service, QStringLiteral("BrsPreTab")));
    EXPECT_TRUE(enabled(service, QStringLiteral("BrsNextTab")));
    // The resource browser may always close; a requirement that says -1 stops the questions.
    EXPECT_EQ(service->CanCloseAnswer(), 1);
    auto* refusing = new ClosingReq(enterprise, service, -1);
    auto* after = new ClosingReq(enterprise, service, 1);
    service->AddRequirement(refusing);
    service->AddRequirement(after);
    EXPECT_EQ(service->CanCloseAnswer(), -1);
    EXPECT_FALSE(service->CanClose());
    // Asked once by CanCloseAnswer and once by CanClose. The requirement added after it is not
    // reached in either round, so its count stays 0.
    EXPECT_EQ(refusing->asked, 2);
    EXPECT_EQ(after->asked, 0);
}

TEST_F(BrowserSvrTest, FocusByIDBringsAnInactivePageForward) {
    PPDomainBrowserSvr* service = opened();
    // The page's activity is read after the sheet has had an idle event, here and after each later
    // change of page.
    sheet->AppIdleEvent();
    ASSERT_TRUE(service->isPageActive());
    ASSERT_TRUE(service->Active);
    // Another page becomes the active one.
    QWidget* other = sheet->OpenTabSheet();
    sheet->SetActivePage(other);
    sheet->AppIdleEvent();
    ASSERT_FALSE(service->isPageActive());
    ASSERT_FALSE(service->Active);
    service->FocusItemByID(QStringLiteral(" salesboard "));
    // The item is focused at once, while the page is still waiting for the idle event to become
    // active. The ID was given in lower case with blanks.
    EXPECT_EQ(currentID(service), QStringLiteral("SALESBOARD"));
    EXPECT_EQ(resourceOf(service)->GetResFrame()->dxNavBar1->ActiveGroupIndex(), 1);
    sheet->AppIdleEvent();
    EXPECT_TRUE(service->isPageActive());
    EXPECT_TRUE(service->Active);
    // An ID no item has only brings the page forward.
    sheet->SetActivePage(other);
    sheet->AppIdleEvent();
    service->FocusItemByID(QStringLiteral("NOSUCH"));
    sheet->AppIdleEvent();
    EXPECT_TRUE(service->isPageActive());
    EXPECT_EQ(currentID(service), QStringLiteral("SALESBOARD"));
}

TEST_F(BrowserSvrTest, ViewsThatCannotOpenSayWhy) {
    PPDomainBrowserSvr* service = opened();
    PPDomainBrowserIReq* shown = service->GetCurReq();
    struct Case {
        const char* eri;
        const char* action;
        const char* error;
    };
    // An emptied view and one without rights end in the same message, since in both cases no view
    // node arrives. NOROOT gets its node but no root item is built from it, hence the other text.
    const Case cases[] = {
        {"QVDEMO.ENTERPRISE.VIEW", "NOITEM", "无法获得视图节点"},
        {"QVDEMO.ENTERPRISE.VIEW", "NORIGHT", "无法获得视图节点"},
        {"QVDEMO.ENTERPRISE.PROBE", "NOROOT", "没有为用户分配视图,无法登录系统"},
    };
    for (const Case& c : cases) {
        const PCException raised = exceptionOf(
            [&] { run(service, QStringLiteral("BrsOpenView"), QLatin1String(c.action), QLatin1String(c.eri)); });
        EXPECT_EQ(raised.message(), QString::fromUtf8(c.error)) << c.action;
        EXPECT_EQ(raised.ErrorType, etError) << c.action;
        // The NOROOT case runs in a ProbeReqRes, yet the name expected is that of the base class,
        // where the error is raised.
        EXPECT_EQ(raised.RaisingClass, QStringLiteral("PPDomainBrowserReqRes")) << c.action;
        EXPECT_EQ(service->GetCurReq(), shown) << c.action;
        EXPECT_EQ(service->GetReqCount(), 1) << c.action;
    }
}

TEST_F(BrowserSvrTest, AGoneServiceLeavesTheMarketplacesBrowserToALaterOne) {
    PPDomainBrowserSvr* first = make();
    // The later service takes the marketplace's pointer over from the earlier one, so the order of
    // these two calls decides what is compared below.
    PPDomainBrowserSvr* second = make();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Marketplace->BrowserSvr, static_cast<PPBrowserFocus*>(second));
    { const std::unique_ptr<PPDomainBrowserSvr> gone(first); }
    // The service that went was no longer the registered one, so its going must not clear the
    // pointer. The second one is registered, and its going does.
    EXPECT_EQ(Marketplace->BrowserSvr, static_cast<PPBrowserFocus*>(second));
    { const std::unique_ptr<PPDomainBrowserSvr> gone(second); }
    EXPECT_EQ(Marketplace->BrowserSvr, nullptr);
}

TEST(BrowserFrameTest, TheTopRightAndBottomPanelsTakeWhatTheItemsGive) {
    TPPFrameDomainBrowserRes frame;
    // A fixed size and a shown frame let the layout run, so the panel sizes read back are real
    // ones with room for the largest case.
    frame.resize(932, 555);
    frame.show();
    struct Case {
        int right, bottom;
        int rightRead, bottomRead;
    };
    // The cases run on one frame, so each starts from the panels the last one left. A negative
    // size reads back as 0, and {200, -1} shows that a right panel hidden earlier can come back at
    // full width.
    for (const Case& c : {Case{185, 122, 185, 122}, Case{-1, 60, 0, 60}, Case{0, -5, 0, 0}, Case{200, -1, 200, 0}}) {
        frame.SetRightWidth(c.right);
        frame.SetBottomHeight(c.bottom);
        EXPECT_EQ(frame.GetRightWidth(), c.rightRead) << c.right;
        EXPECT_EQ(frame.GetBottomHeight(), c.bottomRead) << c.bottom;
        // A width of 0 is not the same as a negative one: the panel is then empty but not hidden.
        EXPECT_EQ(frame.RightPanel->isHidden(), c.right < 0) << c.right;
    }
    // A top control fills Panel2 at its height; the next one sends it away; none hides the panel.
    auto first = std::make_unique<QWidget>();
    // The height of 30 is what Panel2 must take on. The test keeps ownership of both controls, and
    // as they are declared after the frame they go before it, so the frame does not delete them as
    // children.
    first->resize(100, 30);
    auto second = std::make_unique<QWidget>();
    second->resize(100, 50);
    frame.SetTopControl(first.get());
    EXPECT_FALSE(frame.Panel2->isHidden());
    EXPECT_EQ(frame.Panel2->height(), 30);
    EXPECT_EQ(first->parentWidget(), frame.Panel2);
    frame.SetTopControl(second.get());
    // The replaced control is left without a parent, so the frame no longer shows it or has a
    // claim on it.
    EXPECT_EQ(first->parentWidget(), nullptr);
    EXPECT_EQ(frame.Panel2->height(), 50);
    frame.SetTopControl(nullptr);
    EXPECT_TRUE(frame.Panel2->isHidden());
    EXPECT_EQ(second->parentWidget(), nullptr);
}
