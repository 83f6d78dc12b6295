#pragma once
// The designer's item of an action of an attribute, read-only until its own page arrives.
#include "client/model/designer/PPDomainModelItemReadOnly.h"

class PPDomainModelItemAction : public PPDomainModelItemReadOnly {
    Q_OBJECT

public:
    PPDomainModelItemAction(PPDomainModelSvr* svr, const QString& id, PPDomainModelItem* parent);

    QString GetCaption() override;
    void LoadDef() override;
    void DeleteDef() override;
    void OpenAttribute() override;
};
