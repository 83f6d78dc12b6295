/*
 * Keeps one process-wide table of service factories, builds services from it by name, and decides
 * which name serves a definition. Registration objects put their names in the table when
 * constructed and take them out when destroyed. Creation copies the factory out under a shared
 * lock and runs it once the lock is released. The choice of a name reads only its arguments and
 * not the table, so a chosen name can still be refused at creation.
 */
#include "appserver/base/ASServiceRegistry.h"

#include "appserver/base/ASService.h"
#include "core/base/PCException.h"
#include "core/base/XMLNode.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

#include <QHash>
#include <mutex>
#include <shared_mutex>

namespace {

// The keys are names in upTrim form, so each access must pass its name through upTrim first: "
// edit" and "EDIT" are one entry.
struct Registry {
    std::shared_mutex lock;
    QHash<QString, ASServiceFactory> factories;
};

// Built on first use: registrations run while libraries load, in no fixed order.
Registry& registry() {
    // A registration's constructor calls in here before it completes, so r is built earlier than a
    // static registration and destroyed later; the destructor can still unregister its names.
    static Registry r;
    return r;
}

} // namespace

void ASServiceRegistry::Register(const QString& serviceName, ASServiceFactory factory) {
    Registry& r = registry();
    std::unique_lock lock(r.lock);
    r.factories.insert(qv::upTrim(serviceName), std::move(factory));
}

void ASServiceRegistry::Unregister(const QString& serviceName) {
    Registry& r = registry();
    std::unique_lock lock(r.lock);
    r.factories.remove(qv::upTrim(serviceName));
}

bool ASServiceRegistry::IsRegistered(const QString& serviceName) {
    Registry& r = registry();
    std::shared_lock lock(r.lock);
    return r.factories.contains(qv::upTrim(serviceName));
}

ASServiceFactory ASServiceRegistry::Factory(const QString& serviceName) {
    Registry& r = registry();
    std::shared_lock lock(r.lock);
    // The copy is made while the lock is held. An unknown name yields an empty std::function,
    // which Create tests before calling.
    return r.factories.value(qv::upTrim(serviceName));
}

std::unique_ptr<ASService> ASServiceRegistry::Create(const QString& serviceName, ASDBConnection* connection,
                                                     const QString& eri, ASBatchContext* context) {
    // Called outside the lock: a constructor may itself create services by name.
    const ASServiceFactory factory = Factory(serviceName);
    std::unique_ptr<ASService> service = factory ? factory(connection, eri) : nullptr;
    // The context arrives after the constructor has returned, so a service's constructor cannot
    // rely on it.
    if (service && context)
        service->setBatchContext(context);
    return service;
}

std::unique_ptr<ASService> ASServiceRegistry::CreateOrRaise(const QString& serviceName, ASDBConnection* connection,
                                                            const QString& eri, const QString& raisingClass,
                                                            ASBatchContext* context) {
    std::unique_ptr<ASService> service = Create(serviceName, connection, eri, context);
    // Null means either that the name has no factory or that its factory returned null; both get
    // the same refusal.
    if (!service)
        RefuseCreation(serviceName, raisingClass);
    return service;
}

void ASServiceRegistry::RefuseCreation(const QString& serviceName, const QString& raisingClass) {
    PCException::raise(raisingClass, serviceName, QStringLiteral("无法创建服务对象"));
}

QStringList ASServiceRegistry::Names() {
    Registry& r = registry();
    std::shared_lock lock(r.lock);
    // QHash returns its keys in no fixed order; sorting makes the list repeatable.
    QStringList names = r.factories.keys();
    names.sort();
    return names;
}

ASServiceRegistration::ASServiceRegistration(const QString& serviceName, ASServiceFactory factory)
    : names_{serviceName} {
    ASServiceRegistry::Register(serviceName, std::move(factory));
}

ASServiceRegistration::ASServiceRegistration(const QStringList& serviceNames, const ASServiceFactory& factory)
    : names_(serviceNames) {
    for (const QString& name : serviceNames)
        ASServiceRegistry::Register(name, factory);
}

ASServiceRegistration::~ASServiceRegistration() {
    for (const QString& name : names_)
        ASServiceRegistry::Unregister(name);
}

QString ASServiceRegistry::NameOfDefinition(const XMLNode& root, const QString& eri, const QString& operation,
                                            bool rest) {
    // The first match wins, so TYPE outranks the rest: a definition with TYPE " ds " gives DATASET
    // even for a web request whose operation is PROCESS.
    const QString type = qv::upTrim(root.Attributes(QStringLiteral("TYPE")));
    if (type == QLatin1String("DS"))
        return QStringLiteral("DATASET");
    if (type == QLatin1String("ED"))
        return QStringLiteral("EDIT");
    if (qv::upTrim(PCTools::ERIAttCode(eri)) == QLatin1String("DATA"))
        return QStringLiteral("DATA");
    if (!rest)
        return QString();
    // The operation is tested before SVRERI, so METAGET on a view definition gives META, not
    // BROWSER.
    const QString op = qv::upTrim(operation);
    if (op == QLatin1String("PROCESS") || op == QLatin1String("UNPROCESS"))
        return QStringLiteral("TRANJZ");
    if (op == QLatin1String("METAGET"))
        return QStringLiteral("META");
    if (qv::upTrim(root.Attributes(QStringLiteral("SVRERI"))) == QLatin1String("_PP.BWR.SVRBWR"))
        return QStringLiteral("BROWSER");
    return QString();
}

void ASServiceRegistry::RefuseHidden(const XMLNode& root, const QString& eri, const QString& raisingClass,
                                     const QString& refusal) {
    if (qv::isTrueText(root.Attributes(QStringLiteral("INVISIBLE"))))
        PCException::raise(raisingClass, eri, refusal + eri);
}

QString ASServiceRegistry::ServiceOfDefinition(PCAttributeDef* def, const QString& eri,
                                               const ASDefinitionRefusals& refusals, const QString& operation,
                                               bool rest, const std::function<void()>& check) {
    if (!def)
        PCException::raise(refusals.raisingClass, eri, refusals.missing);
    const XMLNode root = def->getSubDefNode(QString());
    RefuseHidden(root, eri, refusals.raisingClass, refusals.hidden);
    // The check runs after the hidden test and before the choice: a hidden definition is refused
    // without consulting it, and a caller it rejects does not learn whether a service exists. An
    // empty std::function would throw if called.
    if (check)
        check();
    const QString serviceName = NameOfDefinition(root, eri, operation, rest);
    if (serviceName.isEmpty())
        PCException::raise(refusals.raisingClass, eri, refusals.unsupported);
    return serviceName;
}
