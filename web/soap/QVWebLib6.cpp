// QVWebLib6: the SOAP web service IQVWebInvokerModual as an extension library of qvwebhost.
// Its web module answers "/soap…" with SOAP 1.1 (document style, UTF-8; the operation is the
// body's first element, the answer "<operation>Response" with "return" and every in/out part),
// "/wsdl…" with the hand-written WSDL, and every other path with the service page.
#include "appserver/invoker/IQVWebInvokerModual.h"
#include "appserver/invoker/QVSoapEnvelope.h"
#include "appserver/market/ASMarketplace.h"
#include "platform/Exception.h"
#include "platform/QVLog.h"
#include "web/common/QVWebExchange.h"
#include "web/common/QVWebExtension.h"
#include "web/common/QVWebLog.h"
#include "web/soap/TQVWebInvokerModualImpl.h"

#include <QStringList>

#include <cstring>

namespace {

// Goes into the portType, binding and service names of the WSDL and into the published address, so
// changing it changes what generated clients see.
const QString kInterface = QStringLiteral("IQVWebInvokerModual");

// The operations in slot order: parts only read, parts read and written back, and whether the
// result is a text (else an integer).
struct Operation {
    const char* name;
    QStringList in;
    QStringList inOut;
    bool textResult;
};

// This one table decides which operations are accepted, the order of the answer's parts, the WSDL
// and the service page. A new entry also needs a branch of its own in invoke, because a name found
// here but not tested there ends in the last branch and runs enterprises.
const QList<Operation>& operations() {
    static const QList<Operation> ops = {
        {"ExeCommands", {"asEnterpriseCode", "asPath", "asParams"}, {"asResults", "asMessage"}, false},
        {"connect", {"asEnterpriseCode", "asUserCode", "asUserPass"}, {"asUserPropertys", "asResult"}, false},
        {"disconnect", {"asEnterpriseCode", "asSessionID"}, {"asResult"}, false},
        {"exeRestfulCommand", {"asSessionID", "asERI", "asOperation", "asParams"}, {"asResult"}, false},
        {"exeRestfulCommandJson", {"asSessionID", "asERI", "asOperation", "asParams"}, {"asResult"}, false},
        {"enterprises", {}, {}, true},
    };
    return ops;
}

// Runs the operation of the request on the one implementation object.
QVSoapMessage invoke(const QVSoapMessage& request) {
    const Operation* op = nullptr;
    // Names are compared with case: "connect" is served, "Connect" is refused.
    for (const Operation& candidate : operations())
        if (request.operation == QLatin1String(candidate.name))
            op = &candidate;
    if (!op)
        throw Exception(QStringLiteral("错误的SOAP操作:") + request.operation);
    TQVWebInvokerModualImpl& impl = TQVWebInvokerModualImpl::instance();
    // The text of the first part of that name, as QVSoapMessage::value finds it, without a
    // QString made of the name.
    auto in = [&](const char* name) {
        for (const QVSoapPart& part : request.parts)
            if (part.name == QLatin1String(name))
                return part.value;
        // A part absent from the request counts as an empty text, not as an error.
        return QString();
    };
    // Starts with the values the client sent, in table order, and the calls below index it by that
    // order: for connect, out[0] is asUserPropertys and out[1] is asResult. The methods write
    // straight into these entries, so one that a method leaves alone goes back as it came.
    QStringList out;
    for (const QString& name : op->inOut)
        out.append(request.value(name));
    QString result;
    const QString name = request.operation;
    // Integer results travel as decimal text, such as "-1", which fits the xs:int that the WSDL
    // declares for them.
    if (name == QLatin1String("ExeCommands"))
        result =
            QString::number(impl.ExeCommands(in("asEnterpriseCode"), in("asPath"), in("asParams"), out[0], out[1]));
    else if (name == QLatin1String("connect"))
        result =
            QString::number(impl.connect(in("asEnterpriseCode"), in("asUserCode"), in("asUserPass"), out[0], out[1]));
    else if (name == QLatin1String("disconnect"))
        result = QString::number(impl.disconnect(in("asEnterpriseCode"), in("asSessionID"), out[0]));
    else if (name == QLatin1String("exeRestfulCommand"))
        result = QString::number(
            impl.exeRestfulCommand(in("asSessionID"), in("asERI"), in("asOperation"), in("asParams"), out[0]));
    else if (name == QLatin1String("exeRestfulCommandJson"))
        result = QString::number(
            impl.exeRestfulCommandJson(in("asSessionID"), in("asERI"), in("asOperation"), in("asParams"), out[0]));
    else
        result = impl.enterprises();

    QVSoapMessage answer;
    answer.operation = request.operation + QStringLiteral("Response");
    answer.nameSpace = IQVWebInvokerModual::Namespace;
    // The return part comes first, then the in/out parts in table order. This is the xs:sequence
    // that wsdl declares, so both places have to change together. A disconnect is answered by
    // disconnectResponse with return and asResult.
    answer.parts.append(QVSoapPart{IQVWebInvokerModual::ReturnName, result});
    for (qsizetype i = 0; i < op->inOut.size(); ++i)
        answer.parts.append(QVSoapPart{op->inOut[i], out[i]});
    return answer;
}

void serveSoap(QVWebExchange& exchange) {
    QByteArray answer;
    // Reading, running and writing share one try, so an exception from any of the three ends as a
    // fault with status 500. A method that returns -1 has not thrown: its answer is an ordinary
    // response and the status stays untouched.
    try {
        answer = QVSoapEnvelope::write(invoke(QVSoapEnvelope::read(exchange.body())));
    } catch (const std::exception& e) {
        exchange.setStatus(500);
        answer = QVSoapEnvelope::writeFault(QStringLiteral("SOAP-ENV:Server"), qv::messageOf(e));
    }
    exchange.setContent(answer, QStringLiteral("text/xml; charset=utf-8"));
}

QString baseURL(const QVWebExchange& exchange) {
    // Taken from the request, so that the published addresses use the name and port by which the
    // client reached the server; localhost stands in when the header is missing.
    QString host = exchange.header("Host");
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    return QStringLiteral("http://") + host + exchange.scriptName();
}

QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Document style, literal: each operation's request and answer are one element in the
// interface's namespace whose children are the parts, unqualified.
QString wsdl(const QString& address) {
    const QString ns = IQVWebInvokerModual::Namespace;
    QString types, messages, portOps, bindingOps;
    for (const Operation& op : operations()) {
        const QString name = QLatin1String(op.name);
        QString request, response = QStringLiteral("<xs:element name=\"return\" type=\"%1\"/>")
                                        .arg(op.textResult ? QStringLiteral("xs:string") : QStringLiteral("xs:int"));
        // In/out parts appear in both elements, because the client sends a value and gets one
        // back. For disconnect the request holds asEnterpriseCode, asSessionID and asResult, and
        // the response holds return and asResult.
        for (const QString& part : op.in + op.inOut)
            request += QStringLiteral("<xs:element name=\"%1\" type=\"xs:string\"/>").arg(part);
        for (const QString& part : op.inOut)
            response += QStringLiteral("<xs:element name=\"%1\" type=\"xs:string\"/>").arg(part);
        types += QStringLiteral("<xs:element name=\"%1\"><xs:complexType><xs:sequence>%2</xs:sequence></xs:complexType>"
                                "</xs:element>\n<xs:element name=\"%1Response\"><xs:complexType><xs:sequence>%3"
                                "</xs:sequence></xs:complexType></xs:element>\n")
                     .arg(name, request, response);
        // Each message has a single part that points to an element of the types section, so the
        // SOAP body carries just that element. Its name is what invoke reads as the operation.
        messages +=
            QStringLiteral("<message name=\"%1Request\"><part name=\"parameters\" element=\"tns:%1\"/></message>\n"
                           "<message name=\"%1Response\"><part name=\"parameters\" element=\"tns:%1Response\"/>"
                           "</message>\n")
                .arg(name);
        portOps += QStringLiteral("<operation name=\"%1\"><input message=\"tns:%1Request\"/>"
                                  "<output message=\"tns:%1Response\"/></operation>\n")
                       .arg(name);
        // The soapAction is published for clients, but serveSoap passes on the body alone, so the
        // header has no influence on which operation runs.
        bindingOps += QStringLiteral("<operation name=\"%1\"><soap:operation soapAction=\"%2\" style=\"document\"/>"
                                     "<input><soap:body use=\"literal\"/></input><output><soap:body use=\"literal\"/>"
                                     "</output></operation>\n")
                          .arg(name, IQVWebInvokerModual::SoapAction(name));
    }
    // A single arg call replaces all seven markers in one pass, so a percent sign inside an
    // inserted text, such as an encoded character in the address, is not taken for a marker.
    // Chained calls would search the inserted text again. The address is escaped because it
    // carries text from the request into an attribute.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" "
                          "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" "
                          "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:tns=\"%1\" targetNamespace=\"%1\" "
                          "name=\"%2service\">\n"
                          "<types><xs:schema targetNamespace=\"%1\" elementFormDefault=\"unqualified\">\n%3"
                          "</xs:schema></types>\n%4"
                          "<portType name=\"%2\">\n%5</portType>\n"
                          "<binding name=\"%2binding\" type=\"tns:%2\">"
                          "<soap:binding style=\"document\" transport=\"http://schemas.xmlsoap.org/soap/http\"/>\n%6"
                          "</binding>\n"
                          "<service name=\"%2service\"><port name=\"%2Port\" binding=\"tns:%2binding\">"
                          "<soap:address location=\"%7\"/></port></service>\n"
                          "</definitions>\n")
        .arg(ns, kInterface, types, messages, portOps, bindingOps, escaped(address));
}

