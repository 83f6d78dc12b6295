#pragma once
// The designer's item of an attribute of an entity, its actions below it; read-only until its own
// page arrives.
#include "client/model/designer/PPDomainModelItemReadOnly.h"

class PPDomainModelItemAttribute : public PPDomainModelItemReadOnly {
    Q_OBJECT

public:
    PPDomainModelItemAttribute(PPDomainModelSvr* svr, const QString& id, PPDomainModelItem* parent);

    QString GetCaption() override;
    void LoadDef() override;
    void DeleteDef() override;
    void OpenAttribute() override;
};
