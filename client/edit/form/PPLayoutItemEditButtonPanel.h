#pragma once
// BUTTONPANEL: the panel's group box (CAPTION, HEIGHT when above 0) holding one
// PPEditButtonEditCommand per BUTTON child, in node order, placed at fixed bounds. The panel's
// resizes move and grow them by their SIZERATIO share of the width beyond the item's WIDTH; a
// narrower panel leaves them at their design bounds.
#include "client/edit/form/LayoutItemSinglePanel.h"

#include <vector>

class PPEditButtonEditCommand;

class PPLayoutItemEditButtonPanel : public LayoutItemSinglePanel {
    Q_OBJECT

public:
    PPLayoutItemEditButtonPanel(PPDomainEditReqMutiDouble* requirement, const XMLNode& node);

    void SetParent(QWidget* parent) override;
    void Arrange() override;
    void Resize() override;

    int GetButtonCount() const { return int(buttons_.size()); }
    PPEditButtonEditCommand* GetButton(int index) const { return buttons_.at(size_t(index)); }

private:
    std::vector<PPEditButtonEditCommand*> buttons_; // owned by the requirement's data-set manager
};
