#pragma once
// The services that batches name: one factory per service name (trimmed, upper case). Each
// subsystem registers its services when the library loads (ASServiceRegistration), so the
// invoker creates by name what has been built and refuses every other name.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ASBatchContext;
class ASDBConnection;
class ASService;
class PCAttributeDef;
class XMLNode;

using ASServiceFactory = std::function<std::unique_ptr<ASService>(ASDBConnection* connection, const QString& eri)>;

// How a caller words its refusals of a definition, each raised as raisingClass's error about the
// ERI: the whole message for an ERI without definition, the text that precedes the ERI for a
// hidden one, the whole message for one that no service serves.
struct ASDefinitionRefusals {
    QString raisingClass;
    QString missing;
    QString hidden;
    QString unsupported;
};

class ASServiceRegistry {
public:
    // Puts the factory under the name, replacing one registered before.
    static void Register(const QString& serviceName, ASServiceFactory factory);
    static void Unregister(const QString& serviceName);
    static bool IsRegistered(const QString& serviceName);
    // The factory of the name; empty when there is none.
    static ASServiceFactory Factory(const QString& serviceName);
    // A new service of the name's factory, owned by the caller, handed the batch context it runs
    // in (none: its connection's); none for a name without one. A factory's error passes on.
    static std::unique_ptr<ASService> Create(const QString& serviceName, ASDBConnection* connection, const QString& eri,
                                             ASBatchContext* context = nullptr);
    // A new service of the name, or raisingClass's error "无法创建服务对象" about the name; the
    // same refusal (RefuseCreation) for a service that is not of the kind its caller needs.
    static std::unique_ptr<ASService> CreateOrRaise(const QString& serviceName, ASDBConnection* connection,
                                                    const QString& eri, const QString& raisingClass,
                                                    ASBatchContext* context = nullptr);
    [[noreturn]] static void RefuseCreation(const QString& serviceName, const QString& raisingClass);
    static QStringList Names();

    // The one choice of the service that serves a definition (root its root node, eri its
    // attribute's ERI): TYPE "DS" the data-set service DATASET, "ED" the edit service EDIT, an
    // attribute coded DATA the data service DATA. A web front end's request (rest) is further
    // served by its operation: PROCESS and UNPROCESS the posting manager TRANJZ, METAGET the
    // metadata service META; then a view definition (SVRERI "_PP.BWR.SVRBWR") by the browser
    // service BROWSER. Empty when none serves it. Codes and names are compared trimmed, any case.
    static QString NameOfDefinition(const XMLNode& root, const QString& eri, const QString& operation = QString(),
                                    bool rest = false);
    // The one refusal of a definition hidden from callers outside the server (INVISIBLE "TRUE",
    // trimmed, any case): raises refusal followed by the ERI as raisingClass's error about eri. No
    // road serves such a definition; each words the refusal as its callers expect it.
    static void RefuseHidden(const XMLNode& root, const QString& eri, const QString& raisingClass,
                             const QString& refusal);
    // The one road from a definition to the name of the service that serves it, for the batch
    // context and the web front ends alike: def the definition of the ERI (none when it has
    // none), refused when missing or hidden; then the caller's check (a right, say), before the
    // choice; then the choice of NameOfDefinition, refused when none serves it. Each refusal as
    // the caller words it.
    static QString ServiceOfDefinition(PCAttributeDef* def, const QString& eri, const ASDefinitionRefusals& refusals,
                                       const QString& operation = QString(), bool rest = false,
                                       const std::function<void()>& check = {});
};

// Registers a factory for the life of the library that holds it (a static of that library).
class ASServiceRegistration {
public:
    ASServiceRegistration(const QString& serviceName, ASServiceFactory factory);
    // Several names for one service ("SYSTEM" and "SYS").
    ASServiceRegistration(const QStringList& serviceNames, const ASServiceFactory& factory);
    ~ASServiceRegistration();
    ASServiceRegistration(const ASServiceRegistration&) = delete;
    ASServiceRegistration& operator=(const ASServiceRegistration&) = delete;

private:
    QStringList names_;
};

// A factory for a service class constructed from the connection and the ERI.
template <typename T> ASServiceFactory ASServiceFactoryOf() {
    return [](ASDBConnection* connection, const QString& eri) -> std::unique_ptr<ASService> {
        return std::make_unique<T>(connection, eri);
    };
}
