#pragma once
// The designer's item of a role of a package, read-only until its own page arrives.
#include "client/model/designer/PPDomainModelItemReadOnly.h"

class PPDomainModelItemRole : public PPDomainModelItemReadOnly {
    Q_OBJECT

public:
    PPDomainModelItemRole(PPDomainModelSvr* svr, const QString& id, PPDomainModelItem* parent);

    QString GetCaption() override;
    void LoadDef() override;
    void DeleteDef() override;
    void OpenAttribute() override;
};
