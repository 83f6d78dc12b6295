#pragma once
// An invoker for facade tests: records every batch text it is given and answers the batch's
// first command with what the test prepared (return value, named values, messages), failing
// after the answer was written when the test says so; and a facade test world around it.
#include "MarketTestWorld.h"

#include "appserver/cache/ASSysCache.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/invoker/QVInvoker.h"
#include "appserver/market/ASMarketplace.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/base/PCStringList.h"
#include "platform/Exception.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class RecordingInvoker : public QVInvoker {
public:
    explicit RecordingInvoker(ASEnterprise* enterprise) : QVInvoker(enterprise, XMLNode()) {}
    void ExecuteCommands(const QString& commands, QString& results) override {
        sent.append(commands);
        PCCommands batch(commands);
        PCResults answer(&batch);
        PCCommand* cmd = batch.GetCommandByIndex(0);
        PCResult* r = answer.AddItem(-1, cmd);
        r->ReturnValue = returnValue;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            r->SetValues(it.key(), it.value());
        for (const QString& m : messages)
            r->MessageList->Add(m);
        const bool fails = !failure.isEmpty() && (failVerb.isEmpty() || cmd->Verb == failVerb);
        if (fails)
            r->SetSucceed(false);
        results = answer.GetStr();
        if (fails)
            throw Exception(failure);
    }
    // The first command of the last batch.
    const PCCommand* lastCommand() {
        last = std::make_unique<PCCommands>(sent.last());
        return last->GetCommandByIndex(0);
    }
    QStringList sent;
    QString returnValue;
    QMap<QString, QString> values;
    QStringList messages;
    QString failure;
    QString failVerb; // empty: every verb fails
    std::unique_ptr<PCCommands> last;
};

// A facade of the enterprise ENT (from a deploy file of its own) whose batches go to a recording
// invoker.
class RecordingFacadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSysCache::InstallFactory();
        ASAppServer::InstallFactory();
        install.writeDeployFile(QStringLiteral("<ENTERPRISES><ENTERPRISE CODE='ENT' PATH='%1'><PR DEPLOY='D'/>"
                                               "</ENTERPRISE><DEPLOYMENTS><ITEM CODE='D' TYPE='DB' "
                                               "CONSTR='Provider=SQLite;Data Source=%1/none.db'/></DEPLOYMENTS>"
                                               "</ENTERPRISES>")
                                    .arg(folder.path()));
        market = std::make_unique<ASMarketplace>(ttPR);
        ent = market->GetEnterprise(QStringLiteral("ENT"));
        invoker = std::make_unique<RecordingInvoker>(ent);
        facade = std::make_unique<ASAppServer>(QStringLiteral("ent"), ent, invoker.get());
    }

    TestInstallation install;
    QTemporaryDir folder;
    std::unique_ptr<ASMarketplace> market;
    ASEnterprise* ent = nullptr;
    std::unique_ptr<RecordingInvoker> invoker;
    std::unique_ptr<ASAppServer> facade;
};
