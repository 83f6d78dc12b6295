#pragma once
// EDITOR: the place of an embedded edit form, shown as an empty plain frame; the embedded edit
// service is not made yet.
#include "client/edit/form/LayoutItemFrame.h"

class LayoutItemSubEditor : public LayoutItemFrame {
    Q_OBJECT

public:
    LayoutItemSubEditor(PPDomainEditReqMutiDouble* requirement, const XMLNode& node)
        : LayoutItemFrame(requirement, node) {}

    virtual void RefreshEnabled() {}
};
