// 1,000,000 cells shown through a column's get-text path: half amounts of a float field under the
// display format "#,##0.00", half date-times of a date-time field, each read as its field's text
// (the column's handler on the field), against QLocale::toString of the same values read from the
// same cursor in the same run (the amounts with two decimals, the date-times in the same form).
// The counter "ratio" (column / QLocale) should stay at or below 3.
#include "BenchApplication.h"

#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetColumn.h"
#include "platform/QVDateTime.h"
#include "platform/QVTable.h"

#include <QLocale>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr int kRows = 1000;
constexpr int kPasses = 500; // kRows × kPasses × 2 fields = 1,000,000 cells

struct World {
    World() {
        benchApplication();
        table.addFieldDef(QStringLiteral("amount"), QVFieldType::Float);
        table.addFieldDef(QStringLiteral("orderdate"), QVFieldType::DateTime);
        table.createTable();
        const double day = qv::toSerial(QDateTime(QDate(2024, 1, 5), QTime(9, 7, 3)));
        for (int i = 0; i < kRows; ++i)
            table.appendLoaded({PCVariant(i * 1234.567 - 50000.0), PCVariant::dateTime(day + i * 0.37)});
        format = std::make_unique<PPDataSetCFormat>(nullptr);
        format->SetFormatStr(QStringLiteral("<FORMAT><OBJECT TYPE='COL' CODE='amount'/>"
                                            "<OBJECT TYPE='COL' CODE='orderdate'/></FORMAT>"));
        amount = &table.fieldByName(QStringLiteral("amount"));
        date = &table.fieldByName(QStringLiteral("orderdate"));
        format->GetColByName(QStringLiteral("amount"))->SetFieldFormat(&table, amount, QStringLiteral("#,##0.00"));
        format->GetColByName(QStringLiteral("orderdate"))->SetFieldFormat(&table, date, QString());
    }
    QVTable table;
    std::unique_ptr<PPDataSetCFormat> format;
    QVField* amount = nullptr;
    QVField* date = nullptr;
};

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_CellTextsThroughTheColumn(benchmark::State& state) {
    World world;
    QVTable& t = world.table;
    const QLocale c = QLocale::c();
    const QString dateForm = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    double columnTime = 0, localeTime = 0;
    qsizetype chars = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int pass = 0; pass < kPasses; ++pass)
            for (t.first(); !t.eof(); t.next()) {
                chars += world.amount->text().size();
                chars += world.date->text().size();
            }
        auto middle = std::chrono::steady_clock::now();
        for (int pass = 0; pass < kPasses; ++pass)
            for (t.first(); !t.eof(); t.next()) {
                chars += c.toString(world.amount->asFloat(), 'f', 2).size();
                chars += c.toString(qv::fromSerial(world.date->value().rawDouble()), dateForm).size();
            }
        auto stop = std::chrono::steady_clock::now();
        columnTime += seconds(middle - start);
        localeTime += seconds(stop - middle);
    }
    benchmark::DoNotOptimize(chars);
    state.counters["column_s"] = columnTime / double(state.iterations());
    state.counters["qlocale_s"] = localeTime / double(state.iterations());
    state.counters["ratio"] = localeTime > 0 ? columnTime / localeTime : 0;
}
BENCHMARK(BM_CellTextsThroughTheColumn)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
