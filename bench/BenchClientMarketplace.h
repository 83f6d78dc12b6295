#pragma once
// The marketplace of the client benchmarks: the program's own windows (splash, tray, skins) do
// nothing. Installed as the process's marketplace when asked, and taken out again when it goes.
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngr.h"
#include "client/base/server/PPEnterpriseServer.h"

class BenchClientMarketplace : public PPMarketplace {
public:
    explicit BenchClientMarketplace(const QString& deployment = QString(), bool install = false)
        : PPMarketplace(nullptr, deployment), installed_(install) {
        if (installed_)
            Marketplace = this;
    }
    ~BenchClientMarketplace() override {
        if (installed_ && Marketplace == this)
            Marketplace = nullptr;
    }
    void ShowSplash() override {}
    void CloseSplash() override {}
    void ShortCutAction() override {}
    void SetSkinName(const QString&) override {}
    void ShowTrayBalloon(const QString&, const QString&, int, int) override {}
    void PostBalloonMessage(const QString&, const QString&, const QString&, const QString&, const QString&, int, int,
                            const QString&) override {}

private:
    bool installed_;
};

// A metadata manager that takes its definitions straight from the enterprise's server object.
class BenchServerManager : public PPMetaDataMngr {
public:
    BenchServerManager(PPMarketplace* marketplace, const QString& code) : PPMetaDataMngr(marketplace, code) {}
    PCAttributeDef* GetAttDefs(const QString& eri) override { return PPEnterpriseServer::of(eri).GetAttDef(eri); }
    double GetHostTime() override { return 0; }
    QString GetHostName() override { return QString(); }
};
