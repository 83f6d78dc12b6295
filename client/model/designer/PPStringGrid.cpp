/*
 * Keeps two orders apart: Qt's logical order, in which the items and sizes are stored, and the
 * visual order, which drags change. Addresses given by callers are visual places, and
 * logicalIndex() of the two heads turns them into logical ones. A drag moves header sections only,
 * so the items stay put until settle() rewrites them, which has to happen before the grid is
 * resized. paintFixed() then brings the flags and background of the title cells back in line.
 */
#include "client/model/designer/PPStringGrid.h"

#include <QHeaderView>

#include <algorithm>

PPStringGrid::PPStringGrid(QWidget* parent) : QTableWidget(parent) {
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultSectionSize(defaultColWidth_);
    horizontalHeader()->setFixedHeight(8);
    verticalHeader()->setFixedWidth(8);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    // A narrow column cuts its text off, as a plain grid does, rather than showing dots.
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    horizontalHeader()->setTextElideMode(Qt::ElideNone);
    // The signal comes after the section has moved, for drags and moveSection() calls alike, so
    // the handler can only move it back.
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this,
            [this](int logical, int from, int to) { keepFixedInPlace(Qt::Horizontal, logical, from, to); });
    connect(verticalHeader(), &QHeaderView::sectionMoved, this,
            [this](int logical, int from, int to) { keepFixedInPlace(Qt::Vertical, logical, from, to); });
    QTableWidget::setColumnCount(5);
    QTableWidget::setRowCount(5);
    paintFixed();
}

// Fixed places are the visual indexes below the fixed count. With one fixed column, a drag from
// place 3 to 0 is sent back to 3, since 0 is below 1; a drag from 1 to 3 stays within the body and
// stands.
void PPStringGrid::keepFixedInPlace(Qt::Orientation orientation, int logical, int from, int to) {
    // settle() moves sections itself, possibly across the fixed part, and those moves must not be
    // undone.
    if (settling_)
        return;
    const int fixed = orientation == Qt::Horizontal ? fixedCols_ : fixedRows_;
    if (from >= fixed && to >= fixed)
        return;
    // Titles stay where they are: a drag from or into the fixed part is undone.
    QHeaderView* header = orientation == Qt::Horizontal ? horizontalHeader() : verticalHeader();
    // Moving back emits sectionMoved as well, with from and to swapped; unblocked, it would enter
    // this method again and redo the drag, without end.
    const QSignalBlocker quiet(header);
    header->moveSection(header->visualIndex(logical), from);
}

QTableWidgetItem* PPStringGrid::cell(int col, int row) const {
    if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount())
        return nullptr;
    // Null also for a place inside the grid that has no item yet; callers must test for it.
    return item(verticalHeader()->logicalIndex(row), horizontalHeader()->logicalIndex(col));
}

QString PPStringGrid::Cells(int col, int row) const {
    const QTableWidgetItem* at = cell(col, row);
    return at ? at->text() : QString();
}

void PPStringGrid::SetCells(int col, int row, const QString& text) {
    if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount())
        return;
    const int r = verticalHeader()->logicalIndex(row);
    const int c = horizontalHeader()->logicalIndex(col);
    if (QTableWidgetItem* at = item(r, c)) {
        at->setText(text);
        return;
    }
    auto* made = new QTableWidgetItem(text);
    const bool fixed = col < fixedCols_ || row < fixedRows_;
    if (fixed) {
        made->setFlags(made->flags() & ~Qt::ItemIsEditable);
        made->setBackground(palette().button());
    }
    setItem(r, c, made);
}

int PPStringGrid::ColWidths(int col) const {
    return col >= 0 && col < columnCount() ? columnWidth(horizontalHeader()->logicalIndex(col)) : 0;
}

void PPStringGrid::SetColWidths(int col, int width) {
    if (col >= 0 && col < columnCount())
        setColumnWidth(horizontalHeader()->logicalIndex(col), width);
}

void PPStringGrid::SetDefaultColWidth(int width) {
    defaultColWidth_ = width;
    horizontalHeader()->setDefaultSectionSize(width);
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidth(c, width);
}

void PPStringGrid::SetDefaultRowHeight(int height) {
    verticalHeader()->setDefaultSectionSize(height);
    for (int r = 0; r < rowCount(); ++r)
        setRowHeight(r, height);
}

void PPStringGrid::SetRowMoving(bool on) {
    verticalHeader()->setSectionsMovable(on);
}

