/*
 * Turns ID texts into statement parameters: split cuts and trims the list, bind passes each item
 * through wholeNumber, and placeholders writes the matching markers.
 */
#include "appserver/db/ASIDList.h"

#include "platform/Exception.h"
#include "platform/QVText.h"

namespace ASIDList {

qint64 wholeNumber(const QString& text) {
    const QString item = qv::trimStr(text);
    bool ok = false;
    const qint64 id = item.toLongLong(&ok, 10);
    if (!ok)
        throw VariantConversionError(QStringLiteral("'%1' 不是有效的整数").arg(item));
    return id;
}

QStringList split(const QString& ids) {
    QStringList items;
    const QString text = qv::trimStr(ids);
    // Without this return, splitting an empty text would give one empty item, which bind refuses,
    // instead of no items.
    if (text.isEmpty())
        return items;
    for (const QString& item : text.split(QLatin1Char('~')))
        items.append(qv::trimStr(item));
    return items;
}

ASParams bind(const QStringList& ids) {
    ASParams params;
    params.reserve(ids.size());
    // The first bad item throws, so no partial parameter list gets out.
    for (const QString& id : ids)
        params.append(PCVariant(wholeNumber(id)));
    return params;
}

QString placeholders(qsizetype n) {
    QString text;
    text.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i)
        text += i ? QStringLiteral(",?") : QStringLiteral("?");
    return text;
}

} // namespace ASIDList
