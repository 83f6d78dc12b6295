#pragma once
// A grid of texts addressed as Cells(col, row), with fixed leading rows and columns that show
// titles and cannot be edited, column widths in pixels, and rows or columns the user may drag to
// another place. Every address is a place as the user sees it: after a drag, Cells and ColWidths
// read the grid in its current order. Resizing the grid keeps the texts in that order.
#include <QTableWidget>

class PPStringGrid : public QTableWidget {
    Q_OBJECT

public:
    explicit PPStringGrid(QWidget* parent = nullptr);

    int ColCount() const { return columnCount(); }
    int RowCount() const { return rowCount(); }
    void SetColCount(int count);
    void SetRowCount(int count);
    int FixedCols() const { return fixedCols_; }
    int FixedRows() const { return fixedRows_; }
    void SetFixedCols(int count);
    void SetFixedRows(int count);

    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    int DefaultColWidth() const { return defaultColWidth_; }
    // Every column takes the width, as a new column does.
    void SetDefaultColWidth(int width);
    void SetDefaultRowHeight(int height);

    // Whether the user may drag body rows (by their row head) or body columns (by their head).
    void SetRowMoving(bool on);
    void SetColMoving(bool on);
    // Moves a body row or column to another body place, as a drag does.
    void MoveRow(int from, int to);
    void MoveCol(int from, int to);

private:
    QTableWidgetItem* cell(int col, int row) const;
    // Puts the texts and widths in the order shown into the grid's own order.
    void settle();
    void paintFixed();
    void keepFixedInPlace(Qt::Orientation orientation, int logical, int from, int to);

    int fixedCols_ = 1;
    int fixedRows_ = 1;
    int defaultColWidth_ = 64;
    bool settling_ = false;
};
