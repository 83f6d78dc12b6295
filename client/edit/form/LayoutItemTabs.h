#pragma once
// TABS: each child on a tab of the item's own page control, its TABCAPTION as written; the page
// chosen is arranged on every change. Its SUBITEMVISIBLE rules take tabs out and put them back
// at their places.
#include "client/edit/form/LayoutItem.h"

#include <QList>

class TPPFrameDomainEditMutiTabs;

class LayoutItemTabs : public LayoutItem {
    Q_OBJECT

public:
    LayoutItemTabs(PPDomainEditReqMutiDouble* requirement, const XMLNode& node);

    void SetParent(QWidget* parent) override;
    bool focusDS(PPDomainDataSetSvr* service) override;
    void SetItemVisible(int index, bool visible) override;
    void PageChange();

    TPPFrameDomainEditMutiTabs* GetFrame() const { return frame_; }

private:
    TPPFrameDomainEditMutiTabs* frame_; // owned by the requirement's frame
};
