/*
 * Keeps one sheet in sparse ordered maps: rows by number, each holding its cells by column, with
 * the set heights, widths and page breaks beside them and the pictures in a list. Reading looks
 * things up and adds nothing, while the value and format setters share one checked accessor that
 * creates the cell on demand. Cells carry an index into their own book's format list, so a cell
 * brought from another book needs its format translated. Copying takes a snapshot before it
 * writes, and inserting rebuilds the maps under shifted keys.
 */
#include "wrappers/QVImport/QVWorkbook.h"

#include "platform/Exception.h"

#include <cmath>

namespace {

// Lets rowCells() return a reference even for a row that was never written.
const std::map<int, QVCell> kNoCells;

QString shownNumber(double number) {
    // Fifteen significant digits hide the noise of binary fractions: 0.30000000000000004 shows as
    // 0.3. Only the shown text is rounded; the cell keeps the full number.
    return QString::number(number, 'g', 15);
}

} // namespace

QVWorkbook::QVWorkbook() {
    // Index 0 must exist from the start: new cells carry it and format() falls back to it.
    formats_.append(QVCellFormat());
}

// Assigning a new book brings the default format back at index 0; format indexes handed out before
// lose their meaning.
void QVWorkbook::clear() {
    *this = QVWorkbook();
}

bool QVWorkbook::inSheet(int col, int row) {
    return col >= 1 && col <= kMaxColumns && row >= 1 && row <= kMaxRows;
}

// Null means the cell was never written or was removed; a cell whose value was cleared is still
// found, with an empty text.
const QVCell* QVWorkbook::cell(int col, int row) const {
    const auto r = rows_.find(row);
    if (r == rows_.end())
        return nullptr;
    const auto c = r->second.find(col);
    return c == r->second.end() ? nullptr : &c->second;
}

QString QVWorkbook::text(int col, int row) const {
    const QVCell* found = cell(col, row);
    return found ? found->text : QString();
}

QVCell& QVWorkbook::at(int col, int row) {
    // Bad coordinates throw before anything is added. Past this check a missing row and cell are
    // created, so setting just a format also makes a cell that lastRow() and lastColumn() count.
    if (!inSheet(col, row))
        throw Exception(QStringLiteral("无效的单元格%1,%2").arg(col).arg(row));
    return rows_[row][col];
}

void QVWorkbook::setEntry(int col, int row, const QString& entry) {
    // Tested before the number, so '0012 stays the text 0012 while 0012 becomes the number 12.
    if (entry.startsWith(QLatin1Char('\''))) {
        setText(col, row, entry.mid(1));
        return;
    }
    bool isNumber = false;
    const double number = entry.toDouble(&isNumber);
    if (isNumber && std::isfinite(number))
        setNumber(col, row, number);
    else
        setText(col, row, entry);
}

void QVWorkbook::setText(int col, int row, const QString& text) {
    QVCell& c = at(col, row);
    // The format is left alone, so a new value keeps the cell's look; the number is reset so that
    // no old value lingers behind a text.
    c.type = QVCell::Text;
    c.text = text;
    c.number = 0;
}

void QVWorkbook::setNumber(int col, int row, double number) {
    QVCell& c = at(col, row);
    c.type = QVCell::Number;
    c.number = number;
    c.text = shownNumber(number);
}

void QVWorkbook::setCellFormat(int col, int row, int format) {
    // An index the book does not have becomes the default format instead of failing.
    at(col, row).format = format >= 0 && format < formats_.size() ? format : 0;
}

int QVWorkbook::lastRow() const {
    int last = rows_.empty() ? 0 : rows_.rbegin()->first;
    // Picture edges count from 0, so rounding up gives the row from 1 that the edge lies in: y2 =
    // 2.5 is inside row 3, and y2 = 3.0 is the bottom of row 3.
    for (const QVPicture& p : pictures_)
        last = std::max(last, int(std::ceil(p.y2)));
    return last;
}

int QVWorkbook::lastColumn() const {
    int last = 0;
    // Columns are sorted within a row, so its last key is its rightmost cell, but each row has to
    // be asked. The empty test guards rbegin(), since copyRange() can erase a row's last cell and
    // leave the row.
    for (const auto& [row, cells] : rows_)
        if (!cells.empty())
            last = std::max(last, cells.rbegin()->first);
    for (const QVPicture& p : pictures_)
        last = std::max(last, int(std::ceil(p.x2)));
    return last;
}

