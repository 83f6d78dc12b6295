/*
 * Shows the item's data set in a grid frame. The constructors create the frame hidden; SetParent
 * then places it, hands its grid to the data set and sets the caption.
 */
#include "client/edit/form/LayoutItemSingleGrid.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/edit/form/PPEditDS.h"
#include "client/edit/form/TPPFrameDomainEditMutiGrid.h"

LayoutItemSingleGrid::LayoutItemSingleGrid(PPDomainEditReqMutiDouble* requirement, const XMLNode& node)
    : LayoutItem(requirement, node) {
    makeFrame();
}

LayoutItemSingleGrid::LayoutItemSingleGrid(PPDomainEditReqMutiDouble* requirement, int dataSetIndex, bool edit)
    : LayoutItem(requirement, dataSetIndex, edit) {
    makeFrame();
}

void LayoutItemSingleGrid::makeFrame() {
    frame_ = new TPPFrameDomainEditMutiGrid(OwnerFrame());
    frame_->setObjectName(NextFrameName());
    frame_->hide();
}

void LayoutItemSingleGrid::SetParent(QWidget* parent) {
    LayoutItem::SetParent(parent);
    PlaceInto(parent, frame_);
    PPEditDS* ds = GetDataSet();
    if (ds)
        ds->SetControl(frame_->cxGrid1);
    frame_->SetCaption(GetCaption());
    // The stored view is restored last, when SetControl has already given the data set its grid.
    if (ds && ds->GetDataSetSvr())
        ds->GetDataSetSvr()->RestoreDefaultFormat();
}
