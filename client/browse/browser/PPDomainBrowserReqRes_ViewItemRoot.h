#pragma once
// The root of a user's view: it gives the navigation pane its pictures and its width (LEFT), and
// makes every top-level FOLDER a tree view, one navigation group each. It has no parent, so an
// item placed directly under it never becomes current.
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItem.h"

class PPDomainBrowserReqRes_ViewItemRoot : public PPDomainBrowserReqRes_ViewItem {
    Q_OBJECT

public:
    // LEFT, trimmed: above 10 the pane's width; 1 to 10 closes the pane; 0, negative or empty
    // keep the frame's width; a text that is no integer raises the conversion error.
    PPDomainBrowserReqRes_ViewItemRoot(PPDomainBrowserReqRes* requirement, const XMLNode& node);

    void CreateSubItems(const XMLNode& node) override;
};
