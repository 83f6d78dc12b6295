// 100,000 customers of the sample enterprise (SQLite, in process) in the lookup window, offscreen:
// typing a three-letter search into the search box (each key narrowing the grid, then the first
// paint) against a plain case-insensitive QString::contains loop over the same column for the
// same three texts, in the same run. The counter "ratio" (window / loop) should stay at or
// below 3.
#include "BenchClientSample.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMetaDataMngr.h"
#include "client/base/lookup/TPPAttendeePrompt.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "platform/QVTable.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// The sample with 100,000 more customers, the administrator logged in and the customer lookup
// list fetched.
struct World {
    World()
        : sample(QStringLiteral(
              "insert into t_customer (customerid, ecode, ename, phone, estatus, lockstatus, closestatus, xstatus, "
              "createby, createtime, modifyby, modifytime) with recursive n(i) as (select 4 union all select i + 1 "
              "from n where i < 100003) select i, 'B' || i, 'Customer ' || i || ' Trading', '', 1, '0', '0', 1, "
              "'b', '2024-02-01 00:00:00', 'b', '2024-02-01 00:00:00' from n")),
          list(std::make_unique<PPDomainDataSetSvr>(sample.manager->GetEntity(QStringLiteral("CUSTOMER")),
                                                    QStringLiteral("LOOKUPDS"))) {
        list->SetCurFormatCode(QStringLiteral("LIST"));
        list->Retrieve();
    }
    BenchClientSample sample;
    std::unique_ptr<PPDomainDataSetSvr> list;
};

World& world() {
    static World w;
    return w;
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

const QString typed = QStringLiteral("999");

void BM_TypingASearchAgainstAPlainContainsLoop(benchmark::State& state) {
    World& w = world();
    QStringList names;
    QVTable walker;
    walker.cloneCursor(*w.list->GetDataSet()->GetDS(), false);
    QVField& name = walker.fieldByName(QStringLiteral("ename"));
    for (walker.first(); !walker.eof(); walker.next()) {
        const QString text = name.asString();
        names << QString(text.constData(), text.size()); // a copy of its own
    }
    int expected = 0;
    for (const QString& each : names)
        expected += each.contains(typed, Qt::CaseInsensitive) ? 1 : 0;
    TPPAttendeePrompt window;
    QString searchCol = QStringLiteral("ename");
    QString answer, mapping;
    window.Prompt(w.list.get(), QStringLiteral("customerid"), &searchCol, &answer, false, &mapping, QString(),
                  QString(), nullptr, nullptr, false);
    window.show();
    benchmark::DoNotOptimize(window.grab());
    double plain = 0;
    double typing = 0;
    int shown = 0;
    for (auto _ : state) {
        window.ed_Key->clear();
        window.Locate(QString());
        const auto t0 = Clock::now();
        int matches = 0;
        for (int n = 1; n <= typed.size(); ++n) {
            const QString text = typed.left(n);
            matches = 0;
            for (const QString& each : names)
                matches += each.contains(text, Qt::CaseInsensitive) ? 1 : 0;
        }
        benchmark::DoNotOptimize(matches);
        const auto t1 = Clock::now();
        for (int n = 1; n <= typed.size(); ++n) {
            window.ed_Key->setText(typed.left(n));
            QKeyEvent release(QEvent::KeyRelease, typed.at(n - 1).unicode(), Qt::NoModifier, typed.mid(n - 1, 1));
            QCoreApplication::sendEvent(window.ed_Key, &release);
        }
        benchmark::DoNotOptimize(window.grab());
        const auto t2 = Clock::now();
        shown = int(w.list->GetFormat()->GetViewRecordIndexes().size());
        if (shown != expected)
            state.SkipWithError("the window shows other rows than the loop finds");
        plain += seconds(t0, t1);
        typing += seconds(t1, t2);
    }
    // Each key's rows, checked once after the timing: every prefix narrows to what the loop finds.
    window.ed_Key->clear();
    window.Locate(QString());
    for (int n = 1; n <= typed.size(); ++n) {
        const QString text = typed.left(n);
        int found = 0;
        for (const QString& each : names)
            found += each.contains(text, Qt::CaseInsensitive) ? 1 : 0;
        window.ed_Key->setText(text);
        QKeyEvent release(QEvent::KeyRelease, text.back().unicode(), Qt::NoModifier, text.right(1));
        QCoreApplication::sendEvent(window.ed_Key, &release);
        if (w.list->GetFormat()->GetViewRecordIndexes().size() != found)
            state.SkipWithError("after a key the window shows other rows than the loop finds");
    }
    window.reject();
    state.counters["rows"] = double(names.size());
    state.counters["shown"] = shown;
    state.counters["expected"] = expected;
    state.counters["ratio"] = plain > 0 ? typing / plain : 0;
}

} // namespace

BENCHMARK(BM_TypingASearchAgainstAPlainContainsLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
