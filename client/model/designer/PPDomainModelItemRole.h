#pragma once
// The designer's item of a role of a package: its definition, with the granted actions as ITEM
// elements under RIGHT, edited as text on a memo page and stored below the package its packageid
// names. The designer never makes a role's page read-only; it adds no children.
#include "client/model/designer/PPDomainModelItem.h"

class PPDomainModelItemRole : public PPDomainModelItem {
    Q_OBJECT

public:
    PPDomainModelItemRole(PPDomainModelSvr* svr, const QString& id, PPDomainModelItem* parent);

    QString GetCaption() override;
    bool CanOpenAttribute() override { return false; }
    bool CanActive() override { return true; }
    bool GetModified() override { return PageModified(); }
    void SetModified(bool modified) override { SetPageModified(modified); }
    QString GetTitle() override { return PathTitle(); }
    bool CanAddSubItem(PPDomainModelItemType) override { return false; }
    // The memo shows XML, its modified mark cleared; its read-only flag is left as it is.
    void FreshView() override;
    void SetActive(bool active) override { ActivateMemoPage(active, true); }
    void LoadDef() override;
    bool Save() override;
    bool CanDelete() override { return true; }
    void DeleteDef() override;
    void ClosePage() override { CloseMemoPage(); }
    void OpenAttribute() override;
};
