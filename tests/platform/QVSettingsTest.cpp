/*
 * Checks where QVSettings finds the installation folder and its store, and how items are written
 * and read back. QV_HOME names the folder, and the store is registry.ini in it unless QV_REGISTRY
 * names another file. The fixture gives each test a fresh folder, so a test has to write the items
 * it expects to read.
 */
#include "platform/QVSettings.h"

#include "platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class QVSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        qputenv("QV_HOME", home.path().toLocal8Bit());
        // An inherited QV_REGISTRY would win over QV_HOME and send the writes to a file outside
        // the test folder.
        qunsetenv("QV_REGISTRY");
    }
    void TearDown() override {
        qunsetenv("QV_HOME");
        qunsetenv("QV_REGISTRY");
    }
    QTemporaryDir home;
};

TEST_F(QVSettingsTest, InstallFolderComesFromTheEnvironmentWithASlash) {
    EXPECT_EQ(QVSettings::installFolder(), home.path() + "/");
    qputenv("QV_HOME", (home.path() + "/").toLocal8Bit());
    EXPECT_EQ(QVSettings::installFolder(), home.path() + "/");
}

TEST_F(QVSettingsTest, WithoutTheEnvironmentTheFolderIsAboveTheProgram) {
    qunsetenv("QV_HOME");
    const QString folder = QVSettings::installFolder();
    EXPECT_TRUE(folder.endsWith("/"));
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_FALSE(folder.endsWith("/bin/")); // the test program lives in build/bin
}

TEST_F(QVSettingsTest, StoreIsInTheInstallationFolderUnlessNamed) {
    EXPECT_EQ(QVSettings::storeFile(), home.path() + "/registry.ini");
    qputenv("QV_REGISTRY", (home.path() + "/other.ini").toLocal8Bit());
    EXPECT_EQ(QVSettings::storeFile(), home.path() + "/other.ini");
}

TEST_F(QVSettingsTest, ItemsAndKeysAreFoundWithoutCase) {
    QVSettings::write("SOFTWARE\\Quorvane", "RfidUrl", "http://reader");
    EXPECT_EQ(QVSettings::read("software/QUORVANE", "RFIDURL").value_or("?"), "http://reader");
    // Keys may be written with backslashes or slashes, and with separators at either end.
    EXPECT_EQ(QVSettings::read("\\SOFTWARE\\Quorvane\\", "rfidurl").value_or("?"), "http://reader");
    // Writing under another case replaces the item instead of adding a twin.
    QVSettings::write("software/quorvane", "RFIDURL", "http://second");
    EXPECT_EQ(QVSettings::read("SOFTWARE/Quorvane", "RfidUrl").value_or("?"), "http://second");
    QFile ini(home.path() + "/registry.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // Reading alone could not reveal a twin, so the file itself is searched: two values were
    // written and one may remain.
    EXPECT_EQ(ini.readAll().count("http://"), 1);
}

TEST_F(QVSettingsTest, MissingKeyOrItemGivesNothing) {
    EXPECT_FALSE(QVSettings::read("SOFTWARE/Quorvane", "PATH").has_value());
    QVSettings::write("SOFTWARE/Quorvane/WEIGHTDEVICE", "PORT", "COM1");
    // An item belongs to its exact key: PORT in a subkey is not seen from the key above.
    EXPECT_FALSE(QVSettings::read("SOFTWARE/Quorvane", "PORT").has_value());
    EXPECT_FALSE(QVSettings::read("SOFTWARE/Other", "PORT").has_value());
    EXPECT_EQ(QVSettings::read("SOFTWARE/Quorvane/WEIGHTDEVICE", "port").value_or("?"), "COM1");
}

TEST_F(QVSettingsTest, TextsKeepCommasBackslashesAndChinese) {
    const QString values[] = {"a,b, c", "C:\\Quorvane\\", "  padded  ", "企业 设置", ""};
    for (const QString& v : values) {
        QVSettings::write("SOFTWARE/Quorvane", "VALUE", v);
        // The fallback "?" tells a stored empty text from a missing item.
        EXPECT_EQ(QVSettings::read("SOFTWARE/Quorvane", "VALUE").value_or("?"), v);
    }
}

TEST_F(QVSettingsTest, HandWrittenListValueReadsAsText) {
    QFile ini(home.path() + "/registry.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // An unquoted comma marks a list in Qt's INI format, yet the value must come back whole. The
    // backslash makes PATH an item of a key below SOFTWARE.
    ini.write("[SOFTWARE]\nQuorvane\\PATH=/opt/a,b\n");
    ini.close();
    EXPECT_EQ(QVSettings::read("SOFTWARE/Quorvane", "path").value_or("?"), "/opt/a,b");
}

TEST_F(QVSettingsTest, UnwritableStoreRaises) {
    // Folders cannot be created under /proc, so the write fails even for root.
    qputenv("QV_REGISTRY", "/proc/no-such-place/registry.ini");
    EXPECT_THROW(QVSettings::write("SOFTWARE/Quorvane", "PATH", "x"), Exception);
}

} // namespace
