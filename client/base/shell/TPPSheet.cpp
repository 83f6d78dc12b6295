/*
 * Hosts one application sheet as the content of an MDI child: a tab control over a bottom panel,
 * plus a popup panel. The sheet holds little logic of its own and passes idle time, activation,
 * tab changes and closing on to SheetSvr; without a service these events do nothing, and closing
 * is allowed at once. Activation is read from the surrounding QMdiSubWindow, which is watched from
 * the moment the sheet is placed in it. Closing asks through FormCloseQuery and then drops the
 * service in FormClose.
 */
#include "client/base/shell/TPPSheet.h"

#include "client/base/kernel/PPDomainAppSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/QVECLogging.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/PPPanel.h"
#include "client/base/shell/TPPFramePanel.h"
#include "client/base/shell/TPPMDIForm.h"
#include "platform/Exception.h"
#include "platform/QVIdleDispatcher.h"
#include "platform/QVLog.h"
#include "platform/QVText.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTabWidget>

TPPSheet::TPPSheet(QWidget* parent)
    : PPWindow(parent), idleHandler_(QVIdleDispatcher::instance().add([this] { ApplicationEvents1Idle(); })) {
    openForm(this);
    bottomPanel_ = std::make_unique<PPPanelInSheet>(this, pppBottom, FramePanelBottom);
    popupPanel_ = std::make_unique<PPPanelPopup>(this, pppPopup);
    setBackgroundRole(QPalette::Window);
    if (PPMDIForm)
        PageControl1->setFont(PPMDIForm->Style_Normal.Font);
    // The pages take the height the splitter gains; the bottom panel keeps its own.
    Splitter_Bottom->setStretchFactor(0, 1);
    Splitter_Bottom->setStretchFactor(1, 0);
    FramePanelBottom->resize(FramePanelBottom->width(), 97);
    onAction(PageControl1, &QTabWidget::currentChanged, [this] { PageControl1Change(); });
    onAction(PageControl1, &QTabWidget::tabCloseRequested, [this](int index) { PageControl1CanClose(index); });
    // FormCreate: the bottom panel shows with its first frame.
    bottomPanel_->SetVisible(false);
}

TPPSheet::~TPPSheet() {
    // The handler captures this and must be gone before the members it uses are.
    QVIdleDispatcher::instance().remove(idleHandler_);
    // The panels let their frames go before the widgets holding them do.
    popupPanel_.reset();
    bottomPanel_.reset();
}

void TPPSheet::ApplicationEvents1Idle() {
    if (SheetSvr)
        SheetSvr->AppIdleEvent();
}

void TPPSheet::ShowPanel(PPPanel* panel) {
    if (panel != bottomPanel_.get())
        return;
    FramePanelBottom->setVisible(true);
    // Either reading below 10 pixels means the panel would come up as good as invisible, so it is
    // opened at 100.
    if (FramePanelBottom->height() < 10 || Splitter_Bottom->sizes().value(1) < 10)
        SetBottomHeight(100);
}

void TPPSheet::HidePanel(PPPanel* panel) {
    // The splitter's handle goes with the panel.
    if (panel == bottomPanel_.get())
        FramePanelBottom->setVisible(false);
}

void TPPSheet::SetBottomHeight(int height) {
    QList<int> sizes = Splitter_Bottom->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (total <= 0) {
        FramePanelBottom->resize(FramePanelBottom->width(), height);
        return;
    }
    // Sizes of 500 and 0 with a height of 100 become 400 and 100. A height above the total leaves
    // 0 for the pages.
    Splitter_Bottom->setSizes({qMax(0, total - height), height});
    FramePanelBottom->resize(FramePanelBottom->width(), height);
}

bool TPPSheet::event(QEvent* event) {
    // An MDI child takes the sheet in by becoming its parent, which is the moment to start
    // watching it.
    if (event->type() == QEvent::ParentChange)
        watchSubWindow();
    return QWidget::event(event);
}

