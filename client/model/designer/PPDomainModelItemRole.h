#pragma once
// The designer's item of a role of a package: its stored definition shown read-only on a memo page, until
// its own page arrives; it stores nothing and adds no children.
#include "client/model/designer/PPDomainModelItem.h"

class PPDomainModelItemRole : public PPDomainModelItem {
    Q_OBJECT

public:
    PPDomainModelItemRole(PPDomainModelSvr* svr, const QString& id, PPDomainModelItem* parent);

    QString GetCaption() override;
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
    void LoadDef() override;
    bool Save() override { return false; }
    bool CanDelete() override { return false; }
    void DeleteDef() override;
    void ClosePage() override { CloseMemoPage(); }
    void OpenAttribute() override;
};
