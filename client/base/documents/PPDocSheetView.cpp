/*
 * Shows a workbook in a table and writes typed entries back to it. The book holds the data:
 * Refresh throws the table's items away and rebuilds them from the book, while entryTyped carries
 * a single edit the other way. Both raise the same change signal, so refreshing_ tells them apart.
 * Book columns and rows count from 1 and table ones from 0, so each crossing shifts by one. After
 * the book is filled from outside, Refresh has to be called before the table shows it.
 */
#include "client/base/documents/PPDocSheetView.h"

#include <QContextMenuEvent>
#include <QHeaderView>

#include <algorithm>

namespace {

// Twips as screen pixels at the sheet's 96 dots per inch.
int pixels(int twips) {
    // An inch has 1440 twips, so 96 dots per inch make 15 twips a pixel: 300 twips give 20 pixels.
    // Anything under 15 twips still gets one pixel.
    return std::max(1, twips / 15);
}

} // namespace

PPDocSheetView::PPDocSheetView(QWidget* parent) : QTableWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    connect(this, &QTableWidget::itemChanged, this, &PPDocSheetView::entryTyped);
    Refresh();
}

void PPDocSheetView::Refresh() {
    // setItem raises itemChanged too; without the flag each cell loaded here would go back into
    // the book as a typed entry.
    refreshing_ = true;
    clear();
    // An empty book still shows one cell.
    const int rows = std::max(book_.lastRow(), 1);
    const int cols = std::max(book_.lastColumn(), 1);
    setRowCount(rows);
    setColumnCount(cols);
    const QVSheetStyle& style = book_.style();
    horizontalHeader()->setVisible(style.showColHeading);
    verticalHeader()->setVisible(style.showRowHeading);
    setShowGrid(style.showGridLines);
    for (int c = 1; c <= cols; ++c)
        setColumnWidth(c - 1, pixels(book_.columnWidthTwips(c)));
    for (int r = 1; r <= rows; ++r) {
        setRowHeight(r - 1, pixels(book_.rowHeight(r)));
        for (const auto& [c, cell] : book_.rowCells(r)) {
            if (c > cols)
                continue;
            // The table takes ownership of the item in setItem.
            auto* item = new QTableWidgetItem(cell.text);
            const QVCellFormat& format = book_.format(cell.format);
            QFont font = item->font();
            font.setBold(format.bold);
            font.setItalic(format.italic);
            if (format.fontSize > 0)
                font.setPointSizeF(format.fontSize);
            item->setFont(font);
            Qt::Alignment align = Qt::AlignVCenter;
            if (format.align == QVCellFormat::Center)
                align |= Qt::AlignHCenter;
            else if (format.align == QVCellFormat::Right ||
                     (format.align == QVCellFormat::General && cell.type == QVCell::Number))
                align |= Qt::AlignRight;
            else
                align |= Qt::AlignLeft;
            item->setTextAlignment(align);
            setItem(r - 1, c - 1, item);
        }
    }
    applyProtection();
    refreshing_ = false;
}

int PPDocSheetView::GetFirstSelectedCell(int& col, int& row) const {
    const QModelIndexList indexes = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (indexes.isEmpty())
        return 1;
    // The topmost selected cell wins, then the leftmost in its row. With nothing selected, col and
    // row keep the caller's values.
    QModelIndex first = indexes.first();
    for (const QModelIndex& i : indexes)
        if (i.row() < first.row() || (i.row() == first.row() && i.column() < first.column()))
            first = i;
    col = first.column() + 1;
    row = first.row() + 1;
    return 0;
}

int PPDocSheetView::IsSheetProtect(int) const {
    return book_.isProtected() ? 1 : 0;
}

void PPDocSheetView::ProtectSheet(int, const QString& password) {
    book_.protect(password);
    applyProtection();
}

void PPDocSheetView::UnProtectSheet(int, const QString& password) {
    book_.unprotect(password);
    applyProtection();
}

void PPDocSheetView::applyProtection() {
    // The triggers follow the book's state after the call, not the request, so an unprotect that
    // the book refuses leaves the table locked.
    setEditTriggers(book_.isProtected() ? QAbstractItemView::NoEditTriggers
                                        : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                              QAbstractItemView::AnyKeyPressed);
}

void PPDocSheetView::entryTyped(QTableWidgetItem* item) {
    if (refreshing_ || !item || book_.isProtected())
        return;
    book_.setEntry(item->column() + 1, item->row() + 1, item->text());
}

void PPDocSheetView::contextMenuEvent(QContextMenuEvent* event) {
    // A mouse's menu comes through the viewport, in its coordinates.
    const QModelIndex index = indexAt(event->pos());
    // A click beyond the cells keeps the earlier selection, and that cell is then the one
    // reported.
    if (index.isValid())
        setCurrentCell(index.row(), index.column());
    int col = 0;
    int row = 0;
    if (GetFirstSelectedCell(col, row) == 0)
        emit MouseRClick(col, row);
    event->accept();
}
