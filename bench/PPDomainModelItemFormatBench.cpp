// Re-indenting a definition of about 1 MB (FormatXML: the text read token by token, then loaded
// again) against loading the same text into a document and writing it out with PCXML alone.
// Compare the two times: the aim is at most three times the document's own round trip.
#include "BenchWidgetApplication.h"
#include "client/model/designer/PPDomainModelItemPackage.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"

#include <benchmark/benchmark.h>

namespace {

// A package definition with attributes, SQL texts in quotes and element text, about 1 MB.
QString bigDefinition() {
    QString text = QStringLiteral("<PACKAGE ecode=\"BIG\" ename=\"大包\"><DEF>");
    for (int i = 0; text.size() < 1000000; ++i)
        text += QStringLiteral("<ITEM CODE=\"C%1\" NAME=\"名称%1\" SQL=\"select a, b from t where c = '\\\\x%1'\">"
                               "说明 %1 的文字</ITEM>")
                    .arg(i);
    return text + QStringLiteral("</DEF><MEMO/></PACKAGE>");
}

void BM_FormatXML(benchmark::State& state) {
    benchWidgetApplication();
    const QString text = bigDefinition();
    PPDomainModelItemPackage item(nullptr, QStringLiteral("1"), nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        item.XML->LoadFromXML(text);
        state.ResumeTiming();
        item.FormatXML();
    }
    if (item.XML->DocumentElement().NodeName() != QStringLiteral("PACKAGE"))
        state.SkipWithError("wrong document");
}
BENCHMARK(BM_FormatXML)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadAndWrite(benchmark::State& state) {
    benchWidgetApplication();
    const QString text = bigDefinition();
    PCXML doc;
    qsizetype size = 0;
    for (auto _ : state) {
        state.PauseTiming();
        doc.LoadFromXML(text);
        state.ResumeTiming();
        const QString written = doc.GetXMLStringList()->Text();
        doc.LoadFromXML(written);
        size += written.size();
    }
    benchmark::DoNotOptimize(size);
}
BENCHMARK(BM_LoadAndWrite)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
