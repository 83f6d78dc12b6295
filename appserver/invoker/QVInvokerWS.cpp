/*
 * Forwards a command batch to a remote web service and turns the integer answer into results or an
 * exception. Both ExecuteCommands overloads end in WebSvrCall: the member one supplies the
 * deployment's URL and the enterprise's code, the static one a caller's URL and a fixed code.
 * Loading the library registers the factory through which an ASEnterprise gets this invoker.
 */
#include "appserver/invoker/QVInvokerWS.h"

#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/invoker/IQVWebInvokerModual.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <optional>

namespace {

// Initialized for its side effect: the factory is registered during static initialization, with no
// explicit call.
const bool factoryInstalled = [] {
    QVInvokerWS::InstallFactory();
    return true;
}();

} // namespace

void QVInvokerWS::InstallFactory() {
    ASEnterprise::setInvokerFactory(QStringLiteral("WS"), [](ASEnterprise* enterprise, const XMLNode& deployNode) {
        return makeEnterprisePart<QVInvoker>(std::make_unique<QVInvokerWS>(enterprise, deployNode));
    });
}

QVInvokerWS::QVInvokerWS(ASEnterprise* enterprise, const XMLNode& deployNode)
    : QVInvoker(enterprise, deployNode), url_(qv::trimStr(deployNode.Attributes(QStringLiteral("URL")))) {
    Q_UNUSED(factoryInstalled);
}

QVInvokerWS::~QVInvokerWS() = default;

void QVInvokerWS::ExecuteCommands(const QString& commands, QString& results) {
    // Without an enterprise the batch goes out uncompressed and under an empty code.
    const QString options = enterprise_ && enterprise_->getCompress() ? QStringLiteral("COMPRESS=TRUE") : QString();
    WebSvrCall(url_, enterprise_ ? enterprise_->getCode() : QString(), commands, results, options);
}

void QVInvokerWS::ExecuteCommands(const QString& url, const QString& commands, QString& results) {
    WebSvrCall(url, QStringLiteral("QVHOME6"), commands, results, QString());
}

void QVInvokerWS::WebSvrCall(const QString& url, const QString& enterpriseCode, const QString& commands,
                             QString& results, const QString& options) {
    const bool compress = !options.isEmpty();
    QString answerResults = results;
    // Carries the options in and the text raised for a negative answer out.
    QString message = options;
    // A failure before the service answers passes on as it is, the caller's results untouched.
    const int answer =
        GetIQVWebInvokerModual(false, url)
            ->ExeCommands(enterpriseCode, QStringLiteral("SYS"),
                          compress ? PCTools::CompressStrForWS(commands) : commands, answerResults, message);
    // Held back so that the service's own error wins: with answer -1 and undecodable results, the
    // caller gets message, not the decompression error.
    std::optional<Exception> unreadable;
    if (compress) {
        try {
            answerResults = PCTools::DeCompressStrForWS(answerResults);
        } catch (const Exception& e) {
            unreadable = e;
        }
    }
    // Assigned before either throw, so a failed batch still delivers its results; undecodable ones
    // leave the caller's text unchanged.
    if (!unreadable)
        results = answerResults;
    if (answer < 0)
        throw Exception(message);
    if (unreadable)
        throw *unreadable;
}
