#pragma once
// A user's journey through the program's own windows on the sample installation, driven by
// keystrokes and clicks only: the login window filled by typing (Tab, Enter) and the orders'
// period closing it opens, the main window and its menus, the browser page's boards and its home
// page command, the order list found through its condition bar, the rights manager from the menu,
// its user lookup with a user chosen by typing and the lookup's columns, the rights manager closed,
// the period closing from the 工具 menu, the model designer from the home board's button with SALES
// and ORDER expanded, the order list from 对象 with its layout stored and restored and its rows
// audited, an order's head opened from the list in its panel and typed into, the order list's
// cards, the order find page from the home board with its lines following the current order,
// the salesman's day by keyboard alone (logged in, the order list from the sales tree narrowed by
// the condition bar, an order opened with Enter, a line's quantity changed and saved, the list
// showing the new amount) and the administrator back, the log-off from the menu. Each step checks
// what a user would see (the window's title, the focused widget, texts), keeps a picture of it
// and fails when the picture is blank or an error window shows. A heartbeat timer measures the
// longest time the event loop was blocked during each step. Used by the journey test and the
// responsiveness benchmark; it knows nothing of either, and reports each step's failures as texts.
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/enterprise/ASEnterpriseCache.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/market/ASMarketplace.h"
#include "client/base/conditions/PPDataSetCondEditor.h"
#include "client/base/conditions/TPPDataSetCond.h"
#include "client/base/conditions/TPPDataSetCond_Col.h"
#include "client/base/conditions/TPPDataSetCond_Param.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/dialogs/TPPSysMessage.h"
#include "client/base/dialogs/TPPWinSelection.h"
#include "client/base/documents/PPDocSheetView.h"
#include "client/base/documents/TPPPrintPreview.h"
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetColumn.h"
#include "client/base/formats/TPPBarcodeWin.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPRecordOperations.h"
#include "client/base/login/TPPLogin.h"
#include "client/base/lookup/TPPAttendeePrompt.h"
#include "client/base/rights/TPPRightMngr.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/services/TPPDomainDataSvrJZCL.h"
#include "client/base/services/TPPFrameDomainReport.h"
#include "client/base/shell/TPPFramePanel.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/base/shell/TPPSheet.h"
#include "client/browse/browser/PPDomainBrowserReqRes.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemDataSet.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemGraphView.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemRoot.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemTreeView.h"
#include "client/browse/browser/PPDomainBrowserSvr.h"
#include "client/browse/browser/PPImageButtons.h"
#include "client/browse/browser/PPImageItem.h"
#include "client/browse/browser/PPNavBar.h"
#include "client/browse/browser/PPParamMngr.h"
#include "client/browse/browser/PPViewItemDetail.h"
#include "client/browse/browser/TPPFrameDomainBrowserRes.h"
#include "client/browse/browser/TPPFrameViewItemCondition.h"
#include "client/browse/find/TPPFrameDomainFind.h"
#include "client/edit/embedded/TPPDomainMultiEditMain.h"
#include "client/edit/embedded/TPPFrameInPanel_SubEntity.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/TPPDomaineEditSvr_ColDefaultValue.h"
#include "client/edit/form/TPPFrameDomainEditMutiDoubleLayout.h"
#include "client/edit/form/TPPFrameDomainEditMutiPanel.h"
#include "client/edit/opp/TPPFrameDomainOpPlan.h"
#include "client/edit/opp/TPPOppParams.h"
#include "client/edit/processing/TPPFrameInPanel_TProcess.h"
#include "client/edit/processing/TPPFrameInPanel_TranByDate.h"
#include "client/model/designer/PPDomainModelItem.h"
#include "client/model/designer/PPDomainModelItemDataSet.h"
#include "client/model/designer/PPDomainModelItemEdit.h"
#include "client/model/designer/PPDomainModelSvr.h"
#include "client/model/designer/PPStringGrid.h"
#include "client/model/designer/TPPEntityImportExporter.h"
#include "client/model/designer/TPPFormEntityMngr.h"
#include "client/model/designer/TPPFrameDomainModel.h"
#include "client/model/designer/TPPFrameDomainModelViewItemEdit.h"
#include "client/model/designer/TPPFrameDomainModelViewItemMemo.h"
#include "client/program/QVEC70.h"
#include "client/program/TECMainForm.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVDateTime.h"
#include "platform/QVTable.h"
#include "samples/SampleInstallation.h"
#include "tests/ScopedEnvironment.h"
#include "tests/WebHostProcess.h"
#include "tests/client/SheetTestSupport.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxReader.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The folders of one installation in temporary folders: the installation (QV_HOME), the user
// folder (USERPROFILE) and the settings store (QV_REGISTRY), set while it lives.
class JourneyFolders {
public:
    JourneyFolders() {
        env_.set("USERPROFILE", user_.path());
        env_.set("QV_HOME", home_.path());
        env_.set("QV_REGISTRY", home_.path() + QStringLiteral("/registry.ini"));
    }
    JourneyFolders(const JourneyFolders&) = delete;
    JourneyFolders& operator=(const JourneyFolders&) = delete;
    QString home() const { return home_.path() + QLatin1Char('/'); }

private:
    ScopedEnvironment env_;
    QTemporaryDir home_;
    QTemporaryDir user_;
};

// qvwebhost (beside this program) serving an installation folder on a free loopback port.
class JourneyWebHost {
public:
    // The host's base address; empty (and the reason in error) when it did not come up.
    QString start(const QString& home, QString& error) {
        return process_.start({QStringLiteral("--home"), home}, error, 20000);
    }
    void stop() { process_.stop(); }

private:
    WebHostProcess process_;
};

class ProgramJourney {
public:
    struct Step {
        QString name;
        QStringList failures;
        qint64 longestBlockMs = 0; // the longest time the event loop did not run
        QString picture;           // the file of the step's picture
    };

