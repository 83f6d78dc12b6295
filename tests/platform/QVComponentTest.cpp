// The class registry and the creation call without a component library: what registration
// writes, how ProgIDs and identifiers are looked up, what creation says when it cannot create,
// and that error information belongs to its thread. Loading real libraries is tested with the
// device libraries.
#include "platform/QVComponent.h"

#include "platform/QVSettings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

namespace {

// Gives each test a class registry of its own, a file in a temporary folder named by QV_REGISTRY,
// so that registering does not touch the store of an installation. The tests start from the same
// class description in info.
class QVComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so nothing is registered
        // without a folder of its own.
        ASSERT_TRUE(home.isValid());
        qputenv("QV_REGISTRY", (home.path() + "/registry.ini").toLocal8Bit());
        info.progId = "Demo.Thing";
        info.clsid = "{0a1b2c3d-1111-2222-3333-444455556666}";
        info.description = "Thing";
        info.version = "2.0";
        info.libId = "{11111111-2222-3333-4444-555555555555}";
        info.libName = "Demo Library";
    }
    // The variable belongs to the process, so left set it would point later tests at a deleted
    // folder.
    void TearDown() override { qunsetenv("QV_REGISTRY"); }

    QTemporaryDir home;
    QVClassInfo info;
};

const QString kClassId = "{0A1B2C3D-1111-2222-3333-444455556666}";

TEST_F(QVComponentTest, RegistrationWritesTheClassAndItsProgId) {
    qvcom::registerClass(info, "/opt/qv/libDemo.so");
    qvcom::registerTypeLibrary(info, "/opt/qv/libDemo.so");
    EXPECT_EQ(QVSettings::read("SOFTWARE/Classes/Demo.Thing", "Default").value_or("?"), "Thing");
    EXPECT_EQ(QVSettings::read("SOFTWARE/Classes/Demo.Thing/CLSID", "Default").value_or("?"), kClassId);
    const QString key = "SOFTWARE/Classes/CLSID/" + kClassId;
    EXPECT_EQ(QVSettings::read(key + "/InprocServer32", "ThreadingModel").value_or("?"), "Apartment");
    EXPECT_EQ(QVSettings::read(key + "/ProgID", "Default").value_or("?"), "Demo.Thing");
    EXPECT_EQ(QVSettings::read(key + "/Version", "Default").value_or("?"), "2.0");
    EXPECT_EQ(QVSettings::read(key + "/Typelib", "Default").value_or("?"), "{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(QVSettings::read("SOFTWARE/Classes/TypeLib/{11111111-2222-3333-4444-555555555555}/2.0", "Default")
                  .value_or("?"),
              "Demo Library");

    struct Case {
        const char* name;
        const char* classId; // "" when unknown
    };
    const Case cases[] = {
        {"Demo.Thing", "{0A1B2C3D-1111-2222-3333-444455556666}"},
        {" demo.thing ", "{0A1B2C3D-1111-2222-3333-444455556666}"}, // keys are found without case
        {"{0a1b2c3d-1111-2222-3333-444455556666}", "{0A1B2C3D-1111-2222-3333-444455556666}"},
        {"Demo.Other", ""},
        {"", ""},
        {"{not-an-identifier}", ""},
    };
    // The answer comes in one form: " demo.thing " and the lower-case identifier both give the
    // braced upper-case one. An unknown, empty or malformed name gives an empty text, not an
    // exception.
    for (const Case& c : cases)
        EXPECT_EQ(qvcom::classIdOf(c.name), QString(c.classId)) << c.name;
    EXPECT_EQ(qvcom::libraryOfClass(kClassId), "/opt/qv/libDemo.so");

    qvcom::unregisterClass(info);
    qvcom::unregisterTypeLibrary(info);
    EXPECT_EQ(qvcom::classIdOf("Demo.Thing"), "");
    EXPECT_EQ(qvcom::libraryOfClass(kClassId), "");
    EXPECT_FALSE(QVSettings::read("SOFTWARE/Classes/TypeLib/{11111111-2222-3333-4444-555555555555}/2.0", "Default"));
    // Unregistering twice is harmless.
    qvcom::unregisterClass(info);
}

TEST_F(QVComponentTest, CreationThatCannotCreateRaises) {
    EXPECT_THROW(qvcom::createObject("Demo.Thing"), Exception); // not registered
    // Registration records the path without needing the file; the library is missed only at
    // creation.
    qvcom::registerClass(info, home.path() + "/libMissing.so");
    EXPECT_THROW(qvcom::createObject("Demo.Thing"), Exception); // library missing
    EXPECT_THROW(qvcom::createObject(kClassId), Exception);
    // These two report failure by their return code, where createObject throws.
    EXPECT_EQ(qvcom::registerServer(home.path() + "/libMissing.so"), E_FAIL);
    EXPECT_EQ(qvcom::canUnloadNow(home.path() + "/libMissing.so"), E_FAIL);
}

TEST_F(QVComponentTest, ARegistrationWithoutProgIdOrIdentifierIsRefused) {
    QVClassInfo bad = info;
    // Slashes separate the keys of the registry, so this ProgID would name a key Thing below Demo.
    bad.progId = "Demo/Thing";
    EXPECT_THROW(qvcom::registerClass(bad, "/x.so"), Exception);
    // A fresh copy, so that only the identifier is wrong and the bad ProgID cannot be what causes
    // the refusal.
    bad = info;
    bad.clsid = "Thing";
    EXPECT_THROW(qvcom::registerClass(bad, "/x.so"), Exception);
}

TEST(QVErrorInfoTest, ErrorInformationBelongsToItsThreadAndIsTakenOnce) {
    qvcom::setErrorInfo("{IID}", "Demo.Thing", "无法打开串口");
    // Starts as true so that the check passes only if the thread ran and found nothing.
    bool seenElsewhere = true;
    std::thread other([&] { seenElsewhere = qvcom::takeErrorInfo().has_value(); });
    // The join must come before the check: it makes the thread's write visible here and ends its
    // use of the captured reference.
    other.join();
    EXPECT_FALSE(seenElsewhere);
    const std::optional<QVErrorInfo> info = qvcom::takeErrorInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->interfaceId, "{IID}");
    EXPECT_EQ(info->source, "Demo.Thing");
    EXPECT_EQ(info->description, "无法打开串口");
    EXPECT_FALSE(qvcom::takeErrorInfo().has_value());
}

} // namespace
