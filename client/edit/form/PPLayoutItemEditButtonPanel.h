#pragma once
// BUTTONPANEL: a panel of edit buttons. Its buttons are not made yet: it shows its empty panel.
#include "client/edit/form/LayoutItemSinglePanel.h"

class PPLayoutItemEditButtonPanel : public LayoutItemSinglePanel {
    Q_OBJECT

public:
    PPLayoutItemEditButtonPanel(PPDomainEditReqMutiDouble* requirement, const XMLNode& node)
        : LayoutItemSinglePanel(requirement, node) {}
};
