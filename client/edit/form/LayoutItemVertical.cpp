/*
 * Stacks two children in a frame with a splitter between them. SetParent gives them the top and
 * bottom panes, and applySizes turns their configured heights into pane heights, both there and
 * before each arrange.
 */
#include "client/edit/form/LayoutItemVertical.h"

#include "client/edit/form/TPPFrameDomainEditMutiVertical.h"
#include "platform/QVText.h"

LayoutItemVertical::LayoutItemVertical(PPDomainEditReqMutiDouble* requirement, const XMLNode& node)
    : LayoutItem(requirement, node), frame_(new TPPFrameDomainEditMutiVertical(OwnerFrame())) {
    frame_->setObjectName(NextFrameName());
    frame_->hide();
    if (qv::upTrim(node.Attributes(QStringLiteral("SPLITER"))) == QLatin1String("FALSE"))
        frame_->SetSplitterVisible(false);
}

void LayoutItemVertical::SetParent(QWidget* parent) {
    LayoutItem::SetParent(parent);
    PlaceInto(parent, frame_);
    GetChild(0)->SetParent(frame_->gb_Top);
    GetChild(1)->SetParent(frame_->gb_Bottom);
    applySizes();
    // Either setting is enough to hide the splitter: SPLITER "FALSE" in the constructor or no
    // separator here.
    if (!GetSeparator())
        frame_->SetSplitterVisible(false);
}

void LayoutItemVertical::applySizes() {
    const LayoutItem* top = GetChild(0);
    const LayoutItem* bottom = GetChild(1);
    // For example, a first height of 30 percent in a frame 405 high gives 30 * 405 / 100 = 121.
    if (top->GetHeightIsPercent() && bottom->GetHeightIsPercent())
        frame_->SetTopHeight(top->GetHeight() * frame_->height() / 100);
    else if (top->GetHeightIsPercent())
        frame_->SetBottomHeight(bottom->GetHeight());
    else
        frame_->SetTopHeight(top->GetHeight());
}

void LayoutItemVertical::Arrange() {
    // The percent share depends on the frame's present height, so it is worked out again before
    // the children are arranged.
    applySizes();
    LayoutItem::Arrange();
}
