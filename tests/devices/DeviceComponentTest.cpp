// Each device library as a component: registered into a settings store of the test's own, its
// object created by class identifier and by ProgID through the platform's creation call, the
// library held while an object lives, and gone from the registry after unregistering.
#include "devices/QVAddIn/TQVToolsImpl.h"
#include "devices/QVCOM/QVCOMP.h"
#include "devices/QVDevice/TDeviceOperatorImpl.h"
#include "devices/QVKRD/qvkrdc.h"
#include "platform/QVSettings.h"

#include "DeviceTestSupport.h"

#include <functional>

namespace {

// Runs four device libraries through one table: libraries() pairs each class description with the
// path of the shared library holding its code and with a check of the interface its objects must
// offer. The first test takes each entry through registering, creating by both identifiers,
// releasing and unregistering, in a fresh TempSettings per entry so that no entry sees another's
// registration. The second registers all four into one store and then crosses the entries to show
// that a wrong pairing fails. In both, the store must be set up before the first registration.
struct Library {
    const char* name;
    QVClassInfo info;
    QString path;
    std::function<bool(QVInterface*)> offersInterface;
};

// Each path is looked up from the address of the class's own classInfo function. The order of the
// entries matters: ALibraryServesOnlyItsOwnClass picks entries 0, 1 and 2 by index.
std::vector<Library> libraries() {
    return {
        {"QVDevice", TDeviceOperatorImpl::classInfo(),
         qvcom::libraryPathOf(reinterpret_cast<const void*>(&TDeviceOperatorImpl::classInfo)),
         [](QVInterface* o) { return dynamic_cast<IDeviceOperator*>(o) != nullptr; }},
        {"QVCOM", QVCOM::QVCOMP::classInfo(),
         qvcom::libraryPathOf(reinterpret_cast<const void*>(&QVCOM::QVCOMP::classInfo)),
         [](QVInterface* o) { return dynamic_cast<_QVCOMP*>(o) != nullptr; }},
        {"QVKRD", QVKRD::qvkrdc::classInfo(),
         qvcom::libraryPathOf(reinterpret_cast<const void*>(&QVKRD::qvkrdc::classInfo)),
         [](QVInterface* o) { return dynamic_cast<_qvkrdc*>(o) != nullptr; }},
        {"QVAddIn", QVAddIn::TQVToolsImpl::classInfo(),
         qvcom::libraryPathOf(reinterpret_cast<const void*>(&QVAddIn::TQVToolsImpl::classInfo)),
         [](QVInterface* o) { return dynamic_cast<IQVTools*>(o) != nullptr; }},
    };
}

TEST(DeviceComponentTest, EachLibraryRegistersCreatesAndUnregisters) {
    for (const Library& lib : libraries()) {
        SCOPED_TRACE(lib.name);
        TempSettings settings;
        ASSERT_TRUE(lib.path.endsWith(QStringLiteral("lib%1.so").arg(lib.name))) << lib.path.toStdString();
        // The fresh store knows no ProgID yet, so the creation that succeeds further down can only
        // come from registerServer.
        EXPECT_THROW(qvcom::createObject(lib.info.progId), Exception);

        ASSERT_EQ(qvcom::registerServer(lib.path), S_OK);
        const QString classKey = "SOFTWARE/Classes/CLSID/" + lib.info.clsid;
        // A missing value reads as "?", which matches no expected text, so the check fails with a
        // message.
        EXPECT_EQ(QVSettings::read(classKey + "/InprocServer32", "Default").value_or("?"), lib.path);
        EXPECT_EQ(QVSettings::read(classKey + "/InprocServer32", "ThreadingModel").value_or("?"), "Apartment");
        EXPECT_EQ(QVSettings::read(classKey + "/Typelib", "Default").value_or("?"), lib.info.libId);
        EXPECT_EQ(QVSettings::read("SOFTWARE/Classes/" + lib.info.progId + "/CLSID", "Default").value_or("?"),
                  lib.info.clsid);

        EXPECT_EQ(qvcom::canUnloadNow(lib.path), S_OK);
        {
            std::unique_ptr<QVInterface> byId = qvcom::createObject(lib.info.clsid);
            std::unique_ptr<QVInterface> byProgId = qvcom::createObject(lib.info.progId);
            ASSERT_TRUE(byId && byProgId);
            EXPECT_TRUE(lib.offersInterface(byId.get()));
            EXPECT_TRUE(lib.offersInterface(byProgId.get()));
            // Two objects live here. Releasing byId leaves byProgId, so the answer must stay
            // S_FALSE; it turns to S_OK only after the block ends and destroys the second one.
            EXPECT_EQ(qvcom::canUnloadNow(lib.path), S_FALSE);
            byId.reset();
            EXPECT_EQ(qvcom::canUnloadNow(lib.path), S_FALSE);
        }
        EXPECT_EQ(qvcom::canUnloadNow(lib.path), S_OK);

        ASSERT_EQ(qvcom::unregisterServer(lib.path), S_OK);
        EXPECT_THROW(qvcom::createObject(lib.info.clsid), Exception);
        EXPECT_THROW(qvcom::createObject(lib.info.progId), Exception);
    }
}

TEST(DeviceComponentTest, ALibraryServesOnlyItsOwnClass) {
    TempSettings settings;
    const std::vector<Library> libs = libraries();
    for (const Library& lib : libs)
        ASSERT_EQ(qvcom::registerServer(lib.path), S_OK);
    // QVCOM's class pointed at QVKRD's library: the library does not serve it.
    qvcom::registerClass(libs[1].info, libs[2].path);
    EXPECT_THROW(qvcom::createObject(libs[1].info.progId), Exception);
    // Asking an object for another library's interface fails.
    EXPECT_THROW(qvcom::createObject<_QVCOMP>(libs[0].info.progId), Exception);
    // The same ProgID with its matching interface succeeds, so the failure above comes from the
    // interface asked for.
    EXPECT_NE(qvcom::createObject<IDeviceOperator>(libs[0].info.progId), nullptr);
}

} // namespace
