#pragma once
// VERTICAL: its first child above its second. With both heights in percent the top pane takes
// the first one's share of the frame's height (rounded down); with only the first in percent
// the bottom pane keeps the second height; otherwise the top pane keeps the first height.
#include "client/edit/form/LayoutItem.h"

class TPPFrameDomainEditMutiVertical;

class LayoutItemVertical : public LayoutItem {
    Q_OBJECT

public:
    LayoutItemVertical(PPDomainEditReqMutiDouble* requirement, const XMLNode& node);

    // "索引越界" with fewer than two children.
    void SetParent(QWidget* parent) override;
    void Arrange() override;

    TPPFrameDomainEditMutiVertical* GetFrame() const { return frame_; }

private:
    void applySizes();

    TPPFrameDomainEditMutiVertical* frame_; // owned by the requirement's frame
};
