// Translate of 100,000 texts with two marked tokens each against a 5,000-entry presentation
// dictionary, timed (manual time) beside a QHash lookup loop over the same 200,000 tokens in the
// same run; the counter "ratio" is Translate time / QHash time (aim: 3 or less).
#include "client/base/kernel/PPMarketplace.h"

#include "platform/QVText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Measures text translation against bare hash lookups of the same words. A marketplace whose
// display methods do nothing loads a generated dictionary from a temporary home directory and is
// switched to English. The dictionary, the QHash and the marked texts all take their keys from
// word, so every token has an entry.
class BenchMarketplace : public PPMarketplace {
public:
    BenchMarketplace() : PPMarketplace(nullptr, QString()) {}
    void ShowSplash() override {}
    void CloseSplash() override {}
    void ShortCutAction() override {}
    void SetSkinName(const QString&) override {}
    void ShowTrayBalloon(const QString&, const QString&, int, int) override {}
    void PostBalloonMessage(const QString&, const QString&, const QString&, const QString&, const QString&, int, int,
                            const QString&) override {}
};

constexpr int kTexts = 100000;

QString word(int i) {
    return QStringLiteral("词条%1").arg(i);
}

void BM_Translate100000Texts(benchmark::State& state) {
    QTemporaryDir dir;
    // These variables must be set before the marketplace is constructed and loaded, so that they
    // point at the temporary directory by then.
    qputenv("USERPROFILE", dir.path().toLocal8Bit());
    qputenv("QV_HOME", dir.path().toLocal8Bit());
    qputenv("QV_REGISTRY", (dir.path() + QStringLiteral("/registry.ini")).toLocal8Bit());
    QString xml = QStringLiteral("<APP><ATTRIBUTE CODE='LANGUAGE' TYPES='cn~en'>");
    QHash<QString, QString> hash;
    for (int i = 0; i < 5000; ++i) {
        xml += QStringLiteral("<I CODE='%1' en='word %2'/>").arg(word(i)).arg(i);
        hash.insert(word(i), QStringLiteral("word %1").arg(i));
    }
    xml += QStringLiteral("</ATTRIBUTE></APP>");
    QDir().mkpath(dir.path() + QStringLiteral("/XML"));
    QFile f(dir.path() + QStringLiteral("/XML/_PP_APP.xml"));
    f.open(QIODevice::WriteOnly);
    f.write(qv::toGB(xml));
    // Closing flushes the buffered dictionary to disk before Load reads it.
    f.close();

    BenchMarketplace market;
    market.Load();
    market.setLanguage(QStringLiteral("en"));
    QStringList texts, tokens;
    for (int i = 0; i < kTexts; ++i) {
        // Both multipliers are coprime to 5000, so a and b each visit every entry 20 times; i = 1
        // gives 2919 and 4742. The 64-bit product matters for b, which passes 10 billion before
        // the modulus.
        const int a = int((qint64(i) * 7919) % 5000), b = int((qint64(i) * 104729 + 13) % 5000);
        texts << QStringLiteral("(*%1*)与(*%2*)").arg(word(a), word(b));
        tokens << word(a) << word(b);
    }
    double translateTotal = 0, hashTotal = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        qsizetype n = 0;
        for (const QString& text : texts)
            n += market.Translate(text, QString()).size();
        benchmark::DoNotOptimize(n);
        const double s = double(t.nsecsElapsed()) / 1e9;
        // Only the Translate time is reported to the library; the hash loop that follows shows up
        // in the counters alone.
        state.SetIterationTime(s);
        translateTotal += s;
        t.restart();
        qsizetype m = 0;
        for (const QString& token : tokens)
            m += hash.value(token).size();
        benchmark::DoNotOptimize(m);
        hashTotal += double(t.nsecsElapsed()) / 1e9;
    }
    // Mean per iteration, whereas the ratio can use the totals since the iteration count cancels
    // out.
    state.counters["qhash_ms"] = hashTotal * 1000 / double(state.iterations());
    state.counters["ratio"] = translateTotal / hashTotal;
}

} // namespace

BENCHMARK(BM_Translate100000Texts)->UseManualTime()->Unit(benchmark::kMillisecond);
