#include "client/base/shell/TPPFramePanel.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/base/shell/PPPanel.h"
#include "client/base/shell/TPPFrameInPanel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

TPPFrameInPanel* frameOfTab(QTabBar* tabs, int index) {
    if (index < 0 || index >= tabs->count())
        return nullptr;
    return static_cast<TPPFrameInPanel*>(tabs->tabData(index).value<void*>());
}

} // namespace

TPPFramePanel::TPPFramePanel(QWidget* parent)
    : QWidget(parent), Panel3(new QLabel(this)), SpeedButton1(new QToolButton(this)), TabSet1(new QTabBar(this)),
      PanelClient(new QStackedWidget(this)), PopupMenu1(new QMenu(this)),
      ActiveTab(new QAction(QStringLiteral("激活(&A)"), this)),
      CloseTab(new QAction(QStringLiteral("关闭(&C)"), this)) {
    setObjectName(QStringLiteral("FramePanelBottom"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* titleBar = new QWidget(this);
    auto* titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(2, 0, 0, 0);
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setText(QStringLiteral("×"));
    titleLayout->addWidget(Panel3, 1);
    titleLayout->addWidget(SpeedButton1);
    titleBar->setFixedHeight(qMax(14, fontMetrics().height() + 2));
    layout->addWidget(titleBar);
    layout->addWidget(PanelClient, 1);
    TabSet1->setShape(QTabBar::RoundedSouth);
    TabSet1->setExpanding(false);
    TabSet1->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(TabSet1);
    PopupMenu1->addAction(ActiveTab);
    PopupMenu1->addAction(CloseTab);

    connect(TabSet1, &QTabBar::currentChanged, this, PPUserAction([this](int index) { TabSet1Change(index); }));
    connect(SpeedButton1, &QToolButton::clicked, this, PPUserAction([this] { SpeedButton1Click(); }));
    connect(ActiveTab, &QAction::triggered, this, PPUserAction([this] { ActiveTabExecute(); }));
    connect(CloseTab, &QAction::triggered, this, PPUserAction([this] { CloseTabExecute(); }));
    connect(TabSet1, &QWidget::customContextMenuRequested, this, PPUserAction([this](const QPoint& pos) {
                MenuTab = TabSet1->tabAt(pos);
                ActiveTabUpdate();
                CloseTabUpdate();
                PopupMenu1->popup(TabSet1->mapToGlobal(pos));
            }));
}

void TPPFramePanel::SetTitle(const QString& text) {
    Panel3->setText(text);
}

QString TPPFramePanel::GetTitle() const {
    return Panel3->text();
}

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

void TPPFramePanel::SpeedButton1Click() {
    // The frames stay in the panel.
    if (OwnerPanel)
        OwnerPanel->SetVisible(false);
}
