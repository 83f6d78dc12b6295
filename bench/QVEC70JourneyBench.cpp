// The program's responsiveness on the sample installation, offscreen: every step of the journey
// of the program's test (from the typed login to the log-off), run afresh each iteration on a new
// installation: SQLite in process (BM_ProgramJourney) and as a client of a web host on loopback
// (BM_ProgramJourneyThroughHost). Each step's counter is the longest time in milliseconds that the
// event loop did not run during that step (the step's keystrokes and pictures included), the worst
// over the iterations; "worst_ms" the worst of all steps. Aim: no step above 200 ms.
#include "tests/clientprogram/ProgramJourney.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

void programApplication() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static TPPApplication* app = QApplication::instance() ? nullptr : new TPPApplication(argc, argv);
    Q_UNUSED(app);
}

void journeys(benchmark::State& state, bool throughHost) {
    programApplication();
    std::map<std::string, qint64> longest;
    QTemporaryDir pictures;
    for (auto _ : state) {
        state.PauseTiming();
        auto folders = std::make_unique<JourneyFolders>();
        QTemporaryDir hostHome;
        JourneyWebHost host;
        const QString error = throughHost ? ProgramJourney::setUpThroughHost(hostHome.path() + QLatin1Char('/'), host)
                                          : ProgramJourney::setUpInProcess();
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        state.ResumeTiming();
        {
            ProgramJourney journey(pictures.path(), QStringLiteral("bench"));
            journey.run();
            for (const ProgramJourney::Step& step : journey.steps) {
                if (!step.failures.isEmpty()) {
                    state.SkipWithError((step.name + QStringLiteral(": ") + step.failures.join(QStringLiteral("; ")))
                                            .toStdString()
                                            .c_str());
                    return;
                }
                std::string name = step.name.toStdString();
                for (char& c : name)
                    if (c == ' ')
                        c = '_';
                longest[name + "_ms"] = std::max(longest[name + "_ms"], step.longestBlockMs);
            }
        }
        state.PauseTiming();
        FreeMarketplace();
        host.stop();
        folders.reset();
        state.ResumeTiming();
    }
    qint64 worst = 0;
    for (const auto& [name, ms] : longest) {
        state.counters[name] = double(ms);
        worst = std::max(worst, ms);
    }
    state.counters["worst_ms"] = double(worst);
}
void BM_ProgramJourney(benchmark::State& state) {
    journeys(state, false);
}
BENCHMARK(BM_ProgramJourney)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ProgramJourneyThroughHost(benchmark::State& state) {
    journeys(state, true);
}
BENCHMARK(BM_ProgramJourneyThroughHost)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
