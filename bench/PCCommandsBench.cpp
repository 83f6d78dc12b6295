// Writing and reading command batches against the XML parser alone on the same text.
// Each benchmark times its own operation (manual time: reading includes freeing the batch, as
// the parse includes freeing pugixml's document) and, in the same loop, pugixml parsing the
// batch text's UTF-8 form; the counter "ratio" is operation time / parse time (aim: 1.5 or
// less). Run with --benchmark_repetitions=3 and read the medians. The last one takes the results
// text of a large answer instead, with the same counters and no aim of its own.
#include "core/base/PCCommands.h"
#include "core/base/PCResults.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

namespace {

// A data-set XML text of about the given size: the kind of value that makes parameters large.
QString bigValue(qsizetype bytes) {
    QString row = QStringLiteral("<ROW ID=\"%1\" CODE=\"C%1\" NAME=\"名称 &amp; 说明 %1\" AMOUNT=\"1234.50\"/>\r\n");
    QString out = QStringLiteral("<DATASET0><ROWDATA>");
    for (int i = 0; out.size() < bytes; ++i) // characters: at least as many bytes
        out += row.arg(i);
    out += QStringLiteral("</ROWDATA></DATASET0>");
    return out;
}

void fillClient(PCCommands& b) {
    b.SetERI("FIN");
    b.SessionID = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    b.ClientInfoList->SetValue(QStringLiteral("_USERID"), QStringLiteral("1001"));
    b.ClientInfoList->SetValue(QStringLiteral("_USERCODE"), QStringLiteral("Z01"));
    b.ClientInfoList->SetValue(QStringLiteral("_USERNAME"), QStringLiteral("张三"));
    b.ClientInfoList->SetValue(QStringLiteral("_HOSTNAME"), QStringLiteral("client-01"));
}

const QString& oneMegabyteBatch() {
    static const QString text = [] {
        PCCommands b;
        fillClient(b);
        PCCommand* c = b.AddItem(-1, QStringLiteral("DATASET"), QStringLiteral("FIN.VOUCHER.LIST"), QString(),
                                 QStringLiteral("Update"), QStringLiteral("1"), QString());
        c->SetParams(QStringLiteral("asData"), bigValue(1024 * 1024));
        return b.GetStr();
    }();
    return text;
}

const QString& tenThousandBatch() {
    static const QString text = [] {
        PCCommands b;
        fillClient(b);
        for (int i = 0; i < 10000; ++i) {
            PCCommand* c = b.AddItem(-1, QStringLiteral("DATASET"), QStringLiteral("FIN.VOUCHER.LIST"),
                                     QStringLiteral("SAVE"), QStringLiteral("Update"),
                                     QString::number(i) + QStringLiteral("~") + QString::number(i + 1), QString());
            c->SetParams(QStringLiteral("asEntityCode"), QStringLiteral("VOUCHER"));
            c->SetParams(QStringLiteral("asParam"), QStringLiteral("<DATASET><ALIAS>V%1</ALIAS></DATASET>").arg(i));
        }
        return b.GetStr();
    }();
    return text;
}

// Parses the text's UTF-8 form with pugixml; gives the seconds it took.
double parseSeconds(const QByteArray& utf8) {
    QElapsedTimer t;
    t.start();
    pugi::xml_document doc;
    pugi::xml_parse_result r = doc.load_buffer(utf8.constData(), size_t(utf8.size()));
    benchmark::DoNotOptimize(r);
    return double(t.nsecsElapsed()) / 1e9;
}

// Each round prepares what the operation takes, untimed, then times the operation on it.
template <typename Prepare, typename Op>
void measure(benchmark::State& state, const QString& text, Prepare&& prepare, Op&& op) {
    const QByteArray utf8 = text.toUtf8();
    double opTotal = 0, parseTotal = 0;
    for (auto _ : state) {
        auto input = prepare();
        QElapsedTimer t;
        t.start();
        op(input);
        const double s = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        opTotal += s;
        parseTotal += parseSeconds(utf8);
    }
    state.counters["bytes"] = double(utf8.size());
    state.counters["pugixml_ms"] = parseTotal * 1000 / double(state.iterations());
    state.counters["ratio"] = opTotal / parseTotal;
}

template <typename Op> void measure(benchmark::State& state, const QString& text, Op&& op) {
    measure(
        state, text, [] { return 0; }, [&op](int) { op(); });
}

void BM_Read1MBParameter(benchmark::State& state) {
    const QString& text = oneMegabyteBatch();
    measure(state, text, [&] {
        PCCommands b(text);
        benchmark::DoNotOptimize(b.GetCommandByIndex(0)->GetParams(QStringLiteral("asData")).size());
    });
}

void BM_Write1MBParameter(benchmark::State& state) {
    PCCommands b(oneMegabyteBatch());
    const QString text = b.GetStr();
    measure(state, text, [&] { benchmark::DoNotOptimize(b.GetStr().size()); });
}

void BM_Read10000Commands(benchmark::State& state) {
    const QString& text = tenThousandBatch();
    measure(state, text, [&] {
        PCCommands b(text);
        benchmark::DoNotOptimize(b.GetCommandCount());
    });
}

void BM_Write10000Commands(benchmark::State& state) {
    PCCommands b(tenThousandBatch());
    const QString text = b.GetStr();
    measure(state, text, [&] { benchmark::DoNotOptimize(b.GetStr().size()); });
}

// The results text of one command whose return value is a large retrieval's XML data: 3.3
// million characters of Base64 with a line end escaped every 76 of them (3.5 million characters
// in all), about what a 100,000-row answer holds. The value is escaped in place into the text
// (TakeStr); the ratio is against parsing that text, as above.
void BM_TakeResultsOfALargeAnswer(benchmark::State& state) {
    const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QString answer = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<VALUES><DATASET0>");
    quint32 x = 12345;
    for (int line = 0; line < 43000; ++line) {
        for (int i = 0; i < 76; ++i) {
            x = x * 1103515245u + 12345u;
            answer += QLatin1Char(alphabet[(x >> 16) & 63]);
        }
        answer += QStringLiteral("&#13;\n");
    }
    answer += QStringLiteral("</DATASET0></VALUES>\r\n");
    PCCommands request;
    request.AddItem(-1, QStringLiteral("DATASET"), QStringLiteral("BENCH.ORDER.LIST"), QString(),
                    QStringLiteral("Retrieve"), QString(), QString());
    // Each round takes the text of fresh results, whose return value is a copy of its own.
    auto results = [&] {
        auto r = std::make_unique<PCResults>(&request);
        QString& value = r->AddItem(0, request.GetCommandByIndex(0))->ReturnValue;
        value = answer;
        value.detach();
        return r;
    };
    // Freeing the text counts, as freeing the batch does above.
    measure(state, results()->TakeStr(), results,
            [](std::unique_ptr<PCResults>& r) { benchmark::DoNotOptimize(r->TakeStr().size()); });
}

} // namespace

BENCHMARK(BM_Read1MBParameter)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write1MBParameter)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read10000Commands)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write10000Commands)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeResultsOfALargeAnswer)->UseManualTime()->Unit(benchmark::kMillisecond);
