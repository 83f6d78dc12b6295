// The generated sheet of 100,000 orders × 8 columns of the sample enterprise (SQLite, in
// process): PrepareDoc of the document (the service copy, the header, every record's display
// texts through the operator into its book) against writing the same display texts into a
// workbook in a plain loop over the service's rows, in the same run. The counter "ratio"
// (document time / plain loop time) should stay at or below 1.5.
#include "BenchClientSample.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/documents/PPDocFormula.h"
#include "client/base/documents/PPDocOperator_FomulaOneNoFormat.h"
#include "client/base/kernel/PPEntity.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"
#include "wrappers/QVImport/QVWorkbook.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

// Eight columns of the order list, two of them twice.
const char* const kCodes[] = {"orderid", "ecode", "orderdate", "amount", "estatus", "lockstatus", "ecode", "amount"};

QString wideFormat() {
    QString objects;
    for (const char* code : kCodes)
        objects += QStringLiteral("<OBJECT TYPE=\"COL\" CODE=\"%1\" LABEL=\"%1\"/>").arg(QLatin1String(code));
    return QStringLiteral("<FORMAT CODE=\"WIDE\" STYLE=\"STRINGGRID\">") + objects + QStringLiteral("</FORMAT>");
}

void BM_GeneratedSheetAgainstPlainLoop(benchmark::State& state) {
    BenchClientSample sample(QStringLiteral(
        "insert into t_order (ecode, orderdate, customerid, amount, memo, estatus, lockstatus, closestatus, xstatus, "
        "createby, createtime, modifyby, modifytime) with recursive n(i) as (select 4 union all select i + 1 from n "
        "where i < 100000) select 'B' || i, '2024-02-01 00:00:00', 1, i, '', 1, '0', '0', 1, 'b', '2024-02-01 "
        "00:00:00', 'b', '2024-02-01 00:00:00' from n"));
    ASDBConnection(nullptr, sample.constr, 0, 0)
        .ExeSQL(QStringLiteral("update s_attribute set attributedef = replace(attributedef, '</FORMATS>', '") +
                wideFormat() + QStringLiteral("</FORMATS>') where attributeid = 6"));
    PPEnterpriseServer::of(QStringLiteral("QVDEMO")).EntityDefUpdated(QStringLiteral("ORDER"), QString());
    PPDomainDataSetSvr service(sample.manager->GetEntity(QStringLiteral("ORDER")), QStringLiteral("BROWSEDS"));
    service.Retrieve();
    QVTable* rows = service.GetDataSet()->GetDS();

    using Clock = std::chrono::steady_clock;
    double plain = 0;
    double document = 0;
    int written = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            QVWorkbook book;
            std::vector<QVField*> fields;
            for (const char* code : kCodes)
                fields.push_back(&rows->fieldByName(QString::fromLatin1(code)));
            int col = 1;
            for (const char* code : kCodes)
                book.setEntry(col++, 1, QLatin1String(code));
            const int at = rows->recNo();
            int row = 2;
            for (rows->first(); !rows->eof(); rows->next(), ++row) {
                col = 1;
                for (QVField* field : fields)
                    book.setEntry(col++, row, field->text(true));
            }
            rows->setRecNo(at);
            benchmark::DoNotOptimize(book.lastRow());
        }
        const auto t1 = Clock::now();
        {
            PPDocFormula sheet(&service);
            sheet.SetDataSetSvr(&service);
            sheet.SetFormat(QStringLiteral("WIDE"), nullptr);
            sheet.PrepareDoc();
            written = static_cast<PPDocOperator_FomulaOneNoFormat*>(sheet.GetOperator())->GetBook()->lastRow() - 1;
        }
        const auto t2 = Clock::now();
        plain += std::chrono::duration<double>(t1 - t0).count();
        document += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["rows"] = written;
    state.counters["ratio"] = plain > 0 ? document / plain : 0;
}

} // namespace

BENCHMARK(BM_GeneratedSheetAgainstPlainLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
