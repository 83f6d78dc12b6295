#pragma once
// An entity of the model: its attributes below it. Its page edits the definition as text; under
// versioning only the designer who holds the entity checked out may change it and what is below.
// A save tells the server's definition cache and, with development-cloud settings, uploads it.
#include "client/model/designer/PPDomainModelItem.h"

class PPDomainModelItemEntity : public PPDomainModelItem {
    Q_OBJECT

public:
    PPDomainModelItemEntity(PPDomainModelSvr* svr, const QString& id, PPDomainModelItem* parent);

    QString GetCaption() override;
    bool CanOpenAttribute() override { return true; }
    bool CanActive() override { return true; }
    bool GetModified() override { return PageModified(); }
    void SetModified(bool modified) override { SetPageModified(modified); }
    QString GetTitle() override { return PathTitle(); }
    // Attributes of the three kinds, and nothing while the entity is read-only.
    bool CanAddSubItem(PPDomainModelItemType type) override;
    bool GetReadOnly() override;
    void FreshView() override;
    void SetActive(bool active) override { ActivateMemoPage(active, true); }
    void LoadDef() override;
    // Nothing while read-only: a non-holder's page is never stored.
    bool Save() override;
    bool SaveAll() override;
    bool CanDelete() override { return SubItems.isEmpty() && !GetReadOnly(); }
    void DeleteDef() override;
    void ClosePage() override { CloseMemoPage(); }
    void OpenAttribute() override { OpenEntityMngr(); }

    virtual void OpenEntityMngr();
    // A new holder reloads the entity and its loaded children, after asking to save their edits;
    // the same holder changes nothing.
    void SetCheckOutUser(int userID, const QString& userName, double time);
    void CheckInOut(bool checkOut);
    bool FreshCheckInfo();
    // One value of a check-info answer ("user ID,user name,time"; empty: nobody holds it).
    void ApplyCheckValue(const QString& value);

    int CheckOutUserID = -1;
    QString CheckOutUserName;
    double CheckOutTime = 0;
};
