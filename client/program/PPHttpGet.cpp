/*
 * Sends a GET and follows redirects itself, one request per turn of the loop, so that each address
 * has its scheme and host checked before it is asked. The status decides whether the body goes to
 * the sink, and the sink can stop the transfer. False can come after pieces were delivered, so a
 * caller must discard them on failure.
 */
#include "client/program/PPHttpGet.h"

#include <QString>

#include <httplib.h>

namespace {

// Hop 0 is the first request, so at most six are sent; a sixth redirect ends in false.
constexpr int kRedirects = 5;
// Applies to the connection and to each wait for data, not to the whole transfer.
constexpr int kTimeoutSeconds = 30;

} // namespace

bool PPHttpGet(QUrl url, const std::function<bool(const char* data, std::size_t length)>& sink) {
    for (int hop = 0; hop <= kRedirects; ++hop) {
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            return false;
        const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
        httplib::Client client(
            (scheme + QStringLiteral("://") + url.host() + QLatin1Char(':') + QString::number(port)).toStdString());
        client.enable_server_certificate_verification(true);
        client.set_connection_timeout(kTimeoutSeconds, 0);
        client.set_read_timeout(kTimeoutSeconds, 0);
        QString path = url.path(QUrl::FullyEncoded);
        if (path.isEmpty())
            path = QStringLiteral("/");
        if (url.hasQuery())
            path += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
        bool accepted = true;
        bool body = false;
        const auto result = client.Get(
            path.toStdString(), httplib::Headers{},
            [&](const httplib::Response& response) {
                body = response.status >= 200 && response.status < 300;
                // True for redirects and errors too, so that the transfer completes and the status
                // can be judged below.
                return true;
            },
            [&](const char* data, size_t length) {
                // Only a good answer's body reaches the sink.
                if (body)
                    accepted = sink(data, length);
                return accepted;
            });
        if (!result || !accepted)
            return false;
        if (result->status >= 300 && result->status < 400 && result->has_header("Location")) {
            const QUrl next = url.resolved(QUrl(QString::fromStdString(result->get_header_value("Location"))));
            if (scheme == QLatin1String("https") && next.scheme().toLower() != QLatin1String("https"))
                return false;
            url = next;
            continue;
        }
        return result->status >= 200 && result->status < 300;
    }
    return false;
}
