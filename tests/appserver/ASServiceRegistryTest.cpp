#include "appserver/base/ASServiceRegistry.h"
#include "appserver/base/ASService.h"
#include "core/base/PCXML.h"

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

// One choice of service for a definition serves both the connection's services by definition and
// the web front ends' requests; only the latter go by operation and by a view's server.
TEST(ASServiceRegistry, NameOfDefinitionByTypeAttributeAndOperation) {
    const struct {
        const char* root;
        const char* eri;
        const char* operation;
        const char* byKind; // the connection's choice
        const char* byRest; // a web front end's choice
    } cases[] = {
        {"<A TYPE=' ds '/>", "M.E.LIST", "get", "DATASET", "DATASET"},
        {"<A TYPE='ED'/>", "M.E.EDIT", "process", "EDIT", "EDIT"},
        {"<A/>", "m.e. data ", "set", "DATA", "DATA"},
        {"<A/>", "M.E.X", " Process ", "", "TRANJZ"},
        {"<A/>", "M.E.X", "UNPROCESS", "", "TRANJZ"},
        {"<A/>", "M.E.X", "metaget", "", "META"},
        {"<A SVRERI=' _pp.bwr.svrbwr '/>", "M.E.VIEW", "get", "", "BROWSER"},
        {"<A SVRERI='_PP.BWR.OTHER'/>", "M.E.VIEW", "get", "", ""},
        {"<A TYPE='XX'/>", "M.E.X", "get", "", ""},
    };
    for (const auto& c : cases) {
        const PCXML doc(QString::fromUtf8(c.root));
        const XMLNode root = doc.DocumentElement();
        const QString eri = QString::fromUtf8(c.eri);
        const QString operation = QString::fromUtf8(c.operation);
        EXPECT_EQ(ASServiceRegistry::NameOfDefinition(root, eri), QString::fromUtf8(c.byKind)) << c.root << c.eri;
        EXPECT_EQ(ASServiceRegistry::NameOfDefinition(root, eri, operation, true), QString::fromUtf8(c.byRest))
            << c.root << c.eri << c.operation;
    }
}

} // namespace
