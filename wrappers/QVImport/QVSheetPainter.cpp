/*
 * Lays a workbook's sheet out on pages and paints them. The constructor cuts the print area into
 * row and column bands that fit the printable area and keeps each combination as a page. paintPage
 * draws one of these, counted from 1, into a rectangle of a given painter, and print sets up a
 * paged device and calls it for each page in turn. Lengths are in twips, 1440 to the inch, until
 * paintPage maps them to the target. Character widths are cached between calls, per cell format
 * and for one paint device at a time.
 */
#include "wrappers/QVImport/QVSheetPainter.h"

#include "wrappers/QVImport/QVWorkbook.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kTwipsPerMm = 1440.0 / 25.4;
constexpr double kPadding = 30; // twips between a cell's edge and its text

// The bands of rows (or columns) from first to last that fit the length; a row of the breaks
// starts a band of its own.
template <typename Size, typename Breaks>
QList<std::pair<int, int>> bands(int first, int last, double length, Size size, Breaks breaksAt) {
    QList<std::pair<int, int>> out;
    int at = first;
    while (at <= last) {
        const int start = at;
        double used = 0;
        for (; at <= last; ++at) {
            const int s = size(at);
            // The test at > start gives each band at least one row, so a row taller than the page
            // still gets a band and the outer loop advances. With sizes of 300 and a length of
            // 1000, rows 1 to 5 give {1,3} and {4,5}, as a fourth row would make 1200.
            if (at > start && (breaksAt(at) || used + s > length))
                break;
            used += s;
        }
        out.append({start, at - 1});
    }
    return out;
}

} // namespace

QSizeF QVSheetPainter::paperTwips(const QVWorkbook& book) {
    const QVPageSetup& page = book.pageSetup();
    const QSizeF portrait(page.paperWidthMm * kTwipsPerMm, page.paperHeightMm * kTwipsPerMm);
    return page.landscape ? portrait.transposed() : portrait;
}

QSizeF QVSheetPainter::printableTwips(const QVWorkbook& book) {
    const QVPageSetup& page = book.pageSetup();
    const QSizeF paper = paperTwips(book);
    // The result is in unscaled sheet twips: a paper width of 11906 with half-inch margins leaves
    // 10466, which at 50 percent holds 20932 twips of columns. The floor of 10 percent keeps the
    // divisor above zero; paintPage has to use the same floor, or the bands would not fit the
    // paper.
    const double scale = std::max(page.scale, 10) / 100.0;
    return QSizeF(std::max(0.0, paper.width() - (page.left + page.right) * 1440) / scale,
                  std::max(0.0, paper.height() - (page.top + page.bottom) * 1440) / scale);
}

QVSheetPainter::QVSheetPainter(const QVWorkbook& book) : book_(book) {
    QRect area = book.printArea();
    // Rows and columns count from 1. Without a usable print area the whole sheet is taken. A QRect
    // made from two points includes both, so bottom() and right() are the last row and column
    // themselves.
    if (area.isNull() || area.left() < 1 || area.top() < 1)
        area = QRect(QPoint(1, 1), QPoint(book.lastColumn(), book.lastRow()));
    const QSizeF printable = printableTwips(book);
    const auto rowBands = bands(
        area.top(), area.bottom(), printable.height(), [&](int r) { return book.rowHeight(r); },
        [&](int r) { return book.rowPageBreaks().count(r) > 0; });
    const auto columnBands = bands(
        area.left(), area.right(), printable.width(), [&](int c) { return book.columnWidthTwips(c); },
        [](int) { return false; });
    // Pages run down first, then across: with two bands each way, page 2 holds the lower rows of
    // the left columns.
    for (const auto& [firstColumn, lastColumn] : columnBands)
        for (const auto& [firstRow, lastRow] : rowBands)
            pages_.append({firstRow, lastRow, firstColumn, lastColumn});
    // An empty range gives no bands; one default page keeps the list from being empty.
    if (pages_.isEmpty())
        pages_.append(QVSheetPage());
}

