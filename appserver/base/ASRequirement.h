#pragma once
// An auxiliary object of one service, kept and freed by that service.
#include "appserver/base/ASAttribute.h"

class ASService;

class ASRequirement : public ASAttribute {
    Q_OBJECT

public:
    ASRequirement(ASDBConnection* connection, const QString& eri, ASService* service);
    ~ASRequirement() override;

    ASService* GetService() const { return service_; }

protected:
    ASService* service_; // not owned
};
