// A 1,000-page sheet (50,000 rows of 8 columns) rendered to PDF by the sheet's page renderer,
// against QPainter::drawText of the same texts at the same places into a QPdfWriter in a plain
// loop, in the same run. The counter "ratio" is renderer time over plain time (the aim: 2 at
// most).
#include "BenchWidgetApplication.h"
#include "wrappers/QVImport/QVSheetPainter.h"
#include "wrappers/QVImport/QVWorkbook.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 50000;
constexpr int kColumns = 8;
constexpr int kRowsPerPage = 50;

QVWorkbook sheet() {
    QVWorkbook book;
    book.setDefaultRowHeight(280); // 50 rows on a page of A4
    for (int r = 1; r <= kRows; ++r) {
        book.setText(1, r, QStringLiteral("SO%1").arg(r, 6, 10, QLatin1Char('0')));
        book.setText(2, r, QStringLiteral("2024-01-05"));
        book.setText(3, r, QStringLiteral("客户%1").arg(r % 97));
        book.setText(4, r, QStringLiteral("螺丝 M6"));
        for (int c = 5; c <= kColumns; ++c)
            book.setNumber(c, r, r * 0.5 + c);
        if (r % kRowsPerPage == 1 && r > 1)
            book.addRowPageBreak(r);
    }
    for (int c = 1; c <= kColumns; ++c)
        book.setColumnWidth(c, 1500); // 615 twips: eight columns on a page
    return book;
}

qint64 rendered(const QVWorkbook& book, int& pages) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QElapsedTimer t;
    t.start();
    {
        QPdfWriter pdf(&out);
        pdf.setResolution(300);
        QVSheetPainter painter(book);
        pages = painter.pageCount();
        painter.print(pdf);
    }
    return t.nsecsElapsed();
}

// The same texts at the same places, drawn one after another.
qint64 plain(const QVWorkbook& book) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QElapsedTimer t;
    t.start();
    {
        QPdfWriter pdf(&out);
        pdf.setResolution(300);
        QPainter painter(&pdf);
        const double scale = pdf.width() / (210 * 1440 / 25.4);
        painter.scale(scale, scale);
        QFont font = painter.font();
        font.setPixelSize(220);
        painter.setFont(font);
        for (int r = 1; r <= kRows; ++r) {
            if (r % kRowsPerPage == 1 && r > 1)
                pdf.newPage();
            const double y = 1080 + ((r - 1) % kRowsPerPage + 1) * 280 - 60;
            for (int c = 1; c <= kColumns; ++c)
                painter.drawText(QPointF(1008 + (c - 1) * 615 + 30, y), book.text(c, r));
        }
    }
    return t.nsecsElapsed();
}

void BM_SheetToPdfAgainstPlainDrawText(benchmark::State& state) {
    benchWidgetApplication();
    const QVWorkbook book = sheet();
    for (auto _ : state) {
        int pages = 0;
        const qint64 ours = rendered(book, pages);
        const qint64 bare = plain(book);
        state.counters["pages"] = pages;
        state.counters["renderer_ms"] = double(ours) / 1e6;
        state.counters["plain_ms"] = double(bare) / 1e6;
        state.counters["ratio"] = double(ours) / double(bare);
    }
}
BENCHMARK(BM_SheetToPdfAgainstPlainDrawText)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
