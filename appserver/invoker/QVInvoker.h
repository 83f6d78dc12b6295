#pragma once
// The invoker of an enterprise: runs a command batch (a COMMANDS text) and answers with a
// RESULTS text. A failed batch raises an error carrying the failing command's message after
// the results text has been written. Each kind of deployment registers its invoker with the
// enterprise's invoker factory under its TYPE.
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

#include <QString>

#include <memory>

class ASDBConnection;
class ASEnterprise;
class ASMarketplace;

class QVInvoker : public PCObject {
    Q_OBJECT

public:
    // The deployment node is only read by the subclasses' constructors.
    QVInvoker(ASEnterprise* enterprise, const XMLNode& deployNode);
    ~QVInvoker() override;

    virtual void ExecuteCommands(const QString& commands, QString& results) = 0;

    // A new connection to the deployment's database for work outside a batch (the server's
    // definition cache, programs that set up an installation), owned by the caller; none for
    // an invoker whose batches run elsewhere.
    virtual std::unique_ptr<ASDBConnection> CreateDBConnection();

    // Runs the batch on the invoker of the marketplace's enterprise of the code, the marketplace
    // held while it runs (the web service's ExeCommands): the lookup's "错误ERI,没有企业代码存在"
    // + code, "无法找到调用对象" + code for an enterprise without invoker.
    static void ExecuteOf(ASMarketplace* market, const QString& enterpriseCode, const QString& commands,
                          QString& results);
    // The one lookup of the invoker (not owned) of an enterprise its callers found by its code:
    // "无法找到调用对象" + the code for an enterprise without an invoker of the kind T.
    template <class T = QVInvoker> static T& Of(ASEnterprise* enterprise, const QString& enterpriseCode) {
        T* invoker = qobject_cast<T*>(invokerOf(enterprise));
        if (!invoker)
            refuseNone(enterpriseCode);
        return *invoker;
    }

    ASEnterprise* GetEnterprise() const { return enterprise_; }

protected:
    ASEnterprise* enterprise_; // not owned

private:
    static QVInvoker* invokerOf(ASEnterprise* enterprise);
    [[noreturn]] static void refuseNone(const QString& enterpriseCode);
};
