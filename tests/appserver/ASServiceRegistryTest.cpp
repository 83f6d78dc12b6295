#include "appserver/base/ASServiceRegistry.h"
#include "appserver/base/ASService.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ASServiceRegistry, NamesAreTrimmedAndUpperCasedAndLiveWithTheirRegistration) {
    {
        ASServiceRegistration both({QStringLiteral("QVREG1"), QStringLiteral(" qvreg2 ")},
                                   ASServiceFactoryOf<ASService>());
        for (const char* name : {"QVREG1", " qvreg1", "QVREG2", "qvReg2 "}) {
            EXPECT_TRUE(ASServiceRegistry::IsRegistered(QString::fromUtf8(name))) << name;
            std::unique_ptr<ASService> service(ASServiceRegistry::Create(QString::fromUtf8(name), nullptr, "M.E.A"));
            ASSERT_TRUE(service) << name;
            EXPECT_EQ(service->GetERI(), QStringLiteral("M.E.A"));
        }
        EXPECT_TRUE(ASServiceRegistry::Names().contains(QStringLiteral("QVREG2")));
    }
    EXPECT_FALSE(ASServiceRegistry::IsRegistered(QStringLiteral("QVREG1")));
    EXPECT_EQ(ASServiceRegistry::Create(QStringLiteral("QVREG2"), nullptr, QString()), nullptr);
    EXPECT_FALSE(ASServiceRegistry::Factory(QStringLiteral("QVREG2")));
}

} // namespace
