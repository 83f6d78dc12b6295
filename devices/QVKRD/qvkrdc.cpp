#include "devices/QVKRD/qvkrdc.h"

#include "devices/QVKRD/Form1.h"
#include "devices/QVPCDelBase/QVCardReaderDriver.h"
#include "devices/QVPCDelBase/QVDeviceLog.h"

#include <QApplication>
#include <QLineEdit>
#include <QThread>

namespace QVKRD {

namespace {

QVServerModule& module() {
    static QVServerModule instance;
    return instance;
}

// The module's reader variables, one set per thread.
thread_local QVCardReaderModule t_reader;

class qvkrdcFactory : public QVClassFactory {
public:
    std::unique_ptr<QVInterface> createInstance() override { return std::make_unique<qvkrdc>(); }
};

qvkrdcFactory& factory() {
    static qvkrdcFactory instance;
    return instance;
}

} // namespace

qvkrdc::qvkrdc() : lock_(module()) {}

qvkrdc::~qvkrdc() = default;

QVClassInfo qvkrdc::classInfo() {
    QVClassInfo info;
    info.progId = QString::fromLatin1(ProgID_qvkrdc);
    info.clsid = QString::fromLatin1(CLSID_qvkrdc);
    info.description = QString::fromLatin1(ProgID_qvkrdc);
    info.version = QStringLiteral("1.0");
    info.libId = QString::fromLatin1(LIBID_QVKRD);
    info.libName = QStringLiteral("QVKRD");
    return info;
}

QVResult qvkrdc::failed(const std::exception& e) {
    const QString message = qv::messageOf(e);
    qvWarning(lcDevices, QStringLiteral("qvkrdc: %1").arg(message));
    qvcom::setErrorInfo(QString::fromLatin1(IID__qvkrdc), QString::fromLatin1(ProgID_qvkrdc), message);
    const auto* coded = dynamic_cast<const QVComponentError*>(&e);
    return coded ? coded->code() : DISP_E_EXCEPTION;
}

QString qvkrdc::typedText() {
    // Windows live on the user-interface thread of a program with a window system only.
    const QCoreApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        throw Exception(QStringLiteral("没有窗口系统，无法显示输入窗口"));
    FormDone = -1;
    Form1 form;
    form.exec();
    // Only 确定 ends the wait; a window closed through closepro ends it too (with the text a
    // fresh window has), where waiting on would never end.
    while (FormDone != 1 && !form.closedByRequest())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return form.closedByRequest() ? QString() : form.Text1->text();
}

QVResult qvkrdc::DeviceDataGetter(qint16& i, QString& result) {
    try {
        switch (i) {
        case 1:
            t_reader.ReaderHandle = -1;
            result = t_reader.readCard(CardMode, CardSerial);
            break;
        case 2:
            result = QStringLiteral("这是测试的数据！");
            break;
        case 4:
            result = typedText();
            break;
        default:
            result = QString();
        }
    } catch (const std::exception& e) {
        return failed(e);
    }
    return S_OK;
}

QVResult qvkrdc::closepro(QString& name, PCVariant& result) {
    // Posted, as a close request is, to the thread of the windows; and only to this component's
    // windows: another program's window of the same title is no concern of a card reader.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app,
            [title = name] {
                for (const QPointer<Form1>& window : Form1::openWindows())
                    if (window && window->windowTitle() == title)
                        window->closeByRequest();
            },
            Qt::QueuedConnection);
    }
    result = PCVariant();
    return S_OK;
}

QVResult qvkrdc::qvReadCard(QString& result) {
    try {
        result = t_reader.readCard(CardMode, CardSerial);
    } catch (const std::exception& e) {
        return failed(e);
    }
    return S_OK;
}

} // namespace QVKRD

// The component entry points.
extern "C" {

QVResult DllCanUnloadNow() {
    return QVKRD::module().canUnloadNow();
}

QVResult DllGetClassObject(const QString* classId, QVClassFactory** out) {
    return qvcom::getClassObject(classId, out, QVKRD::qvkrdc::classInfo(), QVKRD::factory());
}

QVResult DllRegisterServer() {
    return qvcom::registerOwnServer(QVKRD::qvkrdc::classInfo(), reinterpret_cast<const void*>(&QVKRD::factory),
                                    QStringLiteral("QVKRD"));
}

QVResult DllUnregisterServer() {
    return qvcom::unregisterOwnServer(QVKRD::qvkrdc::classInfo(), QStringLiteral("QVKRD"));
}
}
