#include "appserver/invoker/QVInvoker.h"

#include "appserver/db/ASDBConnection.h"

QVInvoker::QVInvoker(ASEnterprise* enterprise, const XMLNode& /*deployNode*/)
    : PCObject(nullptr), FEnterprise(enterprise) {}

QVInvoker::~QVInvoker() = default;

std::unique_ptr<ASDBConnection> QVInvoker::CreateDBConnection() {
    return nullptr;
}
