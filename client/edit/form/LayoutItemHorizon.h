#pragma once
// HORIZON: its first child left of its second, sized as VERTICAL but by the widths; a side given
// no width hides with the splitter.
#include "client/edit/form/LayoutItem.h"

class TPPFrameDomainEditMutiHorizon;

class LayoutItemHorizon : public LayoutItem {
    Q_OBJECT

public:
    LayoutItemHorizon(PPDomainEditReqMutiDouble* requirement, const XMLNode& node);

    // "索引越界" with fewer than two children.
    void SetParent(QWidget* parent) override;
    void Arrange() override;

    TPPFrameDomainEditMutiHorizon* GetFrame() const { return frame_; }

private:
    TPPFrameDomainEditMutiHorizon* frame_; // owned by the requirement's frame
};
