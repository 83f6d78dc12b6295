// The marketplace's HTTP calls follow redirects as a browser does and keep the cookies servers set
// for the rest of the run.
#include "ClientTestWorld.h"
#include "tests/LocalHttpServer.h"

#include <httplib.h>

#include <thread>

namespace {

// Offers one redirect chain for each case of the test. The last stop echoes the method, the
// parameter and the cookie it received, so the client's behaviour can be read from the answer.
class RedirectServer : public LocalHttpServer {
public:
    RedirectServer() {
        // The handlers capture this helper by value because they run long after the constructor
        // has returned.
        const auto answer = [](httplib::Response& r, const std::string& message) {
            r.set_content("{\"result\":\"ok\",\"message\":\"" + message + "\"}", "application/json");
        };
        server().Post("/login", [](const httplib::Request&, httplib::Response& r) {
            r.set_header("Set-Cookie", "sid=42; Path=/");
            r.set_redirect("/whoami", 302);
        });
        server().Get("/whoami", [answer](const httplib::Request& q, httplib::Response& r) {
            answer(r, "GET " + q.get_header_value("Cookie"));
        });
        // Status 307 keeps the method and the body, so /form must still get param=count by POST,
        // whereas the 302 of /login turns the POST into a GET.
        server().Post("/again", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/form", 307); });
        server().Post("/form", [answer](const httplib::Request& q, httplib::Response& r) {
            answer(r, "POST " + q.get_param_value("param") + " " + q.get_header_value("Cookie"));
        });
        server().Post("/loop", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/loop", 307); });
        start();
    }
    ~RedirectServer() { stop(); }

private:
};

} // namespace

TEST(PPMarketplaceHttpRedirect, RedirectsAreFollowedAndCookiesKept) {
    TestProfile profile;
    TestMarketplace market;
    RedirectServer server;
    // The order of the rows matters: the cookie that /again shows was set by /login, in an earlier
    // call.
    const struct {
        const char* path;
        const char* answer; // empty: an error
    } cases[] = {
        {"/login", "GET sid=42"},
        {"/again", "POST count sid=42"},
        {"/loop", ""},
    };
    for (const auto& c : cases) {
        QString answer;
        const QString error =
            errorText([&] { answer = market.HttpCall(server.url(c.path), {QStringLiteral("param=count")}); });
        EXPECT_EQ(answer, QString::fromLatin1(c.answer)) << c.path;
        // A row has to end without an error exactly when it expects an answer, so the endless
        // /loop must fail and not hang.
        EXPECT_EQ(error == QLatin1String("<no error>"), *c.answer != 0) << c.path << " " << error.toStdString();
    }
}
