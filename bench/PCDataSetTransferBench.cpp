// A data set of 100,000 rows x 8 columns written to its XML data (GetXMLData) and loaded into a
// fresh data set (SetXMLData), against pugixml parsing and writing XML alone, timed in the same
// loop. Two XML texts serve as the measure:
// - "ratio_rowxml": the same rows written as XML, one element per row with one attribute per
//   field (what a plain XML transfer of the data costs the parser);
// - "ratio_xmldata": the XML data text itself (one values document whose value is the compressed
//   packet as Base64: almost no markup, so this isolates what the packet and its compression cost).
// "rows_per_s" = rows carried per second by GetXMLData + SetXMLData; get_ms, set_ms the parts;
// cpu_ms the CPU time of all threads over the round trip (the deflate runs on every core).
// "ratio_deflate1" sets the round trip against one deflate of the same packet on one thread.
// Every figure is the median of three repetitions in the one run.
#include "core/base/PCCompressor.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"
#include "tests/core/TestDefinitionProvider.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;

const char* const kDefinition = R"X(<E>
  <ATTRIBUTE CODE="LIST" TYPE="DS"><RETRIEVE>
    <UPDATE TABLE="t"/><IDCOLS>id</IDCOLS>
    <COLUMNS>
      <COL CODE="id" DBNAME="t.id" DATATYPE="3"/><COL CODE="code" DBNAME="t.code" DATATYPE="1"/>
      <COL CODE="name" DBNAME="t.name" DATATYPE="1"/><COL CODE="amount" DBNAME="t.amount" DATATYPE="6"/>
      <COL CODE="qty" DBNAME="t.qty" DATATYPE="3"/><COL CODE="odate" DBNAME="t.odate" DATATYPE="11"/>
      <COL CODE="status" DBNAME="t.status" DATATYPE="1"/><COL CODE="memo" DBNAME="t.memo" DATATYPE="1"/>
    </COLUMNS></RETRIEVE></ATTRIBUTE>
</E>)X";

void fill(QVTable& t) {
    t.addFieldDef("id", QVFieldType::Integer);
    t.addFieldDef("code", QVFieldType::String, 20);
    t.addFieldDef("name", QVFieldType::String, 40);
    t.addFieldDef("amount", QVFieldType::Float);
    t.addFieldDef("qty", QVFieldType::Integer);
    t.addFieldDef("odate", QVFieldType::DateTime);
    t.addFieldDef("status", QVFieldType::String, 4);
    t.addFieldDef("memo", QVFieldType::String, 60);
    t.createTable();
    t.reserve(kRows);
    QVTableLoader load(t);
    for (int i = 0; i < kRows; ++i) {
        load.setInt(0, i + 1);
        load.setText(1, QStringLiteral("SO%1").arg(i + 1, 8, 10, QLatin1Char('0')));
        load.setText(2, QStringLiteral("客户 %1 有限公司").arg(i % 977));
        load.setDouble(3, (i % 10007) * 1.25 + 0.5);
        load.setInt(4, i % 50);
        load.setDouble(5, 45000.0 + (i % 730) + (i % 86400) / 86400.0);
        load.setText(6, i % 3 ? QStringLiteral("A") : QStringLiteral("OK"));
        if (i % 4)
            load.setText(7, QStringLiteral("备注 remark %1").arg(i % 113));
        else
            load.setNull(7);
        load.commit();
    }
}

// The rows as XML: <ROWDATA><ROW id=".." code=".." .../>...</ROWDATA>, null fields left out.
QByteArray rowXml(QVTable& t) {
    pugi::xml_document doc;
    pugi::xml_node rows = doc.append_child("ROWDATA");
    std::vector<std::string> names;
    for (int i = 0; i < t.fieldCount(); ++i)
        names.push_back(t.field(i)->name().toStdString());
    for (t.first(); !t.eof(); t.next()) {
        pugi::xml_node row = rows.append_child("ROW");
        for (int i = 0; i < t.fieldCount(); ++i)
            if (!t.field(i)->isNull())
                row.append_attribute(names[size_t(i)].c_str()) = t.field(i)->asString().toUtf8().constData();
    }
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return QByteArray::fromStdString(out.str());
}

