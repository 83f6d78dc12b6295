#pragma once
// The cell-sheet operator without a template: one book of its own, filled and shown. Documents
// without a template may lay their sheet out in it, and the model designer makes one without a
// document to write a report template: column titles and cell markup through SetCells, stored
// with SaveAsSelectStyle as a ".cll" file (a workbook package under that name) that the cell
// template operator reads back. Texts are stored as texts. A width given to SetColumnWidth counts
// 35 of the book's 1/256 of a character, and GetColumnWidth answers in the same unit.
#include "client/base/documents/PPDocOperator.h"

#include <memory>

class PPDocOperator_FomulaOneNoFormatCell : public PPDocOperator {
    Q_OBJECT

public:
    // document: the owner, or null (the designer's use).
    explicit PPDocOperator_FomulaOneNoFormatCell(QObject* document);
    ~PPDocOperator_FomulaOneNoFormatCell() override;

    // Drops the book.
    void UnLoad();
    QVWorkbook* GetBook() const { return book_.get(); }
    // The sheet's size as rows and columns of a cell sheet.
    int GetRows() const { return rows_; }
    int GetCols() const { return cols_; }
    void SetSheetStyle();
    void RecoverSheetStyle();

    QString GetCells(int col, int row) override;
    // Grows the sheet to hold the cell and stores the text as a text.
    void SetCells(int col, int row, const QString& text) override;
    int GetColumnWidth(int col) override;
    void SetColumnWidth(int col, int width) override;
    void PrintPreview() override;
    void Print(bool showDialog) override;
    void PastClipboard(int col, int row) override;
    // With a path (trimmed) nothing is written; without one the dialog asks (the cell template
    // operator's filters and rules). The path comes back trimmed; a chosen name is not returned.
    void SaveAs(QString& path) override;
    // The file the last SaveAs wrote, as written (its extension added); empty when that SaveAs
    // wrote none (a path handed in, a cancelled dialog or a refused kind). The designer stores it
    // in its format.
    QString WrittenFileName() const { return written_; }
    // Writes the sheet in the editing style under the path, ".cll" appended unless it ends "cll"
    // in any case. The path is not changed.
    void SaveAsSelectStyle(const QString& path);
    void WriteToExcel(const QString& path) override;
    // Keeps the sheet: a fill writes every cell it needs.
    virtual void ClearWorkSpace() {}
    void PrepareDoc() override { ClearWorkSpace(); }
    void AddRowPageBreak(int) override {}
    void PrepareRange(PPDocRange*) override {}
    int GetRowHeight(int) override { return 0; }

private:
    QVWorkbook& book();

    std::unique_ptr<QVWorkbook> book_;
    int rows_ = 1;
    int cols_ = 1;
    QString written_;
};