void TPPSheet::watchSubWindow() {
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Returning here for the same child keeps its signals from being connected twice.
    if (sub == watched_)
        return;
    if (watched_)
        disconnect(watched_, nullptr, this, nullptr);
    watched_ = sub;
    if (!sub)
        return;
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            PPUserAction([this](Qt::WindowStates before, Qt::WindowStates now) {
                // Only a change of the active bit counts; maximising an active child changes other
                // bits and is passed over.
                if (!(before & Qt::WindowActive) && (now & Qt::WindowActive))
                    FormActivate();
                else if ((before & Qt::WindowActive) && !(now & Qt::WindowActive))
                    FormDeactivate();
            }));
    // Otherwise a later disconnect would use a destroyed child.
    connect(sub, &QObject::destroyed, this, [this] { watched_ = nullptr; });
}

void TPPSheet::FormActivate() {
    if (!SheetSvr || active_)
        return;
    // Set before the calls, so a service that raises in SheetActive still gets its SheetDeactive
    // later.
    active_ = true;
    try {
        SheetSvr->SheetActive();
        if (auto* manager = qobject_cast<PPMetaDataMngrCOMP*>(SheetSvr->MetaDataMngr))
            manager->ShowLoginInfo();
    } catch (const std::exception& e) {
        if (Marketplace)
            Marketplace->LogException(Exception(qv::messageOf(e)));
    }
}

void TPPSheet::FormDeactivate() {
    if (!SheetSvr || !active_)
        return;
    active_ = false;
    try {
        SheetSvr->SheetDeactive();
    } catch (const std::exception& e) {
        if (Marketplace)
            Marketplace->LogException(Exception(qv::messageOf(e)));
    }
}

bool TPPSheet::FormCloseQuery() {
    if (!SheetSvr)
        return true;
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    const bool exiting = pp && pp->AppSvr && pp->AppSvr->RunState == 3;
    // Leaving the program (run state 3) skips the question. Only the answer 7 stops here; any
    // other goes on to the service.
    if (!exiting && Marketplace && Marketplace->MessageBoxA(QStringLiteral("此操作将关闭当前应用,是否继续"), 4) == 7)
        return false;
    bool mayClose = false;
    SheetSvr->SheetCloseQuery(mayClose);
    return mayClose;
}

void TPPSheet::FormClose() {
    // The service goes now, before the manager it used; the window goes with its MDI child.
    if (SheetSvr)
        PPDomainMDIFrmSvr::DiscardSheet(SheetSvr, nullptr);
    // With the pointer cleared, idle, activation and tab events that still arrive find no service
    // and return.
    SheetSvr = nullptr;
}

void TPPSheet::closeEvent(QCloseEvent* event) {
    bool mayClose = false;
    try {
        mayClose = FormCloseQuery();
    } catch (const std::exception& e) {
        if (Marketplace) {
            Exception error(qv::messageOf(e));
            Marketplace->LogException(error);
            Marketplace->ShowSysMessage(error);
        }
    }
    // A query that raised leaves mayClose false, so the sheet stays open after the error is shown.
    if (!mayClose) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TPPSheet::PageControl1Change() {
    if (!SheetSvr)
        return;
    try {
        // Qt sends currentChanged after the switch, so both calls already see the new page as
        // current.
        SheetSvr->SheetBeforeTabChange();
        SheetSvr->SheetAfterTabChange();
    } catch (const std::exception& e) {
        if (Marketplace)
            Marketplace->LogException(Exception(qv::messageOf(e)));
    }
}

void TPPSheet::PageControl1CanClose(int index) {
    // The tab is never closed here: the page goes with its services.
    if (!SheetSvr)
        return;
    try {
        // CloseServiceOnTabPage takes no index, so the clicked tab is made current first; this
        // also runs PageControl1Change before the closing.
        if (index != PageControl1->currentIndex())
            PageControl1->setCurrentIndex(index);
        SheetSvr->CloseServiceOnTabPage();
    } catch (const std::exception& e) {
        if (Marketplace) {
            Exception error(qv::messageOf(e));
            Marketplace->LogException(error);
            Marketplace->ShowSysMessage(error);
        }
    }
}