// Parses the text with pugixml and writes it back; gives the seconds it took.
double pugixmlSeconds(const QByteArray& utf8) {
    QElapsedTimer t;
    t.start();
    pugi::xml_document doc;
    pugi::xml_parse_result r = doc.load_buffer(utf8.constData(), size_t(utf8.size()));
    benchmark::DoNotOptimize(r);
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    benchmark::DoNotOptimize(out.str().size());
    return double(t.nsecsElapsed()) / 1e9;
}

// One deflate of the packet on this thread, at level 9 with the match search the block writer
// uses (tuned = true) or with zlib's own level-9 search; gives the seconds it took.
double deflateSeconds(const QByteArray& packet, bool tuned) {
    QElapsedTimer t;
    t.start();
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    if (tuned) {
        const PCCompressor::DeflateSearch& s = PCCompressor::kDeflateSearch;
        deflateTune(&z, s.goodLength, s.maxLazy, s.niceLength, s.maxChain);
    }
    std::vector<unsigned char> out(deflateBound(&z, uLong(packet.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packet.constData()));
    z.avail_in = uInt(packet.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    deflateEnd(&z);
    benchmark::DoNotOptimize(rc);
    return double(t.nsecsElapsed()) / 1e9;
}

// CPU seconds of every thread of the process so far.
double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Three repetitions in one run; every figure is the median of its three measurements.
void BM_XMLDataRoundTrip(benchmark::State& state) {
    TestDefinitionProvider defs;
    defs.addEntity("BENCH.ORDER", kDefinition);
    PCDataSet source(globleVariableGetAttDef("BENCH.ORDER.LIST"));
    fill(*source.DS);
    const QByteArray utf8 = source.GetXMLData().toUtf8();
    const QByteArray rows = rowXml(*source.DS);
    const QByteArray packet = source.DS->saveToBytes();
    std::vector<double> get, set, both, cpu, pugi, rowXmlTimes, deflateTuned, deflatePlain;
    for (auto _ : state) {
        PCDataSet target(globleVariableGetAttDef("BENCH.ORDER.LIST"));
        const double cpu0 = processCpuSeconds();
        QElapsedTimer t;
        t.start();
        const QString xml = source.GetXMLData();
        get.push_back(double(t.nsecsElapsed()) / 1e9);
        t.restart();
        target.SetXMLData(xml);
        set.push_back(double(t.nsecsElapsed()) / 1e9);
        cpu.push_back(processCpuSeconds() - cpu0);
        if (target.DS->recordCount() != kRows)
            state.SkipWithError("rows lost");
        both.push_back(get.back() + set.back());
        state.SetIterationTime(both.back());
        pugi.push_back(pugixmlSeconds(utf8));
        rowXmlTimes.push_back(pugixmlSeconds(rows));
        deflateTuned.push_back(deflateSeconds(packet, true));
        deflatePlain.push_back(deflateSeconds(packet, false));
    }
    const double roundTrip = median(both);
    state.counters["rows_per_s"] = double(kRows) / roundTrip;
    state.counters["get_ms"] = median(get) * 1000;
    // All threads together: what the round trip costs when other work shares the cores.
    state.counters["cpu_ms"] = median(cpu) * 1000;
    state.counters["set_ms"] = median(set) * 1000;
    state.counters["rowxml_ms"] = median(rowXmlTimes) * 1000;
    state.counters["rowxml_bytes"] = double(rows.size());
    // The aim: at most 5.
    state.counters["ratio_rowxml"] = roundTrip / median(rowXmlTimes);
    state.counters["xmldata_ms"] = median(pugi) * 1000;
    state.counters["xmldata_bytes"] = double(utf8.size());
    state.counters["ratio_xmldata"] = roundTrip / median(pugi);
    state.counters["packet_bytes"] = double(packet.size());
    // The whole round trip against one single-threaded level-9 deflate of the packet: the aim
    // is below 1 against the writer's own settings; zlib's slower default search for reference.
    state.counters["deflate1_ms"] = median(deflateTuned) * 1000;
    state.counters["ratio_deflate1"] = roundTrip / median(deflateTuned);
    state.counters["deflate1_zlib_ms"] = median(deflatePlain) * 1000;
    state.counters["ratio_deflate1_zlib"] = roundTrip / median(deflatePlain);
}

} // namespace

BENCHMARK(BM_XMLDataRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
