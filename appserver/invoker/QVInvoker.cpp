#include "appserver/invoker/QVInvoker.h"

QVInvoker::QVInvoker(ASEnterprise* enterprise, const XMLNode& /*deployNode*/)
    : PCObject(nullptr), FEnterprise(enterprise) {}

QVInvoker::~QVInvoker() = default;
