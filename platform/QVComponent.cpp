/*
 * Registers component classes in the settings store and creates their objects from shared
 * libraries. Registration writes a ProgID key that leads to the class identifier and an identifier
 * key that leads to the library path; creation follows the same two steps back, loads the library
 * and asks its factory for an object. Identifiers pass through one normalising function before
 * they become keys, so differently written forms meet at the same key. Error information is kept
 * apart from this, in one slot per thread.
 */
#include "platform/QVComponent.h"

#include "platform/QVLog.h"
#include "platform/QVSettings.h"

#include <QFileInfo>
#include <QLibrary>
#include <QUuid>

#include <dlfcn.h>

// Defined out of line so that the vtable and type information of these bases are emitted here; the
// typed createObject relies on that type information for its dynamic_cast.
QVInterface::~QVInterface() = default;
QVClassFactory::~QVClassFactory() = default;

namespace {

const QString kClasses = QStringLiteral("SOFTWARE/Classes/");
// The default value of a key, as the registry keeps it without a name.
const QString kDefault = QStringLiteral("Default");

// One slot per thread, so a failure on one thread cannot overwrite what another has yet to read.
thread_local std::optional<QVErrorInfo> t_errorInfo;

QString classKey(const QString& classId) {
    return kClasses + QStringLiteral("CLSID/") + classId;
}

// A ProgID becomes one key: no separators, no blanks around it.
QString checkedProgId(const QString& progId) {
    // A separator inside the name would address a nested key instead of one directly under the
    // classes key. Empty text means the name is unusable, and callers must test for it before
    // building a key.
    const QString id = progId.trimmed();
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || id.contains(QLatin1Char('\\')))
        return QString();
    return id;
}

// The identifier text in its registry form, or empty when the text is no identifier.
QString normalClassId(const QString& text) {
    QString t = text.trimmed();
    if (!t.startsWith(QLatin1Char('{')))
        t = QLatin1Char('{') + t + QLatin1Char('}');
    // Parsing and printing again gives one spelling: lower-case text without braces comes out in
    // upper case with them. Malformed text parses to the null identifier, so an identifier of all
    // zeros is refused too.
    const QUuid id = QUuid::fromString(t);
    if (id.isNull())
        return QString();
    return id.toString(QUuid::WithBraces).toUpper();
}

// The cast is unchecked: F must match the signature the library exports under that name. The
// result is null when the symbol is missing.
template <typename F> F resolve(QLibrary& library, const char* name) {
    return reinterpret_cast<F>(library.resolve(name));
}

// Loads the library by path (kept loaded for the process's life: its objects may live on).
bool loadLibrary(QLibrary& library, const QString& path) {
    library.setFileName(path);
    // Set before load so that it is in force for the loading itself.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (library.load())
        return true;
    qvWarning(lcPlatform, QStringLiteral("component library %1 not loaded: %2").arg(path, library.errorString()));
    return false;
}

} // namespace

