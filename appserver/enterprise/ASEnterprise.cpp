#include "appserver/enterprise/ASEnterprise.h"

ASEnterprise::ASEnterprise(QObject* owner, const QString& code) : PCObject(owner, code) {}

ASEnterprise::~ASEnterprise() = default;
