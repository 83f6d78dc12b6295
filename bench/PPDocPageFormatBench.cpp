// A template document of 1,000 printed pages over 36,500 orders of the sample enterprise (SQLite,
// in process): both passes of PrepareDoc, the orders grouped by status under a header and a
// summary, the title with its page number, the footer with the page's sum; against the generated
// sheet of the same rows and the same five columns, in the same run. The counter "ratio"
// (template time / generated time) should stay at or below 3.
#include "BenchClientSample.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/documents/PPDocFormula.h"
#include "client/base/documents/PPDocOperator_FomulaOne.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPServerLink.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxWriter.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

const char* const kCodes[] = {"orderid", "ecode", "orderdate", "amount", "estatus"};

// Title, group header, detail, group summary and footer, one row of 300 twips each.
void writeTemplate(const QString& path) {
    QVWorkbook book;
    const QList<QStringList> rows{{"订单", "~[PAGENO]"},
                                  {"状态", "~[estatus]"},
                                  {"~[orderid]", "~[ecode]", "~[orderdate]", "~[amount]", "@[estatus]"},
                                  {"小计", "~[XH]"},
                                  {"本页合计", "", "", "~PAGESUM('amount')", "~[PAGECOUNT]"}};
    for (int r = 0; r < rows.size(); ++r) {
        book.setRowHeight(r + 1, 300);
        for (int c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].isEmpty())
                book.setEntry(c + 1, r + 1, rows[r][c]);
    }
    QVXlsxWriter::save(book, path);
}

QString formats() {
    QString objects;
    for (const char* code : kCodes)
        objects += QStringLiteral("<OBJECT TYPE=\"COL\" CODE=\"%1\" LABEL=\"%1\"/>").arg(QLatin1String(code));
    // About 36 rows of 300 twips to a page of 11,338 twips with its title and footer: 1,000 pages.
    return QStringLiteral("<FORMAT CODE=\"FLAT\" STYLE=\"STRINGGRID\">") + objects +
           QStringLiteral("</FORMAT><FORMAT CODE=\"PAGES\" STYLE=\"FORMULA\" FILENAME=\"bench.vts\">"
                          "<PAGE WIDTH=\"A1:E1\" TITLE=\"A1:E1\" FOOTER=\"A5:E5\" PAGETYPE=\"DEF,200\" "
                          "GROUPBY=\"estatus\"><GROUP HEADER=\"A2:E2\" SUMARY=\"A4:E4\"><DETAIL RANGE=\"A3:E3\"/>"
                          "</GROUP></PAGE></FORMAT>");
}

void BM_TemplatePagesAgainstGeneratedSheet(benchmark::State& state) {
    BenchClientSample sample(QStringLiteral(
        "insert into t_order (ecode, orderdate, customerid, amount, memo, estatus, lockstatus, closestatus, xstatus, "
        "createby, createtime, modifyby, modifytime) with recursive n(i) as (select 4 union all select i + 1 from n "
        "where i < 36500) select 'B' || i, '2024-02-01 00:00:00', 1, i, '', 1 + i % 5, '0', '0', 1, 'b', "
        "'2024-02-01 00:00:00', 'b', '2024-02-01 00:00:00' from n"));
    ASDBConnection(nullptr, sample.constr, 0, 0)
        .ExeSQL(QStringLiteral("update s_attribute set attributedef = replace(attributedef, '</FORMATS>', '") +
                formats() + QStringLiteral("</FORMATS>') where attributeid = 6"));
    PPEnterpriseServer::of(QStringLiteral("QVDEMO")).EntityDefUpdated(QStringLiteral("ORDER"), QString());
    const QString reports = PPServerLink::of(QStringLiteral("QVDEMO")).GetPath() + QStringLiteral("rpt/");
    QDir().mkpath(reports);
    writeTemplate(reports + QStringLiteral("bench.vts"));
    PPDomainDataSetSvr service(sample.manager->GetEntity(QStringLiteral("ORDER")), QStringLiteral("BROWSEDS"));
    service.Retrieve();

    using Clock = std::chrono::steady_clock;
    double generated = 0;
    double pages = 0;
    int pageBreaks = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            PPDocFormula sheet(&service);
            sheet.SetDataSetSvr(&service);
            sheet.SetFormat(QStringLiteral("FLAT"), nullptr);
            sheet.PrepareDoc();
        }
        const auto t1 = Clock::now();
        {
            PPDocFormula document(&service);
            document.SetDataSetSvr(&service);
            document.SetFormat(QStringLiteral("PAGES"), nullptr);
            document.PrepareDoc();
            pageBreaks = int(
                static_cast<PPDocOperator_FomulaOne*>(document.GetOperator())->GetOutputBook()->rowPageBreaks().size());
        }
        const auto t2 = Clock::now();
        generated += std::chrono::duration<double>(t1 - t0).count();
        pages += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["pages"] = pageBreaks + 1;
    state.counters["ratio"] = generated > 0 ? pages / generated : 0;
}

} // namespace

BENCHMARK(BM_TemplatePagesAgainstGeneratedSheet)->Unit(benchmark::kMillisecond)->Iterations(2);
