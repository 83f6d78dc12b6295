/*
 * Stores the service pointer beside the ASAttribute base and leaves the service alone on
 * destruction.
 */
#include "appserver/base/ASRequirement.h"

ASRequirement::ASRequirement(ASDBConnection* connection, const QString& eri, ASService* service)
    : ASAttribute(connection, eri), service_(service) {}

ASRequirement::~ASRequirement() = default;
