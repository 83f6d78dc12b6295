// The table engine on 1,000,000 rows x 6 columns against a hand-written std::vector of the
// same rows, in the same run. Each benchmark times the engine (manual time) and, in the same
// loop, the baseline doing the same work; the counter "ratio" is engine time / baseline time
// (aims: load 2 or less, sort and filter 3 or less). "mem_ratio" on Load is the bytes the
// table holds over the raw size of its values (aim: under 2.5).
#include "platform/QVTable.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

constexpr int Rows = 1000000;
// Group numbers run from 0 to 999, so the million rows fall into groups of about 1,000 rows each.
constexpr int Groups = 1000;

struct Row {
    qint32 id;
    qint32 grp;
    QString name;
    double amount;
    double dt;
    bool flag;
};

// Builds the rows on the first call and hands out the same vector from then on. The seed is fixed,
// so every run of the program measures the same data. A benchmark that calls this before starting
// its timer keeps the building out of its figures.
const std::vector<Row>& source() {
    static const std::vector<Row> rows = [] {
        std::mt19937 rnd(42);
        std::vector<Row> out;
        out.reserve(Rows);
        for (int i = 0; i < Rows; ++i) {
            Row r;
            r.id = i + 1;
            r.grp = int(rnd() % Groups);
            // Padding to six digits makes text order equal number order: 42 becomes "name000042",
            // which sorts before "name500000". Names are drawn with repetition, so some rows share
            // one.
            r.name = QStringLiteral("name%1").arg(rnd() % 1000000, 6, 10, QLatin1Char('0'));
            r.amount = double(rnd() % 100000) / 100.0;
            // A day number from 45000 to 48649 plus the time as a fraction of a day: 43200 of
            // 86400 seconds adds 0.5.
            r.dt = 45000.0 + double(rnd() % 3650) + double(rnd() % 86400) / 86400.0;
            r.flag = rnd() & 1;
            out.push_back(std::move(r));
        }
        return out;
    }();
    return rows;
}

// Raw size of the values: the width of each number, two bytes per character of text.
double rawBytes() {
    // Each name has 10 characters, so a row counts 4 + 4 + 20 + 8 + 8 + 1 = 45 bytes and the whole
    // set 45,000,000.
    double n = 0;
    for (const Row& r : source())
        n += 4 + 4 + 2.0 * double(r.name.size()) + 8 + 8 + 1;
    return n;
}

// The order of these definitions fixes the positions 0 to 5 by which the loader and the editing
// benchmark address the fields; a field added or moved here must be followed there.
void defineTable(QVTable& t) {
    t.clearFieldDefs();
    t.addFieldDef("ID", QVFieldType::Integer);
    t.addFieldDef("GRP", QVFieldType::Integer);
    t.addFieldDef("NAME", QVFieldType::String, 20);
    t.addFieldDef("AMOUNT", QVFieldType::Float);
    t.addFieldDef("DT", QVFieldType::DateTime);
    t.addFieldDef("FLAG", QVFieldType::Boolean);
    t.createTable();
}

void loadTable(QVTable& t) {
    defineTable(t);
    t.reserve(Rows);
    QVTableLoader l(t);
    for (const Row& r : source()) {
        l.setInt(0, r.id);
        l.setInt(1, r.grp);
        l.setText(2, r.name);
        l.setDouble(3, r.amount);
        l.setDouble(4, r.dt);
        l.setInt(5, r.flag);
        l.commit();
    }
}

// One table shared by the benchmarks that only read, filled on first use and kept until the
// program ends. Index and filter settings stay on it between benchmarks, so whoever switches one
// on must switch it off again before returning.
QVTable& loaded() {
    static QVTable t;
    if (!t.active())
        loadTable(t);
    return t;
}

