/*
 * Answers a text request such as "TYPE=2,X=100,Y=50" with a text, from a source chosen by TYPE: a
 * fixed test text, the card reader, an input window or the browser window. DeviceDataGetter()
 * calls dataFor(), which resets the thread's parameters, fills them from the request and then
 * picks the source. Errors travel as exceptions up to DeviceDataGetter(), which logs them, records
 * the error information and returns a code. Parameters and reader belong to the calling thread, so
 * requests on different threads do not mix.
 */
#include "devices/QVCOM/QVCOMP.h"

#include "devices/QVCOM/Form1.h"
#include "devices/QVCOM/Form4.h"
#include "devices/QVPCDelBase/QVCardReaderDriver.h"
#include "devices/QVPCDelBase/QVDeviceLog.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QThread>

namespace QVCOM {

namespace {

QVServerModule& module() {
    static QVServerModule instance;
    return instance;
}

// The module's variables, one set per thread.
thread_local QVCardReaderModule t_reader;
thread_local ParamDictionary t_paramDict;

const QString kTestText = QStringLiteral("这是测试的数据！");

// The errors of the original run time, with their codes.
QVComponentError subscriptError() {
    return QVComponentError(QVResult(0x800A0009u), QStringLiteral("下标越界"));
}

// A position of the dictionary as a number of pixels.
int pixels(const QString& text) {
    // " 12.6 " gives 13. An empty or non-numeric text is a type mismatch and not 0, so "X=" in a
    // request fails for the types that use positions.
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        throw QVComponentError(QVResult(0x800A000Du), QStringLiteral("类型不匹配"));
    return qRound(value);
}

// Windows live on the user-interface thread of a program with a window system only.
void needWindows() {
    const QCoreApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        throw Exception(QStringLiteral("没有窗口系统，无法显示输入窗口"));
}

class QVCOMPFactory : public QVClassFactory {
public:
    std::unique_ptr<QVInterface> createInstance() override { return std::make_unique<QVCOMP>(); }
};

} // namespace

QVCOMP::QVCOMP() : lock_(module()) {}

QVCOMP::~QVCOMP() = default;

QVClassInfo QVCOMP::classInfo() {
    QVClassInfo info;
    info.progId = QString::fromLatin1(ProgID_QVCOMP);
    info.clsid = QString::fromLatin1(CLSID_QVCOMP);
    info.description = QString::fromLatin1(ProgID_QVCOMP);
    info.version = QStringLiteral("3.0");
    info.libId = QString::fromLatin1(LIBID_QVCOM);
    info.libName = QStringLiteral("QVCOM");
    return info;
}

ParamDictionary QVCOMP::DefaultParams() {
    return ParamDictionary{{QStringLiteral("TYPE"), QString()},
                           {QStringLiteral("MINPASSWORD"), QStringLiteral("0")},
                           {QStringLiteral("MAXPASSWORD"), QStringLiteral("0")},
                           {QStringLiteral("X"), QStringLiteral("0")},
                           {QStringLiteral("Y"), QStringLiteral("0")},
                           {QStringLiteral("MOVEABLE"), QStringLiteral("1")}};
}

const ParamDictionary& QVCOMP::ParamDict() {
    // The calling thread's own dictionary: empty before its first request, afterwards the values
    // of the latest one. The next request on the thread overwrites what the reference shows.
    return t_paramDict;
}

QString QVCOMP::ReadCard() {
    return t_reader.readCard(CardMode, CardSerial);
}

QString QVCOMP::dataFor(const QString& str) {
    // Starting from the defaults keeps values of an earlier request out of this one. The defaults
    // also fix which names are accepted, since the loop below changes existing entries only.
    t_paramDict = DefaultParams();
    // An empty text has no pieces; an empty piece has no parts, and naming its first part fails.
    const QStringList pieces = str.isEmpty() ? QStringList() : str.split(QLatin1Char(','));
    for (const QString& piece : pieces) {
        // "X=100" sets X, and "X=1=2" sets it to 1 because further parts are dropped. An unknown
        // name is skipped even without "=", but a known one without it raises the subscript error.
        // So does a trailing comma: "TYPE=0," splits into "TYPE=0" and an empty piece.
        const QStringList parts = piece.isEmpty() ? QStringList() : piece.split(QLatin1Char('='));
        if (parts.isEmpty())
            throw subscriptError();
        const auto key = t_paramDict.find(parts.at(0));
        if (key == t_paramDict.end())
            continue;
        if (parts.size() < 2)
            throw subscriptError();
        *key = parts.at(1);
    }
    const QString type = t_paramDict.value(QStringLiteral("TYPE"));
    if (type == QLatin1String("0"))
        return kTestText;
    if (type == QLatin1String("1")) {
        // Drops the handle left by an earlier request on this thread before the card is read.
        t_reader.ReaderHandle = -1;
        return ReadCard();
    }
    if (type == QLatin1String("2") || type == QLatin1String("4")) {
        // Positions are converted before the window check, so a bad number is reported as a type
        // mismatch even where no window could be shown.
        const int x = pixels(t_paramDict.value(QStringLiteral("X")));
        const int y = pixels(t_paramDict.value(QStringLiteral("Y")));
        needWindows();
        Form1 form(x, y);
        // A window closed by its close box is gone: asking it again would load it afresh, with
        // its first text.
        if (form.exec() != QDialog::Accepted)
            return Form1::InitialText;
        return form.Text1->toPlainText();
    }
    if (type == QLatin1String("6")) {
        needWindows();
        // Not null here: needWindows() has just checked for the QApplication that instance()
        // requires. The window outlives the request, so the next one finds the page as it was
        // left.
        Form4* form = Form4::instance();
        form->exec();
        return form->fieldValue();
    }
    // A missing or unlisted type, such as "TYPE=3", is no error: the caller gets an empty text and
    // S_OK.
    return QString();
}

QVResult QVCOMP::DeviceDataGetter(QString& str, QString& result) {
    try {
        // Assigned only when dataFor() returns, so on failure the caller's result keeps its old
        // content.
        result = dataFor(str);
    } catch (const QVComponentError& e) {
        qvWarning(lcDevices, QStringLiteral("QVCOMP: %1").arg(e.message()));
        qvcom::setErrorInfo(QString::fromLatin1(IID__QVCOMP), QString::fromLatin1(ProgID_QVCOMP), e.message());
        // Component errors keep their own code, for example 0x800A000D for a type mismatch; other
        // exceptions are reported as DISP_E_EXCEPTION.
        return e.code();
    } catch (const std::exception& e) {
        const QString message = qv::messageOf(e);
        qvWarning(lcDevices, QStringLiteral("QVCOMP: %1").arg(message));
        qvcom::setErrorInfo(QString::fromLatin1(IID__QVCOMP), QString::fromLatin1(ProgID_QVCOMP), message);
        return DISP_E_EXCEPTION;
    }
    return S_OK;
}

namespace {

QVCOMPFactory& factory() {
    // Lives as long as the library's static objects, so the entry points can hand out references
    // to it without passing on ownership.
    static QVCOMPFactory instance;
    return instance;
}

} // namespace

} // namespace QVCOM

// The component entry points.
extern "C" {

QVResult DllCanUnloadNow() {
    return QVCOM::module().canUnloadNow();
}

QVResult DllGetClassObject(const QString* classId, QVClassFactory** out) {
    // Uses the same classInfo() as registration, so the class id that is registered and the one
    // served here stay equal.
    return qvcom::getClassObject(classId, out, QVCOM::QVCOMP::classInfo(), QVCOM::factory());
}

QVResult DllRegisterServer() {
    return qvcom::registerOwnServer(QVCOM::QVCOMP::classInfo(), reinterpret_cast<const void*>(&QVCOM::factory),
                                    QStringLiteral("QVCOM"));
}

QVResult DllUnregisterServer() {
    return qvcom::unregisterOwnServer(QVCOM::QVCOMP::classInfo(), QStringLiteral("QVCOM"));
}
}
