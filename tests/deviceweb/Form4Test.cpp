// The tooth-position window against a page of a local HTTP server: 确认 hands back the page's
// field "tbxYw" as plain text of bounded length, the window keeps its page between readings and
// cannot be closed otherwise.
#include "devices/QVCOM/Form4.h"
#include "devices/QVCOM/QVCOMP.h"
#include "platform/QVSettings.h"
#include "tests/LocalHttpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Serves the tooth-position page on 127.0.0.1 and counts how often it was asked for.
class PageServer : public LocalHttpServer {
public:
    PageServer() {
        server().Get("/yawei.aspx", [this](const httplib::Request&, httplib::Response& res) {
            ++asked;
            res.set_content("<html><body><input id=\"tbxYw\" value=\"11 21\">"
                            "<script>alert('牙位'); confirm('?');</script></body></html>",
                            "text/html; charset=utf-8");
        });
        start();
    }
    ~PageServer() { stop(); }

    std::atomic<int> asked{0};

private:
};

QVariant runScript(QWebEnginePage* page, const QString& script) {
    auto result = std::make_shared<QVariant>();
    auto done = std::make_shared<bool>(false);
    page->runJavaScript(script, [result, done](const QVariant& v) {
        *result = v;
        *done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!*done && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return *result;
}

// Works the window once it is shown and its page has the field.
void onForm4(const std::function<void(QVCOM::Form4*)>& action) {
    QTimer::singleShot(0, [action] {
        QVCOM::Form4* form = nullptr;
        QElapsedTimer timer;
        timer.start();
        while (!(form = qobject_cast<QVCOM::Form4*>(QApplication::activeModalWidget())) && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_NE(form, nullptr);
        while (!runScript(form->Page, "document.getElementById('tbxYw') !== null").toBool() && timer.elapsed() < 60000)
            QTest::qWait(100);
        action(form);
    });
}

QVResult ask(QString& result) {
    QVCOM::QVCOMP object;
    QString str = "TYPE=6";
    return object.DeviceDataGetter(str, result);
}

TEST(Form4Test, OkHandsBackThePagesFieldAndTheWindowKeepsItsPage) {
    QTemporaryDir dir;
    qputenv("QV_REGISTRY", (dir.path() + "/registry.ini").toLocal8Bit());
    PageServer server;
    QVSettings::write("SOFTWARE/Quorvane", "ToothPositionServer", server.address());

    // The user picks teeth on the page; only 确认 ends the window.
    onForm4([](QVCOM::Form4* form) {
        EXPECT_EQ(form->windowTitle(), "牙位");
        EXPECT_EQ(form->WebBrowser1->url().path(), "/yawei.aspx");
        EXPECT_FALSE(form->close());
        QTest::keyClick(form, Qt::Key_Escape);
        EXPECT_TRUE(form->isVisible());
        runScript(form->Page, "document.getElementById('tbxYw').value = '18,17 | 26'");
        form->btnSave->click();
    });
    QString result;
    ASSERT_EQ(ask(result), S_OK);
    EXPECT_EQ(result, "18,17 | 26");

    // The page stays: the next reading shows it again without asking the server.
    onForm4([](QVCOM::Form4* form) {
        runScript(form->Page, "document.getElementById('tbxYw').value = '<b>' + 'x'.repeat(5000)");
        form->btnSave->click();
    });
    ASSERT_EQ(ask(result), S_OK);
    EXPECT_EQ(result.size(), QVCOM::Form4::MaxValueLength);
    EXPECT_TRUE(result.startsWith("<b>xxx"));
    EXPECT_EQ(server.asked.load(), 1);

    // A page without the field fails the reading.
    onForm4([](QVCOM::Form4* form) {
        runScript(form->Page, "document.getElementById('tbxYw').remove()");
        form->btnSave->click();
    });
    result = "unchanged";
    EXPECT_EQ(ask(result), QVResult(0x800A005Bu));
    EXPECT_EQ(result, "unchanged");
    QVCOM::Form4::drop();
    qunsetenv("QV_REGISTRY");
}

TEST(Form4Test, APageWhoseCertificateDoesNotHoldIsNeverShown) {
    // A server with a certificate of its own making, which no authority vouches for.
    QTemporaryDir dir;
    const QString key = dir.path() + "/key.pem", cert = dir.path() + "/cert.pem";
    ASSERT_EQ(QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                                            cert, "-days", "1", "-subj", "/CN=127.0.0.1"}),
              0);
    httplib::SSLServer server(cert.toLocal8Bit().constData(), key.toLocal8Bit().constData());
    std::atomic<int> asked{0};
    server.Get("/yawei.aspx", [&](const httplib::Request&, httplib::Response& res) {
        ++asked;
        res.set_content("<html><body><input id=\"tbxYw\" value=\"1\"></body></html>", "text/html");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::yield();

    QWebEngineView view;
    auto* page = new QVCOM::QVCOMWebPage(&view);
    view.setPage(page);
    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    view.setUrl(QUrl(QStringLiteral("https://127.0.0.1:%1/yawei.aspx").arg(port)));
    view.show();
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_FALSE(loaded.first().at(0).toBool());
    EXPECT_EQ(asked.load(), 0);
    EXPECT_FALSE(runScript(page, "document.getElementById('tbxYw') !== null").toBool());
    server.stop();
    serving.join();
}

} // namespace
