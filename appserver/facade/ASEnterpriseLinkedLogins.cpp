#include "appserver/facade/ASEnterpriseLinkedLogins.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/facade/ASAppServer.h"
#include "core/base/PCException.h"
#include "core/base/PCValueList.h"
#include "core/formula/PCExpression.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "platform/QVText.h"

#include <memory>

namespace {

const QString kClassName = QStringLiteral("ASEnterprise");

} // namespace

void ASEnterpriseLinkedLogins::loadLinkedEnterpriseSessions(ASEnterprise* enterprise, ASDBConnection* connection) {
    loadLinkedEnterpriseSessions(enterprise, ASBatchContext::sessionOf(connection));
}

void ASEnterpriseLinkedLogins::loadLinkedEnterpriseSessions(ASEnterprise* enterprise,
                                                            const std::shared_ptr<PCLoginSession>& session) {
    PCAttributeDef* def = enterprise->getAttDef(enterprise->getCode() + QStringLiteral(".ENTERPRISE.DEFAULT"));
    const XMLNode links = def ? def->getSubDefNode(QStringLiteral("LINKS")) : XMLNode();
    if (!links)
        return;
    if (!session)
        PCException::raise(kClassName, enterprise->getCode(), QStringLiteral("必须首先登录系统"));
    PCExpTkParserList resolvers{session->getTKParser()};
    PCExpression expression;
    for (XMLNode child = links.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement() || qv::upTrim(child.NodeName()) != QLatin1String("ENTERPRISE"))
            continue;
        const QString code = child.Attributes(QStringLiteral("CODE"));
        ASEnterprise* linked = enterprise->getMarketplaceEnterprise(code);
        const QString user = expression.replaceSysValue(child.Attributes(QStringLiteral("USER")), &resolvers);
        const QString noCredentials = QStringLiteral("无法获得链接企业") + code + QStringLiteral("用户名称和密码");
        QString password;
        try {
            password = expression.replaceSysValue(child.Attributes(QStringLiteral("PASSWORD")), &resolvers);
        } catch (const Exception&) {
            // The formula error would quote the password text.
            PCException::raise(kClassName, code, noCredentials);
        }
        if (qv::trimStr(user).isEmpty() || qv::trimStr(password).isEmpty())
            PCException::raise(kClassName, code, noCredentials);
        // Every linked login gets LINK = "TRUE" alone: it must not log into links again, and one
        // enterprise's session text is never handed to another. A facade of its own per login,
        // because the enterprise's facade serves one call at a time and other requests use it.
        PCValueList properties;
        properties.SetValue(QStringLiteral("LINK"), QStringLiteral("TRUE"));
        QString userProperty = properties.GetValuesStr();
        const ASEnterprisePart<ASAppServer> facade = linked->createSysSvr();
        facade->setSession(nullptr);
        facade->Login(user, password, userProperty);
        // The session lives on as the sub-session; the facade goes without logging it off.
        facade->setSession(nullptr);
        session->setEnterpriseSession(code, std::make_unique<PCLoginSession>(userProperty).release());
    }
}
