/*
 * Finds an enterprise's invoker by code and hands it the batch; a missing invoker raises before
 * any command runs.
 */
#include "appserver/invoker/QVInvoker.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/market/ASMarketplace.h"
#include "platform/Exception.h"

QVInvoker::QVInvoker(ASEnterprise* enterprise, const XMLNode& /*deployNode*/)
    : PCObject(nullptr), enterprise_(enterprise) {}

QVInvoker::~QVInvoker() = default;

std::unique_ptr<ASDBConnection> QVInvoker::CreateDBConnection() {
    return nullptr;
}

void QVInvoker::ExecuteOf(ASMarketplace* market, const QString& enterpriseCode, const QString& commands,
                          QString& results) {
    // The result is dereferenced at once, so an unknown code has to raise inside this lookup.
    ASEnterprise* enterprise = market->GetEnterprise(enterpriseCode);
    // The marketplace outlives the batch even when the process lets it go meanwhile.
    const std::shared_ptr<ASMarketplace> hold = enterprise->holdMarketplace();
    Of(enterprise, enterpriseCode).ExecuteCommands(commands, results);
}

// Defined here because the header's template Of sees ASEnterprise only as a forward declaration
// and cannot call getInvoker itself.
QVInvoker* QVInvoker::invokerOf(ASEnterprise* enterprise) {
    return enterprise->getInvoker();
}

void QVInvoker::refuseNone(const QString& enterpriseCode) {
    throw Exception(QStringLiteral("无法找到调用对象") + enterpriseCode);
}