double seconds(QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

// Both times are totals in seconds over all iterations, so the iteration count cancels out of the
// ratio; only the baseline's milliseconds are divided by it. A baseline of 0.6 s over 3 iterations
// is shown as 200 ms.
void report(benchmark::State& state, double engine, double baseline) {
    state.counters["baseline_ms"] = baseline * 1000 / double(state.iterations());
    state.counters["ratio"] = engine / baseline;
}

void BM_Load(benchmark::State& state) {
    const std::vector<Row>& src = source();
    double engine = 0, baseline = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            QVTable t;
            loadTable(t);
            // Read inside the scope, so the ratio covers the load but not the table's destruction;
            // the iteration time, taken after the scope, includes that too.
            engine += seconds(timer);
            bytes = t.memoryUsed();
            benchmark::DoNotOptimize(t.recordCount());
        }
        state.SetIterationTime(seconds(timer));
        timer.restart();
        std::vector<Row> v;
        v.reserve(Rows);
        // Building the string from its characters copies the text. Copying the QString itself
        // would only share the source's buffer, and the baseline would then store no text of its
        // own.
        for (const Row& r : src)
            v.push_back(Row{r.id, r.grp, QString(r.name.constData(), r.name.size()), r.amount, r.dt, r.flag});
        benchmark::DoNotOptimize(v.data());
        baseline += seconds(timer);
    }
    state.counters["mem_bytes"] = double(bytes);
    state.counters["mem_ratio"] = double(bytes) / rawBytes();
    report(state, engine, baseline);
}

// Loads the same rows record by record through append, setValue and post instead of the loader. It
// has no baseline, so only its time is reported.
void BM_LoadThroughEditing(benchmark::State& state) {
    const std::vector<Row>& src = source();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QVTable t;
        defineTable(t);
        t.reserve(Rows);
        QVField *id = t.field(0), *grp = t.field(1), *name = t.field(2), *amount = t.field(3), *dt = t.field(4),
                *flag = t.field(5);
        for (const Row& r : src) {
            t.append();
            id->setValue(r.id);
            grp->setValue(r.grp);
            name->setValue(r.name);
            amount->setValue(r.amount);
            dt->setValue(PCVariant::dateTime(r.dt));
            flag->setValue(r.flag);
            t.post();
        }
        state.SetIterationTime(seconds(timer));
    }
}

// Sorts row indices and leaves the rows where they are. Equal group and amount fall back to the
// index, so the order is fully determined: rows 7 and 9 with the same values stay 7, 9.
std::vector<quint32> baselineSort() {
    const std::vector<Row>& src = source();
    std::vector<quint32> perm(src.size());
    std::iota(perm.begin(), perm.end(), 0u);
    std::sort(perm.begin(), perm.end(), [&src](quint32 a, quint32 b) {
        if (src[a].grp != src[b].grp)
            return src[a].grp < src[b].grp;
        if (src[a].amount != src[b].amount)
            return src[a].amount < src[b].amount;
        return a < b;
    });
    return perm;
}

void BM_SortTwoFields(benchmark::State& state) {
    QVTable& t = loaded();
    t.addIndex("S", "GRP;AMOUNT");
    double engine = 0, baseline = 0;
    for (auto _ : state) {
        // Switched off before the timer starts, so that each iteration has to put the index into
        // force again instead of finding it already set.
        t.setIndexName("");
        QElapsedTimer timer;
        timer.start();
        t.setIndexName("S");
        benchmark::DoNotOptimize(t.recordCount());
        double e = seconds(timer);
        engine += e;
        state.SetIterationTime(e);
        timer.restart();
        std::vector<quint32> perm = baselineSort();
        benchmark::DoNotOptimize(perm.data());
        baseline += seconds(timer);
    }
    t.setIndexName("");
    report(state, engine, baseline);
}

void BM_Filter(benchmark::State& state) {
    QVTable& t = loaded();
    const std::vector<Row>& src = source();
    // Each of the three conditions holds for about half the rows, so roughly 125,000 of the
    // million pass. "name500000" is the lowest name that does.
    t.setFilter("AMOUNT > 500 AND GRP < 500 AND NAME >= 'name5'");
    double engine = 0, baseline = 0;
    int engineCount = 0, baseCount = 0;
    for (auto _ : state) {
        t.setFiltered(false);
        QElapsedTimer timer;
        timer.start();
        t.setFiltered(true);
        engineCount = t.recordCount();
        double e = seconds(timer);
        engine += e;
        state.SetIterationTime(e);
        timer.restart();
        std::vector<quint32> hits;
        for (quint32 i = 0; i < src.size(); ++i) {
            const Row& r = src[i];
            if (r.amount > 500 && r.grp < 500 && r.name >= QLatin1String("name5"))
                hits.push_back(i);
        }
        baseCount = int(hits.size());
        benchmark::DoNotOptimize(hits.data());
        baseline += seconds(timer);
    }
    t.setFiltered(false);
    // A ratio means something only if both sides did the same selection; the row counts of the
    // last iteration are compared for that.
    if (engineCount != baseCount)
        state.SkipWithError("filter results differ");
    state.counters["rows"] = engineCount;
    report(state, engine, baseline);
}

