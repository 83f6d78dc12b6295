// The registry of client classes by name: each folder registers its own classes, and the
// marketplace makes by name exactly those.
#include "client/base/kernel/PPClassRegistry.h"

#include <gtest/gtest.h>

namespace {

PPAttribute* makeNothing(PPEntity*, const QString&, void*) {
    return nullptr;
}

// A maker of its own address, unlike makeNothing.
int othersMade = 0;
PPAttribute* makeOther(PPEntity*, const QString&, void*) {
    ++othersMade;
    return nullptr;
}

TEST(PPClassRegistryTest, ListsEveryClassTheLibraryMakesByName) {
    // The classes the library made by name when one table of its factory listed them all, and the
    // record panel's page.
    const QStringList expected = {
        QStringLiteral("PPDomainAppSvr"),
        QStringLiteral("PPDomainAttendeeIReq"),
        QStringLiteral("PPDomainAttendeeSvr"),
        QStringLiteral("PPDomainDataAreaSvr"),
        QStringLiteral("PPDomainDataSetSvr"),
        QStringLiteral("PPDomainDataSvr"),
        QStringLiteral("PPDomainGlobleCommandSvr"),
        QStringLiteral("PPDomainMDIFrmSvr"),
        QStringLiteral("PPDomainMenuAndToolBarReqGMC"),
        QStringLiteral("PPDomainMenuAndToolBarReqLMC"),
        QStringLiteral("PPDomainMenuAndToolBarSvr"),
        QStringLiteral("PPDomainPanelSvr"),
        QStringLiteral("PPDomainReportSvr"),
        QStringLiteral("PPDomainRightSvr"),
        QStringLiteral("PPDomainSheetSvr"),
    };
    EXPECT_EQ(PPClassRegistry::names(), expected);
    for (const QString& name : expected) {
        EXPECT_NE(PPClassRegistry::find(name), nullptr) << name.toStdString();
        EXPECT_NE(PPClassRegistry::find(QStringLiteral("  ") + name.toLower() + QStringLiteral(" ")), nullptr)
            << name.toStdString();
    }
    EXPECT_EQ(PPClassRegistry::find(QStringLiteral("PPDomainBrowserSvr")), nullptr);
    EXPECT_EQ(PPClassRegistry::find(QString()), nullptr);
}

TEST(PPClassRegistryTest, ARegistrationLastsAsLongAsItsObject) {
    const QString name = QStringLiteral("PPPlantedForTest");
    {
        const PPClassRegistration planted("PPPlantedForTest", makeNothing);
        EXPECT_EQ(PPClassRegistry::find(QStringLiteral(" ppplantedfortest")), &makeNothing);
        EXPECT_TRUE(PPClassRegistry::names().contains(name));
    }
    EXPECT_EQ(PPClassRegistry::find(name), nullptr);
    EXPECT_FALSE(PPClassRegistry::names().contains(name));
}

// A class the definitions know by several names: each name makes it, and all go with the
// registration; a later registration of one of the names takes that name alone.
TEST(PPClassRegistryTest, OneClassUnderSeveralNames) {
    const QStringList names = {QStringLiteral("PPPlantedMulti"), QStringLiteral("PPPlantedDouble"),
                               QStringLiteral("PPPlantedSingle")};
    {
        const PPClassRegistration planted({"PPPlantedMulti", "PPPlantedDouble", "PPPlantedSingle"}, makeNothing);
        for (const QString& name : names) {
            EXPECT_EQ(PPClassRegistry::find(QStringLiteral(" ") + name.toUpper()), &makeNothing) << name.toStdString();
            EXPECT_TRUE(PPClassRegistry::names().contains(name)) << name.toStdString();
        }
        {
            const PPClassRegistration other("PPPlantedSingle", makeOther);
            EXPECT_EQ(PPClassRegistry::find(QStringLiteral("PPPlantedSingle")), &makeOther);
            EXPECT_EQ(PPClassRegistry::find(QStringLiteral("PPPlantedDouble")), &makeNothing);
        }
        EXPECT_EQ(PPClassRegistry::find(QStringLiteral("PPPlantedSingle")), nullptr);
        EXPECT_EQ(PPClassRegistry::find(QStringLiteral("PPPlantedMulti")), &makeNothing);
    }
    for (const QString& name : names)
        EXPECT_EQ(PPClassRegistry::find(name), nullptr) << name.toStdString();
}

} // namespace
