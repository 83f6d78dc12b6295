/*
 * Creates button commands from the BUTTON child nodes, puts their controls into the panel's group
 * box and keeps their bounds in step with the frame's width. SetParent parents the controls and
 * sizes the box; Arrange ends in Resize, which does the placing.
 */
#include "client/edit/form/PPLayoutItemEditButtonPanel.h"

#include "client/edit/form/PPEditButtonEditCommand.h"
#include "client/edit/form/TPPFrameDomainEditMutiPanel.h"
#include "platform/QVText.h"

#include <QGroupBox>
#include <QPushButton>

#include <algorithm>

PPLayoutItemEditButtonPanel::PPLayoutItemEditButtonPanel(PPDomainEditReqMutiDouble* requirement, const XMLNode& node)
    : LayoutItemSinglePanel(requirement, node) {
    for (XMLNode c = node.FirstChild(); c; c = c.NextSibling())
        if (c.IsElement() && qv::upTrim(c.NodeName()) == QLatin1String("BUTTON"))
            buttons_.push_back(new PPEditButtonEditCommand(this, c));
}

void PPLayoutItemEditButtonPanel::SetParent(QWidget* parent) {
    LayoutItemSinglePanel::SetParent(parent);
    QGroupBox* box = GetFrame()->PanelDS;
    int bottom = 0;
    for (PPEditButtonEditCommand* button : buttons_)
        if (QPushButton* control = button->GetButton()) {
            // Qt hides a widget when its parent changes, so show() has to follow.
            control->setParent(box);
            control->show();
            // QRect::bottom() is y + height - 1, hence the 1: a button at y 10 and 25 high gives
            // 35, so without a fixed height the box is at least 43 high.
            bottom = std::max(bottom, button->GetDesignBounds().bottom() + 1);
        }
    // The buttons are placed by hand, so the box is as high as HEIGHT says, or holds the lowest.
    if (GetHeight() > 0 && !GetHeightIsPercent())
        box->setFixedHeight(GetHeight());
    else
        box->setMinimumHeight(bottom + 8);
}

void PPLayoutItemEditButtonPanel::Arrange() {
    LayoutItem::Arrange();
    Resize();
}

void PPLayoutItemEditButtonPanel::Resize() {
    LayoutItemSinglePanel::Resize();
    if (!GetFrame())
        return;
    const int extra = std::max(0, GetFrame()->width() - GetWidth());
    for (PPEditButtonEditCommand* button : buttons_) {
        const QRect design = button->GetDesignBounds();
        // Starts from the design bounds each time, so repeated resizes do not add up. With WIDTH
        // 400 and a frame of 600, extra is 200: a horizontal ratio of 50 shifts the button by 100,
        // a vertical ratio of 25 widens it by 50.
        const int left = design.x() + int(button->GetHorizontalRatio() * extra * 0.01);
        const int width = design.width() + int(button->GetVerticalRatio() * extra * 0.01);
        button->SetBounds(left, design.y(), width, design.height());
    }
}
