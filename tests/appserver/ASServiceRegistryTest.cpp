/*
 * Pins how a service name is registered, chosen from a definition and turned into a service
 * object. A registration keeps its names known for as long as it lives, the choice reads a
 * definition's XML, and the road from definition to service puts refusals worded by the caller
 * around that choice. Creating is the last step, where a name becomes an object, a null pointer or
 * an exception. The registry is reached through static calls, so a name registered in one test is
 * visible to other code until its registration is destroyed.
 */
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/base/ASService.h"
#include "core/base/PCException.h"
#include "core/base/PCXML.h"
#include "core/meta/PCAttributeDef.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ASServiceRegistry, NamesAreTrimmedAndUpperCasedAndLiveWithTheirRegistration) {
    {
        // The second name is registered in lower case with blanks around it, so finding it as
        // QVREG2 shows that registering normalizes names just as looking up does. Leaving the
        // inner block destroys the registration, which the checks after the block rely on.
        ASServiceRegistration both({QStringLiteral("QVREG1"), QStringLiteral(" qvreg2 ")},
                                   ASServiceFactoryOf<ASService>());
        for (const char* name : {"QVREG1", " qvreg1", "QVREG2", "qvReg2 "}) {
            EXPECT_TRUE(ASServiceRegistry::IsRegistered(QString::fromUtf8(name))) << name;
            // The caller owns what Create returns. A null connection will do here because only the
            // ERI of the service is read.
            std::unique_ptr<ASService> service(ASServiceRegistry::Create(QString::fromUtf8(name), nullptr, "M.E.A"));
            ASSERT_TRUE(service) << name;
            EXPECT_EQ(service->GetERI(), QStringLiteral("M.E.A"));
        }
        EXPECT_TRUE(ASServiceRegistry::Names().contains(QStringLiteral("QVREG2")));
    }
    EXPECT_FALSE(ASServiceRegistry::IsRegistered(QStringLiteral("QVREG1")));
    // For an unknown name Create answers null and Factory answers an empty factory; neither
    // raises, unlike CreateOrRaise.
    EXPECT_EQ(ASServiceRegistry::Create(QStringLiteral("QVREG2"), nullptr, QString()), nullptr);
    EXPECT_FALSE(ASServiceRegistry::Factory(QStringLiteral("QVREG2")));
}

// One choice of service for a definition serves both the connection's services by definition and
// the web front ends' requests; only the latter go by operation and by a view's server.
TEST(ASServiceRegistry, NameOfDefinitionByTypeAttributeAndOperation) {
    // An operation does not override a name already found: ED with process stays EDIT rather than
    // TRANJZ. Without a TYPE the attribute part of the ERI can name the service, so "m.e. data "
    // is trimmed and upper-cased to DATA. When neither yields a name, byKind is empty, while
    // byRest goes on to the operation or to SVRERI. An empty string means that no service was
    // chosen.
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

// The one road from a definition to its service: the refusals in their order, each worded and
// raised as its caller gives it, the caller's check between the definition's refusals and the
// choice.
TEST(ASServiceRegistry, ServiceOfDefinitionRefusesAsTheCallerWordsIt) {
    // The two XX rows differ only in checkRefuses and fix the order: a refusing check answers
    // before the missing service does. In the first two rows the definition itself is refused, so
    // the check is not reached.
    const struct {
        const char* root; // none: no definition
        const char* operation;
        bool checkRefuses;
        const char* answer; // the service, or "!" and the refusal
        bool checked;
    } cases[] = {
        {nullptr, "get", false, "!没有定义", false},
        {"<A TYPE='DS' INVISIBLE=' true '/>", "get", false, "!隐藏M.E.LIST", false},
        {"<A TYPE='DS'/>", "get", true, "!没有权限", true},
        {"<A TYPE='XX'/>", "get", false, "!不支持", true},
        {"<A TYPE='XX'/>", "get", true, "!没有权限", true},
        {"<A TYPE=' ds '/>", "get", false, "DATASET", true},
        {"<A/>", "metaget", false, "META", true},
    };
    // The fields are the raising class, then the texts for a missing, a hidden and an unsupported
    // definition. The hidden text gets the ERI appended, giving "隐藏M.E.LIST"; the other two are
    // used as they stand.
    const ASDefinitionRefusals refusals{QStringLiteral("Caller"), QStringLiteral("没有定义"), QStringLiteral("隐藏"),
                                        QStringLiteral("不支持")};
    const QString eri = QStringLiteral("M.E.LIST");
    for (const auto& c : cases) {
        std::unique_ptr<PCXML> doc;
        std::unique_ptr<PCAttributeDef> def;
        if (c.root) {
            doc = std::make_unique<PCXML>(QString::fromUtf8(c.root));
            def = std::make_unique<PCAttributeDef>(nullptr, eri, doc->DocumentElement());
        }
        bool checked = false;
        // The check throws a plain Exception, which passes the PCException handler below and lands
        // in the second one, so no raising class or subject is expected of it.
        const auto check = [&] {
            checked = true;
            if (c.checkRefuses)
                throw Exception(QStringLiteral("没有权限"));
        };
        QString answer;
        try {
            answer = ASServiceRegistry::ServiceOfDefinition(def.get(), eri, refusals, QString::fromUtf8(c.operation),
                                                            true, check);
        } catch (const PCException& e) {
            answer = QStringLiteral("!") + e.message();
            EXPECT_EQ(e.RaisingClass, QStringLiteral("Caller"));
            EXPECT_EQ(e.Subject, eri);
        } catch (const Exception& e) {
            answer = QStringLiteral("!") + e.message();
        }
        EXPECT_EQ(answer, QString::fromUtf8(c.answer)) << (c.root ? c.root : "(none)");
        EXPECT_EQ(checked, c.checked) << (c.root ? c.root : "(none)");
    }
}

// The one create-or-raise: a name without a factory is the caller's refusal about that name.
TEST(ASServiceRegistry, CreateOrRaiseRefusesANameWithoutAFactory) {
    // The returned service is ignored because the call has to throw. The subject is the refused
    // name, not the ERI M.E.X.
    try {
        ASServiceRegistry::CreateOrRaise(QStringLiteral("NOSUCHSERVICE"), nullptr, QStringLiteral("M.E.X"),
                                         QStringLiteral("Caller"));
        ADD_FAILURE() << "no refusal";
    } catch (const PCException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("无法创建服务对象"));
        EXPECT_EQ(e.RaisingClass, QStringLiteral("Caller"));
        EXPECT_EQ(e.Subject, QStringLiteral("NOSUCHSERVICE"));
    }
}

} // namespace
