#include "appserver/base/ASRequirement.h"

ASRequirement::ASRequirement(ASDBConnection* connection, const QString& eri, ASService* service)
    : ASAttribute(connection, eri), FService(service) {}

ASRequirement::~ASRequirement() = default;