void QVSheetPainter::paintPage(QPainter& painter, int page, const QRectF& target) const {
    const QSizeF paper = paperTwips(book_);
    if (paper.isEmpty() || target.isEmpty())
        return;
    // The smaller ratio keeps the paper's proportions; the sheet is then centred across and stays
    // at the top of the target.
    const double fit = std::min(target.width() / paper.width(), target.height() / paper.height());
    const QRectF sheet(target.left() + (target.width() - paper.width() * fit) / 2, target.top(), paper.width() * fit,
                       paper.height() * fit);
    painter.save();
    painter.fillRect(sheet, Qt::white);
    // A page number out of range leaves a blank white sheet.
    if (page < 1 || page > pages_.size()) {
        painter.restore();
        return;
    }
    const QVSheetPage& p = pages_.at(page - 1);
    const QVPageSetup& setup = book_.pageSetup();
    const double scale = fit * std::max(setup.scale, 10) / 100.0;
    // From here on the unit is the twip of the sheet.
    painter.translate(sheet.left() + setup.left * 1440 * fit, sheet.top() + setup.top * 1440 * fit);
    painter.scale(scale, scale);

    QList<double> xs{0}; // left edge of each column of the page, then the right edge
    for (int c = p.firstColumn; c <= p.lastColumn; ++c)
        xs.append(xs.last() + book_.columnWidthTwips(c));
    QList<double> ys{0};
    for (int r = p.firstRow; r <= p.lastRow; ++r)
        ys.append(ys.last() + book_.rowHeight(r));

    if (book_.style().printGridLines && xs.size() > 1 && ys.size() > 1) {
        painter.setPen(QPen(QColor(0xc0, 0xc0, 0xc0), 10));
        for (double x : xs)
            painter.drawLine(QPointF(x, 0), QPointF(x, ys.last()));
        for (double y : ys)
            painter.drawLine(QPointF(0, y), QPointF(xs.last(), y));
    }

    // Widths hold for the metrics of one device, so another device empties the cache. Otherwise it
    // outlives the call and later pages need not measure again.
    if (measuredOn_ != painter.device()) {
        advances_.clear();
        measuredOn_ = painter.device();
    }
    const QFont base = painter.font();
    int currentFormat = -1;
    QFontMetricsF metrics(base);
    Advances* advances = nullptr;
    const QPen textPen(Qt::black);
    const QPen borderPen(Qt::black, 15);
    painter.setPen(textPen);
    for (int r = p.firstRow; r <= p.lastRow; ++r) {
        const auto& cells = book_.rowCells(r);
        const double top = ys.at(r - p.firstRow), bottom = ys.at(r - p.firstRow + 1);
        for (auto it = cells.lower_bound(p.firstColumn); it != cells.end() && it->first <= p.lastColumn; ++it) {
            const QVCell& cell = it->second;
            const QVCellFormat& format = book_.format(cell.format);
            const double left = xs.at(it->first - p.firstColumn), right = xs.at(it->first - p.firstColumn + 1);
            if (format.border) {
                painter.setPen(borderPen);
                painter.drawRect(QRectF(left, top, right - left, bottom - top));
                painter.setPen(textPen);
            }
            if (cell.text.isEmpty())
                continue;
            // Font, metrics and advances are set up only when the format differs from that of the
            // previous text cell; the start value -1 makes the first one do so.
            if (cell.format != currentFormat) {
                QFont font = base;
                if (!format.fontName.isEmpty())
                    font.setFamily(format.fontName);
                // A point is 20 twips and the painter's unit is now the twip, so points times 20
                // is the pixel size: the default of 11 gives 220.
                font.setPixelSize(int(std::lround((format.fontSize > 0 ? format.fontSize : 11) * 20)));
                font.setBold(format.bold);
                font.setItalic(format.italic);
                painter.setFont(font);
                metrics = QFontMetricsF(painter.font(), painter.device());
                auto [found, added] = advances_.try_emplace(cell.format);
                advances = &found->second;
                if (added) {
                    for (int ch = 0; ch < 128; ++ch)
                        advances->ascii[ch] = metrics.horizontalAdvance(QChar(ch));
                    advances->descent = metrics.descent();
                }
                currentFormat = cell.format;
            }
            const QVCellFormat::Align align = format.align != QVCellFormat::General ? format.align
                                              : cell.type == QVCell::Number         ? QVCellFormat::Right
                                                                                    : QVCellFormat::Left;
            // A text runs on over empty neighbours, as in the sheet; it is cut at a neighbour
            // that holds a text of its own.
            const auto next = std::next(it);
            const bool after = next != cells.end() && next->first == it->first + 1 && !next->second.text.isEmpty();
            const bool before =
                it != cells.begin() && std::prev(it)->first == it->first - 1 && !std::prev(it)->second.text.isEmpty();
            // Left-aligned text with no filled neighbour on its right needs no width, for neither
            // its place nor the clipping depends on it.
            const bool measured = align != QVCellFormat::Left || after;
            const double width = measured ? widthOf(*advances, metrics, cell.text) : 0;
            double x = left + kPadding;
            if (align == QVCellFormat::Right)
                x = right - kPadding - width;
            else if (align == QVCellFormat::Center)
                x = (left + right - width) / 2;
            const QPointF baseline(x, bottom - kPadding - advances->descent);
            // Left-aligned text can only run to the right, so a filled cell before it does not
            // matter. In a cell 1000 wide the padding leaves 940, and wider text is cut.
            if ((after || (before && align != QVCellFormat::Left)) && width > right - left - 2 * kPadding) {
                painter.save();
                painter.setClipRect(QRectF(left, top, right - left, bottom - top), Qt::IntersectClip);
                painter.drawText(baseline, cell.text);
                painter.restore();
            } else {
                painter.drawText(baseline, cell.text);
            }
        }
    }

    // Pictures whose top left lies on the page, placed by their fractional cells.
    auto xOf = [&](double at) {
        // Picture positions count cells from 0 with a fraction: 2.25 is a quarter into column 3.
        // With first column 1 and widths of 1000 this gives 2000 + 250 = 2250. Positions off the
        // page are held to its edges.
        const int c = int(std::floor(at)) + 1;
        if (c < p.firstColumn)
            return 0.0;
        if (c > p.lastColumn)
            return xs.last();
        return xs.at(c - p.firstColumn) + (at - (c - 1)) * book_.columnWidthTwips(c);
    };
    auto yOf = [&](double at) {
        const int r = int(std::floor(at)) + 1;
        if (r < p.firstRow)
            return 0.0;
        if (r > p.lastRow)
            return ys.last();
        return ys.at(r - p.firstRow) + (at - (r - 1)) * book_.rowHeight(r);
    };
    for (const QVPicture& picture : book_.pictures()) {
        const int col = int(std::floor(picture.x1)) + 1, row = int(std::floor(picture.y1)) + 1;
        // A picture is drawn only on the page that holds its top left cell, so it does not appear
        // twice.
        if (col < p.firstColumn || col > p.lastColumn || row < p.firstRow || row > p.lastRow)
            continue;
        const QImage image = QImage::fromData(picture.data);
        if (image.isNull())
            continue;
        const QRectF place(QPointF(xOf(picture.x1), yOf(picture.y1)),
                           QPointF(xOf(std::max(picture.x2, picture.x1)), yOf(std::max(picture.y2, picture.y1))));
        painter.drawImage(place, image);
        if (picture.border) {
            painter.setPen(borderPen);
            painter.drawRect(place);
            painter.setPen(textPen);
        }
    }
    painter.restore();
}

