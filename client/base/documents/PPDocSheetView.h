#pragma once
// The sheet control of a report page: it owns the book a template operator fills (the operator is
// handed the book as its host) and shows it as a table of cells with the book's widths, heights
// and bold or aligned cells. A protected book takes no typing; an unprotected one takes entries as
// typed into a sheet. The right click selects the cell under the mouse and reports it.
#include "wrappers/QVImport/QVWorkbook.h"

#include <QTableWidget>

class PPDocSheetView : public QTableWidget {
    Q_OBJECT

public:
    explicit PPDocSheetView(QWidget* parent = nullptr);

    QVWorkbook* Book() { return &book_; }
    // Shows the book as it stands now; the operator fills it without telling the control.
    void Refresh();
    // 0 with a selected cell (its column and row from 1), 1 without one.
    int GetFirstSelectedCell(int& col, int& row) const;
    // The control holds one sheet.
    int GetCurSheet() const { return 0; }
    // 1 when the sheet is protected, 0 otherwise.
    int IsSheetProtect(int sheet) const;
    // The password goes only to the book, which compares its hash.
    void ProtectSheet(int sheet, const QString& password);
    void UnProtectSheet(int sheet, const QString& password);

signals:
    void MouseRClick(int col, int row);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyProtection();
    void entryTyped(QTableWidgetItem* item);

    QVWorkbook book_;
    bool refreshing_ = false;
};
