// Moving through 10,000 orders of the sample enterprise (SQLite, in process) on a panel of 100
// line editors bound to the order's fields, each move showing the record in every editor, against
// setting the same texts (the fields' texts of each record) on 100 bare line edits in a loop in the
// same run. The counter "ratio" (panel time / bare time) should stay at or below 2.
#include "BenchClientSample.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormatPanel.h"
#include "client/base/kernel/PPEntity.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"

#include <QLineEdit>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// A multiple of the five entries in kFields, so each field is bound to exactly 20 editors.
constexpr int kEditors = 100;
const char* const kFields[] = {"ecode", "customername", "amount", "memo", "orderid"};

void BM_PanelMovesAgainstBareEdits(benchmark::State& state) {
    // The recursive query counts from 4 up to and including 10000, so it adds 9,997 orders, coded
    // B4 to B10000, each with its number as the amount and a memo of its own.
    BenchClientSample sample(QStringLiteral(
        "insert into t_order (ecode, orderdate, customerid, amount, memo, estatus, lockstatus, closestatus, "
        "xstatus, createby, createtime, modifyby, modifytime) with recursive n(i) as (select 4 union all select "
        "i + 1 from n where i < 10000) select 'B' || i, '2024-02-01 00:00:00', 1, i, 'memo ' || i, 1, '0', '0', 1, "
        "'b', '2024-02-01 00:00:00', 'b', '2024-02-01 00:00:00' from n"));
    PPDomainDataSetSvr service(sample.manager->GetEntity(QStringLiteral("ORDER")), QStringLiteral("DATA"));
    service.Retrieve();
    service.SetReadOnly(false);
    QString objects;
    // Editors lie in a grid of ten per row, 95 apart across and 30 down, which leaves gaps of 5
    // and 2 around a 90 x 28 editor. Editor 57 lands at X = 10 + 7 * 95 = 675, Y = 10 + 5 * 30 =
    // 160. The last one, 99, ends at 955 x 308, inside the 960 x 320 panel; a larger kEditors
    // needs a taller panel and host.
    for (int i = 0; i < kEditors; ++i)
        objects += QStringLiteral("<OBJECT TYPE='COL' CODE='%1' VISIBLE='TRUE' X='%2' Y='%3' WIDTH='90' HEIGHT='28'/>")
                       .arg(QString::fromLatin1(kFields[i % std::size(kFields)]))
                       .arg(10 + (i % 10) * 95)
                       .arg(10 + (i / 10) * 30);
    service.SetFormat(QStringLiteral("<FORMAT STYLE='PANEL' WIDTH='960' HEIGHT='320'>%1</FORMAT>").arg(objects));
    QWidget host;
    host.setProperty("qvHostKind", QStringLiteral("TPanel"));
    host.resize(960, 320);
    service.SetControl(&host);
    QVTable* table = service.GetDataSet()->GetDS();

    QWidget bareHost;
    std::vector<QLineEdit*> bare;
    std::vector<QVField*> bareFields;
    // Edit i takes the same field as panel editor i. The field is looked up once here, which keeps
    // the search by name out of the timed loop. The edits belong to bareHost, which deletes them.
    for (int i = 0; i < kEditors; ++i) {
        bare.push_back(new QLineEdit(&bareHost));
        bareFields.push_back(table->findField(QString::fromLatin1(kFields[i % std::size(kFields)])));
    }

    using Clock = std::chrono::steady_clock;
    double panelTime = 0, bareTime = 0;
    int records = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // The body only counts; the moves themselves make the bound editors show each record.
        for (table->first(); !table->eof(); table->next())
            ++records;
        const auto t1 = Clock::now();
        for (table->first(); !table->eof(); table->next())
            for (int i = 0; i < kEditors; ++i)
                bare[size_t(i)]->setText(bareFields[size_t(i)]->text(true));
        const auto t2 = Clock::now();
        panelTime += std::chrono::duration<double>(t1 - t0).count();
        bareTime += std::chrono::duration<double>(t2 - t1).count();
    }
    auto* format = dynamic_cast<PPDataSetCFormatPanel*>(service.GetFormat());
    auto* shown = format ? qobject_cast<QLineEdit*>(format->GetEditor(QStringLiteral("ecode"))) : nullptr;
    benchmark::DoNotOptimize(shown ? shown->text().size() : 0);
    // The count runs on over all iterations, so dividing gives the records of one pass.
    state.counters["records"] = double(records) / double(state.iterations());
    state.counters["panel_s"] = panelTime / double(state.iterations());
    state.counters["bare_s"] = bareTime / double(state.iterations());
    state.counters["ratio"] = bareTime > 0 ? panelTime / bareTime : 0;
}

} // namespace

// The time the library reports spans both loops of an iteration, so compare panel and bare through
// the counters instead.
BENCHMARK(BM_PanelMovesAgainstBareEdits)->Unit(benchmark::kMillisecond)->Iterations(3);
