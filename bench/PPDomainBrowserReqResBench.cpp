// Opening a large user view in the browser page: 2,000 boards in 200 folders of 10 groups built
// from the view's text (BM_BrowserBuildView), against parsing the same text and filling one tree
// with the same nodes (BM_ParseAndFillOneTree), in the same run. The counter "ratio" of the first
// is its time over the second's; the aim is at most 2.
#include "BenchWidgetApplication.h"

#include "client/browse/browser/PPDomainBrowserReqRes.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItem.h"
#include "core/base/PCXML.h"
#include "platform/QVText.h"

#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Nests one outer folder, 10 groups, 20 folders in each group and 10 boards in each folder: 1 + 10
// + 200 + 2,000 = 2,211 ITEM elements.
QString largeView() {
    QString text = QStringLiteral("<VIEW><ITEM TYPE=\"FOLDER\" LEFT=\"300\">");
    int board = 0;
    for (int group = 0; group < 10; ++group) {
        text += QStringLiteral("<ITEM TYPE=\"FOLDER\" LABEL=\"组%1\">").arg(group);
        for (int folder = 0; folder < 20; ++folder) {
            text += QStringLiteral("<ITEM TYPE=\"FOLDER\" LABEL=\"目录%1\">").arg(folder);
            // The board number runs on across folders and groups, so the IDs go from B0 to B1999
            // without a repeat. One arg call fills both %1 places, the ID and the label.
            for (int i = 0; i < 10; ++i, ++board)
                text +=
                    QStringLiteral("<ITEM TYPE=\"GRAPH\" ID=\"B%1\" LABEL=\"看板%1\" WIDTH=\"800\" HEIGHT=\"600\"/>")
                        .arg(board);
            text += QStringLiteral("</ITEM>");
        }
        text += QStringLiteral("</ITEM>");
    }
    return text + QStringLiteral("</ITEM></VIEW>");
}

// Built at the first call and kept, so both benchmarks work on the identical string.
const QString& viewText() {
    static const QString text = largeView();
    return text;
}

// Goes depth first and keeps the order of the text. Each new item attaches itself to its parent,
// which then owns it; nodes that are not ITEM elements are skipped together with what lies below
// them.
void addNodes(QTreeWidgetItem* parent, const XMLNode& node) {
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling())
        if (child.IsElement() && qv::upTrim(child.NodeName()) == QLatin1String("ITEM"))
            addNodes(new QTreeWidgetItem(parent, QStringList{child.Attributes(QStringLiteral("LABEL"))}), child);
}

// Mean seconds per iteration of the baseline, handed from the first benchmark to the second; it
// stays 0 when the baseline has not run.
double baselineSeconds = 0;

void BM_ParseAndFillOneTree(benchmark::State& state) {
    benchWidgetApplication();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        PCXML doc(viewText());
        QTreeWidget tree;
        addNodes(new QTreeWidgetItem(&tree, QStringList{QStringLiteral("根")}), doc.GetSubNode(QStringLiteral("ITEM")));
        tree.expandAll();
        // Read while the document and the tree still exist, so their destruction is not part of
        // this total.
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The library may call this function several times with growing iteration counts; each call
    // overwrites the value, and the last one counts.
    baselineSeconds = total / double(state.iterations());
}
// Has to stay registered ahead of BM_BrowserBuildView, which reads baselineSeconds.
BENCHMARK(BM_ParseAndFillOneTree)->Unit(benchmark::kMillisecond);

void BM_BrowserBuildView(benchmark::State& state) {
    benchWidgetApplication();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // A new browser for each iteration, so its construction is timed along with the build, as
        // the new tree is in the baseline.
        PPDomainBrowserReqRes browser(nullptr, QStringLiteral("VIEW"), nullptr);
        browser.BuildView(viewText());
        benchmark::DoNotOptimize(browser.GetCurItem());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // With a mean of 120 ms here and 80 ms for the baseline the ratio is 1.5; without a baseline
    // the counter is left out.
    if (baselineSeconds > 0)
        state.counters["ratio"] = total / double(state.iterations()) / baselineSeconds;
}
BENCHMARK(BM_BrowserBuildView)->Unit(benchmark::kMillisecond);

} // namespace
