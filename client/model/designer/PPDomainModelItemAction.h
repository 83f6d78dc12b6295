#pragma once
// The designer's item of an action of an attribute: its definition edited as text on a memo page and
// stored below its attribute; read-only exactly when its entity is. It adds no children.
#include "client/model/designer/PPDomainModelItem.h"

class PPDomainModelItemAction : public PPDomainModelItem {
    Q_OBJECT

public:
    PPDomainModelItemAction(PPDomainModelSvr* svr, const QString& id, PPDomainModelItem* parent);

    QString GetCaption() override;
    bool CanOpenAttribute() override { return false; }
    bool CanActive() override { return true; }
    bool GetModified() override { return PageModified(); }
    void SetModified(bool modified) override { SetPageModified(modified); }
    QString GetTitle() override { return PathTitle(); }
    bool CanAddSubItem(PPDomainModelItemType) override { return false; }
    // The entity's answer: under versioning only its holder may change what is below it.
    bool GetReadOnly() override;
    void FreshView() override { ShowXMLInPage(); }
    void SetActive(bool active) override { ActivateMemoPage(active, true); }
    void LoadDef() override;
    bool Save() override;
    bool CanDelete() override { return !GetReadOnly(); }
    void DeleteDef() override;
    void ClosePage() override { CloseMemoPage(); }
    void OpenAttribute() override;
};
