#pragma once
// A folder below the top level: a node of its group's tree that holds items; selecting it changes
// nothing, and an item it holds is focused through the folder's own container.
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItem.h"

class PPDomainBrowserReqRes_ViewItemFolder : public PPDomainBrowserReqRes_ViewItem {
    Q_OBJECT

public:
    // Builds its sub-items.
    PPDomainBrowserReqRes_ViewItemFolder(PPDomainBrowserReqRes* requirement, PPDomainBrowserReqRes_ViewItem* parent,
                                         const XMLNode& node);

    // Passes the item on to the parent unchanged.
    void FocusItem(PPDomainBrowserReqRes_ViewItem* item) override;
};