QString servicePage(const QString& base) {
    QString rows;
    // Parts are shown in the order of the WSDL request: ExeCommands lists asEnterpriseCode,
    // asPath, asParams, asResults and asMessage.
    for (const Operation& op : operations())
        rows += QStringLiteral("<li>%1(%2)</li>")
                    .arg(QLatin1String(op.name), (op.in + op.inOut).join(QStringLiteral(", ")));
    return QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%1</title></head><body>"
                          "<h1>%1</h1><p>SOAP: %2/soap/%1</p><p><a href=\"%2/wsdl/%1\">WSDL</a></p><ul>%3</ul>"
                          "</body></html>")
        .arg(kInterface, escaped(base), rows);
}

// Whether the path lowered begins with the prefix (lower-case ASCII). Only ASCII characters
// lower to these letters and the slash, so the path's own characters are compared, lowered,
// without a lowered copy.
bool startsWithLowered(const QString& path, const char* prefix) {
    const qsizetype n = qsizetype(std::strlen(prefix));
    // Has to come before the loop, which indexes the path up to the length of the prefix.
    if (path.size() < n)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = path[i].unicode();
        // For 'S' (0x53) the offset 0x20 gives 's' (0x73), so "/SOAP/x" matches "/soap".
        // Characters from 0x80 up are refused before any folding.
        if (c >= 0x80 || (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) != char16_t(prefix[i]))
            return false;
    }
    return true;
}

