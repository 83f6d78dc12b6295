#pragma once
// The one page renderer of a book: it cuts the printed cells (the print area, else every used
// cell) into pages by the page set-up, the row page breaks, the row heights and the column widths,
// and draws one page with QPainter onto any device: the printer, a PDF file or a preview window.
// Pages run down first, then across.
#include <QHash>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <map>

class QFontMetricsF;
class QPagedPaintDevice;
class QPainter;
class QVWorkbook;

struct QVSheetPage {
    int firstRow = 1, lastRow = 0; // lastRow < firstRow: a page without rows
    int firstColumn = 1, lastColumn = 0;
};

class QVSheetPainter {
public:
    // The book must outlive the painter and not change while it is used.
    explicit QVSheetPainter(const QVWorkbook& book);

    // The paper in twips, turned for landscape.
    static QSizeF paperTwips(const QVWorkbook& book);
    // The height and width the cells may fill on one page, in twips of the sheet (the paper less
    // its margins, over the print scale).
    static QSizeF printableTwips(const QVWorkbook& book);

    const QList<QVSheetPage>& pages() const { return pages_; }
    int pageCount() const { return int(pages_.size()); }

    // Draws the page (counted from 1) as a sheet of paper filling the rectangle as far as its
    // proportions allow, centred; a page number out of range draws the empty paper.
    void paintPage(QPainter& painter, int page, const QRectF& target) const;
    // Every page onto the device, one device page each, on paper of the book's size.
    void print(QPagedPaintDevice& device) const;

private:
    // The advance of each character in one format's font on the device, measured once: texts are
    // placed and cut by the sum of their characters' advances, not shaped twice.
    struct Advances {
        std::array<double, 128> ascii;
        QHash<char16_t, double> other;
        double descent = 0;
    };
    double widthOf(Advances& advances, const QFontMetricsF& metrics, const QString& text) const;

    const QVWorkbook& book_;
    QList<QVSheetPage> pages_;
    mutable std::map<int, Advances> advances_; // by format, for the device below
    mutable const void* measuredOn_ = nullptr;
};
