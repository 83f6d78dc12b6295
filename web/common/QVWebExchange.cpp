/*
 * Turns the host's C control block into Qt texts for a handler and passes the answer back through
 * the block's status and call-backs. qvServeWebRequest wraps the block in an exchange, runs the
 * handler and turns its result or exception into the host's return code. Null request pointers and
 * call-backs are tolerated throughout.
 */
#include "web/common/QVWebExchange.h"

#include "platform/Exception.h"
#include "platform/QVLog.h"
#include "platform/QVText.h"

#include <cstring>

// Keeps only the pointer, so the block must outlive the exchange.
QVWebExchange::QVWebExchange(QVWebControlBlock* block) : block_(block) {}

QString QVWebExchange::method() const {
    return QString::fromLatin1(block_->method ? block_->method : "").toUpper();
}

QString QVWebExchange::pathInfo() const {
    return QString::fromUtf8(block_->pathInfo ? block_->pathInfo : "/");
}

QString QVWebExchange::scriptName() const {
    return QString::fromUtf8(block_->scriptName ? block_->scriptName : "");
}

QByteArray QVWebExchange::body() const {
    return block_->body ? QByteArray(block_->body, qsizetype(block_->bodyLength)) : QByteArray();
}

QString QVWebExchange::header(const char* name) const {
    const char* value = block_->getHeader ? block_->getHeader(block_->host, name) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

// Parses on the first call and keeps the list, so later calls only search it. The first match
// wins: with "a=1&A=2", "a" gives "1".
QString QVWebExchange::field(const QString& name) const {
    if (!fields_)
        fields_ = parseFields(
            method() == QLatin1String("GET") ? QByteArray(block_->queryString ? block_->queryString : "") : body());
    for (const auto& [key, value] : *fields_)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QString();
}

void QVWebExchange::setStatus(int status) {
    block_->status = status;
}

void QVWebExchange::setHeader(const QString& name, const QString& value) {
    // The UTF-8 buffers are temporaries that live only until the call returns.
    if (block_->setHeader)
        block_->setHeader(block_->host, name.toUtf8().constData(), value.toUtf8().constData());
}

void QVWebExchange::setContent(const QByteArray& content, const QString& contentType) {
    setHeader(QStringLiteral("Content-Type"), contentType);
    if (block_->writeContent)
        block_->writeContent(block_->host, content.constData(), size_t(content.size()));
}

// Splits before decoding, so an escaped "&" or "=" stays inside its part. "a=1&&b&c=x=y" gives
// a="1", b="" and c="x=y".
QList<std::pair<QString, QString>> QVWebExchange::parseFields(const QByteArray& text) {
    QList<std::pair<QString, QString>> fields;
    // A part holding neither '+' nor '%' is its own text, as most names are.
    const auto decode = [](const char* part, qsizetype length) {
        if (!std::memchr(part, '+', size_t(length)) && !std::memchr(part, '%', size_t(length)))
            return qv::fromGB(part, length);
        QByteArray bytes(part, length);
        // "+" is replaced before the escapes are decoded, so "a+b%2Bc" becomes "a b+c" and keeps
        // its real plus.
        return qv::fromGB(QByteArray::fromPercentEncoding(bytes.replace('+', ' ')));
    };
    const char* const data = text.constData();
    const qsizetype size = text.size();
    for (qsizetype from = 0; from < size;) {
        qsizetype end = text.indexOf('&', from);
        if (end < 0)
            end = size;
        const char* item = data + from;
        const qsizetype length = end - from;
        if (length > 0) {
            const auto* eq = static_cast<const char*>(std::memchr(item, '=', size_t(length)));
            // For "ab=cde" the name has 2 bytes and the value 6 - 2 - 1 = 3.
            if (eq)
                fields.append({decode(item, eq - item), decode(eq + 1, length - (eq - item) - 1)});
            else
                fields.append({decode(item, length), QString()});
        }
        // After the last item this is size + 1, which ends the loop.
        from = end + 1;
    }
    return fields;
}

int qvServeWebRequest(QVWebControlBlock* block, const QLoggingCategory& (*category)(),
                      const std::function<bool(QVWebExchange&)>& handler) {
    // A smaller block comes from a host that lacks some of the fields read here.
    if (!block || block->size < sizeof(QVWebControlBlock))
        return 0;
    QVWebExchange exchange(block);
    try {
        return handler(exchange) ? 1 : 0;
    } catch (const std::exception& e) {
        const QString message = qv::messageOf(e);
        qvInfo(category,
               QStringLiteral("unhandled error on %1 %2: %3").arg(exchange.method(), exchange.pathInfo(), message));
        exchange.setStatus(500);
        exchange.setContent(message.toUtf8(), QStringLiteral("text/plain; charset=utf-8"));
        // 1 although the handler failed: 0 would make the host answer 404 instead of this 500.
        return 1;
    }
}