// TWebModule2: the SOAP dispatcher, the WSDL publisher and the default action.
bool handle(QVWebExchange& exchange) {
    const QString path = exchange.pathInfo();
    // Only the beginning of the path is tested, so whatever follows "/soap" is accepted and
    // ignored. Each path gets one of the three answers, hence the constant true at the end.
    if (startsWithLowered(path, "/soap")) {
        serveSoap(exchange);
    } else if (startsWithLowered(path, "/wsdl")) {
        exchange.setContent(wsdl(baseURL(exchange) + QStringLiteral("/soap/") + kInterface).toUtf8(),
                            QStringLiteral("text/xml; charset=utf-8"));
    } else {
        exchange.setContent(servicePage(baseURL(exchange)).toUtf8(), QStringLiteral("text/html; charset=utf-8"));
    }
    return true;
}

} // namespace

extern "C" {

QV_WEB_EXPORT int QVWebExtensionStart(QVWebExtensionInfo* info) {
    // A host that passes null or a shorter structure gets no description, but the start still
    // succeeds.
    if (info && info->size >= sizeof(QVWebExtensionInfo))
        std::strncpy(info->description, "QVWebLib6: SOAP service IQVWebInvokerModual", sizeof(info->description) - 1);
    // Batches this library forwards to another web service wait the web library's shorter times.
    QVSoapTransport::UseWebLibraryTimeouts(true);
    return 1;
}

QV_WEB_EXPORT int QVWebExtensionRequest(QVWebControlBlock* block) {
    return qvServeWebRequest(block, lcWebSoap, handle);
}

QV_WEB_EXPORT void QVWebExtensionStop() {
    FreeMarketplace();
}

QV_WEB_EXPORT void QVWebExtensionThreadEnd() {
    ReleaseThreadConnections();
}

} // extern "C"
