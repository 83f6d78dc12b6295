#pragma once
// A package of the model: sub-packages, entities and roles below it. Its page edits the
// definition as text; it checks its entities in and out with one request for all of them.
#include "client/model/designer/PPDomainModelItem.h"

class PCValueList;
#include <QStringList>

class PPDomainModelItemPackage : public PPDomainModelItem {
    Q_OBJECT

public:
    PPDomainModelItemPackage(PPDomainModelSvr* svr, const QString& id, PPDomainModelItem* parent);

    QString GetCaption() override;
    bool CanOpenAttribute() override { return false; }
    bool CanActive() override { return true; }
    bool GetModified() override { return PageModified(); }
    void SetModified(bool modified) override { SetPageModified(modified); }
    QString GetTitle() override { return PathTitle(); }
    bool CanAddSubItem(PPDomainModelItemType type) override;
    void FreshView() override;
    void LoadNextLevel() override;
    void SetActive(bool active) override { ActivateMemoPage(active, true); }
    void Fresh() override { FreshCheckInfo(); }
    void LoadDef() override;
    bool Save() override;
    bool CanDelete() override { return SubItems.isEmpty(); }
    void DeleteDef() override;
    void ClosePage() override { CloseMemoPage(); }
    void OpenAttribute() override;

    // The IDs of the stored entity children, in child order.
    void GetEntityIDs(QStringList& list);
    void ApplyCheckInfo(PCValueList* answer);
    void CheckInOut(bool checkOut);
    void FreshCheckInfo();

    bool CheckInfoLoaded = false;
};
