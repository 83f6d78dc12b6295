#include "platform/QVLog.h"

#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QRegularExpression>

#include <exception>

Q_LOGGING_CATEGORY(lcPlatform, "qv.platform", QtInfoMsg)

namespace qv {

namespace {

const QString kMask = QStringLiteral("***");

// The value of every match whose name is secret becomes the mask; an empty value stays empty.
QString maskMatches(const QString& text, const QRegularExpression& pattern, int nameGroup, int valueGroup) {
    QString out;
    qsizetype done = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength(valueGroup) == 0 || !isSecretName(m.captured(nameGroup)))
            continue;
        out += QStringView(text).mid(done, m.capturedStart(valueGroup) - done);
        out += kMask;
        done = m.capturedEnd(valueGroup);
    }
    if (done == 0)
        return text;
    out += QStringView(text).mid(done);
    return out;
}

// Markup may arrive escaped once or more (a values text inside a message inside a log text).
#define QV_LT "(?:<|&(?:amp;)*lt;)"
#define QV_GT "(?:>|&(?:amp;)*gt;)"
#define QV_NAME "([A-Za-z_][\\w.:-]*)"

} // namespace

bool isPasswordName(const QString& name) {
    const QString n = upTrim(name);
    return n.contains(QLatin1String("PASSWORD")) || n.contains(QLatin1String("PASSWD")) ||
           n.contains(QLatin1String("PWD")) || n.endsWith(QLatin1String("PASS"));
}

bool isSecretName(const QString& name) {
    return isPasswordName(name) || upTrim(name) == QLatin1String("CONSTR");
}

QString maskSecrets(const QString& text) {
    // <NAME …>value< — the value runs to the next tag, a CDATA section included; <NAME/> has none.
    static const QRegularExpression element(
        QStringLiteral(QV_LT "\\s*" QV_NAME "[^<>]*?(?<!/)" QV_GT "((?:<!\\[CDATA\\[.*?\\]\\]>|(?!" QV_LT ").)*)"),
        QRegularExpression::DotMatchesEverythingOption);
    // NAME="value", NAME='value', NAME=&quot;value&quot; (also in SQL: password = 'x').
    static const QRegularExpression quoted(
        QStringLiteral("(?<![\\w.:-])" QV_NAME "\\s*=\\s*(\"|'|&(?:amp;)*quot;|&(?:amp;)*apos;)(.*?)\\2"),
        QRegularExpression::DotMatchesEverythingOption);
    // "name": "value" or "name": 123 (the quotes stay).
    static const QRegularExpression json(
        QStringLiteral("\"([^\"\\\\]*)\"\\s*:\\s*(\")?((?(2)(?:[^\"\\\\]|\\\\.)*|[^,}\\]\\s]+))"));
    // NAME=value up to the end of the item (connection texts: "…;Password=…;…").
    static const QRegularExpression plain(QStringLiteral("(?<![\\w.:-])" QV_NAME
                                                         "\\s*+=\\s*+(?![\"']|&(?:amp;)*(?:quot|apos);)"
                                                         "((?:(?!&(?:amp;)*lt;)[^;\\r\\n<])*)"));
    QString out = maskMatches(text, element, 1, 2);
    out = maskMatches(out, quoted, 1, 3);
    out = maskMatches(out, json, 1, 3);
    return maskMatches(out, plain, 1, 2);
}

QString caughtMessage() {
    const std::exception_ptr caught = std::current_exception();
    if (!caught)
        return QString();
    try {
        std::rethrow_exception(caught);
    } catch (const std::exception& e) {
        return messageOf(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

#undef QV_LT
#undef QV_GT
#undef QV_NAME

} // namespace qv
