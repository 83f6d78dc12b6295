/*
 * Builds a folder's children at construction and hands focus requests up the parent chain, so an
 * ancestor decides what happens to them; with no parent, the request is dropped.
 */
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemFolder.h"

PPDomainBrowserReqRes_ViewItemFolder::PPDomainBrowserReqRes_ViewItemFolder(PPDomainBrowserReqRes* requirement,
                                                                           PPDomainBrowserReqRes_ViewItem* parent,
                                                                           const XMLNode& node)
    : PPDomainBrowserReqRes_ViewItem(requirement, parent, node) {
    CreateSubItems(node);
}

void PPDomainBrowserReqRes_ViewItemFolder::FocusItem(PPDomainBrowserReqRes_ViewItem* item) {
    if (parent_)
        parent_->FocusItem(item);
}
