/*
 * Turns a link definition into an address in one pass from left to right: literal text is copied,
 * and each expression is evaluated and encoded. The definition is checked before any value is
 * fetched and the finished address again afterwards; failing either check gives an empty text,
 * which Show() takes as a reason to show nothing.
 */
#include "client/edit/form/PPEditLinkAddress.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/QVECTools.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

// The scheme and host written in the definition, up to where the path, query or fragment starts.
bool hostComesFirst(const QString& definition) {
    static const QRegularExpression authority(QStringLiteral("^\\s*https?://[^/?#{}]+(?:[/?#]|\\s*$)"),
                                              QRegularExpression::CaseInsensitiveOption);
    return authority.match(definition).hasMatch();
}

bool opens(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

QString PPEditLinkAddress::Fill(const QString& definition, const std::function<QString(const QString&)>& valueOf) {
    if (!hostComesFirst(definition))
        return QString();
    QString address;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = definition.indexOf(QLatin1Char('{'), from);
        if (open < 0) {
            address += definition.mid(from);
            break;
        }
        const qsizetype close = definition.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            throw PPException(QStringLiteral("表达式没有关闭位置在") +
                                  QString::number(address.size() + (open - from) + 1) + QStringLiteral(" 内容是:") +
                                  address + definition.mid(from),
                              nullptr);
        address += definition.mid(from, open - from);
        // Encoding also covers separators, so the value "a/b&c" becomes "a%2Fb%26c" and adds no
        // path step or query item.
        address += QString::fromLatin1(QUrl::toPercentEncoding(valueOf(definition.mid(open + 1, close - open - 1))));
        from = close + 1;
    }
    // The host pattern accepts leading blanks, which the strict parse in opens() would reject.
    address = address.trimmed();
    return opens(address) ? address : QString();
}

QString PPEditLinkAddress::Fill(const QString& definition, PPDomainDataSetSvr* service) {
    // Without a brace the value function is never called, so a fixed address works even with no
    // service.
    if (!definition.contains(QLatin1Char('{')))
        return Fill(definition, [](const QString&) { return QString(); });
    if (!service)
        return QString();
    return Fill(definition,
                [service](const QString& expression) { return VariantToStr(service->GetValues(expression)); });
}

bool PPEditLinkAddress::Show(PPMarketplace* marketplace, const QString& title, const QString& definition, int height,
                             int width, PPDomainDataSetSvr* service) {
    const QString address = Fill(definition, service);
    if (address.isEmpty() || !marketplace)
        return false;
    marketplace->showWebPage(title, address, height, width);
    return true;
}
