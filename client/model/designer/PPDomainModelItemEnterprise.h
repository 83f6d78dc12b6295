#pragma once
// The root of the designer's tree: the enterprise's definition, whose children are the packages
// without a parent package. Its page shows the definition and never stores it.
#include "client/model/designer/PPDomainModelItem.h"

class PPDomainModelItemEnterprise : public PPDomainModelItem {
    Q_OBJECT

public:
    PPDomainModelItemEnterprise(PPDomainModelSvr* svr, const QString& id);
    // The whole tree below goes with it.
    ~PPDomainModelItemEnterprise() override;

    QString GetCaption() override;
    bool CanOpenAttribute() override { return false; }
    bool CanActive() override { return true; }
    bool GetModified() override { return false; }
    void SetModified(bool) override {}
    bool CanAddSubItem(PPDomainModelItemType type) override;
    void FreshView() override;
    void SetActive(bool active) override { ActivateMemoPage(active, false); }
    void LoadDef() override;
    bool Save() override { return false; }
    bool CanDelete() override { return false; }
    void DeleteDef() override;
    void ClosePage() override { CloseMemoPage(); }
    void OpenAttribute() override;
};
