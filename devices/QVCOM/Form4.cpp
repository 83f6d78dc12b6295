/*
 * Keeps one browser window for the whole program and reads a field out of its page.
 * Form4::instance() makes the window and starts loading the configured address; the caller then
 * runs exec() and, once the user has confirmed, fieldValue() asks the page by script and waits for
 * the answer in a local event loop. The page object logs main-frame navigation, refuses bad
 * certificates and suppresses script dialogs.
 */
#include "devices/QVCOM/Form4.h"

#include "core/tools/PCTools.h"
#include "devices/QVPCDelBase/QVDeviceLog.h"
#include "platform/QVComponent.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineView>

#include <memory>

namespace QVCOM {

namespace {

// Becomes null by itself when the window is deleted, which is how instance() knows to build a new
// one after drop().
QPointer<Form4> s_form;

} // namespace

QVCOMWebPage::QVCOMWebPage(QObject* parent) : QWebEnginePage(parent) {
    connect(this, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError& error) {
        // A page whose certificate does not hold is never shown.
        qvWarning(lcDevices, QStringLiteral("tooth-position page refused: %1 (%2)")
                                 .arg(error.url().toString(QUrl::RemoveUserInfo), error.description()));
        // The handler receives a const reference, but rejectCertificate() is not const. Copies
        // refer to the same pending error, so rejecting the copy refuses the load.
        QWebEngineCertificateError refused = error;
        refused.rejectCertificate();
    });
}

bool QVCOMWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    if (isMainFrame) {
        qvInfo(lcDevices, QStringLiteral("tooth-position page goes to %1").arg(url.toString(QUrl::RemoveUserInfo)));
        // The hook only observes: the request is accepted whatever it does. Navigation in
        // sub-frames is neither logged nor reported.
        if (OnNavigate)
            OnNavigate(url);
    }
    return true;
}

void QVCOMWebPage::javaScriptAlert(const QUrl&, const QString&) {}

bool QVCOMWebPage::javaScriptConfirm(const QUrl&, const QString&) {
    return false;
}

bool QVCOMWebPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) {
    return false;
}

Form4* Form4::instance() {
    if (!s_form) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return nullptr;
        s_form = new Form4;
        // The browser engine must still be there when the page goes: before the application
        // object does (a program that never quits leaves the window to the end of the process).
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &Form4::drop);
        // The setting is read only when the window is made. Without a usable address the window
        // still appears, with no page, and a corrected setting takes effect only after drop() or a
        // restart.
        const QUrl address = pageAddress();
        if (address.isEmpty())
            qvWarning(lcDevices, QStringLiteral("tooth-position server not set (ToothPositionServer)"));
        else
            s_form->WebBrowser1->setUrl(address);
    }
    return s_form;
}

void Form4::drop() {
    delete s_form.data();
}

QUrl Form4::pageAddress() {
    QString server = PCTools::GetRegItem(QStringLiteral("ToothPositionServer")).trimmed();
    if (server.isEmpty())
        return QUrl();
    if (!server.contains(QStringLiteral("://")))
        server = QStringLiteral("https://") + server;
    QUrl url(server, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QUrl();
    url.setPath(QStringLiteral("/yawei.aspx"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

Form4::Form4() : QDialog(nullptr) {
    setWindowTitle(QStringLiteral("牙位"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    WebBrowser1 = new QWebEngineView(this);
    Page = new QVCOMWebPage(WebBrowser1);
    WebBrowser1->setPage(Page);
    btnSave = new QPushButton(QStringLiteral("确认"), this);
    // Otherwise the dialog could press the button on Enter and end the window while the user is
    // still working in the page.
    btnSave->setAutoDefault(false);
    connect(btnSave, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WebBrowser1, 1);
    layout->addLayout(buttons);
    resize(640, 480);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void Form4::keyPressEvent(QKeyEvent* event) {
    // QDialog would treat Escape as reject() and hide the window without a confirmation.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Form4::closeEvent(QCloseEvent* event) {
    // Only 确认 ends the window.
    event->ignore();
}

QString Form4::fieldValue() {
    // The answer may come after this call gave up waiting: it then lands in shared state only.
    struct Answer {
        bool answered = false;
        bool found = false;
        QString value;
        // Points at the loop on the caller's stack, so it must be null before that loop is gone.
        QEventLoop* wait = nullptr;
    };
    const auto answer = std::make_shared<Answer>();
    QEventLoop wait;
    answer->wait = &wait;
    Page->runJavaScript(
        QStringLiteral("(function(){var e=document.getElementById('tbxYw');"
                       "return e ? [true, String(e.value === undefined ? '' : e.value)] : [false];})()"),
        [answer](const QVariant& result) {
            // The script returns [true, "18"] for a field holding 18 and [false] when the element
            // is missing; value(1) is then simply empty.
            const QVariantList list = result.toList();
            answer->found = !list.isEmpty() && list.at(0).toBool();
            answer->value = list.value(1).toString();
            answer->answered = true;
            if (answer->wait)
                answer->wait->quit();
        });
    // Gives up after 10 seconds. With the loop as context object, the timer cannot fire once the
    // loop is destroyed.
    QTimer::singleShot(10000, &wait, &QEventLoop::quit);
    // Had the answer already come, its quit() would have had no effect on a loop not yet running,
    // and exec() would wait for the full timeout.
    if (!answer->answered)
        wait.exec();
    answer->wait = nullptr;
    // No answer in time and no such field raise the same error.
    if (!answer->answered || !answer->found)
        throw QVComponentError(QVResult(0x800A005Bu), QStringLiteral("对象变量或 With 块变量未设置"));
    // Data for the record's field only: plain text of bounded length.
    return answer->value.left(MaxValueLength);
}

} // namespace QVCOM