const std::map<int, QVCell>& QVWorkbook::rowCells(int row) const {
    const auto r = rows_.find(row);
    return r == rows_.end() ? kNoCells : r->second;
}

int QVWorkbook::addFormat(const QVCellFormat& format) {
    // A linear search over whole formats; one equal to the default gives 0.
    const int found = int(formats_.indexOf(format));
    if (found >= 0)
        return found;
    formats_.append(format);
    return int(formats_.size()) - 1;
}

const QVCellFormat& QVWorkbook::format(int index) const {
    // The reference points into the list, so a later addFormat() may invalidate it.
    return formats_.at(index >= 0 && index < formats_.size() ? index : 0);
}

int QVWorkbook::rowHeight(int row) const {
    const auto h = heights_.find(row);
    return h == heights_.end() ? defaultRowHeight_ : h->second;
}

void QVWorkbook::setRowHeight(int row, int twips) {
    // Unlike a cell write, a row outside the sheet is ignored without an exception. Negative
    // heights become 0.
    if (row >= 1 && row <= kMaxRows)
        heights_[row] = std::max(0, twips);
}

int QVWorkbook::columnWidth(int col) const {
    const auto w = widths_.find(col);
    return w == widths_.end() ? defaultColumnWidth_ : w->second;
}

void QVWorkbook::setColumnWidth(int col, int width) {
    if (col >= 1 && col <= kMaxColumns)
        widths_[col] = std::max(0, width);
}

int QVWorkbook::columnWidthTwips(int col) const {
    // Widened to 64 bits before multiplying. The default width gives 2304 * 105 / 256 = 945 twips;
    // a fraction is cut off.
    return int(qint64(columnWidth(col)) * kCharacterTwips / 256);
}

int QVWorkbook::nextRowPageBreak(int row) const {
    // lower_bound includes the row itself, so a caller looking for the break after a page must
    // pass a row beyond the page's first.
    const auto found = breaks_.lower_bound(row);
    return found == breaks_.end() ? 0 : *found;
}

void QVWorkbook::addRowPageBreak(int row) {
    // Row 1 starts a page anyway; refusing it also keeps 0 free to mean "none" in
    // nextRowPageBreak().
    if (row > 1 && row <= kMaxRows)
        breaks_.insert(row);
}

void QVWorkbook::removeRowPageBreak(int row) {
    breaks_.erase(row);
}

QString QVWorkbook::hashPassword(const QString& password) {
    if (password.isEmpty())
        return QString();
    // The 16-bit verifier spreadsheet packages keep for a sheet's password.
    const QByteArray bytes = password.toLatin1();
    // Works from the last byte to the first, rotating 15 bits left by one before mixing in each
    // byte, then once more before the length. For "a": 0x61 rotates to 0xC2, the length 1 makes it
    // 0xC3, and the constant makes it CE88.
    int verifier = 0;
    for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
        verifier = ((verifier >> 14) & 0x01) | ((verifier << 1) & 0x7fff);
        verifier ^= uchar(bytes.at(i));
    }
    verifier = ((verifier >> 14) & 0x01) | ((verifier << 1) & 0x7fff);
    verifier ^= int(bytes.size());
    verifier ^= 0xCE4B;
    return QStringLiteral("%1").arg(verifier, 4, 16, QLatin1Char('0')).toUpper();
}

void QVWorkbook::protect(const QString& password) {
    protected_ = true;
    passwordHash_ = hashPassword(password);
}

bool QVWorkbook::unprotect(const QString& password) {
    if (!protected_)
        return true;
    // Hashes are compared, so another password with the same 16-bit hash also unlocks. A sheet
    // protected without a password has an empty hash and opens with an empty password.
    if (hashPassword(password) != passwordHash_)
        return false;
    protected_ = false;
    passwordHash_.clear();
    return true;
}

void QVWorkbook::setProtection(bool on, const QString& passwordHash) {
    protected_ = on;
    // Brought to the upper case hashPassword() produces, or unprotect() would reject the right
    // password.
    passwordHash_ = on ? passwordHash.trimmed().toUpper() : QString();
}

