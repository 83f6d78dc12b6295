// A packet handed by an enterprise manager to every open sheet of the main window, for 64 to
// 1,024 sheets. The counter "per_sheet" (time per sheet reached) should stay in one order of
// magnitude as the sheets grow: the sheets are listed once per packet, not once per sheet; the
// rise that remains comes from touching more widgets than the caches hold.
#include "BenchClientMarketplace.h"
#include "BenchWidgetApplication.h"

#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/base/shell/TPPSheet.h"

#include <QApplication>
#include <QMdiArea>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The program's side of the marketplace with nothing to show, and the main window service set.
class BenchMarketplace : public BenchClientMarketplace {
public:
    BenchMarketplace() {
        presentationMngr_ = new PPMetaDataMngrPP(this);
        presentationMngr_->MDIFrmSvr = new PPDomainMDIFrmSvr(nullptr, QStringLiteral("SVRMDI"));
    }
    ~BenchMarketplace() override { delete presentationMngr_->MDIFrmSvr; }
};

// Counts the packets its sheet hands on.
class Receiver : public PPService {
public:
    Receiver(PPDomainSheetSvr* sheet, long& received)
        : PPService(nullptr, QStringLiteral("R"), sheet), received_(received) {}
    void BroadcastMsg(PPDataPack*) override { ++received_; }

private:
    long& received_;
};

void BM_BroadcastToOpenSheets(benchmark::State& state) {
    benchWidgetApplication();
    QTemporaryDir profile;
    qputenv("USERPROFILE", profile.path().toLocal8Bit());

    BenchMarketplace market;
    TPPMDIForm form;
    auto* manager = new PPMetaDataMngrCOMP(&market); // the marketplace's child
    long received = 0;
    const auto sheets = int(state.range(0));
    for (int i = 0; i < sheets; ++i) {
        auto* window = new TPPSheet;
        form.MdiArea()->addSubWindow(window);
        auto* sheet = new PPDomainSheetSvr(nullptr, QStringLiteral("S%1").arg(i), window);
        new Receiver(sheet, received); // the sheet's from now on
    }
    PPDataPack packet(dptReread);
    for (auto _ : state)
        manager->BroadcastMsg(&packet);
    state.counters["received"] = double(received) / double(state.iterations());
    // Seconds per sheet reached (shown as e.g. 150n).
    state.counters["per_sheet"] =
        benchmark::Counter(double(sheets), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    for (PPSheetHost* sheet : market.GetPresentationMngr()->MDIFrmSvr->GetSheetSvrs())
        delete sheet;
}

} // namespace

BENCHMARK(BM_BroadcastToOpenSheets)->RangeMultiplier(4)->Range(64, 1024)->Unit(benchmark::kMicrosecond);
