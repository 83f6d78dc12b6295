/*
 * Carries out the operations of the SOAP interface by forwarding them to the marketplace,
 * QVInvoker and the shared QVWebRest layer. The methods with an int result return 1 on success and
 * -1 for a failure they caught, whose text goes into an output argument; enterprises returns its
 * text directly. Both REST methods run through restful and differ in the kind of answer they ask
 * for. restful catches QVWebRest::Failure alone, while the other int methods catch Exception.
 */
#include "web/soap/TQVWebInvokerModualImpl.h"

#include "appserver/invoker/QVInvoker.h"
#include "appserver/market/ASMarketplace.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"
#include "web/common/QVWebLogin.h"
#include "web/common/QVWebRestDispatch.h"

TQVWebInvokerModualImpl& TQVWebInvokerModualImpl::instance() {
    static TQVWebInvokerModualImpl impl;
    return impl;
}

int TQVWebInvokerModualImpl::ExeCommands(const QString& asEnterpriseCode, const QString& asPath,
                                         const QString& asParams, QString& asResults, QString& asMessage) {
    Q_UNUSED(asPath);
    // On entry asMessage serves as a flag: any text in it means that asParams is packed and the
    // results are to be packed too. It has to be read here, before the catch block puts the error
    // text into it.
    const bool compressed = !asMessage.isEmpty();
    QString results;
    try {
        ASMarketplace* market = GetWSMarketplace();
        // A blank code asks for the list of enterprises; no command is executed.
        if (qv::trimStr(asEnterpriseCode).isEmpty()) {
            asResults = market->GetAvailableEnterprises();
            return 1;
        }
        const QString commands = compressed ? PCTools::DeCompressStrForWS(asParams) : asParams;
        QVInvoker::ExecuteOf(market, asEnterpriseCode, commands, results);
        asResults = compressed ? PCTools::CompressStrForWS(results) : results;
        return 1;
    } catch (const Exception& e) {
        asMessage = QVWebRest::errorPrefix() + QStringLiteral("\r\n") + e.message();
        // results is declared outside the try so that whatever the batch had written before the
        // exception still goes back, in the form the caller expects.
        asResults = compressed ? PCTools::CompressStrForWS(results) : results;
        return -1;
    }
}

int TQVWebInvokerModualImpl::connect(const QString& asEnterpriseCode, const QString& asUserCode,
                                     const QString& asUserPass, QString& asUserPropertys, QString& asResult) {
    // Errors of the enterprise lookup are answered like those of the login.
    try {
        // asResult carries either outcome, the session or the error text, so the caller needs the
        // return value to tell them apart.
        asResult = QVWebRest::Connect(asEnterpriseCode, asUserCode, asUserPass, asUserPropertys);
        return 1;
    } catch (const Exception& e) {
        asResult = QVWebRest::errorPrefix() + QStringLiteral("\r") + e.message();
        return -1;
    }
}

int TQVWebInvokerModualImpl::disconnect(const QString& asEnterpriseCode, const QString& asSessionID,
                                        QString& asResult) {
    try {
        // On success asResult keeps what the caller passed in.
        QVWebRest::Disconnect(asEnterpriseCode, asSessionID);
        return 1;
    } catch (const Exception& e) {
        asResult = QVWebRest::errorPrefix() + QStringLiteral("\r") + e.message();
        return -1;
    }
}

int TQVWebInvokerModualImpl::restful(const QString& asSessionID, const QString& asERI, const QString& asOperation,
                                     const QString& asParams, QString& asResult, bool json) {
    // The two empty texts are page and rows, for which this interface has no parts.
    const QVWebRest::Request request{asSessionID, asERI, asOperation, asParams, QString(), QString()};
    try {
        // RunRestfulCommand gets one target and null for the other. asResult is assigned only
        // after it returns, so a Failure leaves no partial answer there.
        if (json) {
            Json::Value answer(Json::objectValue);
            QVWebRest::RunRestfulCommand(QVWebRest::FrontEnd::Soap, request, &answer, nullptr);
            asResult = QString::fromStdString(QVWebRest::styled(answer));
        } else {
            QString answer;
            QVWebRest::RunRestfulCommand(QVWebRest::FrontEnd::Soap, request, nullptr, &answer);
            asResult = answer;
        }
        return 1;
    } catch (const QVWebRest::Failure& e) {
        asResult = QVWebRest::errorPrefix() + e.message();
        return -1;
    }
}

int TQVWebInvokerModualImpl::exeRestfulCommand(const QString& asSessionID, const QString& asERI,
                                               const QString& asOperation, const QString& asParams, QString& asResult) {
    return restful(asSessionID, asERI, asOperation, asParams, asResult, false);
}

int TQVWebInvokerModualImpl::exeRestfulCommandJson(const QString& asSessionID, const QString& asERI,
                                                   const QString& asOperation, const QString& asParams,
                                                   QString& asResult) {
    return restful(asSessionID, asERI, asOperation, asParams, asResult, true);
}

QString TQVWebInvokerModualImpl::enterprises() {
    return GetWSMarketplace()->GetAvailableEnterprises();
}