// Sums the advances of single characters: ASCII from the table filled in paintPage, others
// measured once and kept. The metrics have to belong to the same format as the advances, or wrong
// widths would be cached.
double QVSheetPainter::widthOf(Advances& advances, const QFontMetricsF& metrics, const QString& text) const {
    double width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (ch < 128) {
            width += advances.ascii[ch];
            continue;
        }
        // A surrogate pair is one character in two units, so both are measured together and the
        // extra step skips the second.
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size()) {
            width += metrics.horizontalAdvance(text.mid(i, 2)); // rare: measured each time
            ++i;
            continue;
        }
        auto found = advances.other.find(ch);
        if (found == advances.other.end())
            found = advances.other.insert(ch, metrics.horizontalAdvance(QChar(ch)));
        width += *found;
    }
    return width;
}

void QVSheetPainter::print(QPagedPaintDevice& device) const {
    const QVPageSetup& setup = book_.pageSetup();
    // The device's margins are zero because paintPage applies the sheet's own. The paper size is
    // given upright and turned by the orientation, as in paperTwips. The layout is set first
    // because the device's width and height, read below, depend on it.
    device.setPageLayout(QPageLayout(QPageSize(QSizeF(setup.paperWidthMm, setup.paperHeightMm), QPageSize::Millimeter),
                                     setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
    QPainter painter(&device);
    const QRectF paper(0, 0, device.width(), device.height());
    for (int page = 1; page <= pageCount(); ++page) {
        // The first page is already open once the painter has started, so newPage is called only
        // between pages.
        if (page > 1)
            device.newPage();
        paintPage(painter, page, paper);
    }
}
