/*
 * Makes its frame hidden, under a serial name, in the constructor; SetParent then places and shows
 * it, or keeps it hidden without a parent.
 */
#include "client/edit/form/LayoutItemFrame.h"

#include "client/edit/form/TTPPFrameDomainEditMutiPlain.h"

LayoutItemFrame::LayoutItemFrame(PPDomainEditReqMutiDouble* requirement, const XMLNode& node)
    : LayoutItem(requirement, node), frame_(new TTPPFrameDomainEditMutiPlain(OwnerFrame())) {
    frame_->setObjectName(NextFrameName());
    frame_->hide();
}

void LayoutItemFrame::SetParent(QWidget* parent) {
    LayoutItem::SetParent(parent);
    PlaceInto(parent, frame_);
}
