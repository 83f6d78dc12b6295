#pragma once
// GRID: the item's data set shown by its grid (or card or cross-table) format in the frame's
// cxGrid1, captioned or not, with its stored default view restored.
#include "client/edit/form/LayoutItem.h"

class TPPFrameDomainEditMutiGrid;

class LayoutItemSingleGrid : public LayoutItem {
    Q_OBJECT

public:
    LayoutItemSingleGrid(PPDomainEditReqMutiDouble* requirement, const XMLNode& node);
    LayoutItemSingleGrid(PPDomainEditReqMutiDouble* requirement, int dataSetIndex, bool edit);

    void SetParent(QWidget* parent) override;

    TPPFrameDomainEditMutiGrid* GetFrame() const { return frame_; }

private:
    void makeFrame();

    TPPFrameDomainEditMutiGrid* frame_ = nullptr; // owned by the requirement's frame
};
