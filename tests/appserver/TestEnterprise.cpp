/*
 * Builds enterprises, entity definitions and sessions in memory for the tests. The marketplace
 * owns its enterprises and the session binder, and each enterprise points back to it to reach
 * both, so the marketplace must outlive their use. Lookups normalise their keys the way
 * registration does.
 */
#include "TestEnterprise.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/invoker/QVInvokerDB.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCXML.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"

QString deployText(const QString& connectionText, const QString& maxRow, const QString& maxTime) {
    PCXML doc(QStringLiteral("<DEPLOY TYPE=\"DB\"/>"));
    const XMLNode node = doc.DocumentElement();
    node.SetAttribute(QStringLiteral("MAXROW"), maxRow);
    node.SetAttribute(QStringLiteral("MAXTIME"), maxTime);
    // A null text leaves CONSTR out, while an empty one that is not null still writes the
    // attribute.
    if (!connectionText.isNull())
        node.SetAttribute(QStringLiteral("CONSTR"), connectionText);
    return node.XML();
}

TestSessionBinder::~TestSessionBinder() = default;

std::shared_ptr<PCLoginSession> TestSessionBinder::addSession(const QString& enterpriseCode, const QString& sessionID,
                                                              const QString& userCode, const QString& actions) {
    auto session = std::make_shared<PCLoginSession>(enterpriseCode, sessionID, QStringLiteral("7"), userCode,
                                                    QStringLiteral("用户") + userCode, QStringLiteral("10.0.0.7"),
                                                    QStringLiteral("host7"), QStringLiteral("00-11"), QString(), 0.0,
                                                    0.0, QString(), QString(), actions);
    // CheckCommands trims and upper-cases the ID in the same way, so " s1 " finds a session
    // registered as "S1". Registering an ID again replaces the entry, but batches holding the
    // earlier session keep it alive.
    sessions_[sessionID.trimmed().toUpper()] = session;
    return session;
}

std::shared_ptr<PCLoginSession> TestSessionBinder::CheckCommands(PCCommands* commands, ASDBConnection*) {
    const QString id = commands->SessionID.trimmed().toUpper();
    // A batch without an ID is no error yet: it gets a null session, and CheckCommand decides per
    // command. An unknown ID raises.
    if (id.isEmpty())
        return nullptr;
    const auto it = sessions_.find(id);
    if (it == sessions_.end())
        throw Exception(QStringLiteral("错误登录Session!"));
    return it->second;
}

void TestSessionBinder::CheckCommand(PCCommand* command, const PCLoginSession* session) {
    // Without a session only the service SYS passes, compared case-sensitively. With one every
    // command passes, as the session's actions are not consulted.
    if (!session && command->ServiceName != QLatin1String("SYS"))
        throw Exception(QStringLiteral("必须首先登录系统"));
}

TestEnterprise::TestEnterprise(TestMarketplace* marketplace, const QString& code, const QString& connectionText)
    : ASEnterprise(code), marketplace_(marketplace) {
    // With a null or empty text invoker_ stays null, and getInvoker returns that.
    if (connectionText.isEmpty())
        return;
    PCXML doc(deployText(connectionText));
    invoker_ = std::make_unique<QVInvokerDB>(this, doc.DocumentElement());
}

TestEnterprise::~TestEnterprise() = default;

void TestEnterprise::addEntity(const QString& entityERI, const QString& xml) {
    const QString key = PCTools::EntityERI(entityERI);
    entities_[key] = std::make_unique<PCEntityDef>(key, xml);
}

PCAttributeDef* TestEnterprise::getAttDef(const QString& eri) {
    // Counted before the search, so misses count too.
    ++lookups_;
    const auto it = entities_.find(PCTools::EntityERI(PCTools::GetFullERI(getCode(), eri)));
    return it == entities_.end() ? nullptr : it->second->GetAttDef(PCTools::ERIAttCode(eri));
}

ASEnterprise* TestEnterprise::getMarketplaceEnterprise(const QString& code) {
    return marketplace_->find(code);
}

ASSessionBinder* TestEnterprise::getSessionBinder() {
    return &marketplace_->sessions;
}

TestEnterprise* TestMarketplace::add(const QString& code, const QString& connectionText) {
    auto enterprise = std::make_unique<TestEnterprise>(this, code, connectionText);
    TestEnterprise* raw = enterprise.get();
    // Keyed by the code the enterprise itself reports, not by the argument. Adding the same code
    // again destroys the earlier enterprise and leaves pointers to it dangling.
    enterprises_[raw->getCode()] = std::move(enterprise);
    return raw;
}

TestEnterprise* TestMarketplace::find(const QString& code) const {
    const QString key = PCTools::ERIMDMCode(code);
    const auto it = enterprises_.find(key);
    // Raises rather than returning null, so getMarketplaceEnterprise does too.
    if (it == enterprises_.end())
        throw Exception(QStringLiteral("错误ERI,没有企业代码存在") + key);
    return it->second.get();
}