void QVWorkbook::copyRows(const QVWorkbook& from, int firstRow, int lastRow, int toRow) {
    if (firstRow < 1 || lastRow < firstRow || toRow < 1)
        return;
    const int count = lastRow - firstRow + 1;
    // Read everything first: the source may be this book, its rows overlapping the target's.
    std::map<int, std::map<int, QVCell>> cells;
    std::map<int, int> heights;
    // Rows are keyed by their offset from the first, ready to be added to the target row.
    for (int r = firstRow; r <= lastRow; ++r) {
        const auto found = from.rows_.find(r);
        if (found != from.rows_.end())
            cells[r - firstRow] = found->second;
        const auto h = from.heights_.find(r);
        if (h != from.heights_.end())
            heights[r - firstRow] = h->second;
    }
    QList<QVPicture> pictures;
    // Row r covers y from r - 1 up to r, so copying rows 3 to 5 takes pictures whose top is at
    // least 2 and below 5.
    for (const QVPicture& p : from.pictures_)
        if (p.y1 >= firstRow - 1 && p.y1 < lastRow) {
            QVPicture copy = p;
            copy.y1 += toRow - firstRow;
            copy.y2 += toRow - firstRow;
            pictures.append(copy);
        }
    for (int i = 0; i < count && toRow + i <= kMaxRows; ++i) {
        const int row = toRow + i;
        // The target row is replaced, not merged: a source row without cells or a set height
        // leaves it empty at the default height.
        rows_.erase(row);
        heights_.erase(row);
        const auto c = cells.find(i);
        if (c != cells.end()) {
            auto& target = rows_[row];
            for (auto [col, value] : c->second) {
                // Another book's index means nothing here, so its format is looked up there and
                // added to this book.
                value.format = &from == this ? value.format : addFormat(from.format(value.format));
                target[col] = value;
            }
        }
        const auto h = heights.find(i);
        if (h != heights.end())
            heights_[row] = h->second;
    }
    pictures_ += pictures;
}

void QVWorkbook::copyRange(const QRect& source, const QRect& destination) {
    if (source.isEmpty() || destination.left() < 1 || destination.top() < 1)
        return;
    std::map<std::pair<int, int>, QVCell> block; // by offset (row, column)
    // The whole block is copied first, since source and destination may overlap.
    for (int r = source.top(); r <= source.bottom(); ++r)
        for (int c = source.left(); c <= source.right(); ++c)
            if (const QVCell* found = cell(c, r))
                block[{r - source.top(), c - source.left()}] = *found;
    for (int r = 0; r < source.height(); ++r)
        for (int c = 0; c < source.width(); ++c) {
            const int row = destination.top() + r, col = destination.left() + c;
            if (!inSheet(col, row))
                continue;
            // Gaps are copied too: an empty source cell removes the cell at the destination. Just
            // the destination's top left is used; the size comes from the source.
            const auto found = block.find({r, c});
            if (found != block.end()) {
                rows_[row][col] = found->second;
            } else if (const auto target = rows_.find(row); target != rows_.end()) {
                target->second.erase(col);
            }
        }
}

void QVWorkbook::insertRows(int row, int count) {
    if (row < 1 || count <= 0)
        return;
    // Map keys cannot change in place, so a new map is built. With row 3 and count 2, row 2 stays
    // and row 3 becomes 5; rows pushed past the sheet's end are dropped. The 64-bit sum keeps a
    // huge count from overflowing the test.
    auto shifted = [&](auto& map) {
        std::remove_reference_t<decltype(map)> out;
        for (auto& [r, value] : map)
            if (r < row)
                out.emplace(r, std::move(value));
            else if (qint64(r) + count <= kMaxRows)
                out.emplace(r + count, std::move(value));
        map = std::move(out);
    };
    shifted(rows_);
    shifted(heights_);
    std::set<int> breaks;
    for (int b : breaks_)
        breaks.insert(b < row ? b : b + count);
    breaks_ = breaks;
    // A picture moves when its top is at or below the top of the inserted row; one that starts
    // higher stays and keeps its size.
    for (QVPicture& p : pictures_)
        if (p.y1 >= row - 1) {
            p.y1 += count;
            p.y2 += count;
        }
}

void QVWorkbook::insertColumns(int col, int count) {
    if (col < 1 || count <= 0)
        return;
    // Each row is rebuilt by the rule insertRows() uses for whole rows, here with the column
    // limit.
    for (auto& [r, cells] : rows_) {
        std::map<int, QVCell> out;
        for (auto& [c, value] : cells)
            if (c < col)
                out.emplace(c, std::move(value));
            else if (qint64(c) + count <= kMaxColumns)
                out.emplace(c + count, std::move(value));
        cells = std::move(out);
    }
    std::map<int, int> widths;
    for (auto [c, w] : widths_)
        widths.emplace(c < col ? c : c + count, w);
    widths_ = widths;
    for (QVPicture& p : pictures_)
        if (p.x1 >= col - 1) {
            p.x1 += count;
            p.x2 += count;
        }
}
