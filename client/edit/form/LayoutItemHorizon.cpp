/*
 * Puts two child items side by side in a splitter frame and sizes the panes from the children's
 * widths. The constructor makes the frame hidden; SetParent places it first, then the children
 * into its two panes, and Arrange works the sizes out again later.
 */
#include "client/edit/form/LayoutItemHorizon.h"

#include "client/edit/form/TPPFrameDomainEditMutiHorizon.h"
#include "platform/QVText.h"

LayoutItemHorizon::LayoutItemHorizon(PPDomainEditReqMutiDouble* requirement, const XMLNode& node)
    : LayoutItem(requirement, node), frame_(new TPPFrameDomainEditMutiHorizon(OwnerFrame())) {
    frame_->setObjectName(NextFrameName());
    frame_->hide();
    if (qv::upTrim(node.Attributes(QStringLiteral("SPLITER"))) == QLatin1String("FALSE"))
        frame_->SetSplitterVisible(false);
}

void LayoutItemHorizon::SetParent(QWidget* parent) {
    LayoutItem::SetParent(parent);
    PlaceInto(parent, frame_);
    // Both children are fetched before either is placed, so a missing one throws while the panes
    // are still empty.
    LayoutItem* left = GetChild(0);
    LayoutItem* right = GetChild(1);
    left->SetParent(frame_->gb_Left);
    right->SetParent(frame_->gb_Right);
    if (left->GetWidthIsPercent() && right->GetWidthIsPercent())
        frame_->SetPaneSize(true, left->GetWidth() * frame_->width() / 100);
    else if (left->GetWidthIsPercent())
        frame_->SetRightWidth(right->GetWidth());
    else
        frame_->SetLeftWidth(left->GetWidth());
    Arrange();
    if (!GetSeparator())
        frame_->SetSplitterVisible(false);
}

void LayoutItemHorizon::Arrange() {
    const LayoutItem* left = GetChild(0);
    const LayoutItem* right = GetChild(1);
    // With two percentages the left one counts: 40 in a frame 800 wide gives 320, so the result
    // must be worked out again when the frame's width changes. With only the left a percentage,
    // the right width is fixed; otherwise the left width is.
    if (left->GetWidthIsPercent() && right->GetWidthIsPercent())
        frame_->SetPaneSize(true, left->GetWidth() * frame_->width() / 100);
    else if (left->GetWidthIsPercent())
        frame_->SetPaneSize(false, right->GetWidth());
    else
        frame_->SetPaneSize(true, left->GetWidth());
    LayoutItem::Arrange();
}
