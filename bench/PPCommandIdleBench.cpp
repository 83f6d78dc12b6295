// One idle pass over 1,000 visible commands whose executing service updates nothing, timed
// (manual time) beside calling the same update handlers in a plain loop in the same run; the
// counter "ratio" is pass time / loop time (aim: 3 or less).
#include "BenchWidgetApplication.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDomainMenuAndToolBarIReq.h"
#include "client/base/kernel/PPService.h"
#include "core/base/PCXML.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_IdlePass1000Commands(benchmark::State& state) {
    benchWidgetApplication();

    PPDomainMenuAndToolBarIReq req(nullptr, QStringLiteral("MTB"), nullptr);
    PPService service(nullptr, QStringLiteral("SVC"), nullptr);
    req.Shown = req.Attached = true;
    req.ExeService = req.EnvService = &service;
    std::vector<PPCommand*> commands;
    for (int i = 0; i < 1000; ++i) {
        PCXML node(QStringLiteral("<CMD CODE='C%1' VERB='Verb%1' NAME='命令%1'/>").arg(i));
        commands.push_back(new PPCommand(&req, node.DocumentElement()));
    }
    double passTotal = 0, loopTotal = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        PPCommand::UpdateVisibleCommands();
        const double s = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        passTotal += s;
        t.restart();
        for (PPCommand* c : commands)
            c->UpdCommand(c);
        loopTotal += double(t.nsecsElapsed()) / 1e9;
    }
    state.counters["loop_us"] = loopTotal * 1e6 / double(state.iterations());
    state.counters["ratio"] = passTotal / loopTotal;
}

} // namespace

BENCHMARK(BM_IdlePass1000Commands)->UseManualTime()->Unit(benchmark::kMicrosecond);
