#pragma once
// One request of the host as an extension library sees it: the request's parts and form fields
// as texts, and the answer, which goes back through the control block when the exchange ends.
#include "web/common/QVWebExtension.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QVWebExchange {
public:
    explicit QVWebExchange(QVWebControlBlock* block);
    QVWebExchange(const QVWebExchange&) = delete;
    QVWebExchange& operator=(const QVWebExchange&) = delete;

    // Upper case.
    QString method() const;
    QString pathInfo() const;
    QString scriptName() const;
    QByteArray body() const;
    // "" when the request has no such header.
    QString header(const char* name) const;
    // A form field by name (any case), "" when missing: from the query string for GET, from the
    // URL-encoded body for every other method. Values are read as GB18030 bytes.
    QString field(const QString& name) const;

    void setStatus(int status);
    void setHeader(const QString& name, const QString& value);
    void setContent(const QByteArray& content, const QString& contentType);

    // "a=1&b=%C4%E3" as names and values: "+" is a space, escapes are bytes, read as GB18030.
    static QList<std::pair<QString, QString>> parseFields(const QByteArray& text);

private:
    QVWebControlBlock* block_;
    mutable std::optional<QList<std::pair<QString, QString>>> fields_;
};

// Runs a library's handler for one request. An error that the handler does not catch is
// answered as a web framework answers one: status 500 with the message as plain text.
int qvServeWebRequest(QVWebControlBlock* block, const QLoggingCategory& (*category)(),
                      const std::function<bool(QVWebExchange&)>& handler);
