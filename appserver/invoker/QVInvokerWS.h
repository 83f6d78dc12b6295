#pragma once
// The invoker of a web-service deployment ("WS"): sends each batch to the web service at the
// deployment's URL (operation ExeCommands of IQVWebInvokerModual), compressed when the
// enterprise's entry says COMPRESS="TRUE", and answers as a database invoker would: the results
// text, and an error when the batch failed there ("服务器返回错误信息如下:" and its message).
#include "appserver/invoker/QVInvoker.h"

#include <QString>

class QVInvokerWS : public QVInvoker {
    Q_OBJECT

public:
    // Reads the URL of the deployment node, trimmed.
    QVInvokerWS(ASEnterprise* enterprise, const XMLNode& deployNode);
    ~QVInvokerWS() override;

    void ExecuteCommands(const QString& commands, QString& results) override;
    // Sends a batch to the address under the enterprise code "QVHOME6", never compressed.
    static void ExecuteCommands(const QString& url, const QString& commands, QString& results);
    // One call of the service: compressed when the options text is not empty. The results text
    // reaches the caller whatever the service answered; an answer below 0 raises its message. A
    // call that fails before the service answers raises and leaves the results as they were.
    static void WebSvrCall(const QString& url, const QString& enterpriseCode, const QString& commands, QString& results,
                           const QString& options);

    QString GetURL() const { return url_; }

    // Makes this the enterprises' web-service invoker (done when the library loads).
    static void InstallFactory();

private:
    QString url_;
};
