#pragma once
// The client side of the web service's SOAP interface: the interface as the client declares it,
// the transport that carries its calls over HTTP or HTTPS, and the factory of a proxy for an
// address. The operations' namespace, SOAP action and return name are those the service was
// registered with, so any server of that interface answers.
#include <QByteArray>
#include <QString>

#include <memory>

class IQVWebInvokerModual {
public:
    virtual ~IQVWebInvokerModual() = default;

    virtual int ExeCommands(const QString& asEnterpriseCode, const QString& asPath, const QString& asParams,
                            QString& asResults, QString& asMessage) = 0;
    virtual int connect(const QString& asEnterpriseCode, const QString& asUserCode, const QString& asUserPass,
                        QString& asUserPropertys, QString& asResult) = 0;
    virtual int disconnect(const QString& asEnterpriseCode, const QString& asSessionID, QString& asResult) = 0;
    virtual int exeRestfulCommand(const QString& asSessionID, const QString& asERI, const QString& asOperation,
                                  const QString& asParams, QString& asResult) = 0;
    virtual int exeRestfulCommandJson(const QString& asSessionID, const QString& asERI, const QString& asOperation,
                                      const QString& asParams, QString& asResult) = 0;
    virtual QString enterprises() = 0;

    // The registration of the interface.
    static const QString Namespace;    // "urn:QVWebInvokerModual-IQVWebInvokerModual"
    static const QString WSDLEncoding; // "utf-8"
    static const QString ReturnName;   // the answer on the wire: "return"
    static QString SoapAction(const QString& operationName);
};

// Carries SOAP calls to a service URL (http or https; certificates verified) with the time
// limits of the web node, over connections the process keeps open between calls in quick
// succession (each call has one to itself). In WSDL mode the calls go to the service address that the WSDL
// location names (its "/wsdl/" path as "/soap/"); no WSDL is fetched. A largest single post has
// no meaning here: a body always goes as one request.
class QVSoapTransport {
public:
    QVSoapTransport();
    virtual ~QVSoapTransport() = default;

    QString URL;
    QString WSDLLocation;
    QString Service;
    QString Port;
    int SendTimeout;    // ms
    int ConnectTimeout; // ms
    int ReceiveTimeout; // ms

    // The address the calls go to.
    QString ServiceAddress() const;
    // Posts the envelope with its SOAP action and gives the answer's body (a fault's too); a
    // transport failure or an answer that is no SOAP message raises.
    virtual QByteArray Post(const QString& soapAction, const QByteArray& envelope);

    // The time limits new transports take: the client's (send 600 s, connect 300 s, receive
    // 6000 s) or, for a web library, the shorter set (60 s, 30 s, 600 s).
    static void UseWebLibraryTimeouts(bool on);
};

// A proxy for the address (empty: the web service on this computer, at its WSDL or its SOAP
// path), over the transport given or one of its own; the proxy keeps its transport.
std::unique_ptr<IQVWebInvokerModual> GetIQVWebInvokerModual(bool useWSDL = false, const QString& addr = QString(),
                                                            std::shared_ptr<QVSoapTransport> transport = nullptr);
