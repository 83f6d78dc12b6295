// 100,000 rights questions of the client's rights service over a login session that grants 2,000
// ERI/action pairs (400 attributes with 5 actions each; every fourth question asks an action that
// is not granted), timed (manual time) beside the same questions put to a QHash of pre-normalised
// ERIs holding sets of pre-normalised actions in the same run; the counter "ratio" is service time
// / hash time (aim: 3 or less).
#include "BenchApplication.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/login/PPDomainRightSvr.h"
#include "core/base/PCValueList.h"
#include "core/session/PCLoginSession.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class BenchMarketplace : public PPMarketplace {
public:
    BenchMarketplace() : PPMarketplace(nullptr, QStringLiteral("PR")) { Marketplace = this; }
    ~BenchMarketplace() override { Marketplace = nullptr; }
    void ShowSplash() override {}
    void CloseSplash() override {}
    void ShortCutAction() override {}
    void SetSkinName(const QString&) override {}
    void ShowTrayBalloon(const QString&, const QString&, int, int) override {}
    void PostBalloonMessage(const QString&, const QString&, const QString&, const QString&, const QString&, int, int,
                            const QString&) override {}
};

constexpr int kAttributes = 400;
constexpr int kActions = 5;
constexpr int kCalls = 100000;

QString eriOf(int i) {
    return QStringLiteral("BENCH.ENTITY%1.ATTRIBUTE%2").arg(i / 20).arg(i % 20);
}

QString actionOf(int j) {
    return QStringLiteral("ACTION%1").arg(j);
}

void BM_HasActionRight100000(benchmark::State& state) {
    benchApplication();
    QTemporaryDir profile;
    qputenv("USERPROFILE", profile.path().toLocal8Bit());
    BenchMarketplace market;

    PCValueList granted;
    QHash<QString, QSet<QString>> plain;
    for (int i = 0; i < kAttributes; ++i) {
        QStringList actions;
        for (int j = 0; j < kActions; ++j)
            actions << actionOf(j);
        granted.SetValue(eriOf(i), actions.join(QLatin1Char('~')));
        plain.insert(eriOf(i), QSet<QString>(actions.cbegin(), actions.cend()));
    }
    PCLoginSession session(QStringLiteral("BENCH"), QStringLiteral("S1"), QStringLiteral("7"), QStringLiteral("zhang"),
                           QStringLiteral("张"), QString(), QString(), QString(), QString(), 45000, 45001, QString(),
                           QString(), granted.GetValuesStr());
    auto* manager = new PPMetaDataMngrCOMP(&market); // the marketplace's from the login on
    manager->Logined(QStringLiteral("BENCH"), session.getValueStr());
    PPDomainRightSvr rights(nullptr, QStringLiteral("SVRRIT"));

    // The questions: every fourth one asks an action beyond the granted ones.
    std::vector<std::pair<QString, QString>> questions;
    for (int k = 0; k < kCalls; ++k)
        questions.emplace_back(eriOf((k * 7) % kAttributes), actionOf(k % 4 == 3 ? kActions + k % 3 : k % kActions));

    double serviceTotal = 0, hashTotal = 0;
    int grantedCount = 0, plainCount = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        for (const auto& [eri, action] : questions)
            grantedCount += rights.HasActionRight(eri, action) ? 1 : 0;
        const double s = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        serviceTotal += s;
        t.restart();
        for (const auto& [eri, action] : questions) {
            const auto it = plain.constFind(eri);
            plainCount += it != plain.cend() && it->contains(action) ? 1 : 0;
        }
        hashTotal += double(t.nsecsElapsed()) / 1e9;
    }
    if (grantedCount != plainCount)
        state.SkipWithError("the service and the hash disagree");
    state.counters["hash_us"] = hashTotal * 1e6 / double(state.iterations());
    state.counters["ratio"] = serviceTotal / hashTotal;
    market.CloseMDM(manager);
}

} // namespace

BENCHMARK(BM_HasActionRight100000)->UseManualTime()->Unit(benchmark::kMillisecond);
