/*
 * Arranges the resource browser's panes by driving three splitters and remembering the sizes they
 * were given. The setters for the right and bottom panels go through placeSplitter, while drags by
 * the user update the same remembered sizes. The event filter does the work of a layout for the
 * picture area and keeps the top panel as high as its control. The constructor puts the frame in
 * its starting state through the same setters the callers use.
 */
#include "client/browse/browser/TPPFrameDomainBrowserRes.h"

#include "client/browse/browser/PPNavBar.h"

#include <QEvent>
#include <QSplitter>

namespace {

constexpr int kDesignWidth = 932;

} // namespace

TPPFrameDomainBrowserRes::TPPFrameDomainBrowserRes(QWidget* parent) : PPWindow(parent) {
    openForm(this);
    static const char* const texts[][2] = {
        {"AddOrRemoveButtons", "增加或减少按钮(&A)"}, {"ShowFewerButtons", "减少按钮(&F)"},
        {"ShowMoreButtons", "增加按钮(&M)"},          {"CollapseBar", "导航面板"},
        {"CollapseBarHint", "单击此展开导航面板"},    {"ExpandSignHint", "展开导航面板"},
        {"MinimizeSignHint", "最小化导航面板"},       {"CustomizeHint", "配置按钮"},
    };
    for (const auto& text : texts)
        PPNavBar::SetResourceText(QLatin1String(text[0]), QString::fromUtf8(text[1]));
    // Read back from the table filled just above, so the loop has to run first.
    dxNavBar1->setToolTip(PPNavBar::ResourceText(QStringLiteral("MinimizeSignHint")));
    cxSplitter1->setStretchFactor(0, 0);
    cxSplitter1->setStretchFactor(1, 1);
    // The user can drag the navigation pane shut, but not the working area beside it.
    cxSplitter1->setCollapsible(1, false);
    RightSplitter->setStretchFactor(0, 1);
    RightSplitter->setStretchFactor(1, 0);
    BottomSplitter->setStretchFactor(0, 1);
    BottomSplitter->setStretchFactor(1, 0);
    Panel_Graph->installEventFilter(this);
    // A panel the user drags keeps the size he left it at.
    connect(RightSplitter, &QSplitter::splitterMoved, this, [this] {
        if (!RightPanel->isHidden())
            rightWidth_ = RightSplitter->sizes().value(1);
    });
    connect(BottomSplitter, &QSplitter::splitterMoved, this, [this] {
        if (!BottomPanel->isHidden())
            bottomHeight_ = BottomSplitter->sizes().value(1);
    });
    // The initial sizes come from the field defaults; the two negative sizes below hide their
    // panels without overwriting the remembered 185 and 122.
    SetNavBarWidth(navWidth_);
    SetRightWidth(-1);
    SetBottomHeight(-1);
    SetTopControl(nullptr);
}

void TPPFrameDomainBrowserRes::SetTopControl(QWidget* control) {
    // Setting the same control again must not detach it, so only a different one is released. The
    // pointer is a QPointer, so a control destroyed elsewhere reads as null here.
    if (topControl_ && topControl_ != control) {
        topControl_->removeEventFilter(this);
        topControl_->setParent(nullptr);
    }
    topControl_ = control;
    if (!control) {
        Panel2->hide();
        return;
    }
    Panel2->setFixedHeight(control->height());
    Panel2Layout->addWidget(control);
    // A bar that lays itself out again changes its height; the panel follows it.
    control->installEventFilter(this);
    Panel2->show();
}

void TPPFrameDomainBrowserRes::placeSplitter(QSplitter* splitter, QWidget* panel, int size, int& kept) {
    // Returns before the remembered size is touched, so hiding never stores a negative size.
    if (size < 0) {
        panel->hide();
        return;
    }
    panel->show();
    const bool horizontal = splitter->orientation() == Qt::Horizontal;
    // The other side gets at least 1 pixel even when the splitter is still smaller than the panel:
    // at a splitter width of 100 and a size of 185 the total is 186 and the sizes are 1 and 185.
    const int total = qMax(horizontal ? splitter->width() : splitter->height(), size + 1);
    splitter->setSizes({total - size, size});
    if (horizontal)
        panel->resize(size, panel->height());
    else
        panel->resize(panel->width(), size);
    kept = size;
}

void TPPFrameDomainBrowserRes::SetRightWidth(int width) {
    placeSplitter(RightSplitter, RightPanel, width, rightWidth_);
}

int TPPFrameDomainBrowserRes::GetRightWidth() const {
    // Tests the panel's own hidden state, not its visibility on screen, so a panel shown in a
    // window that is not yet open still reports its width.
    return RightPanel->isHidden() ? 0 : rightWidth_;
}

void TPPFrameDomainBrowserRes::SetBottomHeight(int height) {
    placeSplitter(BottomSplitter, BottomPanel, height, bottomHeight_);
}

int TPPFrameDomainBrowserRes::GetBottomHeight() const {
    return BottomPanel->isHidden() ? 0 : bottomHeight_;
}

void TPPFrameDomainBrowserRes::SetNavBarWidth(int width) {
    navWidth_ = width;
    navClosed_ = false;
    // Before the frame is laid out the splitter may be narrower than the design. For a width of
    // 289 the right side then gets 932 - 289 = 643, less the handle.
    const int total = qMax(cxSplitter1->width(), kDesignWidth);
    cxSplitter1->setSizes({width, qMax(1, total - width - cxSplitter1->handleWidth())});
}

int TPPFrameDomainBrowserRes::GetNavBarWidth() const {
    return navClosed_ ? 0 : navWidth_;
}

void TPPFrameDomainBrowserRes::CloseNavBar() {
    // The remembered width stays as it was; only the flag makes GetNavBarWidth answer 0.
    navClosed_ = true;
    cxSplitter1->setSizes({0, qMax(cxSplitter1->width(), kDesignWidth)});
}

bool TPPFrameDomainBrowserRes::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel_Graph && event->type() == QEvent::Resize)
        for (QWidget* view : Panel_Graph->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!view->isHidden())
                view->setGeometry(Panel_Graph->rect());
    // Comparing the heights first avoids setting the panel again when only the control's width
    // changed.
    if (watched == topControl_ && event->type() == QEvent::Resize && topControl_->height() != Panel2->height())
        Panel2->setFixedHeight(topControl_->height());
    return PPWindow::eventFilter(watched, event);
}