void BM_GroupSum(benchmark::State& state) {
    QVTable& t = loaded();
    const std::vector<Row>& src = source();
    // The closing 1, here and in addAggregate, groups by the first index field alone, so the sums
    // are per GRP although AMOUNT also orders the records.
    t.addIndex("G", "GRP;AMOUNT", "", "", 1);
    t.setIndexName("G");
    t.setAggregatesActive(true);
    // The shared table keeps its aggregates, so a repeated run of this benchmark finds the one
    // added earlier.
    QVAggregate* agg = t.findAggregate("SUMG");
    if (!agg)
        agg = &t.addAggregate("SUMG", "SUM(AMOUNT)", "G", 1);
    agg->setActive(true);
    // The same order as index G, so position i here belongs to the same group as record i + 1 of
    // the table.
    std::vector<quint32> perm = baselineSort();
    // First record of each group, as record numbers from 1.
    std::vector<int> starts;
    // If the first group has 990 rows, the list begins 1, 991.
    for (size_t i = 0; i < perm.size(); ++i)
        if (i == 0 || src[perm[i]].grp != src[perm[i - 1]].grp)
            starts.push_back(int(i) + 1);
    double engine = 0, baseline = 0, engineTotal = 0, baseTotal = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        engineTotal = 0;
        for (int s : starts) {
            t.setRecNo(s);
            engineTotal += agg->value().toDouble();
        }
        double e = seconds(timer);
        engine += e;
        state.SetIterationTime(e);
        timer.restart();
        baseTotal = 0;
        for (int s : starts) {
            // Same work as the engine: find the group's bounds from the record, then sum.
            size_t pos = size_t(s - 1), from = pos, to = pos + 1;
            qint32 g = src[perm[pos]].grp;
            // Ends at once here, because every start is the first record of its group; the loop
            // below walks to the group's end.
            while (from > 0 && src[perm[from - 1]].grp == g)
                --from;
            while (to < perm.size() && src[perm[to]].grp == g)
                ++to;
            double sum = 0;
            for (size_t i = from; i < to; ++i)
                sum += src[perm[i]].amount;
            baseTotal += sum;
        }
        benchmark::DoNotOptimize(baseTotal);
        baseline += seconds(timer);
    }
    t.setIndexName("");
    // The tolerance is relative because floating-point sums depend on the order in which the
    // amounts are added.
    if (std::abs(engineTotal - baseTotal) > 1e-3 * std::abs(baseTotal))
        state.SkipWithError("group sums differ");
    state.counters["groups"] = double(starts.size());
    report(state, engine, baseline);
}

void BM_Locate(benchmark::State& state) {
    QVTable& t = loaded();
    const std::vector<Row>& src = source();
    std::vector<QString> keys;
    // Takes the names of rows 90909, 181818 and so on to 909090, so the searches end at depths
    // spread over the table.
    for (int i = 1; i <= 10; ++i)
        keys.push_back(src[size_t(Rows / 11 * i)].name);
    double engine = 0, baseline = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        int found = 0;
        for (const QString& k : keys)
            found += t.locate("NAME", {k}) ? 1 : 0;
        double e = seconds(timer);
        engine += e;
        state.SetIterationTime(e);
        benchmark::DoNotOptimize(found);
        timer.restart();
        size_t sum = 0;
        for (const QString& k : keys) {
            for (size_t i = 0; i < src.size(); ++i)
                if (src[i].name == k) {
                    sum += i;
                    // Stopping at the first match matters, since a name can occur again further
                    // down.
                    break;
                }
        }
        benchmark::DoNotOptimize(sum);
        baseline += seconds(timer);
    }
    report(state, engine, baseline);
}

// Times saving the whole table to bytes and loading them into a new table as one figure, without a
// baseline.
void BM_PacketRoundTrip(benchmark::State& state) {
    QVTable& t = loaded();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QByteArray p = t.saveToBytes();
        QVTable u;
        u.loadFromBytes(p);
        benchmark::DoNotOptimize(u.recordCount());
        state.SetIterationTime(seconds(timer));
        state.counters["packet_bytes"] = double(p.size());
    }
}

} // namespace

// With manual time the library reports what SetIterationTime was given; the loop's own clock would
// count the baseline as well.
BENCHMARK(BM_Load)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadThroughEditing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SortTwoFields)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Filter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GroupSum)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Locate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PacketRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
