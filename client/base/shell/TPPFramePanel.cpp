/*
 * Runs the tab bar, title and tab menu of the bottom panel. A tab change brings the tab's frame to
 * the front; menu and button commands go to OwnerPanel or the frame, which change the tabs in
 * turn. While OwnerPanel is null the handlers do nothing, which the panel relies on when it is
 * torn down.
 */
#include "client/base/shell/TPPFramePanel.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/base/shell/PPPanel.h"
#include "client/base/shell/TPPFrameInPanel.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

namespace {

// The frame pointer kept as the tab's data; null for an index outside the bar, such as the -1 of
// an empty bar or of a click beside the tabs.
TPPFrameInPanel* frameOfTab(QTabBar* tabs, int index) {
    if (index < 0 || index >= tabs->count())
        return nullptr;
    return static_cast<TPPFrameInPanel*>(tabs->tabData(index).value<void*>());
}

} // namespace

TPPFramePanel::TPPFramePanel(QWidget* parent) : PPWindow(parent) {
    setObjectName(QStringLiteral("FramePanelBottom"));
    openForm(this);
    PopupMenu1 = new QMenu(this);
    setBackgroundRole(QPalette::Base);
    // The title bar is as high as a line of the panel's font.
    titleBar->setFixedHeight(qMax(14, fontMetrics().height() + 2));
    TabSet1->setShape(QTabBar::RoundedSouth);
    TabSet1->setExpanding(false);
    PopupMenu1->addAction(ActiveTab);
    PopupMenu1->addAction(CloseTab);

    onAction(TabSet1, &QTabBar::currentChanged, [this](int index) { TabSet1Change(index); });
    onAction(SpeedButton1, &QToolButton::clicked, [this] { SpeedButton1Click(); });
    onAction(ActiveTab, &QAction::triggered, [this] { ActiveTabExecute(); });
    onAction(CloseTab, &QAction::triggered, [this] { CloseTabExecute(); });
    onAction(TabSet1, &QWidget::customContextMenuRequested, [this](const QPoint& pos) {
        // The menu acts on the tab under the mouse, not the current one, so its index is kept for
        // the actions. Both are enabled or disabled before the menu appears.
        MenuTab = TabSet1->tabAt(pos);
        ActiveTabUpdate();
        CloseTabUpdate();
        PopupMenu1->popup(TabSet1->mapToGlobal(pos));
    });
}

void TPPFramePanel::SetTitle(const QString& text) {
    Panel3->setText(text);
}

QString TPPFramePanel::GetTitle() const {
    return Panel3->text();
}

// Reached by the bar's signal and directly from PPPanelInSheet::ActivateFrame when the tab is
// already current. A frame with MinHeight 200 raises a panel of 150 to 200; the default of 0
// leaves the size alone.
void TPPFramePanel::TabSet1Change(int index) {
    if (!OwnerPanel)
        return;
    TPPFrameInPanel* frame = frameOfTab(TabSet1, index);
    if (!frame)
        return;
    PanelClient->setCurrentWidget(frame);
    // The panel grows to the frame's least size and never shrinks for it.
    if (OwnerPanel->GetHeight() < frame->MinHeight)
        OwnerPanel->SetHeight(frame->MinHeight);
    if (OwnerPanel->GetWidth() < frame->MinWidth)
        OwnerPanel->SetWidth(frame->MinWidth);
    SetTitle(frame->GetTitle());
}

void TPPFramePanel::ActiveTabExecute() {
    if (!OwnerPanel)
        return;
    if (TPPFrameInPanel* frame = frameOfTab(TabSet1, MenuTab))
        OwnerPanel->ActivateFrame(frame);
}

void TPPFramePanel::ActiveTabUpdate() {
    // The current tab is already in front, so activating it is not offered.
    ActiveTab->setEnabled(OwnerPanel && frameOfTab(TabSet1, MenuTab) && MenuTab != TabSet1->currentIndex());
}

void TPPFramePanel::CloseTabExecute() {
    if (!OwnerPanel)
        return;
    if (TPPFrameInPanel* frame = frameOfTab(TabSet1, MenuTab))
        frame->Close();
}

void TPPFramePanel::CloseTabUpdate() {
    CloseTab->setEnabled(OwnerPanel && frameOfTab(TabSet1, MenuTab));
}

// Adding or activating a frame shows the panel again.
void TPPFramePanel::SpeedButton1Click() {
    // The frames stay in the panel.
    if (OwnerPanel)
        OwnerPanel->SetVisible(false);
}