    // Pictures go to folder/<prefix>-NN-<step>.png.
    ProgramJourney(const QString& folder, const QString& prefix) : folder_(folder), prefix_(prefix) {
        heartbeat_.setInterval(1);
        heartbeat_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&heartbeat_, &QTimer::timeout, [this] { beat(); });
    }
    ~ProgramJourney() {
        heartbeat_.stop();
        EndProgram();
    }

    // The installation of the enterprise QVDEMO in the folders the environment names, as ./run
    // makes it: the embedded database, served in this process.
    static QString setUpInProcess() {
        try {
            SampleInstallation::setUp(QStringLiteral("QVDEMO"), false);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }
    // The installation of the host (its own folders, as ./run makes it), the host started on it,
    // and a client of it in the folders the environment names, as ./run --client --server makes it.
    static QString setUpThroughHost(const QString& hostHome, JourneyWebHost& host) {
        QString error;
        {
            const QByteArray clientHome = qgetenv("QV_HOME");
            qputenv("QV_HOME", hostHome.toLocal8Bit());
            error = setUpInProcess();
            FreeMarketplace();
            qputenv("QV_HOME", clientHome);
        }
        if (!error.isEmpty())
            return error;
        const QString base = host.start(hostHome, error);
        if (base.isEmpty())
            return error;
        try {
            SampleInstallation::setUpWebClient(QStringLiteral("QVDEMO"), base, false);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

    // The whole journey; each step's outcome in steps. Stops at the first step that cannot go on.
    void run() {
        heartbeat_.start();
        if (login() && mainWindow() && browserPage() && orderList() && rightsManager() && closingFromTheMenu() &&
            modelDesigner() && orderListPage() && orderListEntry() && orderListGroups() && orderListPreview() &&
            orderHeadPanel() && orderCards() && designerDataSet() && orderFindPage() && designerItems() &&
            orderPosting() && browserReportAndMessages() && orderListTemplate() && orderInvoice() && orderMemo() &&
            orderInvoicePrinting() && orderForm() && orderFormLookup() && detailPane() && designerFormatFiles() &&
            entityWizard() && orderReportPage() && entityWizardLookups() && orderFormBehaviours() &&
            orderFormButtons() && orderFormPrintAndBroadcast() && orderFormCopyAndTree() && orderFastEntry() &&
            orderFormLookupKeys() && orderFormMenu() && orderLineAttachment() && entityWizardPosting() &&
            orderDeliveryNote() && orderApprovalOpinion() && orderAuditRecord() && catalogueEditor() &&
            salesmanLogin() && salesmanOrderList() && salesmanOrderChange() && salesmanListShowsTheChange() &&
            orderClerkNewOrder() && orderClerkHistory() && administratorBack() && bookkeeperPosting() &&
            operationPlan())
            logOff();
        heartbeat_.stop();
    }

    std::vector<Step> steps;

private:
    // ---- the steps ----

    bool login() {
        begin(QStringLiteral("login"));
        whenModal<TPPLogin>([this](TPPLogin* w) {
            check(w->windowTitle() == QStringLiteral("欢迎使用"), QStringLiteral("title ") + w->windowTitle());
            check(focusIn(w->EnterpriseCode), QStringLiteral("the enterprise is not focused first"));
            type(QStringLiteral("QVDEMO"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            check(focusIn(w->UserCode), QStringLiteral("Tab did not reach the user"));
            type(QStringLiteral("admin"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            check(focusIn(w->UserPass), QStringLiteral("Tab did not reach the password"));
            type(QStringLiteral("admin"));
            check(w->EnterpriseCode->currentText() == QStringLiteral("QVDEMO") &&
                      w->UserCode->currentText() == QStringLiteral("admin") &&
                      w->UserPass->text() == QStringLiteral("admin"),
                  QStringLiteral("typed: ") + w->EnterpriseCode->currentText() + QLatin1Char('/') +
                      w->UserCode->currentText());
            check(w->btLogin->text() == QStringLiteral("确定(O)"), QStringLiteral("button ") + w->btLogin->text());
            picture(w);
            // The administrator's first command after the login: the order's period closing.
            whenModal<TPPDomainDataSvrJZCL>([this](TPPDomainDataSvrJZCL* dialog) { periodClosing(dialog); });
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        const bool started = StartProgram();
        settle();
        check(started && PPMDIForm && PPMDIForm->isVisible(), QStringLiteral("the main window did not show"));
        return end();
    }

    bool mainWindow() {
        begin(QStringLiteral("main window"));
        PPMDIForm->resize(1000, 640);
        check(QTest::qWaitForWindowActive(PPMDIForm), QStringLiteral("the main window does not have the keyboard"));
        settle();
        check(PPMDIForm->windowTitle() == QStringLiteral("Quorvane 示例企业 V12"),
              QStringLiteral("title ") + PPMDIForm->windowTitle());
        check(PPMDIForm->MDIChildCount() == 1, QStringLiteral("no sheet of the enterprise"));
        check(PPMDIForm->GetStatusText(2) == QStringLiteral("[admin]系统管理员"),
              QStringLiteral("status ") + PPMDIForm->GetStatusText(2));
        const struct {
            QMenu* menu;
            const char* title;
            const char* items;
        } menus[] = {
            {PPMDIForm->mn_File, "文件(&F)", "登录(&L) 注销(&G) 修改密码 退出(&X)"},
            {PPMDIForm->mn_Tools, "工具(&T)", "权限管理 选项 订单结账"},
            {PPMDIForm->mn_Window, "窗口(&W)", "关闭页面 排列 下一个窗口 上一个窗口 关闭窗口"},
            {PPMDIForm->mn_Help, "帮助(&H)", "关于(&A)"},
        };
        for (const auto& m : menus) {
            check(m.menu->title() == QString::fromUtf8(m.title), QStringLiteral("menu ") + m.menu->title());
            check(itemsOf(m.menu) == QString::fromUtf8(m.items),
                  m.menu->title() + QStringLiteral(": ") + itemsOf(m.menu));
        }
        picture(PPMDIForm);
        return end();
    }

    // The start view on the enterprise's sheet: both groups, the home board current; a click on
    // the board's button jumps to the other group's board, the home page command of the view menu
    // comes back.
    bool browserPage() {
        begin(QStringLiteral("browser page"));
        auto* page = dynamic_cast<PPDomainBrowserSvr*>(Marketplace->BrowserSvr);
        auto* view = page ? qobject_cast<PPDomainBrowserReqRes*>(page->GetCurReq()) : nullptr;
        check(view && view->GetCurItem(), QStringLiteral("no browser page with a view"));
        if (!view || !view->GetCurItem())
            return end();
        PPNavBar* pane = view->GetResFrame()->dxNavBar1;
        const auto shown = [view] { return view->GetCurItem() ? view->GetCurItem()->GetID() : QString(); };
        QStringList groups;
        for (int i = 0; i < pane->GroupCount(); ++i)
            groups << pane->Group(i)->Caption;
        check(groups == QStringList{QStringLiteral("开始"), QStringLiteral("销售管理")},
              QStringLiteral("groups ") + groups.join(QLatin1Char(' ')));
        check(shown() == QStringLiteral("HOMEPAGE") && pane->ActiveGroupIndex() == 0,
              QStringLiteral("shown first: ") + shown());
        picture(PPMDIForm);
        // The home board's button that leads to another item.
        auto* board = qobject_cast<PPDomainBrowserReqRes_ViewItemGraphView*>(view->GetCurItem());
        QLabel* button = nullptr;
        if (board)
            for (const auto& element : board->GetBoard()->GetItems())
                if (auto* b = qobject_cast<PPImageButton*>(element.get()); b && !b->GetTargetID().isEmpty())
                    // The picture shown: the pointer may rest on the button already.
                    button = b->GetActive() && b->GetActivePicture() ? b->GetActivePicture() : b->GetPicture();
        check(button && button->isVisible(), QStringLiteral("no button on the home board"));
        if (!button)
            return end();
        QTest::mouseMove(button);
        settle();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        check(shown() == QStringLiteral("SALESBOARD") && pane->ActiveGroupIndex() == 1,
              QStringLiteral("after the click: ") + shown());
        picture(PPMDIForm, QStringLiteral("sales"));
        QAction* item = openMenu(Qt::Key_V, PPMDIForm->mn_View, QStringLiteral("首页(&H)"));
        if (!item)
            return end();
        QTest::mouseClick(PPMDIForm->mn_View, Qt::LeftButton, {}, PPMDIForm->mn_View->actionGeometry(item).center());
        settle();
        check(shown() == QStringLiteral("HOMEPAGE") && pane->ActiveGroupIndex() == 0,
              QStringLiteral("after the home page command: ") + shown());
        picture(PPMDIForm, QStringLiteral("home"));
        return end();
    }

    // The sales group's order list chosen in its tree: the condition bar shows its editors above
    // the empty grid; a customer code typed into the bar and its search button give that
    // customer's orders.
    bool orderList() {
        begin(QStringLiteral("order list"));
        PPDomainBrowserReqRes* view = nullptr;
        PPDomainBrowserReqRes_ViewItemTreeView* sales = salesGroup(view);
        if (!sales)
            return end();
        QTest::mouseClick(sales->GetGroup()->Header, Qt::LeftButton);
        settle();
        const QList<QTreeWidgetItem*> found =
            sales->GetTree()->findItems(QStringLiteral("订单列表"), Qt::MatchExactly | Qt::MatchRecursive);
        check(found.size() == 1, QStringLiteral("no 订单列表 in the tree"));
        if (found.size() != 1)
            return end();
        sales->GetTree()->scrollToItem(found.first());
        QTest::mouseClick(sales->GetTree()->viewport(), Qt::LeftButton, {},
                          sales->GetTree()->visualItemRect(found.first()).center());
        settle();
        auto* list = qobject_cast<PPDomainBrowserReqRes_ViewItemDataSet*>(view->GetCurItem());
        check(list != nullptr && list->GetID() == QStringLiteral("ORDERLIST"),
              QStringLiteral("shown: ") + (view->GetCurItem() ? view->GetCurItem()->GetID() : QString()));
        TPPFrameViewItemCondition* bar = list ? list->GetConditionBar() : nullptr;
        check(bar && bar->isVisible(), QStringLiteral("no condition bar"));
        if (!bar)
            return end();
        PCSet<TPPDataSetCond_Param>* editors = bar->GetParamMngr()->GetParams();
        TPPDataSetCond_Param* customer = editors->Find(QStringLiteral("custcode"));
        check(editors->Count() == 2 && customer && customer->isVisible() &&
                  customer->Label1->text() == QStringLiteral("客户编号"),
              QStringLiteral("editors: %1").arg(editors->Count()));
        if (!customer)
            return end();
        QTest::mouseClick(customer->MaskEdit1, Qt::LeftButton);
        settle();
        check(focusIn(customer->MaskEdit1), QStringLiteral("the customer code box is not focused"));
        type(QStringLiteral("C002"));
        QTest::mouseClick(bar->cxButton1, Qt::LeftButton);
        settle();
        PCDataSet* rows = list->GetService()->GetDataSet();
        QStringList orders;
        if (rows->GetDS() && rows->GetDS()->active())
            for (rows->GetDS()->first(); !rows->GetDS()->eof(); rows->GetDS()->next())
                orders << rows->GetDS()->fieldByName(u"ecode").asString();
        check(orders == QStringList{QStringLiteral("SO202401-0002")}, QStringLiteral("orders: ") + orders.join(' '));
        auto* grid = view->GetResFrame()->cxGrid1->findChild<QTableView*>();
        check(grid && grid->isVisible() && grid->model() && grid->model()->rowCount() == 1,
              QStringLiteral("the grid does not show the one order"));
        picture(PPMDIForm, QStringLiteral("orders"));
        return end();
    }

    bool rightsManager() {
        begin(QStringLiteral("rights manager"));
        QAction* item = openMenu(Qt::Key_T, PPMDIForm->mn_Tools, QStringLiteral("权限管理"));
        if (!item)
            return end();
        whenModal<TPPRightMngr>([this](TPPRightMngr* w) {
            check(w->windowTitle() == QStringLiteral("权限管理"), QStringLiteral("title ") + w->windowTitle());
            check(w->cxPageControl1->currentWidget() == w->cxTabSheet1 &&
                      w->cxPageControl1->tabText(0).startsWith(QStringLiteral("登录用户")),
                  QStringLiteral("first tab ") + w->cxPageControl1->tabText(0));
            picture(w, QStringLiteral("rights"));
            end();

            begin(QStringLiteral("user lookup"));
            whenModal<TPPAttendeePrompt>([this](TPPAttendeePrompt* lookup) {
                check(focusIn(lookup->ed_Key), QStringLiteral("the search box is not focused"));
                type(QStringLiteral("zhangsan"));
                picture(lookup);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            });
            QTest::mouseClick(w->cxButton3, Qt::LeftButton);
            settle();
            check(w->ed_emCode->text() == QStringLiteral("zhangsan") && w->ed_emName->text() == QStringLiteral("张三"),
                  QStringLiteral("chosen: ") + w->ed_emCode->text() + QLatin1Char('/') + w->ed_emName->text());
            picture(w, QStringLiteral("chosen"));
            end();

            begin(QStringLiteral("lookup columns"));
            whenModal<TPPAttendeePrompt>([this](TPPAttendeePrompt* lookup) {
                lookupColumns(lookup);
                picture(lookup, QStringLiteral("columns"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            });
            QTest::mouseClick(w->cxButton3, Qt::LeftButton);
            settle();
            check(!qobject_cast<TPPAttendeePrompt*>(QApplication::activeModalWidget()),
                  QStringLiteral("Escape did not close the lookup"));
            check(w->ed_emCode->text() == QStringLiteral("zhangsan"),
                  QStringLiteral("the chosen user changed: ") + w->ed_emCode->text());
            end();

            begin(QStringLiteral("rights manager closed"));
            QTest::keyClick(w, Qt::Key_Escape);
        });
        QTest::mouseClick(PPMDIForm->mn_Tools, Qt::LeftButton, {}, PPMDIForm->mn_Tools->actionGeometry(item).center());
        settle();
        check(!QApplication::activeModalWidget(), QStringLiteral("a window is still open"));
        check(PPMDIForm->isVisible() && PPMDIForm->MDIChildCount() == 1, QStringLiteral("the main window changed"));
        picture(PPMDIForm);
        return end();
    }

    // The home board's button "模型管理" opens the model designer on a page of the sheet: the
    // enterprise's root with its packages; SALES and then ORDER are selected (their pages open in
    // tabs) and expanded with the arrow key.
    bool modelDesigner() {
        begin(QStringLiteral("model designer"));
        // The board is on the home page, which 视图 → 首页 brings back from wherever the user was.
        if (QAction* home = openMenu(Qt::Key_V, PPMDIForm->mn_View, QStringLiteral("首页(&H)"))) {
            QTest::mouseClick(PPMDIForm->mn_View, Qt::LeftButton, {},
                              PPMDIForm->mn_View->actionGeometry(home).center());
            settle();
        }
        QLabel* button = boardButton(QStringLiteral("BoardModel.png"));
        check(button && button->isVisible(), QStringLiteral("no 模型管理 button on the home board"));
        if (!button)
            return end();
        QTest::mouseMove(button);
        settle();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        auto* frame = PPMDIForm->findChild<TPPFrameDomainModel*>();
        check(frame && frame->isVisible(), QStringLiteral("the model designer did not show"));
        if (!frame || !frame->isVisible())
            return end();
        QTreeWidget* tree = frame->TreeView1;
        QTreeWidgetItem* root = tree->topLevelItem(0);
        PPDomainModelItem* rootItem = PPDomainModelItem::ItemOf(root);
        check(rootItem && root->isExpanded() && root->childCount() >= 3, QStringLiteral("the root shows no packages"));
        if (!rootItem)
            return end();
        PPDomainModelSvr* svr = rootItem->Svr;
        const auto nodeOf = [](QTreeWidgetItem* parent, const QString& code) -> QTreeWidgetItem* {
            for (int i = 0; parent && i < parent->childCount(); ++i)
                if (PPDomainModelItem* item = PPDomainModelItem::ItemOf(parent->child(i));
                    item && item->GetCode() == code)
                    return parent->child(i);
            return nullptr;
        };
        // Selected with a click, expanded with the right arrow, as a user walks a tree.
        const auto open = [&](QTreeWidgetItem* node) {
            tree->scrollToItem(node);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
            settle();
            QTest::keyClick(tree, Qt::Key_Right);
            settle();
        };
        QTreeWidgetItem* sales = nodeOf(root, QStringLiteral("SALES"));
        check(sales && sales->text(0) == QStringLiteral("SALES(销售管理)"), QStringLiteral("no package SALES"));
        if (!sales)
            return end();
        open(sales);
        QTreeWidgetItem* order = nodeOf(sales, QStringLiteral("ORDER"));
        check(sales->isExpanded() && order, QStringLiteral("SALES did not expand to ORDER"));
        if (!order)
            return end();
        open(order);
        check(order->isExpanded() && order->childCount() > 0 && PPDomainModelItem::ItemOf(order->child(0)) &&
                  !order->child(0)->text(0).isEmpty(),
              QStringLiteral("ORDER did not expand to its attributes"));
        check(svr->CurrentItem == PPDomainModelItem::ItemOf(order), QStringLiteral("ORDER's page is not the current"));
        check(frame->Panel2->text().endsWith(QStringLiteral(".ORDER[销售订单]")),
              QStringLiteral("title ") + frame->Panel2->text());
        QStringList tabs;
        for (int i = 0; i < frame->TabSet1->count(); ++i)
            tabs << frame->TabSet1->tabText(i);
        check(tabs.size() == 3 && tabs.value(2) == QStringLiteral("ORDER(销售订单)"),
              QStringLiteral("tabs ") + tabs.join(QLatin1Char(' ')));
        TPPFrameDomainModelViewItemMemo* shown = nullptr;
        for (auto* p : frame->Panel1->findChildren<TPPFrameDomainModelViewItemMemo*>())
            if (p->isVisible())
                shown = p;
        check(shown && shown->Memo1->toPlainText().contains(QStringLiteral("ecode=\"ORDER\"")),
              QStringLiteral("the entity page does not show ORDER's definition"));
        picture(PPMDIForm);
        return end();
    }

    // The lookup's grid is made from the objects of the list's format LIST, in format order: the
    // login flag is a read-only column, and the column of a field the list lacks stays hidden.
    void lookupColumns(TPPAttendeePrompt* lookup) {
        auto* view = lookup->StringGrid1->findChild<QTableView*>();
        check(view != nullptr, QStringLiteral("the lookup shows no grid"));
        if (!view)
            return;
        QStringList shown, hidden;
        QHeaderView* header = view->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            const QString caption = view->model()->headerData(column, Qt::Horizontal).toString();
            (view->isColumnHidden(column) ? hidden : shown) << caption;
        }
        check(shown.join(QLatin1Char(' ')) == QStringLiteral("登录代码 用户姓名 ID 允许登录"),
              QStringLiteral("columns ") + shown.join(QLatin1Char(' ')));
        check(hidden.join(QLatin1Char(' ')) == QStringLiteral("备注"),
              QStringLiteral("hidden ") + hidden.join(QLatin1Char(' ')));
        auto* format =
            dynamic_cast<PPDataSetCFormat*>(lookup->GetListSvr() ? lookup->GetListSvr()->GetFormat() : nullptr);
        check(format && format->GetFormatCode() == QStringLiteral("LIST"), QStringLiteral("not the format LIST"));
        if (!format)
            return;
        QStringList editable;
        for (int i = 0; i < format->GetEditableColsList()->Count(); ++i)
            editable << format->GetEditableColsList()->Strings(i);
        check(format->GetColumnList()->Count() == 5 &&
                  editable.join(QLatin1Char(' ')) == QStringLiteral("ecode ename employeeid memo"),
              QStringLiteral("editable columns ") + editable.join(QLatin1Char(' ')));
        const PPDataSetColumn* flag = format->GetColByName(QStringLiteral("loginstatus"));
        check(flag && !flag->Editable && flag->GetField(), QStringLiteral("the login flag is no read-only column"));
    }

    // The closing dialog as the login opens it (a step of its own within the login): the server's
    // closing date, the picker at the server's day, a click on 结账(&F) and "结账成功", closed with
    // Esc.
    void periodClosing(TPPDomainDataSvrJZCL* dialog) {
        const int loginStep = current_;
        begin(QStringLiteral("period closing"));
        checkClosingDialog(dialog);
        picture(dialog);
        whenModal<QMessageBox>([this](QMessageBox* box) {
            check(box->text() == QStringLiteral("结账成功"), QStringLiteral("shown ") + box->text());
            picture(box, QStringLiteral("done"));
            QTest::keyClick(box, Qt::Key_Return);
        });
        // The books are closed before the sample's orders (dated 2024) by typing the year over the
        // picker's selected year, so that the orders can still be audited later in the journey.
        dialog->DateTimePicker1->setFocus();
        dialog->DateTimePicker1->setSelectedSection(QDateTimeEdit::YearSection);
        QTest::keyClicks(dialog->DateTimePicker1, QStringLiteral("2023"));
        check(dialog->DateTimePicker1->date().year() == 2023,
              QStringLiteral("the picker shows ") + dialog->DateTimePicker1->date().toString(Qt::ISODate));
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
        settle();
        const QString picked = dialog->DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd"));
        check(dialog->Edit1->text() == picked, QStringLiteral("the current date shows ") + dialog->Edit1->text());
        QTest::keyClick(dialog, Qt::Key_Escape);
        end();
        current_ = loginStep;
    }
    void checkClosingDialog(TPPDomainDataSvrJZCL* dialog) {
        PPRecordOperations* records = PPRecordOperations::current();
        PPMetaDataMngrCOMP* manager =
            Marketplace ? Marketplace->GetMetaDataMngrCOMP(QStringLiteral("QVDEMO")) : nullptr;
        if (!records || !manager) {
            check(false, QStringLiteral("no record service or enterprise"));
            return;
        }
        const QString eri = QStringLiteral("QVDEMO.ORDER.DATAOP");
        const QString closing =
            qv::fromSerial(records->GetFinalizeDate(eri)).date().toString(QStringLiteral("yyyy-MM-dd"));
        check(dialog->windowTitle() == QStringLiteral("销售订单结账处理"),
              QStringLiteral("title ") + dialog->windowTitle());
        check(dialog->Edit1->text() == closing,
              QStringLiteral("closing date ") + dialog->Edit1->text() + QStringLiteral(" for ") + closing);
        const QDate serverDay = qv::fromSerial(manager->GetHostTime()).date();
        check(dialog->DateTimePicker1->date() == serverDay,
              QStringLiteral("picker ") + dialog->DateTimePicker1->date().toString(Qt::ISODate));
        check(dialog->Button1->text() == QStringLiteral("结账(&F)") &&
                  dialog->Button2->text() == QStringLiteral("关闭(&C)"),
              QStringLiteral("buttons ") + dialog->Button1->text() + QLatin1Char('/') + dialog->Button2->text());
    }

    // The same closing from the 工具 menu; closed at once with 关闭(&C).
    bool closingFromTheMenu() {
        begin(QStringLiteral("closing from the menu"));
        QAction* item = openMenu(Qt::Key_T, PPMDIForm->mn_Tools, QStringLiteral("订单结账"));
        if (!item)
            return end();
        whenModal<TPPDomainDataSvrJZCL>([this](TPPDomainDataSvrJZCL* dialog) {
            checkClosingDialog(dialog);
            picture(dialog);
            QTest::keyClick(dialog, Qt::Key_C, Qt::AltModifier);
        });
        QTest::mouseClick(PPMDIForm->mn_Tools, Qt::LeftButton, {}, PPMDIForm->mn_Tools->actionGeometry(item).center());
        settle();
        check(!QApplication::activeModalWidget(), QStringLiteral("a window is still open"));
        return end();
    }

    bool logOff() {
        begin(QStringLiteral("log off"));
        QAction* item = openMenu(Qt::Key_F, PPMDIForm->mn_File, QStringLiteral("注销(&G)"));
        if (!item)
            return end();
        // The question before the enterprise's sheet closes, in the user's language down to Qt's
        // own buttons; answered with the Yes button's letter.
        whenModal<QMessageBox>([this](QMessageBox* box) {
            check(box->text() == QStringLiteral("此操作将关闭当前应用,是否继续"),
                  QStringLiteral("asked ") + box->text());
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            QAbstractButton* no = box->button(QMessageBox::No);
            check(yes && no && yes->text() == QStringLiteral("是(&Y)") && no->text() == QStringLiteral("否(&N)"),
                  QStringLiteral("buttons ") + (yes ? yes->text() : QString()) + QLatin1Char('/') +
                      (no ? no->text() : QString()));
            picture(box, QStringLiteral("question"));
            QTest::keyClick(box, Qt::Key_Y, Qt::AltModifier);
        });
        // The item's own letter, as a user of the keyboard chooses it.
        QTest::keyClick(PPMDIForm->mn_File, Qt::Key_G);
        settle();
        check(PPMDIForm->MDIChildCount() == 0, QStringLiteral("the sheet is still open"));
        check(Marketplace && !Marketplace->GetMetaDataMngrCOMP(QStringLiteral("QVDEMO")),
              QStringLiteral("the enterprise is still logged in"));
        check(PPMDIForm->GetStatusText(2).isEmpty(),
              QStringLiteral("the status line still names ") + PPMDIForm->GetStatusText(2));
        picture(PPMDIForm);
        return end();
    }

    // The order list from 对象 → 订单列表 on a page of the sheet: 刷新 fills it; its columns come
    // from the list's format LIST (the status by name, the lock flag as a box, the amount under its
    // caption formula); the header's 格式 submenu stores the layout as the default and brings it
    // back after a column was widened; 审核 on the page's 编辑 menu audits the selected orders,
    // which show 审 once the list is read again.
    bool orderListPage() {
        begin(QStringLiteral("order list page"));
        QAction* item = openMenu(Qt::Key_O, PPMDIForm->mn_Object, QStringLiteral("订单列表(&D)"));
        if (!item)
            return end();
        // An error window while the list works fails the step and is closed, so the journey ends.
        QTimer errors;
        QObject::connect(&errors, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && (qobject_cast<TPPSysMessage*>(modal) || qobject_cast<QMessageBox*>(modal))) {
                check(false, QStringLiteral("error window: ") + errorText(modal));
                picture(modal, QStringLiteral("error"));
                modal->close();
            }
        });
        errors.start(50);
        QTest::keyClick(PPMDIForm->mn_Object, Qt::Key_D);
        settle();
        QWidget* listPage = currentPage(QStringLiteral("订单列表"));
        QTableView* view = listPage ? listPage->findChild<QTableView*>() : nullptr;
        check(view != nullptr, QStringLiteral("no page 订单列表 with a list"));
        if (!view)
            return end();
        if (QAction* fresh = openMenu(Qt::Key_V, PPMDIForm->mn_View, QStringLiteral("刷新(&R)")); fresh)
            QTest::keyClick(PPMDIForm->mn_View, Qt::Key_R);
        settle();
        QAbstractItemModel* model = view->model();
        QStringList captions;
        QHeaderView* header = view->horizontalHeader();
        int status = -1, lock = -1, amount = -1;
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (view->isColumnHidden(column))
                continue;
            const QString caption = model->headerData(column, Qt::Horizontal).toString();
            captions << caption;
            if (caption == QStringLiteral("状态"))
                status = column;
            if (caption == QStringLiteral("锁定"))
                lock = column;
            if (caption == QStringLiteral("金额(元)"))
                amount = column;
        }
        check(captions.join(QLatin1Char(' ')) == QStringLiteral("订单号 订单日期 金额(元) 状态 锁定"),
              QStringLiteral("columns ") + captions.join(QLatin1Char(' ')));
        check(model->rowCount() >= 3, QStringLiteral("rows %1").arg(model->rowCount()));
        if (status < 0 || lock < 0 || amount < 0 || model->rowCount() < 3)
            return end();
        check(model->index(0, status).data().toString() == QStringLiteral("审") &&
                  model->index(1, status).data().toString() == QStringLiteral("新"),
              QStringLiteral("statuses ") + model->index(0, status).data().toString() + QLatin1Char('/') +
                  model->index(1, status).data().toString());
        check(model->index(0, lock).data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Unchecked,
              QStringLiteral("the lock flag shows no box"));
        picture(PPMDIForm, QStringLiteral("list"));
        end();

        begin(QStringLiteral("order list layout"));
        const int width = header->sectionSize(amount);
        // The header's menu, as a right click on a column title opens it, then its letters.
        const QPoint title(header->sectionViewportPosition(amount) + 10, header->height() / 2);
        const auto formatItem = [&](Qt::Key letter) {
            QContextMenuEvent click(QContextMenuEvent::Mouse, title, header->viewport()->mapToGlobal(title));
            QApplication::sendEvent(header->viewport(), &click);
            settle();
            QWidget* menu = QApplication::activePopupWidget();
            check(menu != nullptr, QStringLiteral("no menu on the column titles"));
            if (!menu)
                return;
            QTest::keyClick(menu, Qt::Key_F);
            settle();
            QWidget* formats = QApplication::activePopupWidget();
            check(formats && formats != menu, QStringLiteral("no submenu 格式(&F)"));
            if (!formats)
                return;
            if (letter == Qt::Key_S)
                picture(formats, QStringLiteral("menu"));
            QTest::keyClick(formats, letter);
            settle();
        };
        formatItem(Qt::Key_S); // 存储默认(&S)
        header->resizeSection(amount, width + 60);
        check(header->sectionSize(amount) == width + 60, QStringLiteral("the column was not widened"));
        formatItem(Qt::Key_L); // 默认格式(&L)
        check(
            header->sectionSize(amount) == width,
            QStringLiteral("width %1 after the default layout, %2 stored").arg(header->sectionSize(amount)).arg(width));
        end();

        begin(QStringLiteral("order list audit"));
        view->setFocus();
        view->selectionModel()->clear();
        view->setCurrentIndex(model->index(1, 0));
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        settle();
        QAction* audit = openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("审核"));
        if (!audit)
            return end();
        // The record service tells how many orders it audited; the user confirms with Enter.
        errors.stop();
        whenModal<QMessageBox>([this](QMessageBox* box) {
            check(box->text() == QStringLiteral("2条记录被更新"), QStringLiteral("told ") + box->text());
            picture(box, QStringLiteral("told"));
            QTest::keyClick(box, Qt::Key_Return);
        });
        QTest::mouseClick(PPMDIForm->mn_Edit, Qt::LeftButton, {}, PPMDIForm->mn_Edit->actionGeometry(audit).center());
        settle();
        errors.start(50);
        // The record service told the page what it audited: the rows show it before any 刷新.
        QStringList told;
        for (int row = 0; row < 3 && row < model->rowCount(); ++row)
            told << model->index(row, status).data().toString();
        check(told == (QStringList{QStringLiteral("审"), QStringLiteral("审"), QStringLiteral("审")}),
              QStringLiteral("statuses right after the audit ") + told.join(QLatin1Char(' ')));
        if (openMenu(Qt::Key_V, PPMDIForm->mn_View, QStringLiteral("刷新(&R)")))
            QTest::keyClick(PPMDIForm->mn_View, Qt::Key_R);
        settle();
        QStringList statuses;
        for (int row = 0; row < model->rowCount(); ++row)
            statuses << model->index(row, status).data().toString();
        check(statuses.mid(0, 3) == (QStringList{QStringLiteral("审"), QStringLiteral("审"), QStringLiteral("审")}),
              QStringLiteral("statuses after the audit ") + statuses.join(QLatin1Char(' ')));
        picture(PPMDIForm, QStringLiteral("audited"));
        return end();
    }

    // Keys on the order list page: the list is browsed, not typed into (its data set stays
    // read-only), so Enter opens no editor and leaves the focus where it is, while Down moves the
    // focused row, which the indicator column marks in its colour; the footer sums the amounts
    // under their column.
    bool orderListEntry() {
        begin(QStringLiteral("order list entry"));
        QWidget* listPage = currentPage(QStringLiteral("订单列表"));
        QTableView* view = listPage ? listPage->findChild<QTableView*>() : nullptr;
        check(view != nullptr, QStringLiteral("no page 订单列表 with a list"));
        if (!view)
            return end();
        QAbstractItemModel* model = view->model();
        const int code = columnTitled(view, QStringLiteral("订单号"));
        check(code >= 0 && model->rowCount() > 1, QStringLiteral("no column 订单号 or too few rows"));
        if (code < 0 || model->rowCount() < 2)
            return end();
        view->setFocus();
        view->selectionModel()->clear();
        view->setCurrentIndex(model->index(0, code));
        settle();
        for (const Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
            QTest::keyClick(view, Qt::Key_Return, modifiers);
            settle();
            check(view->currentIndex() == model->index(0, code) && !view->findChild<QLineEdit*>(),
                  QStringLiteral("Enter moved to row %1, column %2 or opened an editor")
                      .arg(view->currentIndex().row() + 1)
                      .arg(view->currentIndex().column()));
        }
        QTest::keyClick(view, Qt::Key_Down);
        settle();
        check(view->currentIndex().row() == 1,
              QStringLiteral("Down reached row %1").arg(view->currentIndex().row() + 1));
        QHeaderView* indicator = view->verticalHeader();
        const QImage painted = indicator->grab().toImage();
        const QRgb marked = painted.pixelColor(painted.width() / 2, indicator->sectionViewportPosition(1) + 1).rgb();
        check(marked == QColor(255, 198, 100).rgb(), QStringLiteral("the focused row's indicator is not marked"));
        QWidget* footer =
            view->parentWidget() ? view->parentWidget()->findChild<QWidget*>(QStringLiteral("GridFooter")) : nullptr;
        check(footer && footer->isVisible(), QStringLiteral("no footer with the sum of the amounts"));
        picture(PPMDIForm, QStringLiteral("keys"));
        return end();
    }

    // Groups on the order list page: the header's menu on the status's title groups the orders by
    // their status (按此列分组(&G)), the groups shown collapsed under their texts; a click on a group
    // row opens it; 取消分组(&U) shows the rows without groups again.
    bool orderListGroups() {
        begin(QStringLiteral("order list groups"));
        QWidget* listPage = currentPage(QStringLiteral("订单列表"));
        QTableView* view = listPage ? listPage->findChild<QTableView*>() : nullptr;
        check(view != nullptr, QStringLiteral("no page 订单列表 with a list"));
        if (!view)
            return end();
        QAbstractItemModel* model = view->model();
        QHeaderView* header = view->horizontalHeader();
        const int status = columnTitled(view, QStringLiteral("状态"));
        check(status >= 0, QStringLiteral("no column 状态"));
        if (status < 0)
            return end();
        const int records = model->rowCount();
        const auto headerItem = [&](Qt::Key letter) {
            const QPoint title(header->sectionViewportPosition(status) + 10, header->height() / 2);
            QContextMenuEvent click(QContextMenuEvent::Mouse, title, header->viewport()->mapToGlobal(title));
            QApplication::sendEvent(header->viewport(), &click);
            settle();
            QWidget* menu = QApplication::activePopupWidget();
            check(menu != nullptr, QStringLiteral("no menu on the column titles"));
            if (!menu)
                return;
            if (letter == Qt::Key_G)
                picture(menu, QStringLiteral("menu"));
            QTest::keyClick(menu, letter);
            settle();
        };
        headerItem(Qt::Key_G); // 按此列分组(&G)
        // Every order has the one status 审 after the audit: one group, collapsed.
        check(model->rowCount() == 1 && model->index(0, 0).flags() == Qt::ItemIsEnabled,
              QStringLiteral("%1 rows after grouping").arg(model->rowCount()));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model->index(0, 0)).center());
        settle();
        check(model->rowCount() == records + 1, QStringLiteral("%1 rows in the opened group").arg(model->rowCount()));
        picture(PPMDIForm, QStringLiteral("grouped"));
        headerItem(Qt::Key_U); // 取消分组(&U)
        check(model->rowCount() == records, QStringLiteral("%1 rows without groups").arg(model->rowCount()));
        return end();
    }

    // 打印预览 on the 文件 menu of the order list page shows the list as the user sorted it: after a
    // click on the amount's title the preview's sheet holds the labels of the shown text columns
    // and the shown orders in the shown order; the window is closed again.
    bool orderListPreview() {
        begin(QStringLiteral("order list preview"));
        QWidget* listPage = currentPage(QStringLiteral("订单列表"));
        QTableView* view = listPage ? listPage->findChild<QTableView*>() : nullptr;
        check(view != nullptr, QStringLiteral("no page 订单列表 with a list"));
        if (!view)
            return end();
        QHeaderView* header = view->horizontalHeader();
        QAbstractItemModel* model = view->model();
        int amount = -1, code = -1;
        for (int column = 0; column < header->count(); ++column) {
            const QString caption = model->headerData(column, Qt::Horizontal).toString();
            if (caption == QStringLiteral("金额(元)"))
                amount = column;
            if (caption == QStringLiteral("订单号"))
                code = column;
        }
        check(amount >= 0 && code >= 0, QStringLiteral("no columns 金额(元) and 订单号"));
        if (amount < 0 || code < 0)
            return end();
        const QPoint title(header->sectionViewportPosition(amount) + 10, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, title);
        settle();
        QStringList shown;
        for (int row = 0; row < model->rowCount(); ++row)
            shown << model->index(row, code).data().toString();

        QStringList titles, previewed;
        bool opened = false;
        choosePrintFormat(QStringLiteral("订单列表"));
        whenModal<TPPPrintPreview>([&](TPPPrintPreview* preview) {
            opened = true;
            if (QVWorkbook* book = preview->GetBook()) {
                for (int col = 1; col <= book->lastColumn(); ++col)
                    titles << book->text(col, 1);
                for (int row = 2; row <= book->lastRow(); ++row)
                    previewed << book->text(1, row);
            }
            preview->resize(900, 640);
            settle();
            picture(preview);
            preview->close();
        });
        if (!openMenu(Qt::Key_F, PPMDIForm->mn_File, QStringLiteral("打印预览(&V)")))
            return end();
        QTest::keyClick(PPMDIForm->mn_File, Qt::Key_V);
        settle();
        check(opened, QStringLiteral("no preview window"));
        // The sheet's columns are the format's text columns (COL), under their labels.
        check(titles.join(QLatin1Char(' ')) == QStringLiteral("订单号 订单日期 金额"),
              QStringLiteral("titles ") + titles.join(QLatin1Char(' ')));
        check(!shown.isEmpty() && previewed == shown, QStringLiteral("previewed ") + previewed.join(QLatin1Char(' ')) +
                                                          QStringLiteral(", shown ") + shown.join(QLatin1Char(' ')));
        return end();
    }

    // A double click on the first order of the order list page opens its head on a page of its
    // own in the head's panel format: the date typed in its year and Enter to the next editor,
    // Enter again to the status list, a status picked in the list's drop-down with Up and Enter,
    // the lock box ticked with the space bar, Down to the memo below it and a line typed there.
    bool orderHeadPanel() {
        begin(QStringLiteral("order head panel"));
        // The main window has the keyboard again once the window before this step is gone.
        PPMDIForm->activateWindow();
        settle();
        QTableView* view = nullptr;
        QTabWidget* tabs = nullptr;
        for (TPPSheet* sheet : PPMDIForm->findChildren<TPPSheet*>())
            for (int i = 0; i < sheet->PageControl1->count(); ++i)
                if (sheet->PageControl1->tabText(i) == QStringLiteral("订单列表")) {
                    tabs = sheet->PageControl1;
                    view = sheet->PageControl1->widget(i)->findChild<QTableView*>();
                }
        check(view && view->model() && view->model()->rowCount() > 0, QStringLiteral("no order list with orders"));
        if (!view || !view->model() || view->model()->rowCount() == 0)
            return end();
        // The order number's column, as the user sees it.
        const int number = columnTitled(view, QStringLiteral("订单号"));
        check(number >= 0, QStringLiteral("no column 订单号"));
        if (number < 0)
            return end();
        const QModelIndex first = view->model()->index(0, number);
        const QString order = first.data().toString();
        // A double click as the mouse makes it: the first click, then the second.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
        settle();
        QWidget* page = tabs->currentWidget();
        check(tabs->tabText(tabs->currentIndex()) == QStringLiteral("订单单头"),
              QStringLiteral("page ") + tabs->tabText(tabs->currentIndex()));
        QWidget* panel = page ? page->findChild<QWidget*>(QStringLiteral("qvRecordPanel")) : nullptr;
        check(panel && panel->isVisible(), QStringLiteral("no panel of the order's head"));
        if (!panel)
            return end();
        auto* code = panel->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
        auto* date = panel->findChild<QDateTimeEdit*>();
        auto* lock = panel->findChild<QCheckBox*>();
        auto* memo = panel->findChild<QPlainTextEdit*>();
        QComboBox* status = nullptr;
        for (QComboBox* box : panel->findChildren<QComboBox*>(QString(), Qt::FindDirectChildrenOnly))
            if (box->count() > 1)
                status = box;
        check(code && date && lock && memo && status, QStringLiteral("the head's editors are missing"));
        if (!code || !date || !lock || !memo || !status)
            return end();
        check(code->text() == order, QStringLiteral("order ") + code->text() + QStringLiteral(" for ") + order);
        check(lock->text() == QStringLiteral("锁定"), QStringLiteral("check box ") + lock->text());
        // The date: its year typed, Enter writes it and moves on, Enter again to the status list.
        QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(8, date->height() / 2));
        settle();
        check(focusIn(date), QStringLiteral("the date editor is not focused"));
        date->setSelectedSection(QDateTimeEdit::YearSection);
        type(QStringLiteral("2026"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
        check(date->date().year() == 2026, QStringLiteral("date ") + date->date().toString(Qt::ISODate));
        check(!focusIn(date), QStringLiteral("Enter did not leave the date editor"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
        // Entering the status list drops it down; Up and Enter pick the status before.
        const QString before = status->currentText();
        if (QWidget* popup = QApplication::activePopupWidget()) {
            picture(PPMDIForm, QStringLiteral("status list"));
            // The keys go to the list in the drop-down, as the keyboard sends them.
            QWidget* list = popup->findChild<QAbstractItemView*>();
            QTest::keyClick(list ? list : popup, Qt::Key_Up);
            QTest::keyClick(list ? list : popup, Qt::Key_Return);
        } else {
            check(focusIn(status), QStringLiteral("Enter did not reach the status list"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        settle();
        check(focusIn(status), QStringLiteral("the status list lost the focus"));
        check(!status->currentText().isEmpty() && status->currentText() != before,
              QStringLiteral("status ") + before + QStringLiteral(" → ") + status->currentText());
        // Tab to the lock box, the space bar ticks it, Down goes to the memo below it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        check(focusIn(lock), QStringLiteral("Tab did not reach the lock box"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        check(lock->isChecked(), QStringLiteral("the lock box is not ticked"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        settle();
        check(focusIn(memo), QStringLiteral("Down did not reach the memo"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
        type(QStringLiteral(" call first"));
        settle();
        check(memo->toPlainText().endsWith(QStringLiteral(" call first")),
              QStringLiteral("memo ") + memo->toPlainText());
        picture(PPMDIForm, QStringLiteral("typed"));
        return end();
    }

    // The order list's cards: 视图 → 显示格式(&M) offers the list's formats, 卡片 shows the orders as
    // cards of 250 pixels side by side (the order number heading each card); Enter in a card moves
    // from row to row in the order of the format (number, date, amount).
    bool orderCards() {
        begin(QStringLiteral("order cards"));
        // The list's page comes to the front again by its tab.
        for (TPPSheet* sheet : PPMDIForm->findChildren<TPPSheet*>()) {
            QTabWidget* tabs = sheet->PageControl1;
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == QStringLiteral("订单列表") && tabs->currentIndex() != i)
                    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        }
        settle();
        QAction* item = openMenu(Qt::Key_V, PPMDIForm->mn_View, QStringLiteral("显示格式(&M)"));
        if (!item)
            return end();
        whenModal<TPPWinSelection>([this](TPPWinSelection* w) {
            QStringList names;
            for (int row = 0; row < w->lb_Items->count(); ++row)
                names << w->lb_Items->item(row)->text();
            check(names == (QStringList{QStringLiteral("订单列表"), QStringLiteral("卡片")}),
                  QStringLiteral("formats ") + names.join(QLatin1Char(' ')));
            const int cards = int(names.indexOf(QStringLiteral("卡片")));
            if (cards >= 0) {
                const QPoint at = w->lb_Items->visualItemRect(w->lb_Items->item(cards)).center();
                QTest::mouseClick(w->lb_Items->viewport(), Qt::LeftButton, {}, at);
            }
            picture(w, QStringLiteral("formats"));
            QTest::keyClick(w->lb_Items, Qt::Key_Return);
        });
        QTest::keyClick(PPMDIForm->mn_View, Qt::Key_M);
        settle();
        QAbstractScrollArea* view = nullptr;
        for (TPPSheet* sheet : PPMDIForm->findChildren<TPPSheet*>()) {
            QTabWidget* tabs = sheet->PageControl1;
            if (tabs->currentIndex() >= 0 && tabs->tabText(tabs->currentIndex()) == QStringLiteral("订单列表"))
                view = tabs->currentWidget()->findChild<QAbstractScrollArea*>(QStringLiteral("CardView"));
        }
        check(view != nullptr && view->isVisible(), QStringLiteral("the orders show as no cards"));
        if (!view)
            return end();
        // The cards in sight, left to right.
        QList<QFrame*> cards;
        for (QFrame* frame : view->viewport()->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly))
            if (frame->isVisible())
                cards << frame;
        std::sort(cards.begin(), cards.end(),
                  [](QFrame* a, QFrame* b) { return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x(); });
        check(cards.size() >= 3, QStringLiteral("%1 cards").arg(cards.size()));
        if (cards.size() < 3)
            return end();
        check(cards[0]->width() == 250 && cards[0]->y() == cards[1]->y() && cards[1]->x() > cards[0]->x(),
              QStringLiteral("cards %1 wide at %2,%3 and %4,%5")
                  .arg(cards[0]->width())
                  .arg(cards[0]->x())
                  .arg(cards[0]->y())
                  .arg(cards[1]->x())
                  .arg(cards[1]->y()));
        // The editors of the first card, top to bottom.
        QList<QWidget*> editors;
        for (QWidget* child : cards[0]->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!qobject_cast<QLabel*>(child) || child->focusPolicy() != Qt::NoFocus)
                editors << child;
        std::sort(editors.begin(), editors.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        auto* number = editors.isEmpty() ? nullptr : qobject_cast<QLineEdit*>(editors[0]);
        check(number && number->text() == QStringLiteral("SO202401-0001"),
              QStringLiteral("first card ") + (number ? number->text() : QStringLiteral("without its number")));
        if (!number || editors.size() < 3)
            return end();
        PPMDIForm->activateWindow();
        settle();
        QTest::mouseClick(number, Qt::LeftButton, {}, QPoint(4, number->height() / 2));
        settle();
        QWidget* focused = QApplication::focusWidget();
        check(focused == number, QStringLiteral("a click did not focus the order number"));
        if (focused != number)
            return end();
        QTest::keyClick(focused, Qt::Key_Return);
        settle();
        focused = QApplication::focusWidget();
        auto* date = qobject_cast<QDateTimeEdit*>(focused);
        check(date && date->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) ==
                          QStringLiteral("2024-01-05 00:00:00"),
              QStringLiteral("Enter went to ") +
                  (focused ? QString::fromLatin1(focused->metaObject()->className()) : QStringLiteral("nothing")));
        if (focused)
            QTest::keyClick(focused, Qt::Key_Return);
        settle();
        auto* amount = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        check(amount && amount->text().startsWith(QStringLiteral("80")),
              QStringLiteral("the second Enter reached ") + (amount ? amount->text() : QStringLiteral("no amount")));
        picture(PPMDIForm, QStringLiteral("cards"));
        return end();
    }

    // The home board's button "订单查询" opens the order find page: the orders above their lines,
    // two grids with a splitter between; 检索 with a condition (订单号 不包含 "0003") fills the
    // orders, and a click on the second order fills the lines with its own.
    bool orderFindPage() {
        begin(QStringLiteral("order find page"));
        // The board is on the browser's page, which its tab brings to the front again.
        auto* page = dynamic_cast<PPDomainBrowserSvr*>(Marketplace->BrowserSvr);
        auto* view = page ? qobject_cast<PPDomainBrowserReqRes*>(page->GetCurReq()) : nullptr;
        check(view != nullptr, QStringLiteral("no browser page"));
        if (!view)
            return end();
        for (TPPSheet* sheet : PPMDIForm->findChildren<TPPSheet*>()) {
            QTabWidget* tabs = sheet->PageControl1;
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(view->GetResFrame()))
                    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        }
        settle();
        if (QAction* home = openMenu(Qt::Key_V, PPMDIForm->mn_View, QStringLiteral("首页(&H)"))) {
            QTest::mouseClick(PPMDIForm->mn_View, Qt::LeftButton, {},
                              PPMDIForm->mn_View->actionGeometry(home).center());
            settle();
        }
        QLabel* button = boardButton(QStringLiteral("BoardFind.png"));
        check(button && button->isVisible(), QStringLiteral("no 订单查询 button on the home board"));
        if (!button)
            return end();
        picture(PPMDIForm, QStringLiteral("board"));
        QTest::mouseMove(button);
        settle();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        TPPFrameDomainFind* frame = nullptr;
        for (TPPSheet* sheet : PPMDIForm->findChildren<TPPSheet*>()) {
            QTabWidget* tabs = sheet->PageControl1;
            if (tabs->currentIndex() >= 0 && tabs->tabText(tabs->currentIndex()) == QStringLiteral("订单查询"))
                frame = tabs->currentWidget()->findChild<TPPFrameDomainFind*>();
        }
        check(frame && frame->isVisible(), QStringLiteral("no page 订单查询"));
        if (!frame || !frame->isVisible())
            return end();
        TPPFrameDomainFindDataSet* ordersFrame =
            frame->findChild<TPPFrameDomainFindDataSet*>(QStringLiteral("DSFrame0"));
        TPPFrameDomainFindDataSet* linesFrame =
            frame->findChild<TPPFrameDomainFindDataSet*>(QStringLiteral("DSFrame1"));
        auto* splitter = frame->findChild<QSplitter*>(QStringLiteral("DSSplitter0"));
        check(ordersFrame && linesFrame && splitter && splitter->isVisible(),
              QStringLiteral("the page shows no two grids with a splitter"));
        if (!ordersFrame || !linesFrame)
            return end();
        QAction* retrieve = openMenu(Qt::Key_V, PPMDIForm->mn_View, QStringLiteral("检索(&Q)"));
        if (!retrieve)
            return end();
        bool asked = false;
        answerConditionWith(QStringLiteral("订单号"), QStringLiteral("不包含"), QStringLiteral("0003"), asked);
        QTest::mouseClick(PPMDIForm->mn_View, Qt::LeftButton, {},
                          PPMDIForm->mn_View->actionGeometry(retrieve).center());
        settle();
        check(asked, QStringLiteral("检索 asked for no condition"));
        auto* orders = ordersFrame->fStringGrid->findChild<QTableView*>();
        auto* lines = linesFrame->fStringGrid->findChild<QTableView*>();
        check(orders && lines, QStringLiteral("the grids show no lists"));
        if (!orders || !lines)
            return end();
        // The grid's shown column of that caption, and its texts.
        const auto texts = [](QTableView* grid, const QString& caption) {
            QStringList found;
            QAbstractItemModel* model = grid->model();
            for (int column = 0; model && column < model->columnCount(); ++column)
                if (!grid->isColumnHidden(column) && model->headerData(column, Qt::Horizontal).toString() == caption)
                    for (int row = 0; row < model->rowCount(); ++row)
                        found << model->index(row, column).data().toString();
            return found;
        };
        check(texts(orders, QStringLiteral("订单号")) == (QStringList{"SO202401-0001", "SO202401-0002"}),
              QStringLiteral("orders ") + texts(orders, QStringLiteral("订单号")).join(QLatin1Char(' ')));
        check(texts(lines, QStringLiteral("产品")) == (QStringList{"螺丝 M6", "螺母 M6"}),
              QStringLiteral("lines of the first order ") +
                  texts(lines, QStringLiteral("产品")).join(QLatin1Char(' ')));
        if (orders->model()->rowCount() < 2)
            return end();
        const QModelIndex second = orders->model()->index(1, orders->horizontalHeader()->logicalIndex(0));
        QTest::mouseClick(orders->viewport(), Qt::LeftButton, {}, orders->visualRect(second).center());
        settle();
        check(texts(lines, QStringLiteral("产品")) == QStringList{"电源模块"},
              QStringLiteral("lines of the second order ") +
                  texts(lines, QStringLiteral("产品")).join(QLatin1Char(' ')));
        picture(PPMDIForm);
        return end();
    }

    // Back in the model designer (home board 模型管理), the order data set DESIGNDS below ORDER
    // opens on its page: "刷新(&F)" shows its columns, "解析SQL(&P)" asks and, after Yes, has the
    // server describe the statement, and "刷新(&F)" lists the parsed columns with the names the
    // designer knows; the format CARD is loaded by typing its code and laid out with "修改位置";
    // each of the three tabs is pictured.
    bool designerDataSet() {
        begin(QStringLiteral("designer data set"));
        // The browser's page comes forward by its tab, then 视图 → 首页 shows the board.
        browserPageInFront();
        if (QAction* home = openMenu(Qt::Key_V, PPMDIForm->mn_View, QStringLiteral("首页(&H)"))) {
            QTest::mouseClick(PPMDIForm->mn_View, Qt::LeftButton, {},
                              PPMDIForm->mn_View->actionGeometry(home).center());
            settle();
        }
        QLabel* button = boardButton(QStringLiteral("BoardModel.png"));
        check(button && button->isVisible(), QStringLiteral("no 模型管理 button on the home board"));
        if (!button)
            return end();
        QTest::mouseMove(button);
        settle();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        auto* designer = PPMDIForm->findChild<TPPFrameDomainModel*>();
        check(designer && designer->isVisible(), QStringLiteral("the model designer did not come back"));
        if (!designer || !designer->isVisible())
            return end();
        QTreeWidget* tree = designer->TreeView1;
        QTreeWidgetItem* node = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && !node; ++it)
            if (auto* item = qobject_cast<PPDomainModelItemDataSet*>(PPDomainModelItem::ItemOf(*it));
                item && item->GetCode() == QStringLiteral("DESIGNDS"))
                node = *it;
        check(node && node->text(0) == QStringLiteral("DESIGNDS(订单设计数据集)"),
              QStringLiteral("no data set DESIGNDS"));
        if (!node)
            return end();
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        settle();
        auto* item = qobject_cast<PPDomainModelItemDataSet*>(PPDomainModelItem::ItemOf(node));
        TPPFrameDomainModelViewItemDataSet* frame = item ? item->Frame() : nullptr;
        check(frame && frame->isVisible(), QStringLiteral("the data set's page did not show"));
        if (!frame || !frame->isVisible())
            return end();
        QTabBar* tabs = frame->PageControl1->tabBar();
        check(tabs->tabText(0) == QStringLiteral("基本信息") && tabs->tabText(1) == QStringLiteral("格式") &&
                  tabs->tabText(2) == QStringLiteral("内容定义"),
              QStringLiteral("tabs ") + tabs->tabText(0) + QLatin1Char(' ') + tabs->tabText(1));
        const auto showTab = [&](int index) {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
            settle();
        };
        const auto codes = [frame] {
            QStringList out;
            for (int r = 1; r < frame->StringGridColumn->RowCount(); ++r)
                out << frame->StringGridColumn->Cells(4, r) + QLatin1Char('=') + frame->StringGridColumn->Cells(5, r);
            return out.join(QLatin1Char(' '));
        };
        showTab(0);
        QTest::mouseClick(frame->Button3, Qt::LeftButton);
        settle();
        check(codes().startsWith(QStringLiteral("orderid=ID ecode=订单号")), QStringLiteral("loaded ") + codes());
        // The question is the server's own message box; Yes with its letter.
        whenModal<QMessageBox>([this](QMessageBox* box) {
            check(box->text() == QStringLiteral("是否解析SQL"), QStringLiteral("asked ") + box->text());
            picture(box, QStringLiteral("question"));
            QTest::keyClick(box, Qt::Key_Y, Qt::AltModifier);
        });
        QTest::mouseClick(frame->bt_Generate, Qt::LeftButton);
        settle();
        QTest::mouseClick(frame->Button3, Qt::LeftButton);
        settle();
        check(codes() == QStringLiteral("orderid= ecode=代码 orderdate= amount= estatus=状态 lineno= product= qty="),
              QStringLiteral("parsed ") + codes());
        check(frame->StringGridColumn->Cells(1, 3) == QStringLiteral("11"),
              QStringLiteral("orderdate's type ") + frame->StringGridColumn->Cells(1, 3));
        picture(PPMDIForm, QStringLiteral("base"));

        showTab(1);
        frame->ed_FormatCode->setFocus();
        QTest::keyClicks(frame->ed_FormatCode, QStringLiteral("CARD"));
        settle();
        check(frame->ed_FormatName->text() == QStringLiteral("订单卡片"),
              QStringLiteral("format ") + frame->ed_FormatName->text());
        QTest::mouseClick(frame->bt_ModifyPosition, Qt::LeftButton);
        settle();
        check(frame->StringGrid_FormatPanel->Cells(3, 3) == QStringLiteral("170") &&
                  frame->StringGrid_FormatPanel->Cells(7, 4) == QStringLiteral("25,25"),
              QStringLiteral("laid out at ") + frame->StringGrid_FormatPanel->Cells(3, 3));
        check(frame->PageControl2->currentWidget() == frame->TabSheet4, QStringLiteral("the panel page is not shown"));
        picture(PPMDIForm, QStringLiteral("formats"));

        showTab(2);
        check(frame->Memo_DefContent->toPlainText().contains(QStringLiteral("ecode=\"DESIGNDS\"")),
              QStringLiteral("the definition is not shown"));
        picture(PPMDIForm, QStringLiteral("definition"));
        return end();
    }

    // In the model designer (home board 模型管理) the order's edit form ORDER.EDIT opens on the
    // edit-attribute page: the code DATA typed shows its data set, a new data set JOURNEY is made
    // from it, two columns go into its editable list and "更新" writes them; the popup saves the
    // form. Below it an action is made from the popup, typed, saved and deleted again.
    bool designerItems() {
        begin(QStringLiteral("designer items"));
        TPPFrameDomainModel* designer = designerFromTheBoard();
        if (!designer)
            return end();
        QTreeWidget* tree = designer->TreeView1;
        QTreeWidgetItem* node = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && !node; ++it)
            if (auto* item = qobject_cast<PPDomainModelItemEdit*>(PPDomainModelItem::ItemOf(*it));
                item && item->GetCode() == QStringLiteral("EDIT") && item->Parent &&
                item->Parent->GetCode() == QStringLiteral("ORDER"))
                node = *it;
        check(node && node->text(0) == QStringLiteral("EDIT(订单编辑)"), QStringLiteral("no edit attribute EDIT"));
        if (!node)
            return end();
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        settle();
        auto* edit = qobject_cast<PPDomainModelItemEdit*>(PPDomainModelItem::ItemOf(node));
        TPPFrameDomainModelViewItemEdit* frame = edit ? edit->Frame() : nullptr;
        check(frame && frame->isVisible(), QStringLiteral("the edit attribute's page did not show"));
        if (!frame || !frame->isVisible())
            return end();
        QLineEdit* code = frame->cb_EditDSCode->lineEdit();
        code->setFocus();
        QTest::keyClicks(code, QStringLiteral("DATA"));
        settle();
        check(frame->ed_EditDSERI->text() == QStringLiteral(".ORDER.EDITHEAD"),
              QStringLiteral("DATA shows ") + frame->ed_EditDSERI->text());
        QTest::keyClick(code, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(code, QStringLiteral("JOURNEY"));
        QTest::mouseClick(frame->Button1, Qt::LeftButton);
        settle();
        check(bool(frame->GetEditDSNode(QStringLiteral("JOURNEY"))), QStringLiteral("JOURNEY was not made"));
        QListWidget* source = frame->lb_EditSourceCol;
        const auto rowAt = [source](int row) { return source->visualItemRect(source->item(row)).center(); };
        const QString first = source->count() > 1 ? source->item(0)->text() : QString();
        const QString second = source->count() > 1 ? source->item(1)->text() : QString();
        check(!first.isEmpty(), QStringLiteral("no columns to choose from"));
        if (first.isEmpty())
            return end();
        QTest::mouseClick(source->viewport(), Qt::LeftButton, {}, rowAt(0));
        QTest::mouseClick(source->viewport(), Qt::LeftButton, Qt::ControlModifier, rowAt(1));
        QTest::mouseClick(frame->Button5, Qt::LeftButton);
        QTest::mouseClick(frame->Button3, Qt::LeftButton);
        settle();
        QStringList editable;
        for (int i = 0; i < frame->lb_EditDestCol->count(); ++i)
            editable << frame->lb_EditDestCol->item(i)->text();
        check(editable.mid(editable.size() - 2) == QStringList{first, second},
              QStringLiteral("editable ") + editable.join(QLatin1Char('~')));
        check(frame->Memo_Edit->toPlainText().contains(editable.join(QLatin1Char('~'))),
              QStringLiteral("the data set's text does not show the columns"));
        check(edit->GetModified(), QStringLiteral("the edit attribute is not modified"));
        picture(PPMDIForm, QStringLiteral("edit"));
        PPDomainModelSvr* svr = edit->Svr;
        // The popup of a node, and one of its entries clicked.
        const auto popupOn = [&](QTreeWidgetItem* at, QAction* action, QMenu* sub = nullptr) {
            tree->scrollToItem(at);
            const QPoint where = tree->visualItemRect(at).center();
            QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, where, tree->viewport()->mapToGlobal(where));
            QApplication::sendEvent(tree->viewport(), &menuEvent);
            settle();
            QMenu* menu = designer->PopupMenu1;
            check(menu->isVisible(), QStringLiteral("no popup menu"));
            if (sub) {
                // The submenu opens with its letter, as a user's keyboard does it.
                QTest::keyClick(menu, Qt::Key_N);
                settle();
                check(sub->isVisible(), QStringLiteral("the submenu did not open"));
                menu = sub;
            }
            check(action->isEnabled(), action->text() + QStringLiteral(" is off"));
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            settle();
        };
        popupOn(node, designer->saveitem);
        check(!edit->GetModified(), QStringLiteral("the edit attribute was not saved"));
        QMenu* create = nullptr;
        for (QAction* a : designer->PopupMenu1->actions())
            if (a->menu() && a->text() == QStringLiteral("新建(&N)"))
                create = a->menu();
        check(create != nullptr, QStringLiteral("no 新建(&N) in the popup"));
        if (!create)
            return end();
        const int before = edit->SubItemCount();
        popupOn(node, designer->newaction, create);
        PPDomainModelItem* action = edit->SubItemCount() > before ? edit->SubItem(before) : nullptr;
        check(action && svr->CurrentItem == action, QStringLiteral("no new action opened"));
        TPPFrameDomainModelViewItemMemo* page = nullptr;
        for (auto* p : designer->Panel1->findChildren<TPPFrameDomainModelViewItemMemo*>())
            if (p->isVisible())
                page = p;
        check(page && page->Memo1->toPlainText().contains(QStringLiteral("ename=\"新建活动\"")),
              QStringLiteral("the action's template is not shown"));
        if (!action || !page)
            return end();
        page->Memo1->setFocus();
        QTest::keyClick(page->Memo1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(page->Memo1, QStringLiteral("<ACTION ecode=\"JOURNEY\" ename=\"Journey\" actionid=\"\"><DEF>"
                                                     "<ACTION DISABLECMDS=\"\"/></DEF><MEMO/></ACTION>"));
        settle();
        popupOn(action->Node, designer->saveitem);
        check(!action->ID.isEmpty() && action->Node && action->Node->text(0) == QStringLiteral("JOURNEY(Journey)"),
              QStringLiteral("the action was not stored"));
        check(designer->Panel2->text().endsWith(QStringLiteral(".JOURNEY[Journey]")),
              QStringLiteral("title ") + designer->Panel2->text());
        picture(PPMDIForm, QStringLiteral("action"));
        popupOn(action->Node, designer->deleteitem);
        check(edit->SubItemCount() == before, QStringLiteral("the action was not deleted"));
        // The designer's menu opens the entity import and export window on its export list.
        QMenu* holder = nullptr;
        QAction* impExp = nullptr;
        for (QAction* top : PPMDIForm->menuBar()->actions())
            if (QMenu* m = top->menu())
                for (QAction* a : m->actions())
                    if (a->text() == QStringLiteral("实体导入导出(&I)")) {
                        holder = m;
                        impExp = a;
                    }
        check(impExp != nullptr, QStringLiteral("no 实体导入导出(&I) in the menus"));
        if (!impExp)
            return end();
        const qsizetype amp = holder->title().indexOf(QLatin1Char('&'));
        const QChar letter = amp >= 0 ? holder->title().at(amp + 1).toUpper() : QChar();
        if (QAction* item = openMenu(Qt::Key(letter.unicode()), holder, impExp->text())) {
            bool shown = false;
            whenModal<TPPEntityImportExporter>([&](TPPEntityImportExporter* window) {
                shown = true;
                check(window->cxPageControl1->currentIndex() == 1 && window->clb_Exp->topLevelItemCount() > 0,
                      QStringLiteral("the export list is empty"));
                picture(window, QStringLiteral("import-export"));
                QTest::mouseClick(window->cxButton2, Qt::LeftButton);
            });
            QTest::mouseClick(holder, Qt::LeftButton, {}, holder->actionGeometry(item).center());
            settle();
            check(shown, QStringLiteral("the import and export window did not show"));
        }
        return end();
    }

    // The designer's page brought forward by the 模型管理 button of the home board; null when it
    // does not come.
    TPPFrameDomainModel* designerFromTheBoard() {
        browserPageInFront();
        if (QAction* home = openMenu(Qt::Key_V, PPMDIForm->mn_View, QStringLiteral("首页(&H)"))) {
            QTest::mouseClick(PPMDIForm->mn_View, Qt::LeftButton, {},
                              PPMDIForm->mn_View->actionGeometry(home).center());
            settle();
        }
        QLabel* button = boardButton(QStringLiteral("BoardModel.png"));
        check(button && button->isVisible(), QStringLiteral("no 模型管理 button on the home board"));
        if (!button)
            return nullptr;
        QTest::mouseMove(button);
        settle();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        auto* designer = PPMDIForm->findChild<TPPFrameDomainModel*>();
        check(designer && designer->isVisible(), QStringLiteral("the model designer did not come back"));
        return designer && designer->isVisible() ? designer : nullptr;
    }

    // Posting from the order list: back on its page and in its list format, two orders selected,
    // 编辑 → 过账 posts them in one server run; the sheet's bottom panel shows the posting frame
    // with the server's numbered lines.
    bool orderPosting() {
        begin(QStringLiteral("order posting"));
        for (TPPSheet* sheet : PPMDIForm->findChildren<TPPSheet*>()) {
            QTabWidget* tabs = sheet->PageControl1;
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == QStringLiteral("订单列表") && tabs->currentIndex() != i)
                    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        }
        settle();
        // The cards of the earlier step give way to the list again.
        if (openMenu(Qt::Key_V, PPMDIForm->mn_View, QStringLiteral("显示格式(&M)"))) {
            whenModal<TPPWinSelection>([](TPPWinSelection* w) {
                for (int row = 0; row < w->lb_Items->count(); ++row)
                    if (w->lb_Items->item(row)->text() == QStringLiteral("订单列表"))
                        QTest::mouseClick(w->lb_Items->viewport(), Qt::LeftButton, {},
                                          w->lb_Items->visualItemRect(w->lb_Items->item(row)).center());
                QTest::keyClick(w->lb_Items, Qt::Key_Return);
            });
            QTest::keyClick(PPMDIForm->mn_View, Qt::Key_M);
            settle();
        }
        TPPSheet* onSheet = nullptr;
        QTableView* view = nullptr;
        for (TPPSheet* sheet : PPMDIForm->findChildren<TPPSheet*>()) {
            QTabWidget* tabs = sheet->PageControl1;
            if (tabs->currentIndex() >= 0 && tabs->tabText(tabs->currentIndex()) == QStringLiteral("订单列表")) {
                for (QTableView* shown : tabs->currentWidget()->findChildren<QTableView*>())
                    if (shown->isVisible())
                        view = shown;
                onSheet = sheet;
            }
        }
        check(view && view->model()->rowCount() >= 3, QStringLiteral("the order list shows no list"));
        if (!view || view->model()->rowCount() < 3) {
            picture(PPMDIForm, QStringLiteral("no list"));
            return end();
        }
        QTimer errors;
        QObject::connect(&errors, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && (qobject_cast<TPPSysMessage*>(modal) || qobject_cast<QMessageBox*>(modal))) {
                check(false, QStringLiteral("error window: ") + errorText(modal));
                picture(modal, QStringLiteral("error"));
                modal->close();
            }
        });
        errors.start(50);
        view->setFocus();
        view->selectionModel()->clear();
        view->setCurrentIndex(view->model()->index(1, 0));
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        settle();
        QAction* post = openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("过账"));
        if (!post)
            return end();
        QTest::mouseClick(PPMDIForm->mn_Edit, Qt::LeftButton, {}, PPMDIForm->mn_Edit->actionGeometry(post).center());
        settle();
        auto* frame = onSheet ? onSheet->findChild<TPPFrameInPanel_TranByDate*>() : nullptr;
        check(frame && frame->isVisible(), QStringLiteral("the bottom panel shows no posting frame"));
        if (!frame)
            return end();
        const QStringList lines = frame->GetInfoList();
        check(!lines.isEmpty() && lines[0].trimmed().startsWith(QStringLiteral("1.")),
              QStringLiteral("lines ") + lines.join(QLatin1Char('|')));
        check(frame->GetCaption() == QStringLiteral("过账"), QStringLiteral("caption ") + frame->GetCaption());
        check(frame->lb_InfoList->isEnabled(), QStringLiteral("the lines are greyed out"));
        picture(PPMDIForm, QStringLiteral("posted"));
        return end();
    }

    // The browser's page again by its tab: 订单报表 in the sales group's tree lists the order
    // report's stored reports in the grid; 消息记录 shows the message history, an empty box the
    // user cannot type into.
    bool browserReportAndMessages() {
        begin(QStringLiteral("browser report and messages"));
        PPDomainBrowserReqRes* view = nullptr;
        PPDomainBrowserReqRes_ViewItemTreeView* sales = salesGroupOpened(view);
        if (!sales)
            return end();
        const auto choose = [&](const QString& label) {
            const QList<QTreeWidgetItem*> found =
                sales->GetTree()->findItems(label, Qt::MatchExactly | Qt::MatchRecursive);
            check(found.size() == 1, QStringLiteral("no ") + label + QStringLiteral(" in the tree"));
            if (found.size() != 1)
                return false;
            sales->GetTree()->scrollToItem(found.first());
            QTest::mouseClick(sales->GetTree()->viewport(), Qt::LeftButton, {},
                              sales->GetTree()->visualItemRect(found.first()).center());
            settle();
            return true;
        };
        if (!choose(QStringLiteral("订单报表")))
            return end();
        auto* reports = qobject_cast<PPDomainBrowserReqRes_ViewItemDataSet*>(view->GetCurItem());
        check(reports && reports->GetID() == QStringLiteral("ORDERRPT"),
              QStringLiteral("shown: ") + (view->GetCurItem() ? view->GetCurItem()->GetID() : QString()));
        // A list shows its rows once asked for them: 视图 → 刷新.
        QAction* refresh = openMenu(Qt::Key_V, PPMDIForm->mn_View, QStringLiteral("刷新(&R)"));
        if (!refresh)
            return end();
        QTest::mouseClick(PPMDIForm->mn_View, Qt::LeftButton, {}, PPMDIForm->mn_View->actionGeometry(refresh).center());
        settle();
        // The visible grid with the reports' name column, and its names.
        QStringList names;
        bool shownGrid = false;
        for (QTableView* grid : view->GetResFrame()->cxGrid1->findChildren<QTableView*>()) {
            QAbstractItemModel* model = grid->isVisible() ? grid->model() : nullptr;
            for (int column = 0; model && column < model->columnCount(); ++column)
                if (!grid->isColumnHidden(column) &&
                    model->headerData(column, Qt::Horizontal).toString() == "报表名称") {
                    shownGrid = true;
                    for (int row = 0; row < model->rowCount(); ++row)
                        names << model->index(row, column).data().toString();
                }
        }
        check(shownGrid && names == (QStringList{"订单金额汇总", "客户订单明细"}),
              QStringLiteral("reports: ") + names.join(' '));
        picture(PPMDIForm, QStringLiteral("reports"));
        if (!choose(QStringLiteral("消息记录")))
            return end();
        auto* memo = view->GetResFrame()->Panel_Graph->findChild<QPlainTextEdit*>(QStringLiteral("MessageMemo"));
        check(memo && memo->isVisible() && memo->isReadOnly() && memo->toPlainText().isEmpty(),
              QStringLiteral("no empty read-only message history"));
        picture(PPMDIForm, QStringLiteral("messages"));
        return end();
    }

    // The print formats of the order list page are offered by name when it has more than one;
    // the one of the name is chosen with a click and Enter.
    void choosePrintFormat(const QString& name) {
        whenModal<TPPWinSelection>([this, name](TPPWinSelection* w) {
            QStringList names;
            for (int row = 0; row < w->lb_Items->count(); ++row)
                names << w->lb_Items->item(row)->text();
            check(names ==
                      (QStringList{QStringLiteral("订单列表"), QStringLiteral("订单报表"), QStringLiteral("订单单据")}),
                  QStringLiteral("print formats ") + names.join(QLatin1Char(' ')));
            const int at = int(names.indexOf(name));
            if (at >= 0) {
                const QPoint point = w->lb_Items->visualItemRect(w->lb_Items->item(at)).center();
                QTest::mouseClick(w->lb_Items->viewport(), Qt::LeftButton, {}, point);
            }
            QTest::keyClick(w->lb_Items, Qt::Key_Return);
        });
    }

    // 打印预览 of the order list page through its template 订单报表 (the report folder's
    // orderlist.vts): the preview shows the template's title and column heads, one row per order
    // with its serial number and the footer with the page's sum of the amounts.
    bool orderListTemplate() {
        begin(QStringLiteral("order list template"));
        for (TPPSheet* sheet : PPMDIForm->findChildren<TPPSheet*>()) {
            QTabWidget* tabs = sheet->PageControl1;
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == QStringLiteral("订单列表") && tabs->currentIndex() != i)
                    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        }
        settle();
        QList<QStringList> rows;
        bool opened = false;
        choosePrintFormat(QStringLiteral("订单报表"));
        whenModal<TPPPrintPreview>([&](TPPPrintPreview* preview) {
            opened = true;
            if (QVWorkbook* book = preview->GetBook())
                for (int row = 1; row <= book->lastRow(); ++row) {
                    QStringList texts;
                    for (int col = 1; col <= 5; ++col)
                        texts << book->text(col, row);
                    rows << texts;
                }
            preview->resize(900, 640);
            settle();
            picture(preview);
            preview->close();
        });
        if (!openMenu(Qt::Key_F, PPMDIForm->mn_File, QStringLiteral("打印预览(&V)")))
            return end();
        QTest::keyClick(PPMDIForm->mn_File, Qt::Key_V);
        settle();
        check(opened, QStringLiteral("no preview window"));
        check(rows.size() >= 4, QStringLiteral("%1 rows previewed").arg(rows.size()));
        if (rows.size() < 4)
            return end();
        check(rows[0].first() == QStringLiteral("订单报表") && rows[0].last() == QStringLiteral("第1页"),
              QStringLiteral("title ") + rows[0].join(QLatin1Char(' ')));
        check(rows[1].join(QLatin1Char(' ')) == QStringLiteral("序号 订单号 订单日期 金额(元) 备注"),
              QStringLiteral("heads ") + rows[1].join(QLatin1Char(' ')));
        // The orders follow, numbered from 1; the footer sums their amounts.
        double sum = 0;
        int orders = 0;
        for (int r = 2; r < rows.size() && rows[r][1].startsWith(QStringLiteral("SO")); ++r, ++orders) {
            check(rows[r][0] == QString::number(orders + 1),
                  QStringLiteral("serial ") + rows[r].join(QLatin1Char(' ')));
            sum += rows[r][3].toDouble();
        }
        check(orders > 0, QStringLiteral("no orders previewed"));
        const QStringList footer = rows.value(2 + orders);
        check(footer.value(1) == QStringLiteral("本页合计") && qAbs(footer.value(3).toDouble() - sum) < 0.005,
              QStringLiteral("footer ") + footer.join(QLatin1Char(' ')) + QStringLiteral(", sum %1").arg(sum));
        return end();
    }

    // 打印预览 of the order list page as invoices (订单单据, the report folder's order.vts): the
    // orders grouped by status, each group under its header, filled up to three rows before its
    // summary; each order numbered within its group, with its barcode and QR code; the footer with
    // the page's sum.
    bool orderInvoice() {
        begin(QStringLiteral("order invoice"));
        QList<QStringList> rows;
        int pictures = 0;
        bool opened = false;
        choosePrintFormat(QStringLiteral("订单单据"));
        whenModal<TPPPrintPreview>([&](TPPPrintPreview* preview) {
            opened = true;
            if (QVWorkbook* book = preview->GetBook()) {
                for (int row = 1; row <= book->lastRow(); ++row) {
                    QStringList texts;
                    for (int col = 1; col <= 6; ++col)
                        texts << book->text(col, row);
                    rows << texts;
                }
                pictures = int(book->pictures().size());
            }
            preview->resize(900, 640);
            settle();
            picture(preview);
            preview->close();
        });
        if (!openMenu(Qt::Key_F, PPMDIForm->mn_File, QStringLiteral("打印预览(&V)")))
            return end();
        QTest::keyClick(PPMDIForm->mn_File, Qt::Key_V);
        settle();
        check(opened, QStringLiteral("no preview window"));
        check(rows.size() >= 7, QStringLiteral("%1 rows previewed").arg(rows.size()));
        if (rows.size() < 7)
            return end();
        check(rows[0].first() == QStringLiteral("销售订单单据") && rows[0].last() == QStringLiteral("1"),
              QStringLiteral("title ") + rows[0].join(QLatin1Char(' ')));
        check(rows[1].join(QLatin1Char(' ')) == QStringLiteral("序号 订单号 状态 金额 条码 二维码"),
              QStringLiteral("heads ") + rows[1].join(QLatin1Char(' ')));
        // Every group opens with its status; its orders are numbered from 1.
        int orders = 0, groups = 0, serial = 0;
        double sum = 0;
        for (const QStringList& row : rows) {
            if (row[0] == QStringLiteral("状态")) {
                ++groups;
                serial = 0;
            } else if (row[1].startsWith(QStringLiteral("SO"))) {
                ++orders;
                check(row[0] == QString::number(++serial), QStringLiteral("serial ") + row.join(QLatin1Char(' ')));
                check(row[4].isEmpty() && row[5].isEmpty(), QStringLiteral("markup ") + row.join(QLatin1Char(' ')));
                sum += row[3].toDouble();
            }
        }
        check(groups > 0 && orders > 0, QStringLiteral("%1 groups, %2 orders").arg(groups).arg(orders));
        check(pictures == 2 * orders, QStringLiteral("%1 pictures for %2 orders").arg(pictures).arg(orders));
        const QStringList footer = rows.last();
        check(footer[0] == QStringLiteral("本页合计") && qAbs(footer[3].toDouble() - sum) < 0.005,
              QStringLiteral("footer ") + footer.join(QLatin1Char(' ')) + QStringLiteral(", sum %1").arg(sum));
        return end();
    }

    // 编辑 → 打印单据 on the order list: two orders selected and "是否打印单据?" answered OK; each
    // order prints in the format its invoice rule picks (a small order asks 普通单据 or 大额单据,
    // and the user takes 普通单据), here into PDF files of the test's printing seam.
    bool orderInvoicePrinting() {
        begin(QStringLiteral("order invoice printing"));
        PdfBookPrinting printing;
        QTableView* view = orderListInFront();
        check(!view || view->model()->rowCount() >= 2, QStringLiteral("the order list shows too few orders"));
        if (!view || view->model()->rowCount() < 2)
            return end();
        view->setFocus();
        view->selectionModel()->clear();
        view->setCurrentIndex(view->model()->index(0, 0));
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        settle();
        QAction* item = openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("打印单据"));
        if (!item)
            return end();
        QString asked;
        QStringList offered;
        // The format choices come only for small orders, so they are answered as they show.
        QTimer formats;
        QObject::connect(&formats, &QTimer::timeout, [&]() {
            auto* w = qobject_cast<TPPWinSelection*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible())
                return;
            QStringList choices;
            for (int row = 0; row < w->lb_Items->count(); ++row)
                choices << w->lb_Items->item(row)->text();
            offered << choices.join(QLatin1Char('~'));
            if (QListWidgetItem* normal = w->lb_Items->item(int(choices.indexOf(QStringLiteral("普通单据")))))
                QTest::mouseClick(w->lb_Items->viewport(), Qt::LeftButton, {},
                                  w->lb_Items->visualItemRect(normal).center());
            if (offered.size() == 1)
                picture(w, QStringLiteral("format"));
            QTest::keyClick(w->lb_Items, Qt::Key_Return);
        });
        formats.start(20);
        whenModal<QMessageBox>([&](QMessageBox* box) {
            asked = box->text();
            picture(box, QStringLiteral("question"));
            QTest::keyClick(box, Qt::Key_Return);
        });
        QTest::mouseClick(PPMDIForm->mn_Edit, Qt::LeftButton, {}, PPMDIForm->mn_Edit->actionGeometry(item).center());
        settle();
        formats.stop();
        check(asked == QStringLiteral("是否打印单据?"), QStringLiteral("asked ") + asked);
        for (const QString& choices : offered)
            check(choices == QStringLiteral("普通单据~大额单据"), QStringLiteral("formats ") + choices);
        // Each order's sheet is set up for its paper before it prints, without the print dialog.
        check(printing.calls == (QStringList{"setup", "print:false", "setup", "print:false"}),
              QStringLiteral("printed ") + printing.calls.join(QLatin1Char(' ')));
        for (int i = 0; i < int(printing.pdfs.size()); ++i) {
            // The top of the first page, where the order's lines are, as it reads at 150 dpi.
            const QList<QImage> pages = pdfPages(printing.pdfs[i], QSize(1240, 1754));
            check(!pages.isEmpty(), QStringLiteral("an empty PDF ") + printing.pdfs[i]);
            if (!pages.isEmpty())
                save(pages.first().copy(0, 0, 1240, 360), QStringLiteral("page%1").arg(i + 1));
        }
        check(!QApplication::activeModalWidget(), QStringLiteral("a window is still open"));
        return end();
    }

    // 编辑 → 设置备注 on the order list: two orders selected, the choice of memos in the selection
    // window, 已核对 clicked and Enter; the server sets the memo of both and the count is shown.
    bool orderMemo() {
        begin(QStringLiteral("order memo"));
        QTableView* view = orderListInFront();
        check(!view || view->model()->rowCount() >= 3, QStringLiteral("the order list shows too few orders"));
        if (!view || view->model()->rowCount() < 3)
            return end();
        view->setFocus();
        view->selectionModel()->clear();
        view->setCurrentIndex(view->model()->index(0, 0));
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        settle();
        QAction* item = openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("设置备注"));
        if (!item)
            return end();
        QStringList choices;
        QString told;
        whenModal<TPPWinSelection>([&](TPPWinSelection* w) {
            for (int row = 0; row < w->lb_Items->count(); ++row)
                choices << w->lb_Items->item(row)->text();
            check(w->windowTitle() == QStringLiteral("选择订单备注"), QStringLiteral("title ") + w->windowTitle());
            const int at = int(choices.indexOf(QStringLiteral("已核对")));
            if (at >= 0)
                QTest::mouseClick(w->lb_Items->viewport(), Qt::LeftButton, {},
                                  w->lb_Items->visualItemRect(w->lb_Items->item(at)).center());
            picture(w, QStringLiteral("choices"));
            // The count of the orders the server changed, in a box closed with Enter.
            whenModal<QMessageBox>([&](QMessageBox* box) {
                told = box->text();
                picture(box, QStringLiteral("count"));
                QTest::keyClick(box, Qt::Key_Return);
            });
            QTest::keyClick(w->lb_Items, Qt::Key_Return);
        });
        QTest::mouseClick(PPMDIForm->mn_Edit, Qt::LeftButton, {}, PPMDIForm->mn_Edit->actionGeometry(item).center());
        settle();
        check(choices == (QStringList{"加急", "已核对", "清除备注"}), QStringLiteral("choices ") + choices.join(' '));
        check(told == QStringLiteral("更新记录数为 2条"), QStringLiteral("told ") + told);
        check(!QApplication::activeModalWidget(), QStringLiteral("a window is still open"));
        return end();
    }

    // The order form prints the order it shows: 打开 the list's first order (保存 without a
    // change shows one opened in modify in view), 文件 → 打印预览(&V) offers the order's two
    // print formats by name and previews it as 订单单据. Then 设置备注 of the list changes that
    // order elsewhere, and the form, still open on its page, shows the new memo.
    bool orderFormPrintAndBroadcast() {
        begin(QStringLiteral("order form print and broadcast"));
        QTableView* view = orderListInFront();
        if (!view)
            return end();
        const int code = columnTitled(view, QStringLiteral("订单号"));
        check(code >= 0 && view->model()->rowCount() > 0, QStringLiteral("the list shows no orders"));
        if (code < 0 || view->model()->rowCount() == 0)
            return end();
        const QString number = view->model()->index(0, code).data().toString();
        const auto selectFirst = [&] {
            view->setFocus();
            view->selectionModel()->clear();
            view->setCurrentIndex(view->model()->index(0, code));
            view->selectionModel()->select(view->model()->index(0, code),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            settle();
        };
        selectFirst();
        if (!openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("打开(&O)")))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_O);
        settle();
        const QString caption = QStringLiteral("订单编辑[修改]");
        QWidget* page = currentPage(caption);
        check(page != nullptr, QStringLiteral("no page 订单编辑[修改] in front"));
        if (!page)
            return end();
        leaveTheBarcodeWindow();
        QWidget* head = orderFormHead(page);
        auto* memo = head ? head->findChild<QPlainTextEdit*>() : nullptr;
        check(memo != nullptr, QStringLiteral("the form shows no memo"));
        if (!memo)
            return end();
        // An order that may be changed opens in modify; an audited one in view already.
        if (editMenuItem(QStringLiteral("保存(&S)"), false)) {
            if (!editMenuItem(QStringLiteral("保存(&S)"), true))
                return end();
            QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_S);
            settle();
        }

        QStringList formats, cells;
        bool opened = false;
        whenModal<TPPWinSelection>([&](TPPWinSelection* w) {
            for (int row = 0; row < w->lb_Items->count(); ++row)
                formats << w->lb_Items->item(row)->text();
            const int at = int(formats.indexOf(QStringLiteral("订单单据")));
            if (at >= 0)
                QTest::mouseClick(w->lb_Items->viewport(), Qt::LeftButton, {},
                                  w->lb_Items->visualItemRect(w->lb_Items->item(at)).center());
            QTest::keyClick(w->lb_Items, Qt::Key_Return);
        });
        whenModal<TPPPrintPreview>([&](TPPPrintPreview* preview) {
            opened = true;
            if (QVWorkbook* book = preview->GetBook())
                for (int row = 1; row <= book->lastRow(); ++row)
                    for (int col = 1; col <= 6; ++col)
                        cells << book->text(col, row);
            preview->resize(900, 640);
            settle();
            picture(preview);
            preview->close();
        });
        if (!openMenu(Qt::Key_F, PPMDIForm->mn_File, QStringLiteral("打印预览(&V)")))
            return end();
        QTest::keyClick(PPMDIForm->mn_File, Qt::Key_V);
        settle();
        check(formats == (QStringList{QStringLiteral("订单单据"), QStringLiteral("订单报表")}),
              QStringLiteral("print formats ") + formats.join(QLatin1Char(' ')));
        check(opened, QStringLiteral("no preview window"));
        check(cells.contains(QStringLiteral("销售订单单据")) && cells.contains(number),
              QStringLiteral("previewed ") + cells.join(QLatin1Char(' ')).simplified());
        int orders = 0;
        for (const QString& cell : cells)
            orders += cell.startsWith(QStringLiteral("SO")) ? 1 : 0;
        check(orders == 1, QStringLiteral("%1 orders previewed").arg(orders));

        // The memo set from the list reaches the open form.
        const QString before = memo->toPlainText();
        const QString wanted = before == QStringLiteral("加急") ? QStringLiteral("已核对") : QStringLiteral("加急");
        view = orderListInFront();
        if (!view)
            return end();
        selectFirst();
        QAction* item = openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("设置备注"));
        if (!item)
            return end();
        QString told;
        whenModal<TPPWinSelection>([&](TPPWinSelection* w) {
            for (int row = 0; row < w->lb_Items->count(); ++row)
                if (w->lb_Items->item(row)->text() == wanted)
                    QTest::mouseClick(w->lb_Items->viewport(), Qt::LeftButton, {},
                                      w->lb_Items->visualItemRect(w->lb_Items->item(row)).center());
            whenModal<QMessageBox>([&](QMessageBox* box) {
                told = box->text();
                QTest::keyClick(box, Qt::Key_Return);
            });
            QTest::keyClick(w->lb_Items, Qt::Key_Return);
        });
        QTest::mouseClick(PPMDIForm->mn_Edit, Qt::LeftButton, {}, PPMDIForm->mn_Edit->actionGeometry(item).center());
        settle();
        check(told == QStringLiteral("更新记录数为 1条"), QStringLiteral("told ") + told);
        for (TPPSheet* sheet : PPMDIForm->findChildren<TPPSheet*>()) {
            QTabWidget* tabs = sheet->PageControl1;
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == caption && tabs->currentIndex() != i)
                    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        }
        settle();
        check(currentPage(caption) != nullptr, QStringLiteral("the form's page did not come back"));
        check(memo->toPlainText() == wanted,
              QStringLiteral("the form shows the memo ") + memo->toPlainText() + QStringLiteral(" for ") + wanted);
        picture(PPMDIForm, QStringLiteral("followed"));
        closeThePage();
        check(!currentPage(caption), QStringLiteral("the form's page is still open"));
        return end();
    }

    // The order form's behaviours: 修改 on the audited order is refused with the order's number and
    // the form stays in view; a double click on the head's customer code opens that customer's own
    // form; a scanned "product/quantity" on a new line fills its product and quantity.
    bool orderFormBehaviours() {
        begin(QStringLiteral("order form behaviours"));
        QTableView* view = orderListInFront();
        if (!view)
            return end();
        const int code = columnTitled(view, QStringLiteral("订单号"));
        int row = -1;
        for (int r = 0; code >= 0 && r < view->model()->rowCount(); ++r)
            if (view->model()->index(r, code).data().toString() == QStringLiteral("SO202401-0001"))
                row = r;
        check(row >= 0, QStringLiteral("the list has no audited order SO202401-0001"));
        if (row < 0)
            return end();
        view->setFocus();
        view->selectionModel()->clear();
        view->setCurrentIndex(view->model()->index(row, code));
        view->selectionModel()->select(view->model()->index(row, code),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        settle();
        if (!openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("打开(&O)")))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_O);
        settle();
        QWidget* page = currentPage(QStringLiteral("订单编辑[修改]"));
        QWidget* head = page ? orderFormHead(page) : nullptr;
        QLineEdit* customer = head ? headEditorBeside(head, QStringLiteral("客户编号")) : nullptr;
        check(customer && customer->text() == QStringLiteral("C001"),
              QStringLiteral("the audited order's form shows no customer C001"));
        if (!customer)
            return end();
        // Opened in view: the audited order is not taken into modify.
        check(!editMenuItem(QStringLiteral("保存(&S)"), false) && editMenuItem(QStringLiteral("修改(&M)"), false),
              QStringLiteral("the audited order opened in modify, or 修改 is off"));
        QString refusal;
        QTimer catcher;
        QObject::connect(&catcher, &QTimer::timeout, [this, &refusal] {
            QWidget* modal = QApplication::activeModalWidget();
            if (refusal.isEmpty() && modal &&
                (qobject_cast<TPPSysMessage*>(modal) || qobject_cast<QMessageBox*>(modal))) {
                refusal = errorText(modal);
                picture(modal, QStringLiteral("refusal"));
                modal->close();
            }
        });
        catcher.start(50);
        if (editMenuItem(QStringLiteral("修改(&M)"), true))
            QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_M);
        (void)QTest::qWaitFor([&refusal] { return !refusal.isEmpty(); }, 3000);
        catcher.stop();
        settle();
        check(refusal.contains(QStringLiteral("不符合修改条件")) && refusal.contains(QStringLiteral("SO202401-0001")),
              QStringLiteral("the refusal reads ") + refusal);
        check(currentPage(QStringLiteral("订单编辑[修改]")) == page && !editMenuItem(QStringLiteral("保存(&S)"), false),
              QStringLiteral("after the refusal the form left the view"));
        picture(PPMDIForm, QStringLiteral("refused"));

        QTimer errors;
        QObject::connect(&errors, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && (qobject_cast<TPPSysMessage*>(modal) || qobject_cast<QMessageBox*>(modal))) {
                check(false, QStringLiteral("error window: ") + errorText(modal));
                picture(modal, QStringLiteral("error"));
                modal->close();
            }
        });
        errors.start(50);

        // The customer code opens the customer's own form.
        QTest::mouseDClick(customer, Qt::LeftButton, {}, QPoint(10, customer->height() / 2));
        settle();
        QWidget* customerPage = currentPage(QStringLiteral("客户编辑[修改]"));
        check(customerPage != nullptr, QStringLiteral("no page 客户编辑[修改] in front"));
        if (!customerPage)
            return end();
        bool named = false;
        for (QLineEdit* e : customerPage->findChildren<QLineEdit*>())
            named = named || (e->isVisible() && e->text() == QStringLiteral("华北贸易有限公司"));
        check(named, QStringLiteral("the customer's form does not show 华北贸易有限公司"));
        picture(PPMDIForm, QStringLiteral("customer"));
        noLookupPopupOver();
        // The customer's form embeds an order form, whose scanned-code window may hold the keys.
        leaveTheBarcodeWindow();

        // A scanned code on a new order's line.
        if (!orderListInFront())
            return end();
        if (!openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("新建(&N)")))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_N);
        settle();
        page = currentPage(QStringLiteral("订单编辑[新增]"));
        QTableView* lines = page ? orderFormLines(page) : nullptr;
        check(lines != nullptr, QStringLiteral("no new order's lines in front"));
        if (!lines)
            return end();
        leaveTheBarcodeWindow();
        // Tab writes the code: Enter on the last editable column would add a line.
        typeIntoLine(lines, 0, QStringLiteral("条码"), QStringLiteral("Hex bolt M8/150"), Qt::Key_Tab);
        const int product = columnTitled(lines, QStringLiteral("产品"));
        const int pieces = columnTitled(lines, QStringLiteral("数量"));
        check(product >= 0 && pieces >= 0 &&
                  lines->model()->index(0, product).data().toString() == QStringLiteral("Hex bolt M8") &&
                  lines->model()->index(0, pieces).data().toString() == QStringLiteral("150"),
              QStringLiteral("the scanned line shows ") + lines->model()->index(0, product).data().toString() +
                  QLatin1Char('/') + lines->model()->index(0, pieces).data().toString());
        picture(PPMDIForm, QStringLiteral("barcode"));
        if (editMenuItem(QStringLiteral("保存(&S)"), true))
            QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_S);
        settle();
        check(!editMenuItem(QStringLiteral("保存(&S)"), false), QStringLiteral("the scanned order was not saved"));
        return end();
    }

    // ---- the salesman's day, by keyboard alone ----

    // Tab until the keyboard is in the widget (or inside it); false after a round without it.
    bool tabTo(QWidget* widget, int most = 60) {
        for (int i = 0; i < most && !focusIn(widget); ++i) {
            press(Qt::Key_Tab);
            settle();
        }
        return focusIn(widget);
    }
    // The key pressed where the keyboard is; a closed window's keys go back to the main window, as
    // the desktop gives them back.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        if (!QApplication::focusWidget() || !QApplication::focusWidget()->window()->isVisible()) {
            QApplication::setActiveWindow(PPMDIForm);
            PPMDIForm->activateWindow();
            settle();
        }
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : static_cast<QWidget*>(PPMDIForm), key, modifiers);
    }
    // The user's sheet closed with 文件 → 注销 and the user of the code logged in from 文件 → 登录.
    bool switchUser(const QString& user, const QString& password) {
        QAction* off = openMenu(Qt::Key_F, PPMDIForm->mn_File, QStringLiteral("注销(&G)"));
        if (!off)
            return false;
        whenModal<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Y, Qt::AltModifier); });
        QTest::keyClick(PPMDIForm->mn_File, Qt::Key_G);
        settle();
        check(PPMDIForm->MDIChildCount() == 0, QStringLiteral("the previous user's sheet is still open"));
        QAction* on = openMenu(Qt::Key_F, PPMDIForm->mn_File, QStringLiteral("登录(&L)"));
        if (!on)
            return false;
        whenModal<TPPLogin>([this, user, password](TPPLogin* w) {
            // Shift+Tab back to the enterprise.
            for (int i = 0; i < 8 && QApplication::focusWidget() && !focusIn(w->EnterpriseCode); ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            check(focusIn(w->EnterpriseCode), QStringLiteral("Shift+Tab does not reach the enterprise"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            type(QStringLiteral("QVDEMO"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            check(focusIn(w->UserCode), QStringLiteral("Tab did not reach the user"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            type(user);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            check(focusIn(w->UserPass), QStringLiteral("Tab did not reach the password"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            type(password);
            picture(w, QStringLiteral("login"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QTest::keyClick(PPMDIForm->mn_File, Qt::Key_L);
        settle();
        return true;
    }
    // The salesman logs in and is shown the start view of the browser.
    bool salesmanLogin() {
        begin(QStringLiteral("salesman login"));
        if (!switchUser(QStringLiteral("zhangsan"), QStringLiteral("1234")))
            return end();
        check(PPMDIForm->GetStatusText(2) == QStringLiteral("[zhangsan]张三"),
              QStringLiteral("status ") + PPMDIForm->GetStatusText(2));
        auto* page = dynamic_cast<PPDomainBrowserSvr*>(Marketplace->BrowserSvr);
        auto* view = page ? qobject_cast<PPDomainBrowserReqRes*>(page->GetCurReq()) : nullptr;
        check(view && view->GetCurItem() && view->GetCurItem()->GetID() == QStringLiteral("HOMEPAGE"),
              QStringLiteral("the start view is not shown first"));
        picture(PPMDIForm);
        return end();
    }
    // The order list from the sales group's tree, walked with Tab, Space and the arrows; today's
    // date typed into the condition bar's 订单日期从 and Enter narrow it to the orders of the day,
    // which the earlier steps saved, without the audited ones of the sample.
    bool salesmanOrderList() {
        begin(QStringLiteral("salesman order list"));
        PPDomainBrowserReqRes* view = nullptr;
        PPDomainBrowserReqRes_ViewItemTreeView* sales = salesGroup(view);
        if (!sales)
            return end();
        check(tabTo(sales->GetGroup()->Header), QStringLiteral("Tab does not reach the group 销售管理"));
        press(Qt::Key_Space);
        settle();
        QTreeWidget* tree = sales->GetTree();
        check(tree->isVisible() && tabTo(tree), QStringLiteral("Tab does not reach the sales tree"));
        // An error window while the views change fails the step and is closed.
        QTimer errors;
        QObject::connect(&errors, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && (qobject_cast<TPPSysMessage*>(modal) || qobject_cast<QMessageBox*>(modal))) {
                check(false, QStringLiteral("error window: ") + errorText(modal));
                picture(modal, QStringLiteral("error"));
                modal->close();
            }
        });
        errors.start(50);
        // The item's name typed into the tree jumps to it.
        for (const QChar c : QStringLiteral("订单列表")) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(tree, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(tree, &release);
        }
        settle();
        check(tree->currentItem() && tree->currentItem()->text(0) == QStringLiteral("订单列表"),
              QStringLiteral("typing 订单列表 leaves the tree on ") +
                  (tree->currentItem() ? tree->currentItem()->text(0) : QString()));
        auto* list = qobject_cast<PPDomainBrowserReqRes_ViewItemDataSet*>(view->GetCurItem());
        check(list && list->GetID() == QStringLiteral("ORDERLIST"),
              QStringLiteral("shown: ") + (view->GetCurItem() ? view->GetCurItem()->GetID() : QString()));
        TPPFrameViewItemCondition* bar = list ? list->GetConditionBar() : nullptr;
        TPPDataSetCond_Param* from =
            bar ? bar->GetParamMngr()->GetParams()->Find(QStringLiteral("orderdate")) : nullptr;
        check(from && from->isVisible(), QStringLiteral("no 订单日期从 in the condition bar"));
        if (!from)
            return end();
        check(tabTo(from->MaskEdit1), QStringLiteral("Tab does not reach 订单日期从"));
        press(Qt::Key_A, Qt::ControlModifier);
        type(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        press(Qt::Key_Return);
        settle();
        auto* grid = view->GetResFrame()->cxGrid1->findChild<QTableView*>();
        const int date = grid ? columnTitled(grid, QStringLiteral("订单日期")) : -1;
        QStringList days;
        for (int r = 0; date >= 0 && r < grid->model()->rowCount(); ++r)
            days << grid->model()->index(r, date).data().toString().left(10);
        days.removeDuplicates();
        check(grid && grid->isVisible() &&
                  days == QStringList{QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))},
              QStringLiteral("the list shows the days ") + days.join(QLatin1Char(' ')));
        picture(PPMDIForm, QStringLiteral("orders"));
        return end();
    }
    // The first order of the day with an amount, reached with Ctrl+Home and Down; Enter on its number opens it in its
    // form; the first line's quantity typed over and 编辑 → 保存 (Alt+E, S) save it.
    bool salesmanOrderChange() {
        begin(QStringLiteral("salesman order change"));
        auto* page = dynamic_cast<PPDomainBrowserSvr*>(Marketplace->BrowserSvr);
        auto* view = page ? qobject_cast<PPDomainBrowserReqRes*>(page->GetCurReq()) : nullptr;
        auto* grid = view ? view->GetResFrame()->cxGrid1->findChild<QTableView*>() : nullptr;
        check(grid != nullptr, QStringLiteral("no order list"));
        if (!grid)
            return end();
        const int code = columnTitled(grid, QStringLiteral("订单号"));
        const int amount = columnTitled(grid, QStringLiteral("金额"));
        int row = -1;
        for (int r = 0; row < 0 && code >= 0 && amount >= 0 && r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, amount).data().toString().remove(QLatin1Char(',')).toDouble() != 0)
                row = r;
        check(row >= 0, QStringLiteral("the list shows no order with an amount"));
        if (row < 0)
            return end();
        changedOrder_ = grid->model()->index(row, code).data().toString();
        amountBefore_ = grid->model()->index(row, amount).data().toString();
        // Tab does not lead from the condition bar into the list yet: the keyboard is given to it.
        grid->setFocus(Qt::OtherFocusReason);
        settle();
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        settle();
        for (int r = 0; r < row; ++r)
            QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Home);
        for (int i = 0; i < 10 && grid->currentIndex().column() != code; ++i)
            QTest::keyClick(grid, Qt::Key_Right);
        settle();
        check(grid->currentIndex().row() == row && grid->currentIndex().column() == code,
              QStringLiteral("the keys leave the list on row %1 column %2")
                  .arg(grid->currentIndex().row())
                  .arg(grid->currentIndex().column()));
        QTest::keyClick(grid, Qt::Key_Return);
        settle();
        QWidget* form = currentPage(QStringLiteral("订单编辑[修改]"));
        check(form != nullptr, QStringLiteral("Enter did not open the order in modify"));
        if (!form)
            return end();
        QTableView* lines = orderFormLines(form);
        QWidget* head = orderFormHead(form);
        auto* number = head ? head->findChild<QLineEdit*>() : nullptr;
        check(number && number->text() == changedOrder_ && lines && lines->model()->rowCount() > 0,
              QStringLiteral("the form shows ") + (number ? number->text() : QString()) + QStringLiteral(" for ") +
                  changedOrder_);
        if (!lines || lines->model()->rowCount() == 0)
            return end();
        leaveTheBarcodeWindow();
        const int pieces = columnTitled(lines, QStringLiteral("数量"));
        const QString was = pieces >= 0 ? lines->model()->index(0, pieces).data().toString() : QString();
        const QString typed = was == QStringLiteral("7") ? QStringLiteral("8") : QStringLiteral("7");
        typeIntoLine(lines, 0, QStringLiteral("数量"), typed);
        picture(PPMDIForm, QStringLiteral("changed"));
        if (!editMenuItem(QStringLiteral("保存(&S)"), true))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_S);
        settle();
        check(!editMenuItem(QStringLiteral("保存(&S)"), false), QStringLiteral("the order was not saved"));
        check(pieces >= 0 && lines->model()->index(0, pieces).data().toString() == typed,
              QStringLiteral("the saved line shows ") + lines->model()->index(0, pieces).data().toString());
        picture(PPMDIForm, QStringLiteral("saved"));
        return end();
    }
    // The form's page closed (窗口 → 关闭页面 with the arrows and Enter), the list read again
    // (视图 → 刷新, Alt+V, R) shows the order's new amount.
    bool salesmanListShowsTheChange() {
        begin(QStringLiteral("salesman list shows the change"));
        QAction* close = openMenu(Qt::Key_W, PPMDIForm->mn_Window, QStringLiteral("关闭页面"));
        if (!close)
            return end();
        PPMDIForm->mn_Window->setActiveAction(close);
        QTest::keyClick(PPMDIForm->mn_Window, Qt::Key_Return);
        settle();
        check(!currentPage(QStringLiteral("订单编辑[修改]")), QStringLiteral("the form's page is still open"));
        if (openMenu(Qt::Key_V, PPMDIForm->mn_View, QStringLiteral("刷新(&R)")))
            QTest::keyClick(PPMDIForm->mn_View, Qt::Key_R);
        settle();
        auto* page = dynamic_cast<PPDomainBrowserSvr*>(Marketplace->BrowserSvr);
        auto* view = page ? qobject_cast<PPDomainBrowserReqRes*>(page->GetCurReq()) : nullptr;
        auto* grid = view ? view->GetResFrame()->cxGrid1->findChild<QTableView*>() : nullptr;
        const int amount = grid ? columnTitled(grid, QStringLiteral("金额")) : -1;
        const int code = grid ? columnTitled(grid, QStringLiteral("订单号")) : -1;
        QString now;
        for (int r = 0; amount >= 0 && code >= 0 && r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, code).data().toString() == changedOrder_)
                now = grid->model()->index(r, amount).data().toString();
        check(!now.isEmpty() && now != amountBefore_, QStringLiteral("the list shows the amount ") + now +
                                                          QStringLiteral(" of ") + changedOrder_ +
                                                          QStringLiteral(", before ") + amountBefore_);
        picture(PPMDIForm, QStringLiteral("list"));
        return end();
    }
    // The order clerk's day starts in the order form: the salesman logs off and the clerk logs in
    // through the login window; the login's first command opens the order form with a new
    // order, in status new, with the head's defaults (today; customer 1, whose orders the next
    // step finds in the history) and one line.
    bool orderClerkNewOrder() {
        begin(QStringLiteral("order clerk new order"));
        if (!switchUser(QStringLiteral("wangwu"), QStringLiteral("1234")))
            return end();
        check(PPMDIForm->GetStatusText(2) == QStringLiteral("[wangwu]王五"),
              QStringLiteral("status ") + PPMDIForm->GetStatusText(2));
        QWidget* page = currentPage(QStringLiteral("订单编辑[新增]"));
        check(page != nullptr, QStringLiteral("the clerk's login shows no page 订单编辑[新增]"));
        if (!page)
            return end();
        leaveTheBarcodeWindow();
        auto* frame = page->findChild<TPPFrameDomainEditMutiDoubleLayout*>();
        check(frame && frame->Label1->text() == PCTools::StatusName(1),
              QStringLiteral("the new order's status label reads ") + (frame ? frame->Label1->text() : QString()));
        QWidget* head = orderFormHead(page);
        QTableView* lines = orderFormLines(page);
        auto* date = head ? head->findChild<QDateTimeEdit*>() : nullptr;
        check(date && date->date() == QDate::currentDate(), QStringLiteral("the new order does not start today"));
        check(lines && lines->model()->rowCount() == 1,
              QStringLiteral("the new order has %1 lines").arg(lines ? lines->model()->rowCount() : -1));
        picture(PPMDIForm, QStringLiteral("new"));
        return end();
    }
    // The clerk opens order 1 from the form's history (历史 → 本客户的订单, the default customer's
    // orders) with a double click; the audited order shows in view: the page 订单 with the head
    // above the lines, the history tabs beside them (the customer's orders, the query row and the
    // order's memo), the status label naming the status, and the page's own menu with 隐藏历史.
    bool orderClerkHistory() {
        begin(QStringLiteral("order clerk history"));
        QWidget* page = currentPage(QStringLiteral("订单编辑[新增]"));
        auto* frame = page ? page->findChild<TPPFrameDomainEditMutiDoubleLayout*>() : nullptr;
        check(frame != nullptr, QStringLiteral("the clerk's order form is not in front"));
        if (!frame)
            return end();
        QTableView* history = nullptr;
        QTabWidget* historyTabs = nullptr;
        for (QTabWidget* tabs : frame->PageView->findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == QStringLiteral("本客户的订单")) {
                    historyTabs = tabs;
                    tabs->setCurrentIndex(i);
                    history = tabs->widget(i)->findChild<QTableView*>();
                }
        settle();
        check(history && history->isVisible(), QStringLiteral("the form shows no history of the customer's orders"));
        if (!history)
            return end();
        const int code = columnTitled(history, QStringLiteral("订单号"));
        int row = -1;
        for (int r = 0; code >= 0 && r < history->model()->rowCount(); ++r)
            if (history->model()->index(r, code).data().toString() == QStringLiteral("SO202401-0001"))
                row = r;
        check(row >= 0, QStringLiteral("the history does not list SO202401-0001"));
        if (row < 0)
            return end();
        // Leaving the untouched new order may ask first; it is not kept.
        QStringList asked;
        QTimer answers;
        QObject::connect(&answers, &QTimer::timeout, [&asked] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked << box->text();
                if (QAbstractButton* no = box->button(QMessageBox::No))
                    QTest::mouseClick(no, Qt::LeftButton);
                else
                    QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        answers.start(50);
        const QRect cell = history->visualRect(history->model()->index(row, code));
        QTest::mouseClick(history->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(history->viewport(), Qt::LeftButton, {}, cell.center());
        settle();
        answers.stop();
        QWidget* head = orderFormHead(page);
        bool shown = false;
        for (QLineEdit* box : head ? head->findChildren<QLineEdit*>() : QList<QLineEdit*>())
            shown = shown || box->text() == QStringLiteral("SO202401-0001");
        check(shown, QStringLiteral("the form does not show SO202401-0001 (asked: ") + asked.join(QLatin1Char('|')) +
                         QLatin1Char(')'));
        check(frame->Label1->text() == PCTools::StatusName(7),
              QStringLiteral("the audited order's status label reads ") + frame->Label1->text());
        QStringList pages;
        for (int i = 0; i < frame->PageEdit->count(); ++i)
            pages << frame->PageEdit->tabText(i);
        check(pages.contains(QStringLiteral("订单")) && pages.contains(QStringLiteral("网页")),
              QStringLiteral("the form's pages: ") + pages.join(QLatin1Char(' ')));
        QTableView* lines = orderFormLines(page);
        check(lines && lines->isVisible() && lines->model()->rowCount() > 0,
              QStringLiteral("the audited order shows no lines"));
        check(historyTabs && historyTabs->count() >= 2, QStringLiteral("the history part has no tabs"));
        // The memo tab beside them shows the order's stored memo, as the head does.
        auto* headMemo = head ? head->findChild<QPlainTextEdit*>() : nullptr;
        QPlainTextEdit* tabMemo = nullptr;
        for (int i = 0; historyTabs && i < historyTabs->count(); ++i)
            if (historyTabs->tabText(i) == QStringLiteral("备注")) {
                historyTabs->setCurrentIndex(i);
                tabMemo = historyTabs->widget(i)->findChild<QPlainTextEdit*>();
            }
        settle();
        check(tabMemo && tabMemo->isVisible() && headMemo && !headMemo->toPlainText().isEmpty() &&
                  tabMemo->toPlainText() == headMemo->toPlainText(),
              QStringLiteral("the memo tab shows ") + (tabMemo ? tabMemo->toPlainText() : QStringLiteral("nothing")));
        picture(PPMDIForm, QStringLiteral("memo tab"));
        bool hide = false;
        if (openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("隐藏历史(&H)")))
            hide = true;
        // The form's own verbs stand once: nothing of the earlier logins' order pages is left beside them.
        for (const QString& verb : {QStringLiteral("过账"), QStringLiteral("反过账"), QStringLiteral("设置备注")}) {
            int times = 0;
            for (QAction* a : PPMDIForm->mn_Edit->actions())
                times += a->isVisible() && a->text() == verb ? 1 : 0;
            check(times == 1, QStringLiteral("编辑 shows %1 %2 times").arg(verb).arg(times));
        }
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_Escape);
        settle();
        check(hide, QStringLiteral("the form's menu has no 隐藏历史(&H)"));
        picture(PPMDIForm, QStringLiteral("order"));
        return end();
    }
    // The administrator logs in again for the steps that follow.
    bool administratorBack() {
        begin(QStringLiteral("administrator back"));
        // The administrator's login opens the orders' period closing, left with 关闭(&C).
        QTimer closing;
        QObject::connect(&closing, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<TPPDomainDataSvrJZCL*>(QApplication::activeModalWidget()))
                QTest::keyClick(dialog, Qt::Key_C, Qt::AltModifier);
        });
        closing.start(50);
        if (!switchUser(QStringLiteral("admin"), QStringLiteral("admin")))
            return end();
        settle();
        check(PPMDIForm->GetStatusText(2) == QStringLiteral("[admin]系统管理员"),
              QStringLiteral("status ") + PPMDIForm->GetStatusText(2));
        return end();
    }

    // The bookkeeper's day: the administrator logs off (文件 → 注销, Yes) and the bookkeeper
    // logs in through 文件 → 登录(&L); the login's first command shows the order posting frame
    // with its date range in the sheet's bottom panel; the first days of January 2024 typed as
    // the range, 处理(&P) posts the orders of the range: the server's numbered lines with the
    // elapsed time last, and the orders posted.
    bool bookkeeperPosting() {
        begin(QStringLiteral("bookkeeper posting"));
        QAction* off = openMenu(Qt::Key_F, PPMDIForm->mn_File, QStringLiteral("注销(&G)"));
        if (!off)
            return end();
        whenModal<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Y, Qt::AltModifier); });
        QTest::keyClick(PPMDIForm->mn_File, Qt::Key_G);
        settle();
        check(PPMDIForm->MDIChildCount() == 0, QStringLiteral("the administrator's sheet is still open"));
        QAction* on = openMenu(Qt::Key_F, PPMDIForm->mn_File, QStringLiteral("登录(&L)"));
        if (!on)
            return end();
        whenModal<TPPLogin>([this](TPPLogin* w) {
            w->EnterpriseCode->setFocus();
            QTest::keyClick(w->EnterpriseCode, Qt::Key_A, Qt::ControlModifier);
            type(QStringLiteral("QVDEMO"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            type(QStringLiteral("kuaiji"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            check(focusIn(w->UserPass), QStringLiteral("Tab did not reach the password"));
            type(QStringLiteral("1234"));
            picture(w, QStringLiteral("login"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QTest::keyClick(PPMDIForm->mn_File, Qt::Key_L);
        settle();
        check(PPMDIForm->GetStatusText(2) == QStringLiteral("[kuaiji]王会计"),
              QStringLiteral("status ") + PPMDIForm->GetStatusText(2));
        TPPFrameInPanel_TranByDate* frame = nullptr;
        for (TPPSheet* sheet : PPMDIForm->findChildren<TPPSheet*>())
            if (auto* shown = sheet->findChild<TPPFrameInPanel_TranByDate*>(); shown && shown->isVisible())
                frame = shown;
        check(frame && !frame->GroupBox1->isHidden() && frame->dtp_Begin->isVisible(),
              QStringLiteral("the bottom panel shows no date range"));
        if (!frame)
            return end();
        check(frame->GetCaption() == QStringLiteral("过账"), QStringLiteral("caption ") + frame->GetCaption());
        check(frame->GetInfoList().join(QLatin1Char('|')).contains(QStringLiteral("选择需要处理数据的日期范围")),
              QStringLiteral("prompt ") + frame->GetInfoList().join(QLatin1Char('|')));
        picture(PPMDIForm, QStringLiteral("prompt"));
        QTimer errors;
        QObject::connect(&errors, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && (qobject_cast<TPPSysMessage*>(modal) || qobject_cast<QMessageBox*>(modal))) {
                check(false, QStringLiteral("error window: ") + errorText(modal));
                picture(modal, QStringLiteral("error"));
                modal->close();
            }
        });
        errors.start(50);
        // Each date typed as a user retypes it: the year selected with Shift+Right, then the
        // digits; each section full moves on to the next.
        const struct {
            QDateTimeEdit* box;
            const char* digits;
            const char* shown;
        } dates[] = {{frame->dtp_Begin, "202401010000", "2024-01-01 00:00"},
                     {frame->dtp_End, "202401310000", "2024-01-31 00:00"}};
        for (const auto& d : dates) {
            QTest::mouseClick(d.box, Qt::LeftButton);
            QTest::keyClick(d.box, Qt::Key_Home);
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(d.box, Qt::Key_Right, Qt::ShiftModifier);
            QTest::keyClicks(d.box, QString::fromLatin1(d.digits));
            QTest::keyClick(d.box, Qt::Key_Tab);
            check(d.box->text() == QString::fromLatin1(d.shown), QStringLiteral("typed ") + d.box->text());
        }
        QTest::mouseClick(frame->cxButton2, Qt::LeftButton);
        settle();
        const QStringList lines = frame->GetInfoList();
        check(lines.size() >= 3 && lines[0].trimmed().startsWith(QStringLiteral("1.")) &&
                  lines.join(QLatin1Char('|')).contains(QStringLiteral("范围内共有记录数")),
              QStringLiteral("lines ") + lines.join(QLatin1Char('|')));
        check(!lines.isEmpty() && lines.last().contains(QStringLiteral("耗时:")) &&
                  lines.last().trimmed().startsWith(QString::number(lines.size()) + QLatin1Char('.')),
              QStringLiteral("the elapsed time is not last: ") + lines.join(QLatin1Char('|')));
        // The sample's three orders are dated in January 2024.
        QStringList states;
        PPEnterpriseServer& server = PPEnterpriseServer::of(QStringLiteral("QVDEMO"));
        for (const char* id : {"1", "2", "3"})
            states << QString::number(server.GetStatus(QStringLiteral("QVDEMO.ORDER.DATA"), QString::fromLatin1(id)));
        check(states == (QStringList{"2", "2", "2"}), QStringLiteral("states ") + states.join(QLatin1Char(' ')));
        picture(PPMDIForm, QStringLiteral("posted"));
        return end();
    }

    // The order form from the order list: 编辑 → 新建(&N) opens a new order on a page of its own,
    // the head and a line are typed, and 保存 saves it in one command and shows it in view with
    // its new number, which the list read again shows; 编辑 → 打开(&O) on that order opens it in
    // modify at once (its edit mark taken, 保存 on), a new quantity is typed into
    // its line and saved, 修改 takes the order into modify again; the page closed, the list read
    // again shows the order's new date.
    bool orderForm() {
        begin(QStringLiteral("order form"));
        if (!orderFormWithoutTheDesignersDataSet())
            return end();
        QTableView* view = orderListInFront();
        if (!view)
            return end();
        QTimer errors;
        QObject::connect(&errors, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && (qobject_cast<TPPSysMessage*>(modal) || qobject_cast<QMessageBox*>(modal))) {
                check(false, QStringLiteral("error window: ") + errorText(modal));
                picture(modal, QStringLiteral("error"));
                modal->close();
            }
        });
        errors.start(50);
        const int before = view->model()->rowCount();
        // The posting frame of an earlier step leaves the sheet's bottom panel to the form.
        for (TPPFramePanel* panel : PPMDIForm->findChildren<TPPFramePanel*>())
            if (panel->isVisible())
                QTest::mouseClick(panel->SpeedButton1, Qt::LeftButton);
        settle();

        // A new order.
        if (!openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("新建(&N)")))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_N);
        settle();
        QWidget* page = currentPage(QStringLiteral("订单编辑[新增]"));
        check(page != nullptr, QStringLiteral("no page 订单编辑[新增] in front"));
        if (!page)
            return end();
        QWidget* head = orderFormHead(page);
        QTableView* lines = orderFormLines(page);
        auto* date = head ? head->findChild<QDateTimeEdit*>() : nullptr;
        auto* memo = head ? head->findChild<QPlainTextEdit*>() : nullptr;
        auto* number = head ? head->findChild<QLineEdit*>() : nullptr;
        check(date && memo && number && lines, QStringLiteral("the form shows no head editors or no lines"));
        if (!date || !memo || !number || !lines)
            return end();
        // The defaults: today in the head, one piece on the line.
        const int pieces = columnTitled(lines, QStringLiteral("数量"));
        check(date->date() == QDate::currentDate() && pieces >= 0 &&
                  lines->model()->index(0, pieces).data().toString() == QStringLiteral("1"),
              QStringLiteral("the new order starts on ") + date->date().toString(Qt::ISODate) +
                  QStringLiteral(" with a line of ") + lines->model()->index(0, pieces).data().toString());
        check(lines->model()->rowCount() == 1, QStringLiteral("new lines %1").arg(lines->model()->rowCount()));
        leaveTheBarcodeWindow();
        QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        settle();
        check(focusIn(memo), QStringLiteral("the click did not reach the memo"));
        type(QStringLiteral("form order"));
        settle();
        typeIntoLine(lines, 0, QStringLiteral("产品"), QStringLiteral("Washer M8"));
        typeIntoLine(lines, 0, QStringLiteral("数量"), QStringLiteral("5"));
        picture(PPMDIForm, QStringLiteral("new"));
        if (!editMenuItem(QStringLiteral("保存(&S)"), true))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_S);
        settle();
        const QString created = number->text();
        check(created.startsWith(QStringLiteral("SO")), QStringLiteral("saved as number ") + created);
        check(!editMenuItem(QStringLiteral("保存(&S)"), false) && editMenuItem(QStringLiteral("修改(&M)"), false),
              QStringLiteral("after saving 保存 is still on or 修改 off"));
        picture(PPMDIForm, QStringLiteral("saved"));

        // The list read again has it; 打开 opens it in modify.
        view = orderListInFront();
        if (!view)
            return end();
        if (openMenu(Qt::Key_V, PPMDIForm->mn_View, QStringLiteral("刷新(&R)")))
            QTest::keyClick(PPMDIForm->mn_View, Qt::Key_R);
        settle();
        const int code = columnTitled(view, QStringLiteral("订单号"));
        int row = -1;
        for (int r = 0; code >= 0 && r < view->model()->rowCount(); ++r)
            if (view->model()->index(r, code).data().toString() == created)
                row = r;
        check(view->model()->rowCount() == before + 1 && row >= 0,
              QStringLiteral("the list has %1 orders, %2 before, and no %3")
                  .arg(view->model()->rowCount())
                  .arg(before)
                  .arg(created));
        if (row < 0)
            return end();
        view->setFocus();
        view->selectionModel()->clear();
        view->setCurrentIndex(view->model()->index(row, code));
        view->selectionModel()->select(view->model()->index(row, code),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        settle();
        if (!openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("打开(&O)")))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_O);
        settle();
        page = currentPage(QStringLiteral("订单编辑[修改]"));
        check(page != nullptr, QStringLiteral("no page 订单编辑[修改] in front"));
        if (!page)
            return end();
        head = orderFormHead(page);
        lines = orderFormLines(page);
        number = head ? head->findChild<QLineEdit*>() : nullptr;
        date = head ? head->findChild<QDateTimeEdit*>() : nullptr;
        check(number && number->text() == created && lines && lines->model()->rowCount() == 1 && date,
              QStringLiteral("the opened form shows ") + (number ? number->text() : QString()));
        if (!number || !lines || !date)
            return end();
        check(editMenuItem(QStringLiteral("保存(&S)"), false), QStringLiteral("the opened order is not in modify"));
        leaveTheBarcodeWindow();
        typeIntoLine(lines, 0, QStringLiteral("数量"), QStringLiteral("12"));
        QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(8, date->height() / 2));
        settle();
        date->setSelectedSection(QDateTimeEdit::MonthSection);
        type(QStringLiteral("11"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
        if (!editMenuItem(QStringLiteral("保存(&S)"), true))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_S);
        settle();
        const int qty = columnTitled(lines, QStringLiteral("数量"));
        check(qty >= 0 && lines->model()->index(0, qty).data().toString() == QStringLiteral("12"),
              QStringLiteral("the saved line shows ") + lines->model()->index(0, qty).data().toString());
        check(!editMenuItem(QStringLiteral("保存(&S)"), false), QStringLiteral("after saving 保存 is still on"));
        picture(PPMDIForm, QStringLiteral("modified"));
        // 修改 takes the shown order into modify again.
        if (!editMenuItem(QStringLiteral("修改(&M)"), true))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_M);
        settle();
        check(editMenuItem(QStringLiteral("保存(&S)"), false),
              QStringLiteral("修改 did not take the order into modify"));

        // The page closed, the list shows the order's new date.
        const QString saved = date->date().toString(QStringLiteral("yyyy-MM-dd"));
        QAction* close = nullptr;
        if (QAction* found = openMenu(Qt::Key_W, PPMDIForm->mn_Window, QStringLiteral("关闭页面")))
            close = found;
        if (!close)
            return end();
        QTest::mouseClick(PPMDIForm->mn_Window, Qt::LeftButton, {},
                          PPMDIForm->mn_Window->actionGeometry(close).center());
        settle();
        check(!currentPage(QStringLiteral("订单编辑[修改]")), QStringLiteral("the form's page is still open"));
        view = orderListInFront();
        if (!view)
            return end();
        if (openMenu(Qt::Key_V, PPMDIForm->mn_View, QStringLiteral("刷新(&R)")))
            QTest::keyClick(PPMDIForm->mn_View, Qt::Key_R);
        settle();
        const int dates = columnTitled(view, QStringLiteral("订单日期"));
        QString listed;
        for (int r = 0; code >= 0 && dates >= 0 && r < view->model()->rowCount(); ++r)
            if (view->model()->index(r, code).data().toString() == created)
                listed = view->model()->index(r, dates).data().toString();
        check(listed.startsWith(saved),
              QStringLiteral("the list shows the date ") + listed + QStringLiteral(" for ") + saved);
        picture(PPMDIForm, QStringLiteral("list"));
        return end();
    }

    // The browser page's 订单列表 with the order form beside it: all orders read through the
    // condition bar, the form in the right panel shows the first; Down in the list shows the next
    // order in the form once the program is idle again.
    bool detailPane() {
        begin(QStringLiteral("detail pane"));
        PPDomainBrowserReqRes* view = nullptr;
        PPDomainBrowserReqRes_ViewItemTreeView* sales = salesGroupOpened(view);
        if (!sales)
            return end();
        const QList<QTreeWidgetItem*> found =
            sales->GetTree()->findItems(QStringLiteral("订单列表"), Qt::MatchExactly | Qt::MatchRecursive);
        check(found.size() == 1, QStringLiteral("no 订单列表 in the tree"));
        if (found.size() != 1)
            return end();
        sales->GetTree()->scrollToItem(found.first());
        QTest::mouseClick(sales->GetTree()->viewport(), Qt::LeftButton, {},
                          sales->GetTree()->visualItemRect(found.first()).center());
        settle();
        auto* list = qobject_cast<PPDomainBrowserReqRes_ViewItemDataSet*>(view->GetCurItem());
        PPViewItemDetail* pane = list ? list->GetDetail() : nullptr;
        PPDomainEditSvr* form = pane ? pane->GetEditSvr() : nullptr;
        TPPFrameDomainBrowserRes* frame = view->GetResFrame();
        check(form && form->GetPlainFrame() && form->GetPlainFrame()->isVisible() &&
                  form->GetPlainFrame()->parentWidget() == frame->RightPanel,
              QStringLiteral("the order form is not in the right panel"));
        TPPFrameViewItemCondition* bar = list ? list->GetConditionBar() : nullptr;
        TPPDataSetCond_Param* customer =
            bar ? bar->GetParamMngr()->GetParams()->Find(QStringLiteral("custcode")) : nullptr;
        if (!form || !customer)
            return end();
        // Every order: the customer code emptied, 查询.
        QTest::mouseClick(customer->MaskEdit1, Qt::LeftButton);
        customer->MaskEdit1->selectAll();
        QTest::keyClick(customer->MaskEdit1, Qt::Key_Delete);
        QTest::mouseClick(bar->cxButton1, Qt::LeftButton);
        settle();
        const auto shownCode = [form]() -> QString {
            QVTable* head = form->getEditdsCount() ? form->getEditDataSetByIndex(0)->GetDataSet()->GetDS() : nullptr;
            return head && head->active() && !head->isEmpty() ? head->fieldByName(u"ecode").asString() : QString();
        };
        check(shownCode() == QStringLiteral("SO202401-0001"),
              QStringLiteral("the form shows ") + shownCode() + QStringLiteral(" for the first order"));
        auto* grid = frame->cxGrid1->findChild<QTableView*>();
        // The sample's three orders and the one the order form saved.
        check(grid && grid->isVisible() && grid->model() && grid->model()->rowCount() >= 3,
              QStringLiteral("the grid does not show every order"));
        if (!grid || !grid->model() || grid->model()->rowCount() < 2)
            return end();
        grid->setFocus();
        if (!grid->currentIndex().isValid())
            grid->setCurrentIndex(grid->model()->index(0, 1));
        settle();
        QTest::keyClick(grid, Qt::Key_Down);
        settle();
        check(shownCode() == QStringLiteral("SO202401-0002"),
              QStringLiteral("after Down the form shows ") + shownCode());
        check(frame->GetRightWidth() > 0 && frame->RightPanel->width() > 100,
              QStringLiteral("the right panel is %1 wide").arg(frame->RightPanel->width()));
        picture(PPMDIForm, QStringLiteral("detail"));
        return end();
    }

    // Back on the order data set DESIGNDS in the model designer, the format CARD typed on "格式":
    // on its page "其它格式" "生成Formula格式文件" asks for a file in the program's own save dialog,
    // where the name is typed; the sheet of the columns is written there, and "刷新" of "内容定义"
    // shows the name as the format's FILENAME.
    bool designerFormatFiles() {
        begin(QStringLiteral("designer format files"));
        TPPFrameDomainModelViewItemDataSet* frame = designerPageOf(QStringLiteral("DESIGNDS"));
        if (!frame)
            return end();
        QTabBar* tabs = frame->PageControl1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        settle();
        frame->ed_FormatCode->setFocus();
        frame->ed_FormatCode->lineEdit()->selectAll();
        QTest::keyClicks(frame->ed_FormatCode, QStringLiteral("CARD"));
        settle();
        check(frame->ed_FormatName->text() == QStringLiteral("订单卡片"),
              QStringLiteral("format ") + frame->ed_FormatName->text());
        QTabBar* pages = frame->PageControl2->tabBar();
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == QStringLiteral("其它格式"))
                QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(i).center());
        settle();
        check(frame->PageControl2->currentWidget() == frame->TabSheet6 && frame->Button8->isVisible(),
              QStringLiteral("the page 其它格式 with its buttons is not shown"));
        QTemporaryDir folder;
        const QString typed = folder.filePath(QStringLiteral("card"));
        const QString written = typed + QStringLiteral(".xls");
        bool asked = false;
        whenModal<QFileDialog>([&](QFileDialog* dialog) {
            asked = true;
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            check(name != nullptr, QStringLiteral("no file name in the save dialog"));
            if (!name) {
                dialog->reject();
                return;
            }
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, typed);
            settle();
            picture(dialog, QStringLiteral("dialog"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTest::mouseClick(frame->Button8, Qt::LeftButton);
        settle();
        check(asked, QStringLiteral("no save dialog"));
        check(QFileInfo::exists(written), QStringLiteral("no sheet written at ") + written);
        QVWorkbook book;
        if (QFileInfo::exists(written)) {
            try {
                QVXlsxReader::load(written, book);
            } catch (const std::exception& e) {
                check(false, QStringLiteral("the sheet does not read back: ") + QString::fromUtf8(e.what()));
            }
            check(book.text(2, 5) == QStringLiteral("~[orderid]") && book.text(3, 5) == QStringLiteral("~[ecode]"),
                  QStringLiteral("sheet cells ") + book.text(2, 5) + QLatin1Char(' ') + book.text(3, 5));
        }
        picture(PPMDIForm, QStringLiteral("other-formats"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        settle();
        QTest::mouseClick(frame->Button1, Qt::LeftButton);
        settle();
        check(
            frame->Memo_DefContent->toPlainText().contains(QStringLiteral("FILENAME=\"") + written + QLatin1Char('"')),
            QStringLiteral("FILENAME is not shown"));
        // The memo scrolled to it, as a user finds it there.
        frame->Memo_DefContent->find(QStringLiteral("FILENAME="));
        frame->Memo_DefContent->ensureCursorVisible();
        settle();
        picture(PPMDIForm, QStringLiteral("definition"));
        return end();
    }

    // The entity wizard on SALES → WIZDOC (属性(&T) of the designer's popup): the head and line
    // tables picked from the server's list and described, the lines' reference back to the head
    // dropped, identity columns and type set, the main and detail statements generated and the
    // working definition stored in the entity; a picture of each tab visited.
    bool entityWizard() {
        begin(QStringLiteral("entity wizard"));
        TPPFrameDomainModel* designer = designerFromTheBoard();
        if (!designer)
            return end();
        QTreeWidget* tree = designer->TreeView1;
        // Looked up again after each generation: storing an item may rebuild the tree's nodes.
        const auto wizdoc = [tree]() -> QTreeWidgetItem* {
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                if (PPDomainModelItem* item = PPDomainModelItem::ItemOf(*it);
                    item && item->GetCode() == QStringLiteral("WIZDOC") && item->Parent &&
                    item->Parent->GetCode() == QStringLiteral("SALES"))
                    return *it;
            return nullptr;
        };
        QTreeWidgetItem* node = wizdoc();
        check(node && node->text(0) == QStringLiteral("WIZDOC(向导单据)"), QStringLiteral("no entity WIZDOC in SALES"));
        if (!node)
            return end();
        PPDomainModelItem* entity = PPDomainModelItem::ItemOf(node);
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        settle();
        // A question of the wizard answered with its button's letter, after a look at its text.
        const auto answer = [this](const QString& text, bool yes) {
            whenModal<QMessageBox>([this, text, yes](QMessageBox* box) {
                check(box->text() == text, QStringLiteral("asked ") + box->text() + QStringLiteral(" for ") + text);
                QTest::keyClick(box, yes ? Qt::Key_Y : Qt::Key_N, Qt::AltModifier);
            });
        };
        // 选表 with the table picked in the server's list, Yes to its definition.
        const auto pick = [&](TPPFormEntityMngr* w, const QString& table) {
            whenModal<TPPWinSelection>([this, table, answer](TPPWinSelection* s) {
                QListWidgetItem* row = nullptr;
                for (int i = 0; i < s->lb_Items->count(); ++i)
                    if (s->lb_Items->item(i)->text() == table)
                        row = s->lb_Items->item(i);
                check(row != nullptr, QStringLiteral("the table list has no ") + table);
                if (row)
                    QTest::mouseClick(s->lb_Items->viewport(), Qt::LeftButton, {},
                                      s->lb_Items->visualItemRect(row).center());
                answer(QStringLiteral("是否创建表定义"), true);
                QTest::keyClick(s->lb_Items, Qt::Key_Return);
            });
            QTest::mouseClick(w->cb_PromptForTable, Qt::LeftButton);
            settle();
        };
        const auto typeInto = [](QLineEdit* field, const QString& text) {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, text);
        };
        const auto showTab = [](QTabWidget* tabs, const QString& title) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == title)
                    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
            settle();
        };
        bool shown = false;
        QString mainSQL, detailSQL;
        whenModal<TPPFormEntityMngr>([&](TPPFormEntityMngr* w) {
            shown = true;
            pick(w, QStringLiteral("t_wizdoc"));
            QStringList checked;
            for (int i = 0; i < w->cbl_TableCols->count(); ++i)
                if (w->cbl_TableCols->item(i)->checkState() == Qt::Checked)
                    checked << w->cbl_TableCols->item(i)->text();
            check(checked.size() == w->cbl_TableCols->count() && checked.contains(QStringLiteral("customerid")),
                  QStringLiteral("columns ") + checked.join(QLatin1Char(' ')));
            check(w->db_RefAlias->currentText() == QStringLiteral("t_customer") &&
                      w->db_AttRefTableList->text() == QStringLiteral("t_customer") && w->cbx_RefLeftJoin->isChecked(),
                  QStringLiteral("reference ") + w->db_RefAlias->currentText());
            picture(w, QStringLiteral("tables"));
            typeInto(w->db_IDCol->lineEdit(), QStringLiteral("wizdocid"));
            QTest::mouseClick(w->cb_SaveTableDef, Qt::LeftButton);
            settle();
            pick(w, QStringLiteral("t_wizdocline"));
            check(w->db_RefAlias->currentText() == QStringLiteral("t_wizdoc"),
                  QStringLiteral("line reference ") + w->db_RefAlias->currentText());
            // The reference back to the head would name the head's table twice.
            answer(QStringLiteral("是否删除引用关系"), true);
            QTest::mouseClick(w->cb_RefDelete, Qt::LeftButton);
            settle();
            check(w->db_RefAlias->count() == 0, QStringLiteral("the line's reference is still listed"));
            typeInto(w->db_IDCol->lineEdit(), QStringLiteral("wizdoclineid"));
            QTest::mouseClick(w->cb_SaveTableDef, Qt::LeftButton);
            settle();
            typeInto(w->ed_EntityCode, QStringLiteral("wizdoc"));
            typeInto(w->ed_EntityType, QStringLiteral("5"));
            QTest::mouseClick(w->cxButton34, Qt::LeftButton);
            showTab(w->PartTabs, QStringLiteral("主表"));
            QTest::mouseClick(w->cb_GeneratMainTableSQL, Qt::LeftButton);
            settle();
            mainSQL = TPPFormEntityMngr::memoText(w->mem_MainTable);
            check(mainSQL.contains(QStringLiteral("LEFT OUTER JOIN t_customer  t_customer")) &&
                      mainSQL.contains(QStringLiteral("( t_wizdoc.entitytype =5 )")),
                  QStringLiteral("main statement ") + mainSQL);
            picture(w, QStringLiteral("main"));
            // 解析(&A): the server describes the statement; the grid shows its columns in order.
            const auto parse = [&](QPushButton* button, PPStringGrid* grid, const QString& what) {
                answer(QStringLiteral("是否解析SQL"), true);
                QTest::mouseClick(button, Qt::LeftButton);
                settle();
                QStringList codes;
                for (int c = 1; c < grid->ColCount(); ++c)
                    codes << grid->Cells(c, 0);
                check(codes.value(0) == QStringLiteral("estatus") && codes.last().endsWith(QStringLiteral("id")),
                      what + QStringLiteral(" columns ") + codes.join(QLatin1Char(' ')));
                return codes;
            };
            const QStringList mainCodes = parse(w->cxButton5, w->sg_Main, QStringLiteral("main"));
            picture(w, QStringLiteral("main-parsed"));
            // A caption typed into the amount's column and 保存(&S): the table's description on the
            // server takes it.
            const int amount = int(mainCodes.indexOf(QStringLiteral("amount"))) + 1;
            check(amount > 0, QStringLiteral("no amount column"));
            if (amount > 0) {
                PPStringGrid* grid = w->sg_Main;
                const QModelIndex place = grid->model()->index(5, amount);
                grid->scrollTo(place);
                settle();
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(place).center());
                settle();
                auto* editor = grid->viewport()->findChild<QLineEdit*>();
                check(editor != nullptr, QStringLiteral("the caption cell opens no editor"));
                if (editor) {
                    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(editor, QStringLiteral("amount"));
                    QTest::keyClick(editor, Qt::Key_Return);
                }
                settle();
                picture(w, QStringLiteral("caption"));
            }
            QTest::mouseClick(w->cxButton10, Qt::LeftButton);
            settle();
            {
                const PCXML table(
                    PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetTableInfo(QStringLiteral("t_wizdoc")));
                QString caption;
                for (XMLNode col = table.DocumentElement().FirstChild(); col; col = col.NextSibling())
                    if (col.Attributes(QStringLiteral("CODE")) == QStringLiteral("amount"))
                        caption = col.Attributes(QStringLiteral("NAME"));
                check(caption == QStringLiteral("amount"),
                      QStringLiteral("the stored caption is ") + caption + QStringLiteral(", the cell's ") +
                          w->sg_Main->Cells(amount, 5) + QStringLiteral(" of enterprise ") + w->GetEnterpriseCode());
            }
            showTab(w->PartTabs, QStringLiteral("明细"));
            QTest::mouseClick(w->cxButton12, Qt::LeftButton);
            settle();
            detailSQL = TPPFormEntityMngr::memoText(w->mem_Detail);
            check(detailSQL.contains(QStringLiteral("( t_wizdoc.wizdocid = t_wizdocline.wizdocid)")),
                  QStringLiteral("detail statement ") + detailSQL);
            picture(w, QStringLiteral("detail"));
            parse(w->cxButton15, w->sg_Detail, QStringLiteral("detail"));
            picture(w, QStringLiteral("detail-parsed"));
            // 仅生成主/浏览 on 主表: the main edit and browse data sets join WIZDOC in the tree.
            // The name typed through the input method, as Chinese text arrives.
            w->ed_EntityName->setFocus();
            QTest::keyClick(w->ed_EntityName, Qt::Key_A, Qt::ControlModifier);
            QInputMethodEvent typed;
            typed.setCommitString(QStringLiteral("向导单据"));
            QApplication::sendEvent(w->ed_EntityName, &typed);
            check(w->ed_EntityName->text() == QStringLiteral("向导单据"),
                  QStringLiteral("the entity name reads ") + w->ed_EntityName->text());
            showTab(w->PartTabs, QStringLiteral("主表"));
            answer(QStringLiteral("是否生成主编辑数据集和浏览数据集,这将删除现有的实体定义内容"), true);
            QTest::mouseClick(w->cxButton38, Qt::LeftButton);
            settle();
            QStringList generated;
            node = wizdoc();
            entity = node ? PPDomainModelItem::ItemOf(node) : nullptr;
            for (int i = 0; node && i < node->childCount(); ++i)
                generated << node->child(i)->text(0);
            check(generated.contains(QStringLiteral("EDITDS(主编辑数据集)")) &&
                      generated.contains(QStringLiteral("BROWSEDS(浏览数据集)")),
                  QStringLiteral("WIZDOC's children ") + generated.join(QLatin1Char(' ')));
            QTest::mouseClick(w->cxButton9, Qt::LeftButton);
            settle();
            showTab(w->PageControl, QStringLiteral("内容定义结果"));
            QTest::mouseClick(w->cb_FreshDefXML, Qt::LeftButton);
            settle();
            check(w->mem_Def->toPlainText().contains(QStringLiteral("IDCOL=\"wizdoclineid\"")),
                  QStringLiteral("the definition text lacks the line table"));
            picture(w, QStringLiteral("definition"));
            const struct {
                const char* title;
                const char* picture;
            } others[] = {{"参与/计算", "attendees"}, {"记账", "posting"}, {"报表实体", "report"}};
            for (const auto& tab : others) {
                showTab(w->PageControl, QString::fromUtf8(tab.title));
                picture(w, QLatin1String(tab.picture));
            }
            showTab(w->PageControl, QStringLiteral("基本信息"));
            // Stored already: closing without storing again.
            answer(QStringLiteral("是否保存实体定义"), false);
            QTest::keyClick(w, Qt::Key_Escape);
        });
        QAction* attribute = designer->attributeitme;
        const QPoint where = tree->visualItemRect(node).center();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, where, tree->viewport()->mapToGlobal(where));
        QApplication::sendEvent(tree->viewport(), &menuEvent);
        settle();
        QMenu* menu = designer->PopupMenu1;
        check(menu->isVisible() && attribute->isEnabled(), QStringLiteral("no 属性(&T) in the popup"));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(attribute).center());
        settle();
        check(shown, QStringLiteral("the wizard did not show"));
        check(!QApplication::activeModalWidget(), QStringLiteral("the wizard is still open"));
        // The generated data sets in the designer's tree below WIZDOC, the browse data set's page open.
        tree->scrollToItem(node);
        settle();
        picture(PPMDIForm, QStringLiteral("generated"));
        // The stored definition comes back from the server, and both statements run there.
        check(entity != nullptr, QStringLiteral("WIZDOC is gone from the tree"));
        if (!entity)
            return end();
        entity->LoadDef();
        const XMLNode defs = entity->XML->GetSubNode(QStringLiteral("DEF.ENTITY.DEFS"));
        check(defs && defs.Attributes(QStringLiteral("CODE")) == QStringLiteral("WIZDOC") &&
                  defs.Attributes(QStringLiteral("TYPE")) == QStringLiteral("5"),
              QStringLiteral("the server gave no stored working definition"));
        const struct {
            QString sql;
            const char* rows;
        } statements[] = {{mainSQL, "3"}, {detailSQL, "4"}};
        for (const auto& s : statements) {
            QString sql = s.sql, pre;
            try {
                PPEnterpriseServer& server = PPEnterpriseServer::of(QStringLiteral("QVDEMO"));
                const QString analysis = server.ParseSQL(sql, pre, QString());
                check(analysis.contains(QStringLiteral("CODE=\"t_customer_ename\"")),
                      QStringLiteral("analysis ") + analysis.left(200));
                const QString rows = server.GetFacade()->DBSQLVALUE(QStringLiteral("QVDEMO.ORDER.BROWSEDS"),
                                                                    QStringLiteral("select count(*) from (") + s.sql +
                                                                        QStringLiteral(") q"));
                check(rows == QLatin1String(s.rows), QStringLiteral("rows ") + rows);
            } catch (const std::exception& e) {
                check(false, QStringLiteral("the statement failed: ") + qv::messageOf(e));
            }
        }
        return end();
    }

    // The entity wizard again on SALES → WIZDOC, tab 参与/计算: on MAINDS the customer column takes
    // part in the customer lookup (查询 names the entity, the participation value and a reference
    // parameter picked from the lookup's data set, two fill columns with formulas put in by the
    // ellipsis), the amount is computed from qty and price; then 双编辑 and 仅生成编辑 store the
    // edit attribute EDIT with its two actions, read back through the server and the client.
    bool entityWizardLookups() {
        begin(QStringLiteral("entity wizard lookups"));
        TPPFrameDomainModel* designer = designerFromTheBoard();
        if (!designer)
            return end();
        QTreeWidget* tree = designer->TreeView1;
        QTreeWidgetItem* node = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && !node; ++it)
            if (PPDomainModelItem* item = PPDomainModelItem::ItemOf(*it);
                item && item->GetCode() == QStringLiteral("WIZDOC") && item->Parent &&
                item->Parent->GetCode() == QStringLiteral("SALES"))
                node = *it;
        check(node != nullptr, QStringLiteral("no entity WIZDOC in SALES"));
        if (!node)
            return end();
        PPDomainModelItem* entity = PPDomainModelItem::ItemOf(node);
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        settle();
        const auto answer = [this](const QString& text, bool yes) {
            whenModal<QMessageBox>([this, text, yes](QMessageBox* box) {
                check(box->text() == text, QStringLiteral("asked ") + box->text() + QStringLiteral(" for ") + text);
                QTest::keyClick(box, yes ? Qt::Key_Y : Qt::Key_N, Qt::AltModifier);
            });
        };
        // A pick in the selection window, by a click on its row and Enter.
        const auto choose = [this](const QString& text) {
            whenModal<TPPWinSelection>([this, text](TPPWinSelection* s) {
                QListWidgetItem* row = nullptr;
                for (int i = 0; i < s->lb_Items->count(); ++i)
                    if (s->lb_Items->item(i)->text() == text)
                        row = s->lb_Items->item(i);
                check(row != nullptr, QStringLiteral("the choice has no ") + text);
                if (row)
                    QTest::mouseClick(s->lb_Items->viewport(), Qt::LeftButton, {},
                                      s->lb_Items->visualItemRect(row).center());
                QTest::keyClick(s->lb_Items, Qt::Key_Return);
            });
        };
        const auto click = [this](QWidget* button) {
            QTest::mouseClick(button, Qt::LeftButton);
            settle();
        };
        const auto typeInto = [](QLineEdit* field, const QString& text) {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, text);
        };
        // The "..." at the end of a formula box.
        const auto ellipsis = [&](QLineEdit* field) {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_End);
            if (auto* button = field->findChild<QToolButton*>())
                click(button);
            else
                check(false, field->objectName() + QStringLiteral(" has no ellipsis"));
        };
        const auto showTab = [this](QTabWidget* tabs, const QString& title) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == title)
                    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
            settle();
        };
        bool shown = false;
        whenModal<TPPFormEntityMngr>([&](TPPFormEntityMngr* w) {
            shown = true;
            showTab(w->PageControl, QStringLiteral("参与/计算"));
            w->db_DataSet->setFocus();
            QTest::keyClick(w->db_DataSet, Qt::Key_Down);
            settle();
            check(w->db_DataSet->currentText() == QStringLiteral("MAINDS"),
                  QStringLiteral("part ") + w->db_DataSet->currentText());
            choose(QStringLiteral("customerid"));
            click(w->cxButton29);
            check(w->db_AttCol->currentText() == QStringLiteral("customerid") &&
                      w->ed_Attribute->text() == QStringLiteral("ATTENDEE") &&
                      w->ed_AttAction->text() == QStringLiteral("DEFAULT"),
                  QStringLiteral("column ") + w->db_AttCol->currentText());
            typeInto(w->ed_Entity, QStringLiteral("customer"));
            click(w->cxButton18);
            check(w->ed_AttEntityName->text() == QStringLiteral("客户"),
                  QStringLiteral("查询 names ") + w->ed_AttEntityName->text());
            answer(QStringLiteral("是否创建参与列"), true);
            click(w->cb_AttUpdate);
            choose(QStringLiteral("customerid"));
            click(w->cxButton14);
            check(w->cbx_AttValue->currentText() == QStringLiteral("customerid"),
                  QStringLiteral("participation value ") + w->cbx_AttValue->currentText());
            click(w->cb_AttUpdate);
            choose(QStringLiteral("ecode"));
            click(w->cxButton28);
            check(w->db_AttParamList->currentText() == QStringLiteral("ecode"),
                  QStringLiteral("parameter ") + w->db_AttParamList->currentText());
            choose(QStringLiteral("t_customer_ecode"));
            ellipsis(w->ed_AttCodeExp);
            click(w->cb_AttRefColUpdate);
            const struct {
                const char* column;
                const char* value;
            } fills[] = {{"t_customer_ename", "ename"}, {"t_customer_ecode", "ecode"}};
            for (const auto& f : fills) {
                choose(QLatin1String(f.column));
                click(w->cxButton1);
                choose(QLatin1String(f.value));
                ellipsis(w->ed_AttFillExp);
                click(w->cb_AttFillUpdate);
            }
            check(w->db_AttDataCol->count() == 2 && w->ed_AttFillExp->text() == QStringLiteral("[ecode]"),
                  QStringLiteral("fill columns ") + QString::number(w->db_AttDataCol->count()));
            // The amount from the lines' quantity and price, both of the sub data set.
            typeInto(w->db_AttCalTarget->lineEdit(), QStringLiteral("amount"));
            for (const char* source : {"qty", "price"}) {
                typeInto(w->db_AttCalSourceCol->lineEdit(), QLatin1String(source));
                w->sp_AttCalSourceDSIndex->setFocus();
                QTest::keyClick(w->sp_AttCalSourceDSIndex, Qt::Key_Up);
                typeInto(w->ed_AttCalSourceExp, QLatin1Char('[') + QLatin1String(source) + QLatin1Char(']'));
                click(w->cb_CalUpdate);
            }
            typeInto(w->ed_CalExp, QStringLiteral(" * "));
            w->ed_CalExp->setCursorPosition(0);
            choose(QStringLiteral(":C1"));
            QTest::mouseClick(w->ed_CalExp->findChild<QToolButton*>(), Qt::LeftButton);
            settle();
            w->ed_CalExp->end(false);
            choose(QStringLiteral(":C2"));
            QTest::mouseClick(w->ed_CalExp->findChild<QToolButton*>(), Qt::LeftButton);
            settle();
            check(w->ed_CalExp->text() == QStringLiteral("[:C1] * [:C2]"),
                  QStringLiteral("value formula ") + w->ed_CalExp->text());
            click(w->cb_CalUpdate);
            click(w->cxButton16);
            const QString memo = w->mem_AttCal->toPlainText();
            check(memo.contains(QStringLiteral("ENTITYCODE=\"CUSTOMER\"")) &&
                      memo.contains(QStringLiteral("<COMPUTER DESTCOL=\"amount\">")) &&
                      memo.contains(QStringLiteral("<EXPRESSION>[:C1] * [:C2]</EXPRESSION>")),
                  QStringLiteral("memo ") + memo.left(300));
            picture(w, QStringLiteral("lookups"));
            // 双编辑 and the entity's name on the basic tab, then 仅生成编辑.
            showTab(w->PageControl, QStringLiteral("基本信息"));
            if (!w->cbx_DoubleEdit->isChecked()) {
                w->cbx_DoubleEdit->setFocus();
                QTest::keyClick(w->cbx_DoubleEdit, Qt::Key_Space);
            }
            check(w->cbx_DoubleEdit->isChecked(), QStringLiteral("双编辑 is not ticked"));
            // The name comes as typed text (the test keyboard knows Latin keys only).
            w->ed_EntityName->setFocus();
            QTest::keyClick(w->ed_EntityName, Qt::Key_A, Qt::ControlModifier);
            {
                QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("向导单据"));
                QApplication::sendEvent(w->ed_EntityName, &typed);
            }
            check(w->ed_EntityName->text() == QStringLiteral("向导单据"),
                  QStringLiteral("entity name ") + w->ed_EntityName->text());
            click(w->cxButton9);
            showTab(w->PageControl, QStringLiteral("参与/计算"));
            answer(QStringLiteral("是否生成编辑属性,这将删除现有的实体定义内容"), true);
            click(w->cxButton13);
            answer(QStringLiteral("是否保存实体定义"), false);
            QTest::keyClick(w, Qt::Key_Escape);
        });
        QAction* attribute = designer->attributeitme;
        const QPoint where = tree->visualItemRect(node).center();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, where, tree->viewport()->mapToGlobal(where));
        QApplication::sendEvent(tree->viewport(), &menuEvent);
        settle();
        QMenu* menu = designer->PopupMenu1;
        check(menu->isVisible() && attribute->isEnabled(), QStringLiteral("no 属性(&T) in the popup"));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(attribute).center());
        settle();
        check(shown, QStringLiteral("the wizard did not show"));
        check(!QApplication::activeModalWidget(), QStringLiteral("the wizard is still open"));
        // The stored edit attribute and its actions, from the server and through the client.
        PPDomainModelItem* edit = nullptr;
        for (int i = 0; i < entity->SubItemCount(); ++i)
            if (entity->SubItem(i)->GetCode() == QStringLiteral("EDIT"))
                edit = entity->SubItem(i);
        check(edit && !edit->ID.isEmpty() && edit->SubItemCount() == 2, QStringLiteral("no stored EDIT"));
        if (!edit)
            return end();
        try {
            ASAppServer* facade = PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetFacade();
            const PCXML stored(facade->GetAttDefInfo(edit->ID));
            check(stored.GetSubNode(QStringLiteral("DEF.ATTRIBUTE")).Attributes(QStringLiteral("PROGID")) ==
                      QStringLiteral("PPDomainEditReqDouble"),
                  QStringLiteral("the stored EDIT is no double edit"));
            PPEnterpriseServer::of(QStringLiteral("QVDEMO"))
                .GetEnterprise()
                ->getCache()
                ->EntityDefUpdated(QStringLiteral("WIZDOC"), QString());
            PCAttributeDef* def =
                Marketplace->GetEntityByERI(QStringLiteral("QVDEMO.WIZDOC"))->GetAttDefByCode(QStringLiteral("EDIT"));
            const XMLNode attendee = PCXML::getSubNodeByPath(
                def->GetDefNode(), QStringLiteral("DATASETS.EDITDS.DATASET.ATTENDEES.ATTENDEE"));
            const QString lookup = PCTools::GetFullERI(def->GetERI(), attendee.Attributes(QStringLiteral("ERI")));
            check(lookup == QStringLiteral("QVDEMO.CUSTOMER.ATTENDEE"), QStringLiteral("participation ") + lookup);
            check(def->GetActionDef(QStringLiteral("READ")) != nullptr, QStringLiteral("no READ action"));
        } catch (const std::exception& e) {
            check(false, QStringLiteral("the edit attribute failed: ") + qv::messageOf(e));
        }
        return end();
    }

    // The entity wizard a third time on SALES → WIZDOC: the sub table's statement generated and
    // parsed; tab 记账: posting definition P1 into the stock ledger STOCK (查询 names it, 更新(&U)
    // with Yes takes keys and quantities from the wizard's columns, 生成SQL writes both
    // statements), 仅生成记账; then 记账 ticked and 生成(&G) with Yes writes the whole entity into
    // the designer's tree. A picture of every tab and inner tab, and of the tree afterwards.
    bool entityWizardPosting() {
        begin(QStringLiteral("entity wizard posting"));
        TPPFrameDomainModel* designer = designerFromTheBoard();
        if (!designer)
            return end();
        QTreeWidget* tree = designer->TreeView1;
        // Looked up again after a generation: storing an item may rebuild the tree's nodes.
        const auto wizdoc = [tree]() -> QTreeWidgetItem* {
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                if (PPDomainModelItem* item = PPDomainModelItem::ItemOf(*it);
                    item && item->GetCode() == QStringLiteral("WIZDOC") && item->Parent &&
                    item->Parent->GetCode() == QStringLiteral("SALES"))
                    return *it;
            return nullptr;
        };
        QTreeWidgetItem* node = wizdoc();
        check(node != nullptr, QStringLiteral("no entity WIZDOC in SALES"));
        if (!node)
            return end();
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        settle();
        const auto answer = [this](const QString& text, bool yes) {
            whenModal<QMessageBox>([this, text, yes](QMessageBox* box) {
                check(box->text() == text, QStringLiteral("asked ") + box->text() + QStringLiteral(" for ") + text);
                QTest::keyClick(box, yes ? Qt::Key_Y : Qt::Key_N, Qt::AltModifier);
            });
        };
        const auto click = [](QWidget* button) {
            QTest::mouseClick(button, Qt::LeftButton);
            settle();
        };
        const auto typeInto = [](QLineEdit* field, const QString& text) {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, text);
        };
        const auto showTab = [](QTabWidget* tabs, const QString& title) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == title)
                    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
            settle();
        };
        const auto tick = [](QCheckBox* box) {
            if (!box->isChecked()) {
                box->setFocus();
                QTest::keyClick(box, Qt::Key_Space);
            }
        };
        const auto children = [&]() {
            QStringList out;
            QTreeWidgetItem* entity = wizdoc();
            for (int i = 0; entity && i < entity->childCount(); ++i)
                out << PPDomainModelItem::ItemOf(entity->child(i))->GetCode();
            return out;
        };
        // An error window that no step waits for would hold the click that raised it for ever:
        // while the wizard is open it is noted as a failure and closed.
        QTimer errors;
        QObject::connect(&errors, &QTimer::timeout, [this] {
            if (auto* modal = qobject_cast<TPPSysMessage*>(QApplication::activeModalWidget())) {
                check(false, QStringLiteral("error window: ") + errorText(modal));
                picture(modal, QStringLiteral("error"));
                modal->close();
            }
        });
        bool shown = false;
        whenModal<TPPFormEntityMngr>([&](TPPFormEntityMngr* w) {
            shown = true;
            errors.start(50);
            // The sub table's part: 更新(&U) of 记账 takes the quantities from its columns, and
            // 双编辑 generates from it.
            showTab(w->PartTabs, QStringLiteral("子表"));
            click(w->cxButton8);
            answer(QStringLiteral("是否解析SQL"), true);
            click(w->cxButton22);
            check(w->sg_Sub->ColCount() > 2, QStringLiteral("the sub table's statement gave no columns"));

            showTab(w->PageControl, QStringLiteral("记账"));
            typeInto(w->db_TranAttCode->lineEdit(), QStringLiteral("p1"));
            typeInto(w->ed_CoreTranCode, QStringLiteral("stock"));
            click(w->cxButton32);
            check(w->ed_CoreTranName->text() == QStringLiteral("库存台账"),
                  QStringLiteral("core business name ") + w->ed_CoreTranName->text());
            answer(QStringLiteral("是否创建记账属性"), true);
            click(w->cxButton19);
            QStringList keys;
            for (int r = 1; r < w->vl_Key->rowCount(); ++r)
                keys << w->vl_Key->item(r, 0)->text() + QLatin1Char('=') +
                            (w->vl_Key->item(r, 1) ? w->vl_Key->item(r, 1)->text() : QString());
            check(keys == QStringList{QStringLiteral("customerid=t_wizdoc.customerid"),
                                      QStringLiteral("storeid=t_wizdoc.storeid")},
                  QStringLiteral("keys ") + keys.join(QLatin1Char(' ')));
            click(w->cxButton36);
            check(w->mem_TranMain->toPlainText().startsWith(QStringLiteral(" SELECT customerid=t_wizdoc.customerid")) &&
                      w->mem_TranSub->toPlainText().startsWith(QStringLiteral(" INSERT INTO t_stockline")),
                  QStringLiteral("posting statements ") + w->mem_TranMain->toPlainText().left(80));
            picture(w, QStringLiteral("posting"));

            showTab(w->PageControl, QStringLiteral("基本信息"));
            tick(w->cbx_GenerateTran);
            check(w->cbx_GenerateTran->isChecked(), QStringLiteral("记账 is not ticked"));
            showTab(w->PageControl, QStringLiteral("记账"));
            answer(QStringLiteral("是否是否生成记账属性"), true);
            click(w->cxButton7);
            check(children().contains(QStringLiteral("TRANPP")) && children().contains(QStringLiteral("P1")),
                  QStringLiteral("WIZDOC's children ") + children().join(QLatin1Char(' ')));

            showTab(w->PageControl, QStringLiteral("基本信息"));
            answer(QStringLiteral("是否创建实体,这将删除现有的实体定义内容"), true);
            click(w->cb_Generate);
            const QStringList order{"EDITDS",    "EDITDSSUB", "BROWSEDS", "DATA",   "GMTBALL", "VIEW", "EDIT",
                                    "INVOICEDS", "FIND",      "ATTENDEE", "TRANPP", "TRNMNGR", "P1"};
            const QStringList all = children();
            check(all.mid(all.size() - order.size()) == order,
                  QStringLiteral("generated ") + all.join(QLatin1Char(' ')));
            // Every tab and inner tab as the administrator sees it after the generation.
            const struct {
                QTabWidget* tabs;
                const char* title;
                const char* picture;
            } tabs[] = {{w->PartTabs, "主表", "main"},
                        {w->PartTabs, "子表", "sub"},
                        {w->PartTabs, "明细", "detail"},
                        {w->PartTabs, "其他数据集", "other"},
                        {w->PageControl, "参与/计算", "attendees"},
                        {w->PageControl, "记账", "posting-after"},
                        {w->PageControl, "报表实体", "report"},
                        {w->PageControl, "内容定义结果", "definition"}};
            for (const auto& tab : tabs) {
                showTab(tab.tabs, QString::fromUtf8(tab.title));
                if (tab.tabs->currentWidget() == w->mem_Def->parentWidget()) {
                    click(w->cb_FreshDefXML);
                    check(w->mem_Def->toPlainText().contains(QStringLiteral("<TRAN CODE=\"P1\"")),
                          QStringLiteral("the definition text lacks the posting definition"));
                }
                picture(w, QLatin1String(tab.picture));
            }
            showTab(w->PageControl, QStringLiteral("基本信息"));
            // The working definition with its posting definition goes back into the entity.
            errors.stop();
            answer(QStringLiteral("是否保存实体定义"), true);
            QTest::keyClick(w, Qt::Key_Escape);
        });
        // 属性(&T) from the popup of WIZDOC's node, looked up afresh each time.
        const auto openWizard = [&] {
            QTreeWidgetItem* at = wizdoc();
            if (!at)
                return;
            tree->scrollToItem(at);
            settle();
            QAction* attribute = designer->attributeitme;
            const QPoint where = tree->visualItemRect(at).center();
            QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, where, tree->viewport()->mapToGlobal(where));
            QApplication::sendEvent(tree->viewport(), &menuEvent);
            settle();
            QMenu* menu = designer->PopupMenu1;
            check(menu->isVisible() && attribute->isEnabled(), QStringLiteral("no 属性(&T) in the popup"));
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(attribute).center());
            settle();
        };
        openWizard();
        check(shown, QStringLiteral("the wizard did not show"));
        check(!QApplication::activeModalWidget(), QStringLiteral("the wizard is still open"));
        // A second opening shows the stored working definition with its posting definition.
        shown = false;
        whenModal<TPPFormEntityMngr>([&](TPPFormEntityMngr* w) {
            shown = true;
            check(w->cbx_GenerateTran->isChecked() && w->db_TranAttCode->currentText() == QStringLiteral("P1") &&
                      w->ed_CoreTranName->text() == QStringLiteral("库存台账"),
                  QStringLiteral("the second opening shows posting definition ") + w->db_TranAttCode->currentText());
            answer(QStringLiteral("是否保存实体定义"), false);
            QTest::keyClick(w, Qt::Key_Escape);
        });
        openWizard();
        check(shown && !QApplication::activeModalWidget(), QStringLiteral("the second opening did not show and close"));
        if (QTreeWidgetItem* entity = wizdoc()) {
            entity->setExpanded(true);
            tree->scrollToItem(entity, QAbstractItemView::PositionAtTop);
        }
        settle();
        picture(PPMDIForm, QStringLiteral("generated-tree"));
        // The server serves the generated entity: its find attribute and the posting request.
        try {
            PPEnterpriseServer& server = PPEnterpriseServer::of(QStringLiteral("QVDEMO"));
            for (const char* eri : {"QVDEMO.WIZDOC.FIND", "QVDEMO.WIZDOC.P1", "QVDEMO.WIZDOC.INVOICEDS"})
                check(server.AttDefExists(QLatin1String(eri)), QStringLiteral("the server has no ") + eri);
        } catch (const std::exception& e) {
            check(false, QStringLiteral("the generated entity failed: ") + qv::messageOf(e));
        }
        return end();
    }

    // 对象 → 订单报表(&B) opens the order report on a page of its own: the condition dialog asks
    // first (订单号 包含 "SO"), the sheet fills with the first customer's orders beside the
    // condition panel, 视图 → 下一个(&X) steps to the next customer, and the sheet's popup menu offers
    // 打开连接(&L) on a linked order number and unlocks and locks the sheet (锁定报表(&L)).
    bool orderReportPage() {
        begin(QStringLiteral("order report page"));
        QAction* item = openMenu(Qt::Key_O, PPMDIForm->mn_Object, QStringLiteral("订单报表(&B)"));
        if (!item)
            return end();
        bool asked = false;
        answerConditionWith(QStringLiteral("订单号"), QStringLiteral("包含"), QStringLiteral("SO"), asked);
        QTest::keyClick(PPMDIForm->mn_Object, Qt::Key_B);
        settle();
        check(asked, QStringLiteral("订单报表 asked for no condition"));
        QWidget* page = currentPage(QStringLiteral("订单报表页"));
        auto* frame = page ? page->findChild<TPPFrameDomainReport*>() : nullptr;
        check(frame && frame->isVisible(), QStringLiteral("no page 订单报表页"));
        if (!frame || !frame->isVisible())
            return end();
        check(frame->Cell1->isVisible() && frame->Panel2->isVisible() &&
                  frame->Panel2->findChild<TPPDataSetCondFrame*>() != nullptr,
              QStringLiteral("the page shows no sheet beside its condition panel"));
        const auto cellText = [frame](int col, int row) {
            QTableWidgetItem* cell = frame->Cell1->item(row - 1, col - 1);
            return cell ? cell->text() : QString();
        };
        const QString first = cellText(1, 2);
        check(cellText(1, 1) == QStringLiteral("客户") && !first.isEmpty() &&
                  cellText(2, 2).startsWith(QStringLiteral("SO")),
              QStringLiteral("the sheet shows ") + cellText(1, 1) + QLatin1Char('/') + first + QLatin1Char('/') +
                  cellText(2, 2));
        picture(PPMDIForm, QStringLiteral("sheet"));
        if (QAction* next = openMenu(Qt::Key_V, PPMDIForm->mn_View, QStringLiteral("下一个(&X)")); next) {
            QTest::mouseClick(PPMDIForm->mn_View, Qt::LeftButton, {},
                              PPMDIForm->mn_View->actionGeometry(next).center());
            settle();
            check(!cellText(1, 2).isEmpty() && cellText(1, 2) != first,
                  QStringLiteral("下一个 shows ") + cellText(1, 2) + QStringLiteral(" after ") + first);
        }
        // The popup menu over the linked order number of the first detail row.
        const QRect linked = frame->Cell1->visualRect(frame->Cell1->model()->index(1, 1));
        QTest::mouseClick(frame->Cell1->viewport(), Qt::LeftButton, {}, linked.center());
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, linked.center(),
                                    frame->Cell1->viewport()->mapToGlobal(linked.center()));
        QApplication::sendEvent(frame->Cell1->viewport(), &menuEvent);
        settle();
        check(frame->PopupMenu1->isVisible() && frame->actOpenEntity->isVisible() &&
                  frame->actOpenEntity->text() == QStringLiteral("打开连接(&L)"),
              QStringLiteral("the linked cell offers no 打开连接(&L)"));
        check(frame->actEditableStatus->text() == QStringLiteral("解锁报表(&U)"),
              QStringLiteral("the filled sheet is not locked: ") + frame->actEditableStatus->text());
        {
            QPixmap shot = PPMDIForm->grab();
            QPainter painter(&shot);
            painter.drawPixmap(PPMDIForm->mapFromGlobal(frame->PopupMenu1->pos()), frame->PopupMenu1->grab());
            painter.end();
            save(shot.toImage(), QStringLiteral("popup"));
        }
        frame->PopupMenu1->hide();
        frame->actEditableStatus->trigger();
        settle();
        frame->actEditableStatusUpdate();
        check(frame->actEditableStatus->text() == QStringLiteral("锁定报表(&L)") &&
                  frame->Cell1->editTriggers() != QAbstractItemView::NoEditTriggers,
              QStringLiteral("the sheet did not unlock"));
        frame->actEditableStatus->trigger();
        settle();
        check(frame->Cell1->IsSheetProtect(0) == 1 && frame->Cell1->editTriggers() == QAbstractItemView::NoEditTriggers,
              QStringLiteral("锁定报表 did not stop typing"));
        picture(PPMDIForm, QStringLiteral("locked"));

        // 打开连接 over the order number opens that order in its edit form, on a page of its own;
        // 关闭页面 brings the report back.
        const QString number = cellText(2, 2);
        QApplication::sendEvent(frame->Cell1->viewport(), &menuEvent);
        settle();
        check(frame->PopupMenu1->isVisible(), QStringLiteral("no popup over the order number"));
        if (!frame->PopupMenu1->isVisible())
            return end();
        QTest::mouseClick(frame->PopupMenu1, Qt::LeftButton, {},
                          frame->PopupMenu1->actionGeometry(frame->actOpenEntity).center());
        settle();
        QWidget* form = nullptr;
        QString title;
        for (TPPSheet* sheet : PPMDIForm->findChildren<TPPSheet*>())
            if (QTabWidget* tabs = sheet->PageControl1; tabs->currentIndex() >= 0) {
                title = tabs->tabText(tabs->currentIndex());
                if (title.startsWith(QStringLiteral("订单编辑")))
                    form = tabs->currentWidget();
            }
        check(form != nullptr, QStringLiteral("打开连接 opened no order form; in front: ") + title);
        if (!form)
            return end();
        QWidget* head = orderFormHead(form);
        auto* shown = head ? head->findChild<QLineEdit*>() : nullptr;
        check(shown && shown->text() == number, QStringLiteral("the form shows order ") +
                                                    (shown ? shown->text() : QString()) +
                                                    QStringLiteral(", the link was ") + number);
        picture(PPMDIForm, QStringLiteral("linked"));
        closeThePage();
        check(currentPage(QStringLiteral("订单报表页")) != nullptr,
              QStringLiteral("closing the order form did not bring the report back"));
        return end();
    }

    // The order form's button panel: an order opened from the list, its quantity typed, 保存
    // saves it and 新建 starts the next order; the page 网页 stands beside the order's page.
    bool orderFormButtons() {
        begin(QStringLiteral("order form buttons"));
        QTableView* view = orderListInFront();
        if (!view)
            return end();
        const int code = columnTitled(view, QStringLiteral("订单号"));
        // The last order that is neither audited nor posted, so that it opens in modify.
        const int status = columnTitled(view, QStringLiteral("状态"));
        int row = -1;
        for (int r = 0; status >= 0 && r < view->model()->rowCount(); ++r)
            if (const QString s = view->model()->index(r, status).data().toString();
                s != QStringLiteral("审") && s != QStringLiteral("记"))
                row = r;
        check(row >= 0, QStringLiteral("the list shows no order that may change"));
        if (row < 0)
            return end();
        view->setFocus();
        view->selectionModel()->clear();
        view->setCurrentIndex(view->model()->index(row, code));
        view->selectionModel()->select(view->model()->index(row, code),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const QString opened = view->model()->index(row, code).data().toString();
        settle();
        if (!openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("打开(&O)")))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_O);
        settle();
        QWidget* page = currentPage(QStringLiteral("订单编辑[修改]"));
        check(page != nullptr, QStringLiteral("no page 订单编辑[修改] in front"));
        if (!page)
            return end();
        leaveTheBarcodeWindow();
        // A double click on the customer code opens the customer's form with an order form of
        // its own below: the customer's orders, the first one shown.
        QWidget* orderHead = orderFormHead(page);
        QLineEdit* customerCode = orderHead ? headEditorBeside(orderHead, QStringLiteral("客户编号")) : nullptr;
        check(customerCode != nullptr, QStringLiteral("the head shows no 客户编号"));
        if (customerCode) {
            QTest::mouseDClick(customerCode, Qt::LeftButton);
            settle();
            QWidget* customerPage = currentPage(QStringLiteral("客户编辑[修改]"));
            check(customerPage != nullptr, QStringLiteral("the double click opened no page 客户编辑[修改]"));
            if (customerPage) {
                bool shown = false;
                for (QLineEdit* e : customerPage->findChildren<QLineEdit*>())
                    shown = shown || (e->isVisible() && e->text().startsWith(QStringLiteral("SO")));
                QTableView* customerLines = orderFormLines(customerPage);
                check(shown && customerLines && customerLines->isVisible() && customerLines->model()->rowCount() > 0,
                      QStringLiteral("the customer's form shows no order of the customer"));
                picture(PPMDIForm, QStringLiteral("customer"));
                noLookupPopupOver();
                closeThePage();
            }
            page = currentPage(QStringLiteral("订单编辑[修改]"));
            check(page != nullptr, QStringLiteral("the order's page is not in front again"));
            if (!page)
                return end();
        }
        QPushButton* save = nullptr;
        QPushButton* next = nullptr;
        for (QPushButton* b : page->findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("保存"))
                save = b;
            if (b->text() == QStringLiteral("新建"))
                next = b;
        }
        check(save && next && save->isVisible() && next->isVisible(),
              QStringLiteral("the form shows no buttons 保存 and 新建"));
        if (!save || !next)
            return end();
        check(save->isEnabled() && next->isEnabled(), QStringLiteral("保存 or 新建 is off in modify"));
        check(save->geometry().right() < next->geometry().left() && save->width() >= 90,
              QStringLiteral("the buttons stand at %1 and %2").arg(save->geometry().x()).arg(next->geometry().x()));
        auto* pages = page->findChild<TPPFrameDomainEditMutiDoubleLayout*>();
        bool web = false;
        for (int i = 0; pages && i < pages->PageEdit->count(); ++i)
            web = web || pages->PageEdit->tabText(i) == QStringLiteral("网页");
        check(web, QStringLiteral("the form has no page 网页"));
        QTableView* lines = orderFormLines(page);
        check(lines != nullptr, QStringLiteral("the form shows no lines"));
        if (!lines)
            return end();
        typeIntoLine(lines, 0, QStringLiteral("数量"), QStringLiteral("9"));
        QTest::mouseClick(save, Qt::LeftButton);
        settle();
        check(!save->isEnabled() && next->isEnabled() && editMenuItem(QStringLiteral("修改(&M)"), false),
              QStringLiteral("after 保存 the order is not shown for viewing"));
        const int qty = columnTitled(lines, QStringLiteral("数量"));
        check(qty >= 0 && lines->model()->index(0, qty).data().toString() == QStringLiteral("9"),
              QStringLiteral("the saved line shows ") + lines->model()->index(0, qty).data().toString());
        picture(PPMDIForm, QStringLiteral("saved"));
        QTest::mouseClick(next, Qt::LeftButton);
        settle();
        QWidget* head = orderFormHead(page);
        auto* number = head ? head->findChild<QLineEdit*>() : nullptr;
        check(save->isEnabled() && number && number->text() != opened && lines->model()->rowCount() == 1,
              QStringLiteral("新建 did not start a new order: ") + (number ? number->text() : QString()));
        picture(PPMDIForm, QStringLiteral("new"));
        // The new order is left unsaved; the page goes without keeping it.
        whenModal<QMessageBox>([](QMessageBox* box) {
            if (QAbstractButton* no = box->button(QMessageBox::No))
                no->click();
            else
                box->reject();
        });
        closeThePage();
        check(!currentPage(QStringLiteral("订单编辑[修改]")) && !currentPage(QStringLiteral("订单编辑[新增]")),
              QStringLiteral("the form's page is still open"));
        return end();
    }

    // The tree beside the order form and copying an order: an order opened from the list shows
    // the customers under "根"; a customer opened shows its orders and a click on one opens it;
    // 复制 then 粘贴 make a new order of its lines, which 保存 numbers anew and hangs under its
    // customer in the tree.
    bool orderFormCopyAndTree() {
        begin(QStringLiteral("order form copy and tree"));
        QTableView* view = orderListInFront();
        if (!view || view->model()->rowCount() == 0)
            return end();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, 0));
        view->selectionModel()->select(view->model()->index(0, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        settle();
        if (!openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("打开(&O)")))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_O);
        settle();
        QWidget* page = currentPage(QStringLiteral("订单编辑[修改]"));
        check(page != nullptr, QStringLiteral("no page 订单编辑[修改] in front"));
        if (!page)
            return end();
        leaveTheBarcodeWindow();
        auto* tree = page->findChild<QTreeWidget*>(QStringLiteral("cxTreeView1"));
        check(tree && tree->isVisible(), QStringLiteral("the order form shows no tree"));
        if (!tree || !tree->isVisible())
            return end();
        QTreeWidgetItem* root = tree->topLevelItem(0);
        check(root && root->text(0) == QStringLiteral("根") && root->childCount() >= 3 &&
                  root->child(0)->text(0) == QStringLiteral("华北贸易有限公司"),
              QStringLiteral("the tree shows ") + (root ? root->text(0) : QString()));
        if (!root || root->childCount() == 0)
            return end();
        QTreeWidgetItem* customer = root->child(0);
        // Saving rebuilds the tree: the customer is known by its name afterwards.
        const QString customerName = customer->text(0);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(customer).center());
        settle();
        QTest::keyClick(tree, Qt::Key_Right);
        settle();
        check(customer->isExpanded() && customer->childCount() >= 1 &&
                  customer->child(0)->text(0) == QStringLiteral("SO202401-0001"),
              QStringLiteral("the customer shows %1 orders").arg(customer->childCount()));
        if (customer->childCount() == 0)
            return end();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(customer->child(0)).center());
        settle();
        QWidget* head = orderFormHead(page);
        auto* number = head ? head->findChild<QLineEdit*>() : nullptr;
        check(number && number->text() == QStringLiteral("SO202401-0001"),
              QStringLiteral("the click opened ") + (number ? number->text() : QString()));
        picture(PPMDIForm, QStringLiteral("tree"));
        if (!number)
            return end();

        // 复制, then 粘贴 into a new order, then 保存.
        if (!editMenuItem(QStringLiteral("复制(&C)"), true))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_C);
        settle();
        if (!editMenuItem(QStringLiteral("粘贴(&V)"), true))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_V);
        settle();
        QTableView* lines = orderFormLines(page);
        const int product = lines ? columnTitled(lines, QStringLiteral("产品")) : -1;
        check(lines && lines->model()->rowCount() == 2 && product >= 0 &&
                  lines->model()->index(0, product).data().toString() == QStringLiteral("螺丝 M6"),
              QStringLiteral("the pasted order shows %1 lines").arg(lines ? lines->model()->rowCount() : 0));
        check(editMenuItem(QStringLiteral("保存(&S)"), false), QStringLiteral("the pasted order cannot be saved"));
        picture(PPMDIForm, QStringLiteral("pasted"));
        if (!editMenuItem(QStringLiteral("保存(&S)"), true))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_S);
        settle();
        const QString created = number->text();
        check(created.startsWith(QStringLiteral("SO")) && created != QStringLiteral("SO202401-0001"),
              QStringLiteral("the pasted order was saved as ") + created);
        QTreeWidgetItem* node = tree->currentItem();
        check(node && node->text(0) == created && node->parent() && node->parent()->text(0) == customerName,
              QStringLiteral("the tree shows ") + (node ? node->text(0) : QString()) +
                  QStringLiteral(" for the saved order ") + created);
        picture(PPMDIForm, QStringLiteral("saved"));
        return end();
    }

    // The entry row above the order's lines: a product and a quantity typed there and Enter post a
    // line and leave a fresh entry row; the same product again replaces its line; Escape empties
    // the entry row; Ctrl+S in it saves the order, which holds the posted line and no entry row.
    bool orderFastEntry() {
        begin(QStringLiteral("order fast entry"));
        if (!orderListInFront())
            return end();
        // No error window may come up; one that does is shown in the report and closed.
        QTimer errors;
        QObject::connect(&errors, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && (qobject_cast<TPPSysMessage*>(modal) || qobject_cast<QMessageBox*>(modal))) {
                check(false, QStringLiteral("error window: ") + errorText(modal));
                picture(modal, QStringLiteral("error"));
                modal->close();
            }
        });
        errors.start(50);
        if (!openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("新建(&N)")))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_N);
        settle();
        QWidget* page = currentPage(QStringLiteral("订单编辑[新增]"));
        check(page != nullptr, QStringLiteral("no page 订单编辑[新增] in front"));
        if (!page)
            return end();
        QWidget* head = orderFormHead(page);
        QTableView* lines = orderFormLines(page);
        QWidget* box = orderFormBox(page, QStringLiteral("快速录入"));
        auto* entry = box ? box->findChild<QTableView*>() : nullptr;
        check(head && lines && entry, QStringLiteral("the form shows no head, lines or entry row"));
        if (!head || !lines || !entry)
            return end();
        check(entry->model()->rowCount() == 1, QStringLiteral("entry rows %1").arg(entry->model()->rowCount()));
        leaveTheBarcodeWindow();
        const int product = columnTitled(lines, QStringLiteral("产品"));
        const int pieces = columnTitled(lines, QStringLiteral("数量"));
        const auto lineOf = [&](const QString& name) {
            for (int r = 0; product >= 0 && r < lines->model()->rowCount(); ++r)
                if (lines->model()->index(r, product).data().toString() == name)
                    return r;
            return -1;
        };
        const auto entryProduct = [&] {
            const int column = columnTitled(entry, QStringLiteral("产品"));
            return column >= 0 && entry->model()->rowCount() > 0 ? entry->model()->index(0, column).data().toString()
                                                                 : QStringLiteral("<no row>");
        };
        const int before = lines->model()->rowCount();
        const struct {
            const char* qty;
            int added; // lines more than before
            const char* picture;
        } posts[] = {{"3", 1, "posted"}, {"8", 1, "replaced"}};
        for (const auto& p : posts) {
            typeIntoLine(entry, 0, QStringLiteral("产品"), QStringLiteral("Nut M12"), Qt::Key_Tab);
            typeIntoLine(entry, 0, QStringLiteral("数量"), QString::fromLatin1(p.qty), Qt::Key_Tab);
            entry->setFocus();
            entry->setCurrentIndex(entry->model()->index(0, columnTitled(entry, QStringLiteral("数量"))));
            QTest::keyClick(entry, Qt::Key_Return);
            settle();
            const int row = lineOf(QStringLiteral("Nut M12"));
            check(lines->model()->rowCount() == before + p.added && row >= 0 &&
                      lines->model()->index(row, pieces).data().toString() == QString::fromLatin1(p.qty),
                  QStringLiteral("after posting %1 pieces the lines are %2, the product on row %3")
                      .arg(QString::fromLatin1(p.qty))
                      .arg(lines->model()->rowCount())
                      .arg(row));
            check(entry->model()->rowCount() == 1 && entryProduct().isEmpty(),
                  QStringLiteral("the entry row holds ") + entryProduct());
            picture(PPMDIForm, QString::fromLatin1(p.picture));
        }
        typeIntoLine(entry, 0, QStringLiteral("产品"), QStringLiteral("Spare"), Qt::Key_Tab);
        entry->setFocus();
        QTest::keyClick(entry, Qt::Key_Escape);
        settle();
        check(entryProduct().isEmpty() && lineOf(QStringLiteral("Spare")) < 0,
              QStringLiteral("Escape left the entry row with ") + entryProduct());

        entry->setFocus();
        QTest::keyClick(entry, Qt::Key_S, Qt::ControlModifier);
        settle();
        QLineEdit* number = head->findChild<QLineEdit*>();
        const QString created = number ? number->text() : QString();
        check(created.startsWith(QStringLiteral("SO")), QStringLiteral("Ctrl+S saved as number ") + created);
        check(!editMenuItem(QStringLiteral("保存(&S)"), false) && editMenuItem(QStringLiteral("修改(&M)"), false),
              QStringLiteral("after Ctrl+S 保存 is still on or 修改 off"));
        try {
            const QString stored =
                PPEnterpriseServer::of(QStringLiteral("QVDEMO"))
                    .GetFacade()
                    ->DBSQLVALUE(
                        QStringLiteral("QVDEMO.ORDER.BROWSEDS"),
                        QStringLiteral("select count(*) || '/' || max(l.product) || '/' || max(l.qty) from "
                                       "t_orderline l join t_order o on o.orderid = l.orderid where o.ecode = '") +
                            created + QLatin1Char('\''));
            check(stored.startsWith(QStringLiteral("1/Nut M12/8")), QStringLiteral("the database holds ") + stored);
        } catch (const std::exception& e) {
            check(false, QStringLiteral("the order was not read back: ") + qv::messageOf(e));
        }
        picture(PPMDIForm, QStringLiteral("saved"));
        return end();
    }

    // A new order's 客户编号 takes F2: the customers' lookup opens and finds C002 typed there;
    // Escape leaves it with the code unchanged, Enter on a second F2 writes C002 and the customer's
    // name into the head's boxes. The form's 编辑 → 默认值设定(&D) shows
    // 编辑列默认值设定 with the lines' editable columns, and 取消(&C) leaves it; the order with a line
    // is saved.
    bool orderFormLookupKeys() {
        begin(QStringLiteral("order form lookup keys"));
        if (!orderListInFront())
            return end();
        if (!openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("新建(&N)")))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_N);
        settle();
        QWidget* page = currentPage(QStringLiteral("订单编辑[新增]"));
        QWidget* head = page ? orderFormHead(page) : nullptr;
        QTableView* lines = page ? orderFormLines(page) : nullptr;
        QLineEdit* code = head ? headEditorBeside(head, QStringLiteral("客户编号")) : nullptr;
        QLineEdit* name = head ? headEditorBeside(head, QStringLiteral("客户名称")) : nullptr;
        check(code && name && lines, QStringLiteral("no new order form with 客户编号, 客户名称 and lines"));
        if (!code || !name || !lines)
            return end();
        leaveTheBarcodeWindow();
        bool prompted = false;
        whenModal<TPPAttendeePrompt>([this, &prompted](TPPAttendeePrompt* lookup) {
            check(focusIn(lookup->ed_Key), QStringLiteral("the search box is not focused"));
            type(QStringLiteral("C002"));
            settle();
            picture(lookup, QStringLiteral("customers"));
            prompted = true;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        QTest::keyClick(code, Qt::Key_F2);
        settle();
        leaveTheBarcodeWindow();
        check(prompted, QStringLiteral("F2 opened no lookup"));
        check(code->text().isEmpty(), QStringLiteral("Escape in the lookup wrote ") + code->text());
        // Chosen with Enter, the customer's code and name show in the head's boxes and stay when
        // the barcode window over the code box is left.
        bool chosen = false;
        whenModal<TPPAttendeePrompt>([this, &chosen](TPPAttendeePrompt* lookup) {
            type(QStringLiteral("C002"));
            settle();
            chosen = true;
            QTest::keyClick(lookup->ed_Key, Qt::Key_Return);
        });
        QTest::keyClick(code, Qt::Key_F2);
        settle();
        check(chosen, QStringLiteral("the second F2 opened no lookup"));
        leaveTheBarcodeWindow();
        check(code->text() == QStringLiteral("C002") && name->text() == QStringLiteral("江南电子厂"),
              QStringLiteral("the chosen customer shows as ") + code->text() + QLatin1Char('/') + name->text());
        picture(PPMDIForm, QStringLiteral("customer chosen"));
        whenModal<TPPDomaineEditSvr_ColDefaultValue>([this](TPPDomaineEditSvr_ColDefaultValue* dialog) {
            // A page for the head, the lines, the entry row and the query line; the lines' page lists
            // their editable columns: product, quantity, price and the scanned code.
            check(dialog->windowTitle() == QStringLiteral("编辑列默认值设定") && dialog->GetFrames().size() == 4 &&
                      dialog->GetFrames()[1]->ValueListEditor1->rowCount() == 4,
                  QStringLiteral("the defaults dialog shows no page per data set"));
            picture(dialog, QStringLiteral("defaults"));
            dialog->cxPageControl1->setCurrentIndex(2);
            settle();
            picture(dialog, QStringLiteral("line defaults"));
            QTest::mouseClick(dialog->cxButton2, Qt::LeftButton);
        });
        if (!editMenuItem(QStringLiteral("默认值设定(&D)"), true))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_D);
        settle();
        check(!QApplication::activeModalWidget(), QStringLiteral("the defaults dialog stayed open"));
        typeIntoLine(lines, 0, QStringLiteral("产品"), QStringLiteral("Nut M8"));
        typeIntoLine(lines, 0, QStringLiteral("单价"), QStringLiteral("1.5"), Qt::Key_Tab);
        typeIntoLine(lines, 0, QStringLiteral("数量"), QStringLiteral("2"));
        if (!editMenuItem(QStringLiteral("保存(&S)"), true))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_S);
        settle();
        QLineEdit* number = head->findChild<QLineEdit*>();
        check(number && number->text().startsWith(QStringLiteral("SO")),
              QStringLiteral("saved as number ") + (number ? number->text() : QString()));
        picture(PPMDIForm, QStringLiteral("saved"));
        return end();
    }

    // The order form's own menu: 打开 the list's first order; the form's 编辑 menu carries 过账,
    // 反过账 and 设置备注 beside its 修改 and 保存, and 设置备注 there (已核对 or 加急, whichever
    // the order has not) sets the memo of the order shown, which the form shows at once.
    bool orderFormMenu() {
        begin(QStringLiteral("order form menu"));
        if (!firstListOrderOpened())
            return end();
        const QString caption = QStringLiteral("订单编辑[修改]");
        QWidget* page = currentPage(caption);
        check(page != nullptr, QStringLiteral("no page 订单编辑[修改] in front"));
        if (!page)
            return end();
        leaveTheBarcodeWindow();
        QWidget* head = orderFormHead(page);
        auto* memo = head ? head->findChild<QPlainTextEdit*>() : nullptr;
        check(memo != nullptr, QStringLiteral("the form shows no memo"));
        if (!memo)
            return end();
        if (editMenuItem(QStringLiteral("保存(&S)"), false)) {
            if (!editMenuItem(QStringLiteral("保存(&S)"), true))
                return end();
            QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_S);
            settle();
        }
        const QString wanted =
            memo->toPlainText() == QStringLiteral("已核对") ? QStringLiteral("加急") : QStringLiteral("已核对");
        QAction* item = openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("设置备注"));
        if (!item)
            return end();
        QStringList items;
        for (QAction* a : PPMDIForm->mn_Edit->actions())
            if (a->isVisible() && !a->isSeparator())
                items << a->text();
        for (const char* text : {"修改(&M)", "过账", "反过账", "隐藏历史(&H)"})
            check(items.contains(QString::fromUtf8(text)), QStringLiteral("the form's menu has no ") +
                                                               QString::fromUtf8(text) + QStringLiteral(": ") +
                                                               items.join(QLatin1Char(' ')));
        QString told;
        whenModal<TPPWinSelection>([&](TPPWinSelection* w) {
            for (int row = 0; row < w->lb_Items->count(); ++row)
                if (w->lb_Items->item(row)->text() == wanted)
                    QTest::mouseClick(w->lb_Items->viewport(), Qt::LeftButton, {},
                                      w->lb_Items->visualItemRect(w->lb_Items->item(row)).center());
            picture(w, QStringLiteral("choices"));
            whenModal<QMessageBox>([&](QMessageBox* box) {
                told = box->text();
                QTest::keyClick(box, Qt::Key_Return);
            });
            QTest::keyClick(w->lb_Items, Qt::Key_Return);
        });
        QTest::mouseClick(PPMDIForm->mn_Edit, Qt::LeftButton, {}, PPMDIForm->mn_Edit->actionGeometry(item).center());
        settle();
        check(told == QStringLiteral("更新记录数为 1条"), QStringLiteral("told ") + told);
        check(currentPage(caption) == page, QStringLiteral("the form's page is no longer in front"));
        check(memo->toPlainText() == wanted,
              QStringLiteral("the form shows the memo ") + memo->toPlainText() + QStringLiteral(" for ") + wanted);
        picture(PPMDIForm, QStringLiteral("memo set"));
        if (QAction* close = openMenu(Qt::Key_W, PPMDIForm->mn_Window, QStringLiteral("关闭页面")))
            QTest::mouseClick(PPMDIForm->mn_Window, Qt::LeftButton, {},
                              PPMDIForm->mn_Window->actionGeometry(close).center());
        settle();
        check(!currentPage(caption), QStringLiteral("the form's page is still open"));
        check(!QApplication::activeModalWidget(), QStringLiteral("a window is still open"));
        return end();
    }

    // A new order's line keeps a file: a double click on its 附件 cell opens the attachment's menu,
    // (*从文件导入*)(&I) takes a file picked in the program's open dialog, 保存 saves the order and
    // 刷新 reads it back from the server; the menu's (*保存到文件*)(&S) then writes, under the name
    // typed in the save dialog, the bytes that were imported.
    bool orderLineAttachment() {
        begin(QStringLiteral("order line attachment"));
        if (!orderListInFront())
            return end();
        if (!openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("新建(&N)")))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_N);
        settle();
        QWidget* page = currentPage(QStringLiteral("订单编辑[新增]"));
        QTableView* lines = page ? orderFormLines(page) : nullptr;
        check(lines != nullptr, QStringLiteral("no new order form with its lines"));
        if (!lines)
            return end();
        leaveTheBarcodeWindow();
        typeIntoLine(lines, 0, QStringLiteral("产品"), QStringLiteral("Washer M6"));
        const int column = columnTitled(lines, QStringLiteral("附件"));
        check(column >= 0, QStringLiteral("the lines show no 附件"));
        if (column < 0)
            return end();
        QTemporaryDir folder;
        QByteArray bytes("%PDF-1.4\n");
        for (int i = 0; i < 400; ++i)
            bytes.append(char(i % 256));
        // Typed into the dialog key by key: a plain name.
        const QString source = folder.filePath(QStringLiteral("quote.pdf"));
        {
            QFile file(source);
            check(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(),
                  QStringLiteral("the file to attach was not written"));
        }
        // The cell's double click shows the menu; the item is chosen by its letter.
        QString menuItems; // the enabled items of the menu shown last
        const auto runFromMenu = [&](const QString& item, Qt::Key letter, const QString& typed, const char* shot) {
            // The column stands right of the others: the list scrolls to it, as the user does.
            lines->scrollTo(lines->model()->index(0, column));
            settle();
            const QRect cell = lines->visualRect(lines->model()->index(0, column));
            QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(lines->viewport(), Qt::LeftButton, {}, cell.center());
            settle();
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            check(menu != nullptr, QStringLiteral("the double click on 附件 opened no menu"));
            if (!menu)
                return false;
            QAction* action = nullptr;
            for (QAction* a : menu->actions())
                if (a->text() == item)
                    action = a;
            check(action && action->isEnabled(), QStringLiteral("the menu has no enabled ") + item);
            QStringList enabled;
            for (QAction* a : menu->actions())
                if (a->isEnabled())
                    enabled << a->text();
            menuItems = enabled.join(QLatin1Char(' '));
            picture(menu, QString::fromLatin1(shot));
            if (!action || !action->isEnabled()) {
                QTest::keyClick(menu, Qt::Key_Escape);
                return false;
            }
            bool asked = false;
            whenModal<QFileDialog>([&](QFileDialog* dialog) {
                asked = true;
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                check(name != nullptr, QStringLiteral("no file name in the file dialog"));
                if (!name) {
                    dialog->reject();
                    return;
                }
                name->setFocus();
                name->selectAll();
                QTest::keyClicks(name, typed);
                settle();
                QTest::keyClick(name, Qt::Key_Return);
            });
            QTest::keyClick(menu, letter);
            settle();
            check(asked, QStringLiteral("no file dialog for ") + item);
            return asked;
        };
        if (!runFromMenu(QStringLiteral("(*从文件导入*)(&I)"), Qt::Key_I, source, "menu"))
            return end();
        check(lines->model()->index(0, column).data().toString() == QStringLiteral("quote.pdf"),
              QStringLiteral("the line's 附件 shows ") + lines->model()->index(0, column).data().toString());
        if (!editMenuItem(QStringLiteral("保存(&S)"), true))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_S);
        settle();
        check(editMenuItem(QStringLiteral("修改(&M)"), false), QStringLiteral("the order was not saved"));
        if (!editMenuItem(QStringLiteral("刷新(&R)"), true))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_R);
        settle();
        leaveTheBarcodeWindow();
        const QString written = folder.filePath(QStringLiteral("back.pdf"));
        if (!runFromMenu(QStringLiteral("(*保存到文件*)(&S)"), Qt::Key_S, written, "saved menu"))
            return end();
        // The order in view keeps its attachment: it opens, saves and prints, but takes no file.
        check(menuItems == QStringLiteral("(*打开文档*)(&O) (*保存到文件*)(&S) (*打印文档*)(&P)"),
              QStringLiteral("the saved order's menu offers ") + menuItems);
        QFile back(written);
        check(back.open(QIODevice::ReadOnly) && back.readAll() == bytes,
              QStringLiteral("the saved attachment does not hold the imported bytes"));
        lines->scrollTo(lines->model()->index(0, column));
        settle();
        picture(PPMDIForm, QStringLiteral("attached"));
        closeThePage();
        return end();
    }

    // 编辑 → 生成送货单 on the form of the order the list shows first: the delivery form opens on a
    // new note filled from the order (its code behind "SH", "订单 " and the code in the memo, a line
    // per order line), and 保存 stores it.
    bool orderDeliveryNote() {
        begin(QStringLiteral("order delivery note"));
        QString orderCode;
        if (!firstListOrderOpened(&orderCode))
            return end();
        QWidget* orderPage = currentPage(QStringLiteral("订单编辑[修改]"));
        QTableView* orderLines = orderPage ? orderFormLines(orderPage) : nullptr;
        check(orderLines != nullptr, QStringLiteral("no page 订单编辑[修改] with lines in front"));
        if (!orderLines)
            return end();
        const int lineCount = orderLines->model()->rowCount();
        leaveTheBarcodeWindow();
        QAction* item = openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("生成送货单"));
        if (!item)
            return end();
        QTest::mouseClick(PPMDIForm->mn_Edit, Qt::LeftButton, {}, PPMDIForm->mn_Edit->actionGeometry(item).center());
        settle();
        const QString caption = QStringLiteral("送货单编辑[新增]");
        QWidget* page = currentPage(caption);
        check(page != nullptr, QStringLiteral("no page 送货单编辑[新增] in front"));
        if (!page)
            return end();
        QWidget* head = orderFormHead(page);
        QTableView* lines = orderFormLines(page);
        QStringList texts;
        for (QLineEdit* e : head ? head->findChildren<QLineEdit*>() : QList<QLineEdit*>())
            texts << e->text();
        for (QPlainTextEdit* e : head ? head->findChildren<QPlainTextEdit*>() : QList<QPlainTextEdit*>())
            texts << e->toPlainText();
        check(texts.contains(QStringLiteral("SH") + orderCode) && texts.contains(QStringLiteral("订单 ") + orderCode),
              QStringLiteral("the note's head shows ") + texts.join(QLatin1Char('|')));
        check(lines && lines->model()->rowCount() == lineCount && lineCount > 0,
              QStringLiteral("the note shows %1 lines for %2")
                  .arg(lines ? lines->model()->rowCount() : -1)
                  .arg(lineCount));
        picture(PPMDIForm, QStringLiteral("new note"));
        if (!editMenuItem(QStringLiteral("保存(&S)"), true))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_S);
        settle();
        check(!QApplication::activeModalWidget(), QStringLiteral("a window is open after 保存"));
        check(!editMenuItem(QStringLiteral("保存(&S)"), false) && editMenuItem(QStringLiteral("修改(&M)"), false),
              QStringLiteral("after 保存 the note is not shown for viewing"));
        picture(PPMDIForm, QStringLiteral("saved"));
        closeThePage();
        check(!currentPage(QStringLiteral("送货单编辑[修改]")) && !currentPage(QStringLiteral("送货单编辑[新增]")),
              QStringLiteral("the note's page is still open"));
        if (currentPage(QStringLiteral("订单编辑[修改]")))
            closeThePage();
        check(!QApplication::activeModalWidget(), QStringLiteral("a window is still open"));
        return end();
    }

    // The planner's day: the bookkeeper logs off and the planner logs in; the login's first
    // command opens the operation plan on its own page: the task grid, a tab per indicator and
    // the message tab. 编辑 → 刷新 fills the tasks, the shared view sorted by workshop and quantity,
    // and the current task's order lines; 视图 → 参数设定 shows the plan's parameters, the planner
    // types a daily capacity of 200 and confirms; 刷新 again shows the planned days halved.
    bool operationPlan() {
        begin(QStringLiteral("operation plan"));
        QAction* off = openMenu(Qt::Key_F, PPMDIForm->mn_File, QStringLiteral("注销(&G)"));
        if (!off)
            return end();
        whenModal<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Y, Qt::AltModifier); });
        QTest::keyClick(PPMDIForm->mn_File, Qt::Key_G);
        settle();
        QTimer errors;
        QObject::connect(&errors, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && (qobject_cast<TPPSysMessage*>(modal) || qobject_cast<QMessageBox*>(modal))) {
                check(false, QStringLiteral("error window: ") + errorText(modal));
                picture(modal, QStringLiteral("error"));
                modal->close();
            }
        });
        errors.start(50);
        QAction* on = openMenu(Qt::Key_F, PPMDIForm->mn_File, QStringLiteral("登录(&L)"));
        if (!on)
            return end();
        whenModal<TPPLogin>([this](TPPLogin* w) {
            w->EnterpriseCode->setFocus();
            QTest::keyClick(w->EnterpriseCode, Qt::Key_A, Qt::ControlModifier);
            type(QStringLiteral("QVDEMO"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            type(QStringLiteral("jihua"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            type(QStringLiteral("1234"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QTest::keyClick(PPMDIForm->mn_File, Qt::Key_L);
        settle();
        check(PPMDIForm->GetStatusText(2) == QStringLiteral("[jihua]计划员"),
              QStringLiteral("status ") + PPMDIForm->GetStatusText(2));
        QWidget* page = currentPage(QStringLiteral("作业计划"));
        auto* plan = page ? page->findChild<TPPFrameDomainOpPlan*>() : nullptr;
        QTableView* grid = plan ? plan->gridOpTask->findChild<QTableView*>() : nullptr;
        check(grid != nullptr, QStringLiteral("no page 作业计划 with its task grid in front"));
        if (!grid)
            return end();
        QStringList tabs;
        for (int i = 0; i < plan->pgInfo->count(); ++i)
            tabs << plan->pgInfo->tabText(i);
        check(tabs == QStringList{QStringLiteral("按数量"), QStringLiteral("订单明细"), QStringLiteral("客户"),
                                  QStringLiteral("消息")},
              QStringLiteral("tabs ") + tabs.join(QLatin1Char(' ')));
        check(grid->model()->rowCount() == 0, QStringLiteral("the tasks are there before 刷新"));
        picture(PPMDIForm, QStringLiteral("page"));
        // The plan's own item, clicked: the first of the menu's items of that text.
        const auto menuItem = [this](Qt::Key letter, QMenu* menu, const QString& text) {
            QTest::keyClick(PPMDIForm, letter, Qt::AltModifier);
            settle();
            QAction* item = nullptr;
            for (QAction* a : menu->actions())
                if (!item && a->isVisible() && a->text() == text)
                    item = a;
            check(item != nullptr, menu->title() + QStringLiteral(" has no ") + text);
            if (item)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            else
                QTest::keyClick(menu, Qt::Key_Escape);
            settle();
        };
        const auto fresh = [&] { menuItem(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("刷新(&R)")); };
        const auto days = [grid] {
            QStringList out;
            const int column = columnTitled(grid, QStringLiteral("计划天数"));
            for (int row = 0; column >= 0 && row < grid->model()->rowCount(); ++row)
                out << grid->model()->index(row, column).data().toString();
            return out.join(QLatin1Char(' '));
        };
        fresh();
        check(grid->model()->rowCount() == 4, QStringLiteral("tasks ") + QString::number(grid->model()->rowCount()));
        check(days() == QStringLiteral("12 8 4 20"), QStringLiteral("days ") + days());
        const auto rowsOfTab = [plan](int tab) {
            QTableView* view = plan->pgInfo->widget(tab)->findChild<QTableView*>();
            return view && view->model() ? view->model()->rowCount() : -1;
        };
        check(rowsOfTab(0) == 4 && rowsOfTab(1) == 2,
              QStringLiteral("indicators %1 %2").arg(rowsOfTab(0)).arg(rowsOfTab(1)));
        picture(PPMDIForm, QStringLiteral("fresh"));

        bool asked = false;
        whenModal<TPPOppParams>([this, &asked](TPPOppParams* dialog) {
            asked = true;
            check(dialog->windowTitle() == QStringLiteral("作业计划参数设定"),
                  QStringLiteral("title ") + dialog->windowTitle());
            QTest::mouseClick(dialog->cxPageControl1->tabBar(), Qt::LeftButton, {},
                              dialog->cxPageControl1->tabBar()->tabRect(1).center());
            settle();
            QTableWidget* list = dialog->vlPersonalParam;
            check(list->isVisible() && list->item(0, 0) && list->item(0, 0)->text() == QStringLiteral("日产能"),
                  QStringLiteral("the personal tab does not show 日产能"));
            if (!list->item(0, 1))
                return;
            const QRect cell = list->visualItemRect(list->item(0, 1));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::keyClick(list, Qt::Key_F2);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            type(QStringLiteral("200"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            settle();
            check(list->item(0, 1)->text() == QStringLiteral("200"),
                  QStringLiteral("typed ") + list->item(0, 1)->text());
            picture(dialog, QStringLiteral("dialog"));
            QTest::keyClick(dialog, Qt::Key_O, Qt::AltModifier);
        });
        menuItem(Qt::Key_V, PPMDIForm->mn_View, QStringLiteral("参数设定(&P)"));
        check(asked, QStringLiteral("no parameter dialog"));
        fresh();
        check(days() == QStringLiteral("6 4 2 10"), QStringLiteral("days after the dialog ") + days());
        picture(PPMDIForm, QStringLiteral("capacity"));
        return end();
    }

    // 审批意见 of the order form's own menu shows the opinions on the order in the sheet's bottom
    // panel; 新建 starts an opinion with the administrator (employee 1) as its writer; typed and
    // saved (保存), it is listed with its writer on the second page, also when read again (刷新).
    bool orderApprovalOpinion() {
        begin(QStringLiteral("order approval opinion"));
        if (!firstListOrderOpened())
            return end();
        const QString caption = QStringLiteral("订单编辑[修改]");
        QWidget* page = currentPage(caption);
        check(page != nullptr, QStringLiteral("no page 订单编辑[修改] in front"));
        if (!page)
            return end();
        leaveTheBarcodeWindow();
        QAction* item = openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("审批意见"));
        if (!item)
            return end();
        QTest::mouseClick(PPMDIForm->mn_Edit, Qt::LeftButton, {}, PPMDIForm->mn_Edit->actionGeometry(item).center());
        settle();
        TPPFrameInPanel_SubEntity* frame = nullptr;
        for (auto* f : PPMDIForm->findChildren<TPPFrameInPanel_SubEntity*>())
            if (f->isVisible())
                frame = f;
        check(frame != nullptr, QStringLiteral("the opinions do not show in the bottom panel"));
        if (!frame)
            return end();
        check(frame->GetPageCaption(0) == QStringLiteral("审批意见") &&
                  frame->GetPageCaption(1) == QStringLiteral("审批信息"),
              QStringLiteral("pages ") + frame->GetPageCaption(0) + QLatin1Char('/') + frame->GetPageCaption(1));
        check(frame->bt_new->isEnabled() && !frame->bt_save->isEnabled(),
              QStringLiteral("新建 off or 保存 on before an opinion"));
        QTest::mouseClick(frame->bt_new, Qt::LeftButton);
        settle();
        QLineEdit* text = headEditorBeside(frame->Panel_Edit, QStringLiteral("意见"));
        QLineEdit* writer = headEditorBeside(frame->Panel_Edit, QStringLiteral("审批人"));
        check(text != nullptr && writer != nullptr, QStringLiteral("the panel shows no opinion or writer field"));
        if (!text || !writer)
            return end();
        check(writer->text() == QStringLiteral("1"), QStringLiteral("the new opinion's writer is ") + writer->text());
        check(frame->bt_save->isEnabled() && frame->bt_delete->isEnabled(),
              QStringLiteral("保存 or 删除 off for a new opinion"));
        frame->ShowPage(1);
        settle();
        auto* grid = frame->StringGrid_Info->findChild<QTableView*>();
        check(grid != nullptr && columnTitled(grid, QStringLiteral("意见")) >= 0,
              QStringLiteral("the order's opinions show no column 意见"));
        frame->ShowPage(0);
        settle();
        picture(PPMDIForm, QStringLiteral("new opinion"));
        const QString written = QStringLiteral("同意，请尽快发货");
        text->setFocus();
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        {
            // The text comes as typed text (the test keyboard knows Latin keys only).
            QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, written);
            QApplication::sendEvent(text, &typed);
        }
        // Enter writes the text into the opinion.
        QTest::keyClick(text, Qt::Key_Return);
        settle();
        check(text->text() == written, QStringLiteral("the opinion field shows ") + text->text());
        picture(PPMDIForm, QStringLiteral("typed"));
        // An error of the save would stand in a message window: it is read and closed.
        QString refusal;
        QTimer catcher;
        QObject::connect(&catcher, &QTimer::timeout, [this, &refusal] {
            QWidget* modal = QApplication::activeModalWidget();
            if (refusal.isEmpty() && modal &&
                (qobject_cast<TPPSysMessage*>(modal) || qobject_cast<QMessageBox*>(modal))) {
                refusal = errorText(modal);
                picture(modal, QStringLiteral("refusal"));
                modal->close();
            }
        });
        catcher.start(50);
        QTest::mouseClick(frame->bt_save, Qt::LeftButton);
        settle();
        catcher.stop();
        check(refusal.isEmpty(), QStringLiteral("保存 was refused: ") + refusal);
        check(frame->bt_save->text().contains(QStringLiteral("修改")),
              QStringLiteral("保存 did not save: ") + frame->bt_save->text());
        const auto listed = [&] {
            QStringList rows;
            if (!grid)
                return rows;
            const int opinion = columnTitled(grid, QStringLiteral("意见"));
            const int by = columnTitled(grid, QStringLiteral("审批人"));
            for (int r = 0; opinion >= 0 && by >= 0 && r < grid->model()->rowCount(); ++r)
                rows << grid->model()->index(r, by).data().toString() + QLatin1Char(':') +
                            grid->model()->index(r, opinion).data().toString();
            return rows;
        };
        // Listed with its writer, and still after the list is read again from the server (刷新).
        const QString wanted = QStringLiteral("1:") + written;
        for (int round = 0; round < 2; ++round) {
            frame->ShowPage(1);
            settle();
            check(listed().contains(wanted), QStringLiteral("listed ") + listed().join(QLatin1Char('|')));
            picture(PPMDIForm, round == 0 ? QStringLiteral("listed") : QStringLiteral("read again"));
            if (round == 0) {
                QTest::mouseClick(frame->bt_FreshEntity, Qt::LeftButton);
                settle();
            }
        }
        check(!QApplication::activeModalWidget(), QStringLiteral("a window is open"));
        frame->ShowPage(0);
        if (QAction* close = openMenu(Qt::Key_W, PPMDIForm->mn_Window, QStringLiteral("关闭页面")))
            QTest::mouseClick(PPMDIForm->mn_Window, Qt::LeftButton, {},
                              PPMDIForm->mn_Window->actionGeometry(close).center());
        settle();
        check(!currentPage(caption), QStringLiteral("the form's page is still open"));
        return end();
    }

    // 审核记录 of the order form's menu on a saved order: the audit panel in the page's bottom
    // panel. Where the server has an audit service (the test stands one in for the embedded
    // database), a new audit record with a result chosen, saved and confirmed; without one, the
    // server's refusal.
    bool orderAuditRecord() {
        begin(QStringLiteral("order audit record"));
        QString orderCode;
        if (!firstListOrderOpened(&orderCode))
            return end();
        const QString caption = QStringLiteral("订单编辑[修改]");
        QWidget* page = currentPage(caption);
        check(page != nullptr, QStringLiteral("no page 订单编辑[修改] in front"));
        if (!page)
            return end();
        leaveTheBarcodeWindow();
        QAction* item = openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("审核记录"));
        if (!item)
            return end();
        const bool served = ASServiceRegistry::IsRegistered(QStringLiteral("ASTProcessSvr"));
        // The server's refusal shows in the system message window.
        QString told;
        QTimer messages;
        QObject::connect(&messages, &QTimer::timeout, [this, &told] {
            if (auto* message = qobject_cast<TPPSysMessage*>(QApplication::activeModalWidget())) {
                told = message->Message();
                picture(message, QStringLiteral("refused"));
                message->close();
            }
        });
        messages.start(50);
        QTest::mouseClick(PPMDIForm->mn_Edit, Qt::LeftButton, {}, PPMDIForm->mn_Edit->actionGeometry(item).center());
        settle();
        TPPFrameInPanel_TProcess* frame = nullptr;
        for (TPPFrameInPanel_TProcess* shown : page->window()->findChildren<TPPFrameInPanel_TProcess*>())
            if (shown->isVisible())
                frame = shown;
        check(frame != nullptr, QStringLiteral("the bottom panel shows no audit panel"));
        if (!frame) {
            messages.stop();
            return end();
        }
        if (!served) {
            messages.stop();
            check(told.contains(QStringLiteral("无法创建服务对象")), QStringLiteral("told ") + told);
            check(frame->ed_TranInfo->text().isEmpty() && !frame->bt_new->isEnabled(),
                  QStringLiteral("the panel shows a record without an audit service"));
            picture(PPMDIForm, QStringLiteral("no service"));
        } else {
            check(told.isEmpty(), QStringLiteral("told ") + told);
            check(frame->ed_TranInfo->text() == orderCode, QStringLiteral("the panel shows ") +
                                                               frame->ed_TranInfo->text() + QStringLiteral(" for ") +
                                                               orderCode);
            const int before = frame->cb_Source->count();
            QTest::mouseClick(frame->bt_new, Qt::LeftButton);
            settle();
            check(frame->cb_Source->currentText() == QStringLiteral("<新建>") && focusIn(frame->cb_Result),
                  QStringLiteral("New did not open a new audit record"));
            // 不同意, its first reason offered; a detail typed
            QTest::keyClick(frame->cb_Result, Qt::Key_Down);
            settle();
            check(frame->cb_Result->currentText() == QStringLiteral("不同意") &&
                      frame->cb_Reason->currentText() == QStringLiteral("价格过高"),
                  QStringLiteral("result ") + frame->cb_Result->currentText() + QStringLiteral(" reason ") +
                      frame->cb_Reason->currentText());
            QTest::mouseClick(frame->Mem_Detail->viewport(), Qt::LeftButton);
            type(QStringLiteral("check the unit price"));
            picture(PPMDIForm, QStringLiteral("entered"));
            QTest::mouseClick(frame->bt_Save, Qt::LeftButton);
            settle();
            check(frame->cb_Source->count() == before + 1 && frame->bt_Save->text() == QStringLiteral("修改(&M)") &&
                      frame->bt_Ok->text() == QStringLiteral("确认(&K)"),
                  QStringLiteral("saved: ") + frame->cb_Source->currentText() + QLatin1Char(' ') +
                      frame->bt_Save->text() + QLatin1Char(' ') + frame->bt_Ok->text());
            QTest::mouseClick(frame->bt_Ok, Qt::LeftButton);
            settle();
            check(frame->bt_Ok->text() == QStringLiteral("取消确认(&K)") && !frame->bt_Delete->isEnabled(),
                  QStringLiteral("confirmed: ") + frame->bt_Ok->text());
            check(frame->Mem_Detail->toPlainText() == QStringLiteral("check the unit price"),
                  QStringLiteral("detail ") + frame->Mem_Detail->toPlainText());
            messages.stop();
            check(told.isEmpty(), QStringLiteral("told ") + told);
            picture(PPMDIForm, QStringLiteral("confirmed"));
        }
        if (QAction* close = openMenu(Qt::Key_W, PPMDIForm->mn_Window, QStringLiteral("关闭页面")))
            QTest::mouseClick(PPMDIForm->mn_Window, Qt::LeftButton, {},
                              PPMDIForm->mn_Window->actionGeometry(close).center());
        settle();
        check(!currentPage(caption), QStringLiteral("the form's page is still open"));
        check(!QApplication::activeModalWidget(), QStringLiteral("a window is still open"));
        return end();
    }

    // 编辑 → 目录维护 on an order's form opens the catalogue's multi-record editor: its tree beside a
    // tab per kind. A folder picked in the tree opens in the folders' form, and its 保存 reads its
    // node again with the items below it; an item picked there opens in the items' form, and its
    // 保存 reads its node again in its place, the form keeping the item.
    bool catalogueEditor() {
        begin(QStringLiteral("catalogue editor"));
        QTableView* view = orderListInFront();
        if (!view)
            return end();
        view->setFocus();
        view->selectionModel()->clear();
        view->setCurrentIndex(view->model()->index(0, 0));
        view->selectionModel()->select(view->model()->index(0, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        settle();
        if (!openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("打开(&O)")))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_O);
        settle();
        check(currentPage(QStringLiteral("订单编辑[修改]")) != nullptr, QStringLiteral("no order form in front"));
        leaveTheBarcodeWindow();
        QAction* item = openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("目录维护"));
        if (!item)
            return end();
        QTest::mouseClick(PPMDIForm->mn_Edit, Qt::LeftButton, {}, PPMDIForm->mn_Edit->actionGeometry(item).center());
        settle();
        QWidget* page = currentPage(QStringLiteral("目录维护[维护]"));
        QPointer<TPPDomainMultiEditMain> frame = page ? page->findChild<TPPDomainMultiEditMain*>() : nullptr;
        check(frame != nullptr, QStringLiteral("no page 目录维护[维护] with the multi-record editor in front"));
        if (!frame)
            return end();
        QTabWidget* tabs = frame->cxPageControl1;
        QStringList captions;
        for (int i = 0; i < tabs->count(); ++i)
            captions << tabs->tabText(i);
        check(captions == QStringList({QStringLiteral("目录[修改]"), QStringLiteral("物品[修改]")}),
              QStringLiteral("the editor's tabs are ") + captions.join(QLatin1Char('|')));
        QTreeWidget* tree = frame->cxTreeView1;
        QTreeWidgetItem* root = tree->topLevelItem(0);
        const auto childTexts = [](QTreeWidgetItem* node) {
            QStringList out;
            for (int i = 0; node && i < node->childCount(); ++i)
                out << node->child(i)->text(0);
            return out;
        };
        check(root && root->text(0) == QStringLiteral("产品目录") &&
                  childTexts(root) == QStringList({QStringLiteral("饮料"), QStringLiteral("文具")}),
              QStringLiteral("the tree shows ") + (root ? root->text(0) : QString()) + QLatin1Char(' ') +
                  childTexts(root).join(QLatin1Char('|')));
        picture(PPMDIForm, QStringLiteral("opened"));
        const auto childNamed = [](QTreeWidgetItem* node, const QString& text) -> QTreeWidgetItem* {
            for (int i = 0; node && i < node->childCount(); ++i)
                if (node->child(i)->text(0) == text)
                    return node->child(i);
            return nullptr;
        };
        const auto pick = [&](QTreeWidgetItem* node) {
            tree->scrollToItem(node);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
            settle();
        };
        const auto headTexts = [&](int tab) {
            QStringList out;
            QWidget* head = orderFormHead(tabs->widget(tab));
            for (QLineEdit* e : head ? head->findChildren<QLineEdit*>() : QList<QLineEdit*>())
                out << e->text();
            return out;
        };
        QTreeWidgetItem* drinks = childNamed(root, QStringLiteral("饮料"));
        if (!drinks)
            return end();
        pick(drinks);
        check(tabs->currentIndex() == 0 && headTexts(0).contains(QStringLiteral("饮料")),
              QStringLiteral("the folder opened on tab %1 showing ").arg(tabs->currentIndex()) +
                  headTexts(0).join(QLatin1Char('|')));
        const auto saveShown = [&](const char* what) {
            if (!editMenuItem(QStringLiteral("修改(&M)"), true))
                return false;
            QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_M);
            settle();
            if (!editMenuItem(QStringLiteral("保存(&S)"), true))
                return false;
            QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_S);
            settle();
            check(!QApplication::activeModalWidget(),
                  QStringLiteral("a window is open after 保存 of the ") + QString::fromUtf8(what));
            return true;
        };
        if (!saveShown("folder"))
            return end();
        drinks = childNamed(tree->topLevelItem(0), QStringLiteral("饮料"));
        check(childTexts(drinks) == QStringList({QStringLiteral("咖啡"), QStringLiteral("绿茶")}),
              QStringLiteral("after its save the folder's node holds ") + childTexts(drinks).join(QLatin1Char('|')));
        QTreeWidgetItem* coffee = childNamed(drinks, QStringLiteral("咖啡"));
        if (!coffee)
            return end();
        pick(coffee);
        check(tabs->currentIndex() == 1 && headTexts(1).contains(QStringLiteral("咖啡")),
              QStringLiteral("the item opened on tab %1 showing ").arg(tabs->currentIndex()) +
                  headTexts(1).join(QLatin1Char('|')));
        picture(PPMDIForm, QStringLiteral("item"));
        if (!saveShown("item"))
            return end();
        // The item's node is read again in its place and stays the one picked: the form keeps the item.
        drinks = childNamed(tree->topLevelItem(0), QStringLiteral("饮料"));
        check(childTexts(drinks) == QStringList({QStringLiteral("咖啡"), QStringLiteral("绿茶")}),
              QStringLiteral("after the item's save the folder's node holds ") +
                  childTexts(drinks).join(QLatin1Char('|')));
        check(tree->currentItem() && tree->currentItem()->text(0) == QStringLiteral("咖啡") &&
                  headTexts(1).contains(QStringLiteral("咖啡")),
              QStringLiteral("after the item's save the form shows ") + headTexts(1).join(QLatin1Char('|')));
        picture(PPMDIForm, QStringLiteral("saved"));
        closeThePage();
        check(!frame, QStringLiteral("the multi-record editor's page is still open"));
        if (currentPage(QStringLiteral("订单编辑[修改]")))
            closeThePage();
        check(!QApplication::activeModalWidget(), QStringLiteral("a window is still open"));
        return end();
    }

    // ---- the means ----

    // The browser's page brought to the front by its tab.
    void browserPageInFront() {
        for (TPPSheet* sheet : PPMDIForm->findChildren<TPPSheet*>()) {
            QTabWidget* pages = sheet->PageControl1;
            for (int i = 0; i < pages->count(); ++i)
                if (pages->widget(i)->findChild<TPPFrameDomainBrowserRes*>()) {
                    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(i).center());
                    settle();
                }
        }
    }
    // The start view's group 销售管理, with the view that shows it; null (and a failure) without it.
    PPDomainBrowserReqRes_ViewItemTreeView* salesGroup(PPDomainBrowserReqRes*& view) {
        auto* page = dynamic_cast<PPDomainBrowserSvr*>(Marketplace->BrowserSvr);
        view = page ? qobject_cast<PPDomainBrowserReqRes*>(page->GetCurReq()) : nullptr;
        PPDomainBrowserReqRes_ViewItemTreeView* sales = nullptr;
        if (view)
            for (const auto& group : view->GetRoot()->GetSubItems())
                if (auto* tree = qobject_cast<PPDomainBrowserReqRes_ViewItemTreeView*>(group.get());
                    tree && tree->GetGroup()->Caption == QStringLiteral("销售管理"))
                    sales = tree;
        check(sales != nullptr, QStringLiteral("no sales group"));
        return sales;
    }
    // The browser's page in front with its group 销售管理 opened; null (and a failure) without it.
    PPDomainBrowserReqRes_ViewItemTreeView* salesGroupOpened(PPDomainBrowserReqRes*& view) {
        browserPageInFront();
        PPDomainBrowserReqRes_ViewItemTreeView* sales = salesGroup(view);
        if (!sales)
            return nullptr;
        QTest::mouseClick(sales->GetGroup()->Header, Qt::LeftButton);
        settle();
        return sales;
    }

    // The page of the data-set item of the code in the model designer, brought back from the home
    // board's 模型管理 and opened by a click on its node; null (and a failure) when it does not show.
    TPPFrameDomainModelViewItemDataSet* designerPageOf(const QString& code) {
        for (TPPSheet* sheet : PPMDIForm->findChildren<TPPSheet*>()) {
            QTabWidget* sheetPages = sheet->PageControl1;
            for (int i = 0; i < sheetPages->count(); ++i)
                if (sheetPages->widget(i)->findChild<TPPFrameDomainBrowserRes*>()) {
                    QTest::mouseClick(sheetPages->tabBar(), Qt::LeftButton, {},
                                      sheetPages->tabBar()->tabRect(i).center());
                    settle();
                }
        }
        if (QAction* home = openMenu(Qt::Key_V, PPMDIForm->mn_View, QStringLiteral("首页(&H)"))) {
            QTest::mouseClick(PPMDIForm->mn_View, Qt::LeftButton, {},
                              PPMDIForm->mn_View->actionGeometry(home).center());
            settle();
        }
        QLabel* button = boardButton(QStringLiteral("BoardModel.png"));
        check(button && button->isVisible(), QStringLiteral("no 模型管理 button on the home board"));
        if (!button)
            return nullptr;
        QTest::mouseMove(button);
        settle();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        auto* designer = PPMDIForm->findChild<TPPFrameDomainModel*>();
        check(designer && designer->isVisible(), QStringLiteral("the model designer did not come back"));
        if (!designer || !designer->isVisible())
            return nullptr;
        QTreeWidget* tree = designer->TreeView1;
        QTreeWidgetItem* node = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && !node; ++it)
            if (auto* item = qobject_cast<PPDomainModelItemDataSet*>(PPDomainModelItem::ItemOf(*it));
                item && item->GetCode() == code)
                node = *it;
        check(node != nullptr, QStringLiteral("no data set ") + code);
        if (!node)
            return nullptr;
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        settle();
        auto* item = qobject_cast<PPDomainModelItemDataSet*>(PPDomainModelItem::ItemOf(node));
        TPPFrameDomainModelViewItemDataSet* frame = item ? item->Frame() : nullptr;
        check(frame && frame->isVisible(), QStringLiteral("the data set's page did not show"));
        return frame && frame->isVisible() ? frame : nullptr;
    }

    // The designer's step left its data set JOURNEY (made from a template whose numbered column
    // the order's head lacks) in the order form's definition, which no save would pass: in the
    // model designer the form's text (内容定义) loses that DATASET element and is saved again.
    // A new order's customer typed by its code into the head's 客户编号 brings the customer's name
    // into the read-only 客户名称; an unknown code is cleared and named on the status line; the
    // line's price and quantity typed compute its 金额; 保存 from the form's 编辑 menu stores the
    // order with its customer and the head's sum of the lines, which the list read again shows.
    bool orderFormLookup() {
        begin(QStringLiteral("order form lookup"));
        if (!orderListInFront())
            return end();
        if (!openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("新建(&N)")))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_N);
        settle();
        QWidget* page = currentPage(QStringLiteral("订单编辑[新增]"));
        check(page != nullptr, QStringLiteral("no page 订单编辑[新增] in front"));
        if (!page)
            return end();
        QWidget* head = orderFormHead(page);
        QTableView* lines = orderFormLines(page);
        QLineEdit* code = head ? headEditorBeside(head, QStringLiteral("客户编号")) : nullptr;
        QLineEdit* name = head ? headEditorBeside(head, QStringLiteral("客户名称")) : nullptr;
        check(code && name && lines, QStringLiteral("the head shows no 客户编号 or 客户名称, or no lines"));
        if (!code || !name || !lines)
            return end();
        check(name->isReadOnly(), QStringLiteral("客户名称 takes typing"));
        leaveTheBarcodeWindow();
        const QString unknown = QStringLiteral("输入错误,没有对应的代码存在客户:");
        const struct {
            const char* typed;
            const char* code; // the column afterwards
            const char* name;
            int reported; // the status line names the unknown code: 1 yes, -1 not yet, 0 as before
            const char* picture;
        } cases[] = {
            {"C002", "C002", "江南电子厂", -1, "lookup"},
            {"C999", "", "", 1, "unknown code"},
            {"C003", "C003", "O'Neil Trading", 0, ""},
        };
        for (const auto& c : cases) {
            scanInto(code, QString::fromUtf8(c.typed));
            check(code->text() == QString::fromUtf8(c.code) && name->text() == QString::fromUtf8(c.name),
                  QString::fromUtf8(c.typed) + QStringLiteral(" gave ") + code->text() + QLatin1Char('/') +
                      name->text());
            check(c.reported == 0 || PPMDIForm->GetStatusText(0).contains(unknown) == (c.reported > 0),
                  QString::fromUtf8(c.typed) + QStringLiteral(": status ") + PPMDIForm->GetStatusText(0));
            if (*c.picture)
                picture(PPMDIForm, QString::fromUtf8(c.picture));
        }
        typeIntoLine(lines, 0, QStringLiteral("产品"), QStringLiteral("Bolt M10"));
        // Enter on the last editable column would add a line: Tab writes the price.
        typeIntoLine(lines, 0, QStringLiteral("单价"), QStringLiteral("2.5"), Qt::Key_Tab);
        typeIntoLine(lines, 0, QStringLiteral("数量"), QStringLiteral("4"));
        const int amount = columnTitled(lines, QStringLiteral("金额"));
        check(amount >= 0 && lines->model()->index(0, amount).data().toString() == QStringLiteral("10"),
              QStringLiteral("the line's amount shows ") + lines->model()->index(0, amount).data().toString());
        typeIntoLine(lines, 0, QStringLiteral("数量"), QStringLiteral("6"));
        check(amount >= 0 && lines->model()->index(0, amount).data().toString() == QStringLiteral("15"),
              QStringLiteral("the changed line's amount shows ") + lines->model()->index(0, amount).data().toString());
        check(lines->model()->rowCount() == 1, QStringLiteral("lines %1").arg(lines->model()->rowCount()));
        picture(PPMDIForm, QStringLiteral("computed"));
        if (!editMenuItem(QStringLiteral("保存(&S)"), true))
            return end();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_S);
        settle();
        QLineEdit* number = head->findChild<QLineEdit*>();
        const QString created = number ? number->text() : QString();
        check(created.startsWith(QStringLiteral("SO")), QStringLiteral("saved as number ") + created);
        check(code->text() == QStringLiteral("C003") && name->text() == QStringLiteral("O'Neil Trading"),
              QStringLiteral("the saved order shows ") + code->text() + QLatin1Char('/') + name->text());
        try {
            const QString stored = PPEnterpriseServer::of(QStringLiteral("QVDEMO"))
                                       .GetFacade()
                                       ->DBSQLVALUE(QStringLiteral("QVDEMO.ORDER.BROWSEDS"),
                                                    QStringLiteral("select customerid || '/' || amount from t_order "
                                                                   "where ecode = '") +
                                                        created + QLatin1Char('\''));
            check(stored.startsWith(QStringLiteral("3/15")), QStringLiteral("the database holds ") + stored);
        } catch (const std::exception& e) {
            check(false, QStringLiteral("the order was not read back: ") + qv::messageOf(e));
        }
        picture(PPMDIForm, QStringLiteral("saved"));
        return end();
    }
    // The head's line edit on the row of the label with the text, right of it; null for none.
    static QLineEdit* headEditorBeside(QWidget* head, const QString& label) {
        QLabel* title = nullptr;
        for (QLabel* l : head->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == label)
                title = l;
        if (!title)
            return nullptr;
        const QRect at(title->mapTo(head, QPoint(0, 0)), title->size());
        QLineEdit* found = nullptr;
        int nearest = 0;
        for (QLineEdit* e : head->findChildren<QLineEdit*>()) {
            const QRect r(e->mapTo(head, QPoint(0, 0)), e->size());
            const int gap = r.left() - at.right();
            if (e->isVisible() && gap >= 0 && std::abs(r.center().y() - at.center().y()) < at.height() &&
                (!found || gap < nearest)) {
                found = e;
                nearest = gap;
            }
        }
        return found;
    }
    // A click on the scanned-code edit opens its window; the text replaces the window's and
    // Enter writes it.
    void scanInto(QLineEdit* edit, const QString& text) {
        QTest::mouseClick(edit, Qt::LeftButton);
        settle();
        TPPBarcodeWin* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* barcode = qobject_cast<TPPBarcodeWin*>(w); barcode && barcode->isVisible())
                window = barcode;
        check(window != nullptr, QStringLiteral("the click opened no barcode window"));
        if (!window)
            return;
        window->Editor->selectAll();
        QTest::keyClick(window->Editor, Qt::Key_Backspace);
        QTest::keyClicks(window->Editor, text);
        QTest::keyClick(window->Editor, Qt::Key_Return);
        settle();
        leaveTheBarcodeWindow();
    }
    bool orderFormWithoutTheDesignersDataSet() {
        TPPFrameDomainModel* designer = designerFromTheBoard();
        if (!designer)
            return false;
        QTreeWidget* tree = designer->TreeView1;
        QTreeWidgetItem* node = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && !node; ++it)
            if (auto* item = qobject_cast<PPDomainModelItemEdit*>(PPDomainModelItem::ItemOf(*it));
                item && item->GetCode() == QStringLiteral("EDIT") && item->Parent &&
                item->Parent->GetCode() == QStringLiteral("ORDER"))
                node = *it;
        check(node != nullptr, QStringLiteral("no edit attribute EDIT"));
        if (!node)
            return false;
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        settle();
        auto* edit = qobject_cast<PPDomainModelItemEdit*>(PPDomainModelItem::ItemOf(node));
        TPPFrameDomainModelViewItemEdit* frame = edit ? edit->Frame() : nullptr;
        check(frame && frame->isVisible(), QStringLiteral("the edit attribute's page did not show"));
        if (!frame)
            return false;
        frame->PageControl1->setCurrentWidget(frame->PPFrameDomainModelViewItemMemo1);
        settle();
        QPlainTextEdit* text = frame->PPFrameDomainModelViewItemMemo1->Memo1;
        const QString all = text->toPlainText();
        const int from = all.indexOf(QStringLiteral("<DATASET CODE=\"JOURNEY\""));
        if (from < 0)
            return true;
        const QString close = QStringLiteral("</DATASET>");
        const int to = all.indexOf(close, from);
        check(to > from, QStringLiteral("the data set JOURNEY has no end"));
        if (to < from)
            return false;
        // Selected as a user drags over it, then deleted.
        QTextCursor cursor = text->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to + int(close.size()), QTextCursor::KeepAnchor);
        text->setTextCursor(cursor);
        text->setFocus();
        QTest::keyClick(text, Qt::Key_Delete);
        settle();
        check(!text->toPlainText().contains(QStringLiteral("JOURNEY")), QStringLiteral("JOURNEY is still there"));
        tree->scrollToItem(node);
        const QPoint where = tree->visualItemRect(node).center();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, where, tree->viewport()->mapToGlobal(where));
        QApplication::sendEvent(tree->viewport(), &menuEvent);
        settle();
        QMenu* menu = designer->PopupMenu1;
        check(menu->isVisible() && designer->saveitem->isEnabled(), QStringLiteral("no 保存 in the popup"));
        if (!menu->isVisible())
            return false;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(designer->saveitem).center());
        settle();
        check(!edit->GetModified(), QStringLiteral("the edit attribute was not saved"));
        return !edit->GetModified();
    }

    // The order list's page brought to the front by its tab, in its list format; its shown list, or
    // null (and a failure).
    QTableView* orderListInFront() {
        for (TPPSheet* sheet : PPMDIForm->findChildren<TPPSheet*>()) {
            QTabWidget* tabs = sheet->PageControl1;
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == QStringLiteral("订单列表") && tabs->currentIndex() != i)
                    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        }
        settle();
        QTableView* view = nullptr;
        if (QWidget* page = currentPage(QStringLiteral("订单列表")))
            for (QTableView* shown : page->findChildren<QTableView*>())
                if (shown->isVisible())
                    view = shown;
        check(view != nullptr, QStringLiteral("the order list shows no list"));
        return view;
    }
    // The order list's first order selected and opened with 编辑 → 打开(&O), its number given back
    // when asked for; false (and a failure) when the list shows none or the menu has no such item.
    bool firstListOrderOpened(QString* orderCode = nullptr) {
        QTableView* view = orderListInFront();
        if (!view)
            return false;
        const int code = columnTitled(view, QStringLiteral("订单号"));
        check(code >= 0 && view->model()->rowCount() > 0, QStringLiteral("the list shows no orders"));
        if (code < 0 || view->model()->rowCount() == 0)
            return false;
        if (orderCode)
            *orderCode = view->model()->index(0, code).data().toString();
        view->setFocus();
        view->selectionModel()->clear();
        view->setCurrentIndex(view->model()->index(0, code));
        view->selectionModel()->select(view->model()->index(0, code),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        settle();
        if (!openMenu(Qt::Key_E, PPMDIForm->mn_Edit, QStringLiteral("打开(&O)")))
            return false;
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_O);
        settle();
        return true;
    }
    // The box of the edit form's page with the caption.
    static QWidget* orderFormBox(QWidget* page, const QString& caption) {
        for (QGroupBox* box : page->findChildren<QGroupBox*>())
            if (box->title() == caption)
                return box;
        return nullptr;
    }
    // The order's head: the panel the form's layout puts above the lines.
    static QWidget* orderFormHead(QWidget* page) {
        // The panel with editors: a button panel has the same frame.
        for (auto* panel : page->findChildren<TPPFrameDomainEditMutiPanel*>())
            if (panel->PanelDS->findChild<QLineEdit*>())
                return panel->PanelDS;
        return nullptr;
    }
    static QTableView* orderFormLines(QWidget* page) {
        QWidget* box = orderFormBox(page, QStringLiteral("明细"));
        return box ? box->findChild<QTableView*>() : nullptr;
    }
    // 窗口 → 关闭页面 on the page in front.
    void closeThePage() {
        if (QAction* close = openMenu(Qt::Key_W, PPMDIForm->mn_Window, QStringLiteral("关闭页面")))
            QTest::mouseClick(PPMDIForm->mn_Window, Qt::LeftButton, {},
                              PPMDIForm->mn_Window->actionGeometry(close).center());
        settle();
    }
    // The customer code is also the customer lookup's column, but its double click on an order
    // with a customer is the command bar's: it opens the customer's form and no lookup menu stays
    // open over it (one that did is closed, so that the steps after it still get their keys).
    void noLookupPopupOver() {
        QWidget* popup = QApplication::activePopupWidget();
        check(!popup, QStringLiteral("the customer lookup's menu stayed open over the customer's form"));
        if (popup)
            popup->close();
        settle();
    }
    // The page puts the keyboard into its first editor, the order number's scanned-code box,
    // whose barcode window opens over it: Escape leaves it without writing.
    void leaveTheBarcodeWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* barcode = qobject_cast<TPPBarcodeWin*>(w); barcode && barcode->isVisible()) {
                QTest::keyClick(barcode->Editor, Qt::Key_Escape);
                settle();
            }
        // Without a window manager a closed window keeps the keyboard: it goes back to the
        // main window, as the desktop gives it back when the window closes.
        if (QWidget* f = QApplication::focusWidget(); f && !f->window()->isVisible()) {
            f->clearFocus();
            QApplication::setActiveWindow(PPMDIForm);
        }
        PPMDIForm->activateWindow();
        settle();
    }
    // The text typed into the cell of the row under the column's title, Enter (or the given key)
    // writing it.
    void typeIntoLine(QTableView* lines, int row, const QString& title, const QString& text,
                      Qt::Key commit = Qt::Key_Return) {
        const int column = columnTitled(lines, title);
        check(column >= 0, QStringLiteral("no line column ") + title);
        if (column < 0)
            return;
        lines->setFocus();
        lines->setCurrentIndex(lines->model()->index(row, column));
        settle();
        // The first key opens the cell's editor, which takes the rest and Enter.
        QTest::keyClicks(lines, text.left(1));
        settle();
        QWidget* editor = QApplication::focusWidget();
        if (!editor || editor == lines)
            for (QLineEdit* shown : lines->viewport()->findChildren<QLineEdit*>())
                if (shown->isVisible())
                    editor = shown;
        if (editor && editor != lines) {
            QTest::keyClicks(editor, text.mid(1));
            QTest::keyClick(editor, commit);
        }
        settle();
        check(lines->model()->index(row, column).data().toString() == text,
              QStringLiteral("line ") + title + QStringLiteral(" shows ") +
                  lines->model()->index(row, column).data().toString());
    }
    // The 编辑 menu's item with the text; open: opened with Alt+E (the caller chooses it), else
    // only looked at. True when it is there and enabled.
    bool editMenuItem(const QString& text, bool open) {
        if (open)
            return openMenu(Qt::Key_E, PPMDIForm->mn_Edit, text) != nullptr;
        PPMDIForm->activateWindow();
        settle();
        QTest::keyClick(PPMDIForm, Qt::Key_E, Qt::AltModifier);
        settle();
        bool enabled = false;
        for (QAction* a : PPMDIForm->mn_Edit->actions())
            if (a->isVisible() && a->text() == text)
                enabled = a->isEnabled();
        QTest::keyClick(PPMDIForm->mn_Edit, Qt::Key_Escape);
        settle();
        return enabled;
    }

    // The home board's picture button of the image, as the board shows it now (its active picture
    // while the mouse is over it); null when the board or the button is not there.
    QLabel* boardButton(const QString& image) {
        auto* page = dynamic_cast<PPDomainBrowserSvr*>(Marketplace->BrowserSvr);
        auto* view = page ? qobject_cast<PPDomainBrowserReqRes*>(page->GetCurReq()) : nullptr;
        auto* board = view ? qobject_cast<PPDomainBrowserReqRes_ViewItemGraphView*>(view->GetCurItem()) : nullptr;
        if (board)
            for (const auto& element : board->GetBoard()->GetItems())
                if (auto* b = qobject_cast<PPImageButton*>(element.get()); b && b->GetImageName() == image)
                    return b->GetActive() && b->GetActivePicture() ? b->GetActivePicture() : b->GetPicture();
        return nullptr;
    }

    // The last shown column of the view whose title reads the text; -1 when there is none.
    static int columnTitled(QTableView* view, const QString& title) {
        int found = -1;
        QAbstractItemModel* model = view->model();
        for (int column = 0; model && column < model->columnCount(); ++column)
            if (!view->isColumnHidden(column) && model->headerData(column, Qt::Horizontal).toString() == title)
                found = column;
        return found;
    }

    // The page in front on a sheet of the main window when its tab reads the title; else null.
    QWidget* currentPage(const QString& title) {
        for (TPPSheet* sheet : PPMDIForm->findChildren<TPPSheet*>()) {
            QTabWidget* tabs = sheet->PageControl1;
            if (tabs->currentIndex() >= 0 && tabs->tabText(tabs->currentIndex()) == title)
                return tabs->currentWidget();
        }
        return nullptr;
    }

    // The condition dialog the next command asks answered with one row (its column, operator and
    // typed value) and OK; asked is set when it came.
    void answerConditionWith(const QString& column, const QString& op, const QString& value, bool& asked) {
        whenModal<TPPDataSetCond>([this, &asked, column, op, value](TPPDataSetCond* dialog) {
            asked = true;
            PPDataSetCondEditor* e = dialog->Editor();
            check(QTest::qWaitFor([&] { return e->GetLoaded(); }), QStringLiteral("the conditions did not load"));
            e->PageControl1->setCurrentWidget(e->TabSheet2);
            TPPDataSetCond_Col* row = e->GetColRowCount() > 0 ? e->GetColRow(0) : nullptr;
            check(row != nullptr, QStringLiteral("no condition row"));
            if (!row) {
                dialog->cxButton4->click();
                return;
            }
            row->cb_ColList->setCurrentIndex(row->cb_ColList->findText(column));
            row->cb_OpList->setCurrentIndex(row->cb_OpList->findText(op));
            row->ed_Value->setFocus();
            QTest::keyClicks(row->ed_Value, value);
            picture(dialog, QStringLiteral("condition"));
            QTest::mouseClick(dialog->cxButton1, Qt::LeftButton);
        });
    }

    void begin(const QString& name) {
        Step step;
        step.name = name;
        steps.push_back(step);
        current_ = int(steps.size()) - 1;
        longest_ = 0;
        lastBeat_.start();
    }
    bool end() {
        beat();
        Step& step = steps[size_t(current_)];
        step.longestBlockMs = longest_;
        checkNoErrorWindow();
        return step.failures.isEmpty();
    }
    void beat() {
        if (lastBeat_.isValid())
            longest_ = std::max(longest_, lastBeat_.restart());
    }
    void check(bool ok, const QString& what) {
        if (!ok && current_ >= 0)
            steps[size_t(current_)].failures << what;
    }
    // An error window fails the step; it is shown in the picture and closed so the journey ends.
    void checkNoErrorWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && (qobject_cast<TPPSysMessage*>(w) || qobject_cast<QMessageBox*>(w))) {
                check(false, QStringLiteral("error window: ") + errorText(w));
                picture(w, QStringLiteral("error"));
                w->close();
            }
    }
    static QString errorText(QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w))
            return box->text();
        if (auto* message = qobject_cast<TPPSysMessage*>(w))
            return message->Message();
        return QString();
    }
    // Lets posted events, idle work and repaints happen, as between two keystrokes of a user.
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    static void type(const QString& text) {
        if (QWidget* focus = QApplication::focusWidget())
            QTest::keyClicks(focus, text);
    }
    static bool focusIn(QWidget* widget) {
        const QWidget* focus = QApplication::focusWidget();
        return focus && (focus == widget || widget->isAncestorOf(focus));
    }
    static QString itemsOf(QMenu* menu) {
        QStringList texts;
        for (QAction* a : menu->actions())
            if (a->isVisible() && !a->isSeparator())
                texts << a->text();
        return texts.join(QLatin1Char(' '));
    }
    // Opens the menu with Alt and its letter and finds the item; null (and a failure) when either
    // is missing. The picture shows the menu open over the main window.
    QAction* openMenu(Qt::Key letter, QMenu* menu, const QString& text) {
        // A scanned-code window left open over a form's read-only box holds the keys until Escape.
        leaveTheBarcodeWindow();
        QTest::keyClick(PPMDIForm, letter, Qt::AltModifier);
        settle();
        if (!menu->isVisible()) {
            check(false, QStringLiteral("Alt did not open the menu ") + menu->title());
            return nullptr;
        }
        QAction* found = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == text)
                found = a;
        check(found && found->isEnabled(), QStringLiteral("no enabled item ") + text);
        QPixmap shot = PPMDIForm->grab();
        {
            QPainter painter(&shot);
            painter.drawPixmap(PPMDIForm->mapFromGlobal(menu->pos()), menu->grab());
        }
        save(shot.toImage(), QStringLiteral("menu"));
        return found && found->isEnabled() ? found : nullptr;
    }
    void picture(QWidget* window, const QString& what = QString()) { save(window->grab().toImage(), what); }
    void save(const QImage& image, const QString& what) {
        Step& step = steps[size_t(current_)];
        // A picture of one colour or two shows nothing a user could read.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height() && colours.size() < 16; y += 7)
            for (int x = 0; x < image.width() && colours.size() < 16; x += 7)
                colours.insert(image.pixel(x, y));
        check(colours.size() >= 16, QStringLiteral("blank picture ") + what);
        QString name = step.name;
        name.replace(QLatin1Char(' '), QLatin1Char('-'));
        if (!what.isEmpty())
            name += QLatin1Char('-') + what;
        QDir().mkpath(folder_);
        const QString file =
            QStringLiteral("%1/%2-%3-%4.png").arg(folder_, prefix_).arg(++pictures_, 2, 10, QLatin1Char('0')).arg(name);
        check(image.save(file), QStringLiteral("picture not saved ") + file);
        step.picture = file;
    }
    // Works the modal window of class T once it shows (an error window instead fails the step and
    // is closed); each look is a timer of its own, so windows opened from inside another's work
    // are found too.
    template <typename T> void whenModal(std::function<void(T*)> act, int triesLeft = 1000) {
        QTimer::singleShot(10, [this, act = std::move(act), triesLeft]() mutable {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* window = qobject_cast<T*>(modal); window && window->isVisible()) {
                window->activateWindow();
                check(QTest::qWaitForWindowExposed(window) && QTest::qWaitForWindowActive(window),
                      QStringLiteral("the window did not become active"));
                settle();
                act(window);
                return;
            }
            if (modal && (qobject_cast<TPPSysMessage*>(modal) || qobject_cast<QMessageBox*>(modal))) {
                check(false, QStringLiteral("error window: ") + errorText(modal));
                picture(modal, QStringLiteral("error"));
                modal->close();
                return;
            }
            if (triesLeft <= 0) {
                check(false, QStringLiteral("the window did not show"));
                if (modal)
                    modal->close();
                return;
            }
            whenModal<T>(std::move(act), triesLeft - 1);
        });
    }

    QString folder_;
    QString prefix_;
    QString amountBefore_; // the salesman's order's amount before the change
    QString changedOrder_; // the order the salesman changed
    QTimer heartbeat_;
    QElapsedTimer lastBeat_;
    qint64 longest_ = 0;
    int current_ = -1;
    int pictures_ = 0;
};
