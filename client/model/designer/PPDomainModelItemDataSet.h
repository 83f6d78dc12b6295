#pragma once
// The designer's item of a data-set attribute of an entity: its page is the data-set frame, whose
// definition memo is what the item saves below its entity; read-only exactly when its entity is.
#include "client/base/kernel/PPOwned.h"
#include "client/model/designer/PPDomainModelItemAttribute.h"
#include "client/model/designer/TPPFrameDomainModelViewItemDataSet.h"

class PPDomainModelItemDataSet : public PPDomainModelItemAttribute {
    Q_OBJECT

public:
    PPDomainModelItemDataSet(PPDomainModelSvr* svr, const QString& id, PPDomainModelItem* parent);
    ~PPDomainModelItemDataSet() override;

    bool GetModified() override;
    void SetModified(bool modified) override;
    // A data set holds no actions of its own making; it may go with those the server lists below it.
    bool CanAddSubItem(PPDomainModelItemType) override { return false; }
    bool CanDelete() override { return !GetReadOnly(); }
    // The definition memo shows XML, its modified mark cleared, the frame read-only as the item.
    void FreshView() override;
    void SetActive(bool active) override;
    void ClosePage() override;

    // The page, made on the first activation; null before and after it is closed.
    TPPFrameDomainModelViewItemDataSet* Frame() const { return frame_.get(); }

protected:
    QString DefinitionText() override;

private:
    PPOwned<TPPFrameDomainModelViewItemDataSet> frame_;
};
