#pragma once
// What the designer's least items (attributes and roles) share until their own pages arrive: the stored definition
// shown read-only on a memo page; nothing is stored, added below or deleted from here.
#include "client/model/designer/PPDomainModelItem.h"

class PPDomainModelItemReadOnly : public PPDomainModelItem {
    Q_OBJECT

public:
    using PPDomainModelItem::PPDomainModelItem;

    bool CanOpenAttribute() override { return false; }
    bool CanActive() override { return true; }
    bool GetModified() override { return false; }
    void SetModified(bool) override {}
    QString GetTitle() override { return PathTitle(); }
    bool CanAddSubItem(PPDomainModelItemType) override { return false; }
    // Always: the page shows the definition and never stores it.
    bool GetReadOnly() override { return true; }
    void FreshView() override { ShowXMLInPage(); }
    void SetActive(bool active) override { ActivateMemoPage(active, false); }
    bool Save() override { return false; }
    bool CanDelete() override { return false; }
    void ClosePage() override { CloseMemoPage(); }
};
