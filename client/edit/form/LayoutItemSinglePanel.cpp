/*
 * Shows the item's data set inside a captioned frame and passes size changes on to the data set's
 * service. The constructors create the frame hidden, SetParent places and binds it, and after that
 * both Arrange and the frame's own callback end in Resize.
 */
#include "client/edit/form/LayoutItemSinglePanel.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/edit/form/PPEditDS.h"
#include "client/edit/form/TPPFrameDomainEditMutiPanel.h"

#include <QGroupBox>

LayoutItemSinglePanel::LayoutItemSinglePanel(PPDomainEditReqMutiDouble* requirement, const XMLNode& node)
    : LayoutItem(requirement, node) {
    makeFrame();
}

LayoutItemSinglePanel::LayoutItemSinglePanel(PPDomainEditReqMutiDouble* requirement, int dataSetIndex, bool edit)
    : LayoutItem(requirement, dataSetIndex, edit) {
    makeFrame();
}

LayoutItemSinglePanel::~LayoutItemSinglePanel() {
    // The frame outlives the item; it must not call back into it.
    if (frame_)
        frame_->onResize = nullptr;
}

void LayoutItemSinglePanel::makeFrame() {
    frame_ = new TPPFrameDomainEditMutiPanel(OwnerFrame());
    frame_->setObjectName(NextFrameName());
    frame_->hide();
    // The callback captures this, which is why the destructor has to clear it while the frame
    // still exists.
    frame_->onResize = [this] { Resize(); };
}

void LayoutItemSinglePanel::SetParent(QWidget* parent) {
    LayoutItem::SetParent(parent);
    PlaceInto(parent, frame_);
    // Without a data set the frame is still placed and captioned, just left unbound.
    if (PPEditDS* ds = GetDataSet())
        ds->SetControl(frame_->PanelDS);
    frame_->SetCaption(GetCaption());
}

void LayoutItemSinglePanel::Arrange() {
    LayoutItem::Arrange();
    Resize();
}

void LayoutItemSinglePanel::Resize() {
    LayoutItem::Resize();
    if (PPEditDS* ds = GetDataSet(); ds && ds->GetDataSetSvr())
        ds->GetDataSetSvr()->Resize();
}
