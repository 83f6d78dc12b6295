#pragma once
// The web service's side of IQVWebInvokerModual: command batches for "WS" deployments, log-in
// and log-off, single REST requests and the list of enterprises, all on the process's web
// marketplace. It keeps no state; every request of the process shares the one object.
#include "appserver/invoker/IQVWebInvokerModual.h"

class TQVWebInvokerModualImpl : public IQVWebInvokerModual {
public:
    // The one object, made by the first call (made once even when first requests race).
    static TQVWebInvokerModualImpl& instance();

    int ExeCommands(const QString& asEnterpriseCode, const QString& asPath, const QString& asParams, QString& asResults,
                    QString& asMessage) override;
    int connect(const QString& asEnterpriseCode, const QString& asUserCode, const QString& asUserPass,
                QString& asUserPropertys, QString& asResult) override;
    int disconnect(const QString& asEnterpriseCode, const QString& asSessionID, QString& asResult) override;
    // Errors of the enterprise lookup are not answered here: they leave as errors (a SOAP fault).
    int exeRestfulCommand(const QString& asSessionID, const QString& asERI, const QString& asOperation,
                          const QString& asParams, QString& asResult) override;
    int exeRestfulCommandJson(const QString& asSessionID, const QString& asERI, const QString& asOperation,
                              const QString& asParams, QString& asResult) override;
    QString enterprises() override;

private:
    TQVWebInvokerModualImpl() = default;
    int restful(const QString& asSessionID, const QString& asERI, const QString& asOperation, const QString& asParams,
                QString& asResult, bool json);
};
