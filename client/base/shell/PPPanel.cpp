/*
 * Keeps working frames in one of two places: as tabs of the sheet's bottom frame panel, or each in
 * a dialog window of its own. A frame is found by its pointer, stored as tab data in the first
 * place and held by the window in the second, so adding it twice makes no second tab or window.
 * Frames are borrowed: each is taken out of the widget tree before its holder goes, since Qt
 * deletes children with their parent. Clearing the frame's own panel pointer is left to the frame,
 * except in the destructors, which call PanelGone.
 */
#include "client/base/shell/PPPanel.h"

#include "client/base/kernel/PPOwned.h"
#include "client/base/kernel/QVECLogging.h"
#include "client/base/shell/TPPFrameInPanel.h"
#include "client/base/shell/TPPFramePanel.h"
#include "client/base/shell/TPPSheet.h"
#include "client/base/shell/TPPWinPopup.h"
#include "platform/Exception.h"
#include "platform/QVLog.h"
#include "platform/QVText.h"

#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <memory>

namespace {

// Index of the tab whose data is this frame's pointer, or -1. It is looked up afresh each time
// because removing a tab shifts the ones after it.
int tabOf(QTabBar* tabs, const TPPFrameInPanel* frame) {
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabData(i).value<void*>() == frame)
            return i;
    return -1;
}

} // namespace

PPPanel::PPPanel(TPPSheet* sheet, PPPanelPos position) : position_(position), sheet_(sheet) {}

// ---- PPPanelInSheet ----

PPPanelInSheet::PPPanelInSheet(TPPSheet* sheet, PPPanelPos position, TPPFramePanel* framePanel)
    : PPPanel(sheet, position), framePanel_(framePanel) {
    framePanel_->OwnerPanel = this;
}

PPPanelInSheet::~PPPanelInSheet() {
    QTabBar* tabs = framePanel_->TabSet1;
    if (tabs->count() > 0)
        qvWarning(lcECBase, QStringLiteral("the bottom panel closes with %1 frame(s) still in it").arg(tabs->count()));
    // Cleared before the tabs go: removing the current tab makes the bar emit currentChanged, and
    // without an owner TabSet1Change returns at once instead of bringing the next frame forward.
    framePanel_->OwnerPanel = nullptr;
    // The rest move down after each removal, so index 0 is taken until none is left: three times
    // for three tabs. The pointer is read first because removeTab drops the tab's data.
    while (tabs->count() > 0) {
        auto* frame = static_cast<TPPFrameInPanel*>(tabs->tabData(0).value<void*>());
        tabs->removeTab(0);
        // The frame belongs to its owner: it must not go with the sheet's widgets.
        frame->PanelGone();
        frame->setParent(nullptr);
    }
}

void PPPanelInSheet::SetWidth(int width) {
    framePanel_->resize(width, framePanel_->height());
}

int PPPanelInSheet::GetWidth() const {
    return framePanel_->width();
}

// With a sheet the height is the sheet's to set; only a panel without one resizes its widget
// directly.
void PPPanelInSheet::SetHeight(int height) {
    if (sheet_)
        sheet_->SetBottomHeight(height);
    else
        framePanel_->resize(framePanel_->width(), height);
}

int PPPanelInSheet::GetHeight() const {
    return framePanel_->height();
}

void PPPanelInSheet::SetLeft(int left) {
    framePanel_->move(left, framePanel_->y());
}

int PPPanelInSheet::GetLeft() const {
    return framePanel_->x();
}

void PPPanelInSheet::SetTop(int top) {
    framePanel_->move(framePanel_->x(), top);
}

int PPPanelInSheet::GetTop() const {
    return framePanel_->y();
}

// isHidden looks at the panel's own state, so the answer stays true when only the window around it
// is hidden.
bool PPPanelInSheet::GetVisible() const {
    return !framePanel_->isHidden();
}

void PPPanelInSheet::SetVisible(bool visible) {
    if (!sheet_)
        return;
    if (visible)
        sheet_->ShowPanel(this);
    else
        sheet_->HidePanel(this);
}

int PPPanelInSheet::GetFrameCount() const {
    return framePanel_->TabSet1->count();
}

void PPPanelInSheet::AddFrame(TPPFrameInPanel* frame) {
    QTabBar* tabs = framePanel_->TabSet1;
    if (tabOf(tabs, frame) < 0) {
        framePanel_->PanelClient->addWidget(frame);
        // The first tab added becomes current at once, before it has its data, so its signal would
        // reach TabSet1Change with no frame to find.
        const QSignalBlocker block(tabs); // the frame comes to the front below
        tabs->setTabData(tabs->addTab(frame->GetCaption()), QVariant::fromValue<void*>(frame));
    }
    // For the first frame tab 0 is already current, so ActivateFrame calls TabSet1Change itself;
    // for the second, tab 1 is added while 0 is current, and setCurrentIndex(1) emits the signal
    // that calls it.
    ActivateFrame(frame);
}

void PPPanelInSheet::RemoveFrame(TPPFrameInPanel* frame) {
    QTabBar* tabs = framePanel_->TabSet1;
    const int i = tabOf(tabs, frame);
    if (i < 0)
        return;
    framePanel_->PanelClient->removeWidget(frame);
    frame->setParent(nullptr);
    // Removing the current tab selects a neighbour, whose frame TabSet1Change then shows; removing
    // the last one reports -1, which it ignores, and the empty panel is hidden.
    tabs->removeTab(i);
    if (tabs->count() == 0)
        SetVisible(false);
}

