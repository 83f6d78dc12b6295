#pragma once
// The marketplace of the client benchmarks: the program's own windows (splash, tray, skins) do
// nothing. Installed as the process's marketplace when asked, and taken out again when it goes.
#include "client/base/kernel/PPMarketplace.h"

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
