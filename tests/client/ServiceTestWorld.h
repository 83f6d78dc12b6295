#pragma once
// Services, sheets and commands for the client tests: a manager whose definitions come from the
// platform's definition hook, services that record what they were asked, and a sheet.
#include "ClientTestWorld.h"

#include "client/base/kernel/PPActivity.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPService.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "tests/core/TestDefinitionProvider.h"

#include <functional>

// A manager whose definitions are those the platform's definition hook serves.
class HookManager : public PPMetaDataMngr {
public:
    HookManager(PPMarketplace* marketplace, const QString& code) : PPMetaDataMngr(marketplace, code) {}
    PCAttributeDef* GetAttDefs(const QString& eri) override { return globleVariableGetAttDef(eri); }
    double GetHostTime() override { return 0; }
    QString GetHostName() override { return QString(); }
};

// An activity that notes its steps in its service's log.
class LoggingActivity : public PPActivity {
public:
    LoggingActivity(PPService* service, const QString& eri, const QString& action, QStringList& log)
        : PPActivity(service, eri, action), log_(log) {}
    void BeforeInstCommand(PPCommand* c, PPDataPack*) override { log_ << QStringLiteral("before ") + c->Verb; }
    void AfterInstCommand(PPCommand* c, PPDataPack*) override { log_ << QStringLiteral("after ") + c->Verb; }

private:
    QStringList& log_;
};

// A service that notes what it was asked; onExe runs inside ExeCommand.
class RecordingService : public PPService {
public:
    RecordingService(PPEntity* entity, const QString& code, PPDomainSheetSvr* sheet = nullptr)
        : PPService(entity, code, sheet) {}
    ~RecordingService() override {
        if (destroyed)
            destroyed->append(GetAttCode());
    }
    void ExeCommand(PPCommand* c, PPDataPack* p) override {
        log << QStringLiteral("exe ") + c->Verb;
        packets << QStringList{QString::number(p->Type), p->GetIDsOfERI(QStringLiteral("DEMO.ORDER"))};
        if (onExe)
            onExe(c, p);
    }
    void PrepareSelectedIDs(PPDataPack* p) override {
        log << QStringLiteral("select");
        p->SetIDsOfERI(QStringLiteral("DEMO.ORDER"), QStringLiteral("7~8"));
    }
    void UpdCommand(PPCommand* c) override {
        ++updates;
        c->EnabledState = enable;
    }
    void Idle() override {
        if (destroyed)
            destroyed->append(QStringLiteral("idle ") + GetAttCode());
    }
    PPActivity* CreateActivity(const QString& eri, const QString& action) override {
        ++activities;
        return new LoggingActivity(this, eri, action, log);
    }

    QStringList log;
    QList<QStringList> packets;
    std::function<void(PPCommand*, PPDataPack*)> onExe;
    QStringList* destroyed = nullptr;
    int updates = 0;
    int activities = 0;
    bool enable = true;
};

// The marketplace with the manager DEMO over the hook, and the entity DEMO.ORDER.
class ServiceWorld : public ::testing::Test {
protected:
    void SetUp() override {
        defs.addEntity(QStringLiteral("DEMO.ORDER"), QStringLiteral("<ORDER/>"));
        manager = new HookManager(&market, QStringLiteral("DEMO"));
        market.RegisterMDM(manager);
        order = manager->GetEntity(QStringLiteral("ORDER"));
    }
    TestProfile profile;
    TestDefinitionProvider defs;
    TestMarketplace market;
    HookManager* manager = nullptr;
    PPEntity* order = nullptr;
};