void PPStringGrid::SetColMoving(bool on) {
    horizontalHeader()->setSectionsMovable(on);
}

void PPStringGrid::MoveRow(int from, int to) {
    // A negative index fails too, as the fixed count is kept at 0 or more.
    if (from >= fixedRows_ && to >= fixedRows_ && from < rowCount() && to < rowCount())
        verticalHeader()->moveSection(from, to);
}

void PPStringGrid::MoveCol(int from, int to) {
    if (from >= fixedCols_ && to >= fixedCols_ && from < columnCount() && to < columnCount())
        horizontalHeader()->moveSection(from, to);
}

// If the columns are shown as logical 0, 2, 1, place 1 holds logical column 2. Items and sizes are
// taken out in shown order, the heads go back to 0, 1, 2, and the items are set again row by row:
// with three columns, row 1, place 2 is items.at(1 * 3 + 2).
void PPStringGrid::settle() {
    QHeaderView* rows = verticalHeader();
    QHeaderView* cols = horizontalHeader();
    bool moved = false;
    for (int i = 0; i < rowCount() && !moved; ++i)
        moved = rows->logicalIndex(i) != i;
    for (int i = 0; i < columnCount() && !moved; ++i)
        moved = cols->logicalIndex(i) != i;
    if (!moved)
        return;
    const int nr = rowCount();
    const int nc = columnCount();
    // takeItem() hands over ownership, so the items must be set back below; an empty cell travels
    // as null and stays empty.
    QList<QTableWidgetItem*> items;
    QList<int> widths;
    QList<int> heights;
    for (int c = 0; c < nc; ++c)
        widths << ColWidths(c);
    for (int r = 0; r < nr; ++r) {
        heights << rowHeight(rows->logicalIndex(r));
        for (int c = 0; c < nc; ++c)
            items << takeItem(rows->logicalIndex(r), cols->logicalIndex(c));
    }
    settling_ = true;
    for (int i = 0; i < nr; ++i)
        rows->moveSection(rows->visualIndex(i), i);
    for (int i = 0; i < nc; ++i)
        cols->moveSection(cols->visualIndex(i), i);
    settling_ = false;
    for (int r = 0; r < nr; ++r) {
        // A section carries its size along when it moves, so the sizes have to be set anew by
        // place.
        setRowHeight(r, heights.at(r));
        for (int c = 0; c < nc; ++c)
            setItem(r, c, items.at(r * nc + c));
    }
    for (int c = 0; c < nc; ++c)
        setColumnWidth(c, widths.at(c));
}

void PPStringGrid::SetColCount(int count) {
    // Qt drops the highest logical columns. Shown as 0, 2, 1 and cut to two, an unsettled grid
    // would lose the column at place 1 instead of the last one.
    settle();
    const int old = columnCount();
    QTableWidget::setColumnCount(std::max(count, 0));
    for (int c = old; c < columnCount(); ++c)
        setColumnWidth(c, defaultColWidth_);
    paintFixed();
}

void PPStringGrid::SetRowCount(int count) {
    settle();
    QTableWidget::setRowCount(std::max(count, 0));
    paintFixed();
}

void PPStringGrid::SetFixedCols(int count) {
    fixedCols_ = std::max(count, 0);
    paintFixed();
}

void PPStringGrid::SetFixedRows(int count) {
    fixedRows_ = std::max(count, 0);
    paintFixed();
}

void PPStringGrid::paintFixed() {
    // The heads only serve to drag and size: they carry no numbers.
    for (int c = 0; c < columnCount(); ++c)
        if (!horizontalHeaderItem(c))
            setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
    for (int r = 0; r < rowCount(); ++r)
        if (!verticalHeaderItem(r))
            setVerticalHeaderItem(r, new QTableWidgetItem(QString()));
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c) {
            const bool fixed = c < fixedCols_ || r < fixedRows_;
            QTableWidgetItem* at = cell(c, r);
            if (!at) {
                if (!fixed)
                    continue;
                SetCells(c, r, QString());
                continue;
            }
            // A cell already as it should be is left alone: every change is a notice to the view.
            const Qt::ItemFlags flags = fixed ? at->flags() & ~Qt::ItemIsEditable : at->flags() | Qt::ItemIsEditable;
            if (flags != at->flags())
                at->setFlags(flags);
            const QBrush background = fixed ? palette().button() : QBrush();
            if (at->background() != background)
                at->setBackground(background);
        }
}