namespace qvcom {

void setErrorInfo(const QString& interfaceId, const QString& source, const QString& description) {
    t_errorInfo = QVErrorInfo{interfaceId, source, description};
}

std::optional<QVErrorInfo> takeErrorInfo() {
    // Moves the information out and leaves the slot empty, so a second call without a new error
    // gives nothing.
    return std::exchange(t_errorInfo, std::nullopt);
}

QString libraryPathOf(const void* address) {
    Dl_info info{};
    // dladdr reports failure with 0, unlike most C calls.
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

void registerClass(const QVClassInfo& info, const QString& libraryPath) {
    const QString progId = checkedProgId(info.progId);
    const QString classId = normalClassId(info.clsid);
    // Both names are checked before the first write, so bad input leaves no partial entry behind.
    if (progId.isEmpty() || classId.isEmpty())
        throw Exception(QStringLiteral("类的注册信息不完整：%1 %2").arg(info.progId, info.clsid));
    const QString progKey = kClasses + progId;
    QVSettings::write(progKey, kDefault, info.description);
    QVSettings::write(progKey + QStringLiteral("/CLSID"), kDefault, classId);
    const QString key = classKey(classId);
    QVSettings::write(key, kDefault, info.description);
    QVSettings::write(key + QStringLiteral("/InprocServer32"), kDefault, libraryPath);
    QVSettings::write(key + QStringLiteral("/InprocServer32"), QStringLiteral("ThreadingModel"), info.threadingModel);
    QVSettings::write(key + QStringLiteral("/ProgID"), kDefault, progId);
    QVSettings::write(key + QStringLiteral("/Version"), kDefault, info.version);
    QVSettings::write(key + QStringLiteral("/Typelib"), kDefault, normalClassId(info.libId));
}

void unregisterClass(const QVClassInfo& info) {
    const QString classId = normalClassId(info.clsid);
    // The two keys are handled independently: an unusable identifier does not keep the ProgID key
    // from being removed. The empty tests also keep removeKey from being given the bare parent
    // key.
    if (!classId.isEmpty())
        QVSettings::removeKey(classKey(classId));
    const QString progId = checkedProgId(info.progId);
    if (!progId.isEmpty())
        QVSettings::removeKey(kClasses + progId);
}

void registerTypeLibrary(const QVClassInfo& info, const QString& libraryPath) {
    const QString libId = normalClassId(info.libId);
    if (libId.isEmpty())
        return;
    // The version is a level below the identifier, so versions of one library have separate
    // entries; unregisterTypeLibrary removes at the identifier level, above them.
    const QString key = kClasses + QStringLiteral("TypeLib/") + libId + QLatin1Char('/') + info.version;
    QVSettings::write(key, kDefault, info.libName);
    QVSettings::write(key + QStringLiteral("/0/linux"), kDefault, libraryPath);
}

void unregisterTypeLibrary(const QVClassInfo& info) {
    const QString libId = normalClassId(info.libId);
    if (!libId.isEmpty())
        QVSettings::removeKey(kClasses + QStringLiteral("TypeLib/") + libId);
}

QString classIdOf(const QString& classIdOrProgId) {
    const QString text = classIdOrProgId.trimmed();
    // The leading brace alone decides: text without one is looked up as a ProgID, even if it has
    // the shape of an identifier.
    if (text.startsWith(QLatin1Char('{')))
        return normalClassId(text);
    const QString progId = checkedProgId(text);
    if (progId.isEmpty())
        return QString();
    return normalClassId(QVSettings::read(kClasses + progId + QStringLiteral("/CLSID"), kDefault).value_or(QString()));
}

QString libraryOfClass(const QString& classId) {
    const QString id = normalClassId(classId);
    if (id.isEmpty())
        return QString();
    return QVSettings::read(classKey(id) + QStringLiteral("/InprocServer32"), kDefault).value_or(QString()).trimmed();
}

std::unique_ptr<QVInterface> createObject(const QString& classIdOrProgId) {
    const QString classId = classIdOf(classIdOrProgId);
    const QString path = classId.isEmpty() ? QString() : libraryOfClass(classId);
    // An unknown ProgID, a malformed identifier and a class without a library path all end here.
    if (path.isEmpty())
        throw Exception(QStringLiteral("类没有注册：%1").arg(classIdOrProgId.trimmed()));
    QLibrary library;
    if (!loadLibrary(library, path))
        throw Exception(QStringLiteral("无法装入组件库 %1").arg(path));
    const auto getClassObject = resolve<QVDllGetClassObject>(library, "DllGetClassObject");
    if (!getClassObject)
        throw Exception(QStringLiteral("组件库 %1 没有 DllGetClassObject").arg(path));
    QVClassFactory* factory = nullptr;
    // Success alone is not enough; the factory pointer must have been filled in as well. The
    // factory stays the library's property and is not deleted here.
    if (!qvSucceeded(getClassObject(&classId, &factory)) || !factory)
        throw Exception(QStringLiteral("组件库 %1 不提供类 %2").arg(path, classId));
    std::unique_ptr<QVInterface> object = factory->createInstance();
    if (!object)
        throw Exception(QStringLiteral("无法创建类 %1 的对象").arg(classId));
    return object;
}

namespace {

template <typename F> QVResult callEntryPoint(const QString& libraryPath, const char* name) {
    QLibrary library;
    if (!loadLibrary(library, libraryPath))
        return E_FAIL;
    const auto entry = resolve<F>(library, name);
    return entry ? entry() : E_FAIL;
}

} // namespace

QVResult getClassObject(const QString* classId, QVClassFactory** out, const QVClassInfo& info,
                        QVClassFactory& factory) {
    if (!classId || !out)
        return E_POINTER;
    *out = nullptr;
    // An exact text comparison against the normalised request, so info.clsid must itself be
    // written with braces and in upper case.
    if (classIdOf(*classId) != info.clsid)
        return CLASS_E_CLASSNOTAVAILABLE;
    *out = &factory;
    return S_OK;
}

QVResult registerOwnServer(const QVClassInfo& info, const void* addressInLibrary, const QString& libraryName) {
    // Exceptions derived from std::exception become a result code here, since callers of an entry
    // point expect a code.
    try {
        const QString path = libraryPathOf(addressInLibrary);
        registerClass(info, path);
        registerTypeLibrary(info, path);
    } catch (const std::exception& e) {
        qvWarning(lcPlatform, QStringLiteral("%1 not registered: %2").arg(libraryName, qv::messageOf(e)));
        return SELFREG_E_CLASS;
    }
    return S_OK;
}

QVResult unregisterOwnServer(const QVClassInfo& info, const QString& libraryName) {
    try {
        unregisterClass(info);
        unregisterTypeLibrary(info);
    } catch (const std::exception& e) {
        qvWarning(lcPlatform, QStringLiteral("%1 not unregistered: %2").arg(libraryName, qv::messageOf(e)));
        return SELFREG_E_CLASS;
    }
    return S_OK;
}

QVResult registerServer(const QString& libraryPath) {
    return callEntryPoint<QVDllRegisterServer>(libraryPath, "DllRegisterServer");
}

QVResult unregisterServer(const QString& libraryPath) {
    return callEntryPoint<QVDllUnregisterServer>(libraryPath, "DllUnregisterServer");
}

// Compare the answer with S_OK: S_FALSE is 1, so qvSucceeded accepts it although the library is
// still in use. The call only asks and unloads nothing.
QVResult canUnloadNow(const QString& libraryPath) {
    return callEntryPoint<QVDllCanUnloadNow>(libraryPath, "DllCanUnloadNow");
}

} // namespace qvcom