bool PPPanelInSheet::IsFrameActive(TPPFrameInPanel* frame) const {
    const int i = tabOf(framePanel_->TabSet1, frame);
    // Without the first test, a frame that is not here would match an empty bar, where both
    // indexes are -1.
    return i >= 0 && i == framePanel_->TabSet1->currentIndex();
}

void PPPanelInSheet::ActivateFrame(TPPFrameInPanel* frame) {
    QTabBar* tabs = framePanel_->TabSet1;
    if (const int i = tabOf(tabs, frame); i >= 0) {
        if (tabs->currentIndex() == i)
            framePanel_->TabSet1Change(i); // selected already: still comes to the front
        else
            tabs->setCurrentIndex(i);
    }
    if (!GetVisible())
        SetVisible(true);
}

void PPPanelInSheet::FrameTitleChanged(TPPFrameInPanel* frame) {
    framePanel_->SetTitle(frame->GetTitle());
}

void PPPanelInSheet::FrameCaptionChanged(TPPFrameInPanel* frame) {
    if (const int i = tabOf(framePanel_->TabSet1, frame); i >= 0)
        framePanel_->TabSet1->setTabText(i, frame->GetCaption());
}

// ---- PPPanelPopup ----

PPPanelPopup::PPPanelPopup(TPPSheet* sheet, PPPanelPos position) : PPPanel(sheet, position) {}

PPPanelPopup::~PPPanelPopup() {
    if (windows_.isEmpty())
        return;
    qvWarning(lcECBase, QStringLiteral("Popup窗口没有全部关闭: %1 window(s) freed").arg(windows_.size()));
    // The member list is emptied before any window is freed, so a call back into this panel
    // meanwhile finds no window.
    const QList<TPPWinPopup*> windows = windows_;
    windows_.clear();
    for (TPPWinPopup* window : windows) {
        // The layout made the frame a child of the window, which is deleted at the end of this
        // pass; the frame must be out by then.
        if (TPPFrameInPanel* frame = window->GetFrame()) {
            frame->PanelGone();
            frame->setParent(nullptr);
        }
        const std::unique_ptr<TPPWinPopup> freed(window);
        freed->SetPanelAndFrame(nullptr, nullptr);
    }
}

int PPPanelPopup::GetFrameCount() const {
    return int(windows_.size());
}

TPPWinPopup* PPPanelPopup::WindowOf(const TPPFrameInPanel* frame) const {
    for (TPPWinPopup* window : windows_)
        if (window->GetFrame() == frame)
            return window;
    return nullptr;
}

void PPPanelPopup::AddFrame(TPPFrameInPanel* frame) {
    if (WindowOf(frame))
        return;
    PPOwned<TPPWinPopup> window; // destroyed here when it could not open
    try {
        window.reset(new TPPWinPopup(sheet_));
        window->setWindowFlags(Qt::Dialog | (frame->Sizeable ? Qt::WindowFlags() : Qt::MSWindowsFixedSizeDialogHint));
        // The window takes the frame's size before the layout exists, and zero margins let the
        // frame fill it: a frame of 300 by 376 starts with a client area of 300 by 376, which
        // setFixedSize locks unless the frame is sizeable.
        window->resize(frame->width(), frame->height());
        window->SetPanelAndFrame(this, frame);
        window->setWindowTitle(frame->GetCaption().isEmpty() ? QStringLiteral("PPWinPopup") : frame->GetCaption());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(frame);
        frame->show(); // a frame that left another place is hidden
        if (!frame->Sizeable)
            window->setFixedSize(window->size());
        // Listed before it shows: a modal window is closed again before exec returns.
        windows_.append(window.get());
        if (frame->Modal) {
            // Holds AddFrame, and with it the frame's SetParentPanel or SetPanelPos, until the
            // window closes; the other branch returns at once.
            window->exec();
        } else {
            window->show();
        }
        window.release(); // the sheet's child now, out of the list when it closes
    } catch (const std::exception& e) {
        // Undone in this order: off the list, so WindowOf cannot return a dead window, then the
        // frame out, so freeing the window spares it. The exception ends here as a log line.
        if (window) {
            windows_.removeAll(window.get());
            if (window->GetFrame())
                window->GetFrame()->setParent(nullptr);
            window.reset();
        }
        qvWarning(lcECBase, QStringLiteral("a popup window could not open: %1").arg(qv::messageOf(e)));
    }
}

void PPPanelPopup::RemoveFrame(TPPFrameInPanel* frame) {
    TPPWinPopup* window = WindowOf(frame);
    if (!window)
        return;
    frame->setParent(nullptr);
    // Off the list before the close below, so a second RemoveFrame for this frame stops at the
    // lookup.
    windows_.removeAll(window);
    window->SetPanelAndFrame(this, nullptr); // its close asks no one again
    // When the removal comes from the window's own closing, it must not be closed a second time.
    if (!window->IsClosing() && !window->isHidden())
        window->close();
}

bool PPPanelPopup::IsFrameActive(TPPFrameInPanel* frame) const {
    TPPWinPopup* window = WindowOf(frame);
    return window && window->isActiveWindow();
}

void PPPanelPopup::ActivateFrame(TPPFrameInPanel* frame) {
    if (TPPWinPopup* window = WindowOf(frame)) {
        if (window->isHidden())
            window->show();
        // raise puts the window above the others, activateWindow asks for the keyboard focus;
        // neither does both.
        window->raise();
        window->activateWindow();
    }
}

void PPPanelPopup::FrameCaptionChanged(TPPFrameInPanel* frame) {
    if (TPPWinPopup* window = WindowOf(frame))
        window->setWindowTitle(frame->GetCaption());
}
