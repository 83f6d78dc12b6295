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
    // The entity's answer: under versioning only its holder may change what is below it.
    bool GetReadOnly() override;
    // The definition memo shows XML, its modified mark cleared, the frame read-only as the item.
    void FreshView() override;
    void SetActive(bool active) override;
    bool Save() override;
    void ClosePage() override;

    // The page, made on the first activation; null before and after it is closed.
    TPPFrameDomainModelViewItemDataSet* Frame() const { return frame_.get(); }

private:
    PPOwned<TPPFrameDomainModelViewItemDataSet> frame_;
};
