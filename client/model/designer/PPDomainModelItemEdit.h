#pragma once
// The designer's item of an edit attribute of an entity, its actions below it: its page is the
// edit-attribute frame, whose content memo is what the item saves below its entity; read-only
// exactly when its entity is.
#include "client/base/kernel/PPOwned.h"
#include "client/model/designer/PPDomainModelItemAttribute.h"
#include "client/model/designer/TPPFrameDomainModelViewItemEdit.h"

class PPDomainModelItemEdit : public PPDomainModelItemAttribute {
    Q_OBJECT

public:
    PPDomainModelItemEdit(PPDomainModelSvr* svr, const QString& id, PPDomainModelItem* parent);
    ~PPDomainModelItemEdit() override;

    bool GetModified() override;
    void SetModified(bool modified) override;
    bool CanDelete() override { return !GetReadOnly(); }
    // The content memo shows XML, its modified mark cleared, the frame read-only as the item.
    void FreshView() override;
    void SetActive(bool active) override;
    void ClosePage() override;

    // The page, made on the first activation; null before and after it is closed.
    TPPFrameDomainModelViewItemEdit* Frame() const { return frame_.get(); }

protected:
    QString DefinitionText() override;

private:
    PPOwned<TPPFrameDomainModelViewItemEdit> frame_;
};
