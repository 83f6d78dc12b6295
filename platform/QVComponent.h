#pragma once
// In-process components: shared libraries that hand out objects of registered classes. A
// library exports four entry points (below); registering it writes its classes into the class
// registry of the settings store (key path "SOFTWARE/Classes": the ProgID key and the class
// identifier's key with the library's path), and one creation call loads a class by its class
// identifier or its ProgID. Interfaces are abstract classes derived from QVInterface; methods
// answer result codes, and a failing method leaves error information for its thread.
#include "platform/Exception.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

using QVResult = std::int32_t;

inline constexpr QVResult S_OK = 0;
inline constexpr QVResult S_FALSE = 1;
inline constexpr QVResult E_FAIL = QVResult(0x80004005u);
inline constexpr QVResult E_POINTER = QVResult(0x80004003u);
inline constexpr QVResult CLASS_E_CLASSNOTAVAILABLE = QVResult(0x80040111u);
inline constexpr QVResult SELFREG_E_CLASS = QVResult(0x80040201u);
inline constexpr QVResult DISP_E_EXCEPTION = QVResult(0x80020009u);

inline constexpr bool qvSucceeded(QVResult r) {
    return r >= 0;
}

// Base of every component interface: objects are destroyed through it.
class QVInterface {
public:
    virtual ~QVInterface();
};

// Makes the objects of one class; owned by its library, never by the caller.
class QVClassFactory {
public:
    virtual ~QVClassFactory();
    virtual std::unique_ptr<QVInterface> createInstance() = 0;
};

// What registration writes for one class.
struct QVClassInfo {
    QString progId;      // "Library.Class"
    QString clsid;       // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
    QString description; // the class's help text, the keys' default value
    QString version;     // "1.0"
    QString libId;       // the type library's identifier
    QString libName;     // the type library's name or help text
    QString threadingModel = QStringLiteral("Apartment");
};

// An error that carries the result code its method answers.
class QVComponentError : public Exception {
public:
    QVComponentError(QVResult code, const QString& message) : Exception(message), code_(code) {}
    QVResult code() const { return code_; }

private:
    QVResult code_;
};

// Error information of the calling thread, left by a failing method.
struct QVErrorInfo {
    QString interfaceId; // the identifier of the interface whose method failed
    QString source;      // the class's ProgID
    QString description; // the error's message
};

// The lock count of one component library: objects and locks keep it loaded.
class QVServerModule {
public:
    void lock() { ++locks_; }
    void unlock() { --locks_; }
    long lockCount() const { return locks_.load(); }
    // S_OK when nothing holds the library, else S_FALSE.
    QVResult canUnloadNow() const { return locks_.load() == 0 ? S_OK : S_FALSE; }

private:
    std::atomic<long> locks_{0};
};

// Held by every object of a component for its whole life.
class QVModuleLock {
public:
    explicit QVModuleLock(QVServerModule& module) : module_(module) { module_.lock(); }
    ~QVModuleLock() { module_.unlock(); }
    QVModuleLock(const QVModuleLock&) = delete;
    QVModuleLock& operator=(const QVModuleLock&) = delete;

private:
    QVServerModule& module_;
};

namespace qvcom {

// Sets the thread's error information (replacing what was there).
void setErrorInfo(const QString& interfaceId, const QString& source, const QString& description);
// The thread's error information, cleared by the reading; nothing when none was set.
std::optional<QVErrorInfo> takeErrorInfo();

// The file of the shared library that holds the address (absolute); empty when unknown.
QString libraryPathOf(const void* address);

// Writes the class into the class registry, the library given by its path. Raises Exception
// when the store cannot be written.
void registerClass(const QVClassInfo& info, const QString& libraryPath);
// Removes the class's identifier key and its ProgID key.
void unregisterClass(const QVClassInfo& info);
// Writes and removes the type library's key.
void registerTypeLibrary(const QVClassInfo& info, const QString& libraryPath);
void unregisterTypeLibrary(const QVClassInfo& info);

// The class identifier of a ProgID, or of an identifier text as given (braces added, upper
// case); empty when the ProgID is not registered.
QString classIdOf(const QString& classIdOrProgId);
// The library registered for the class identifier; empty when none.
QString libraryOfClass(const QString& classId);

// Creates an object of the class named by its identifier or ProgID. Raises Exception when the
// class is not registered, its library cannot be loaded or lacks the entry point, or the
// library does not serve the class.
std::unique_ptr<QVInterface> createObject(const QString& classIdOrProgId);

// The same, asking for an interface; raises Exception when the object does not offer it.
template <typename I> std::unique_ptr<I> createObject(const QString& classIdOrProgId) {
    std::unique_ptr<QVInterface> object = createObject(classIdOrProgId);
    I* wanted = dynamic_cast<I*>(object.get());
    if (!wanted)
        throw Exception(QStringLiteral("类 %1 不支持所要的接口").arg(classIdOrProgId));
    object.release();
    return std::unique_ptr<I>(wanted);
}

// The bodies of a one-class library's entry points. getClassObject: the class object when the
// identifier (or ProgID) names the library's class. registerOwnServer: the class and its type
// library written into the registry, the library found by an address inside it;
// unregisterOwnServer: both taken out again. A failure of those two is logged under the
// library's name and answered SELFREG_E_CLASS.
QVResult getClassObject(const QString* classId, QVClassFactory** out, const QVClassInfo& info, QVClassFactory& factory);
QVResult registerOwnServer(const QVClassInfo& info, const void* addressInLibrary, const QString& libraryName);
QVResult unregisterOwnServer(const QVClassInfo& info, const QString& libraryName);

// The library's own entry points, called by path (the part of a registration tool): each loads
// the library and answers its entry point's result; E_FAIL when the library cannot be loaded or
// lacks the entry point.
QVResult registerServer(const QString& libraryPath);
QVResult unregisterServer(const QString& libraryPath);
QVResult canUnloadNow(const QString& libraryPath);

} // namespace qvcom

// The entry points a component library exports (with C names).
extern "C" {
using QVDllCanUnloadNow = QVResult (*)();
using QVDllGetClassObject = QVResult (*)(const QString* classId, QVClassFactory** factory);
using QVDllRegisterServer = QVResult (*)();
using QVDllUnregisterServer = QVResult (*)();
}
