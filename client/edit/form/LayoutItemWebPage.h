#pragma once
// WEBPAGE: the place of a web page in the layout, shown as an empty plain frame; the page is not
// loaded yet. Sizes do not concern it.
#include "client/edit/form/LayoutItemFrame.h"

class LayoutItemWebPage : public LayoutItemFrame {
    Q_OBJECT

public:
    LayoutItemWebPage(PPDomainEditReqMutiDouble* requirement, const XMLNode& node)
        : LayoutItemFrame(requirement, node) {}

    void Arrange() override {}
    void Resize() override {}
};
