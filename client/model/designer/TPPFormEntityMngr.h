#pragma once
// The entity wizard's window over one entity item, shown modally; until the wizard's own pages
// arrive it names the entity and closes.
#include "client/base/kernel/PPWindow.h"

#include <QDialog>

class PPDomainModelItem;
class QLabel;

class TPPFormEntityMngr : public PPWindow<QDialog> {
    Q_OBJECT

public:
    TPPFormEntityMngr(QObject* owner, PPDomainModelItem* entityItem);

    PPDomainModelItem* GetEntityItem() const { return entityItem_; }

private:
    PPDomainModelItem* entityItem_;
};
