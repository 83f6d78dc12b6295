#pragma once
// A small world for invoker and service tests: enterprises with a database invoker over a test
// database, their definitions given as text, one marketplace that finds them by code, and a
// session binder over sessions registered by the test.
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/enterprise/ASSessionBinder.h"
#include "appserver/invoker/QVInvoker.h"
#include "core/meta/PCEntityDef.h"
#include "core/session/PCLoginSession.h"

#include <QHash>
#include <QString>

#include <map>
#include <memory>

class TestMarketplace;

class TestSessionBinder : public ASSessionBinder {
public:
    ~TestSessionBinder() override;
    // Registers a session of the enterprise for the user; the binder shares it with the batches.
    std::shared_ptr<PCLoginSession> addSession(const QString& enterpriseCode, const QString& sessionID,
                                               const QString& userCode, const QString& actions = QString());
    std::shared_ptr<PCLoginSession> CheckCommands(PCCommands* commands, ASDBConnection* connection) override;
    void CheckCommand(PCCommand* command, const PCLoginSession* session) override;

private:
    std::map<QString, std::shared_ptr<PCLoginSession>> sessions_;
};

class TestEnterprise : public ASEnterprise {
    Q_OBJECT

public:
    // Without a connection text the enterprise has no invoker.
    TestEnterprise(TestMarketplace* marketplace, const QString& code, const QString& connectionText);
    ~TestEnterprise() override;

    QVInvoker* getInvoker() override { return invoker_.get(); }
    PCAttributeDef* getAttDef(const QString& eri) override;
    ASEnterprise* getMarketplaceEnterprise(const QString& code) override;
    ASSessionBinder* getSessionBinder() override;

    // Adds (or replaces) the definition of entity M.E.
    void addEntity(const QString& entityERI, const QString& xml);
    int attDefLookups() const { return lookups_; }

private:
    TestMarketplace* marketplace_;
    std::unique_ptr<QVInvoker> invoker_;
    std::map<QString, std::unique_ptr<PCEntityDef>> entities_;
    int lookups_ = 0;
};

class TestMarketplace {
public:
    TestEnterprise* add(const QString& code, const QString& connectionText);
    // Unknown codes raise as the marketplace does.
    TestEnterprise* find(const QString& code) const;
    TestSessionBinder sessions;

private:
    std::map<QString, std::unique_ptr<TestEnterprise>> enterprises_;
};

// A deployment node of a database enterprise.
QString deployText(const QString& connectionText, const QString& maxRow = QString(),
                   const QString& maxTime = QString());
