// What a script costs the server: a script object made, given a short before-script and run (what
// every command with a script pays), a second run of the same object, and the calls of a script
// into a C++ object through the object bridge.
#include "BenchApplication.h"
#include "core/base/PCValueList.h"
#include "core/script/PCScripts.h"

#include <benchmark/benchmark.h>

namespace {

const QString kScript = QStringLiteral("var total = 0;\n"
                                       "for (var i = 0; i < 10; i++) total += i;\n"
                                       "if (total > 40) Script.Message = 'ok ' + total;\n"
                                       "Script.ReturnValue = total > 100;\n");

void BM_CreateAndRun(benchmark::State& state) {
    benchApplication();
    for (auto _ : state) {
        PCScripts s{QString()};
        s.setScriptText(kScript);
        benchmark::DoNotOptimize(s.Run());
    }
}
BENCHMARK(BM_CreateAndRun);

void BM_RunAgain(benchmark::State& state) {
    benchApplication();
    PCScripts s{QString()};
    s.setScriptText(kScript);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.Run());
}
BENCHMARK(BM_RunAgain);

// 100 property reads of an added object per run.
void BM_PropertyCalls(benchmark::State& state) {
    benchApplication();
    PCScripts s{QString()};
    PCValueList values;
    s.AddObj(QStringLiteral("V"), &values);
    s.setScriptText(QStringLiteral("var n = 0; for (var i = 0; i < 100; i++) n += V.Count; Script.ReturnValue = n;"));
    for (auto _ : state)
        benchmark::DoNotOptimize(s.Run());
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_PropertyCalls);

} // namespace
