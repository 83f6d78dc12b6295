#pragma once
// The spreadsheet back-end of a printed document: the operations the document, its pages, ranges
// and data cells call to fill, show, print and save a sheet, with the defaults a back-end may
// keep, and the parsing of range texts ("A1:B2") and cell names that every back-end shares.
// Cells count from 1, the column first; a rectangle is first column (left), first row (top), last
// column (right), last row (bottom), all inclusive.
//
// One fill runs: SetDocProtected(false), beginFill, PrepareDoc, the page's fill (SetPaint off,
// PrepareRange, GetCells, SetCells, AddRowPageBreak, setPrintArea, pictures, SetPaint on), endFill,
// SetDocProtected(true); endFill and SetDocProtected(true) also run when the fill fails.
#include "core/base/PCObject.h"

#include <QRect>
#include <QString>

class PPDocRange;
class QVWorkbook;
struct QVPicture;
class QImage;

class PPDocOperator : public PCObject {
    Q_OBJECT

public:
    // The document is the owner; the operator keeps a pointer to it.
    explicit PPDocOperator(QObject* document);
    ~PPDocOperator() override;

    QObject* GetDocument() const { return document_; }

    // The text of the template cell.
    virtual QString GetCells(int col, int row) = 0;
    // Writes the text into the output cell.
    virtual void SetCells(int col, int row, const QString& text) = 0;
    virtual bool GetPrintLandscape() { return false; }
    virtual void SetDocProtected(bool) {}
    virtual bool GetDocProtected() { return true; }
    // Turns repainting of the output sheet on or off.
    virtual void SetPaint(bool) {}
    // The height of the template rows down to a page break of the template; 0 without breaks.
    virtual int PageHeightByBreak() { return 0; }
    // The page height the template's print settings give; 0 when none is found.
    virtual int PageHeightByDesign() { return 0; }
    virtual void setCellPictureFile(const QString&, int, int) {}
    // The picture over the block of width columns and height rows from the cell.
    virtual void setCellPictureFileSize(const QString&, int, int, int, int) {}
    virtual void PastClipboard(int col, int row) = 0;
    virtual void PastPictureClipboard(float, float, float, float) {}
    virtual void PrintPreview() = 0;
    // Prints the output sheet; showDialog: the print dialog first.
    virtual void Print(bool showDialog) = 0;
    // Saves the output sheet, asking the user for the file as the back-end decides.
    virtual void SaveAs(QString& path) = 0;
    // Writes the output sheet as a workbook without asking.
    virtual void WriteToExcel(const QString&) {}
    virtual void AddRowPageBreak(int row) = 0;
    // Inserts count empty rows at the row of the output sheet.
    virtual void AddRow(int, int) {}
    // Starts a new fill: reloads or clears the output sheet.
    virtual void PrepareDoc() = 0;
    // Copies the range's template rows to its target row of the output sheet.
    virtual void PrepareRange(PPDocRange* range) = 0;
    virtual int GetRowHeight(int row) = 0;
    virtual void SetRowHeight(int, int) {}
    virtual int GetColumnWidth(int) { return 0; }
    virtual void SetColumnWidth(int, int) {}
    // Positions the last pasted picture (object coordinates: columns and rows from 0).
    virtual void SetPictureBorderAndPos(float&, float&, float&, float&, bool, int) {}
    virtual void CopyRange(const QRect&, const QRect&) {}
    virtual void setPrintArea(const QRect&) {}
    // "A1:B2", "A1,B2:C3" (split at the first comma, else the first colon) into first column,
    // first row, last column, last row; "错误区域定义" + the text without either.
    virtual void getRangeByString(const QString& text, int& firstCol, int& firstRow, int& lastCol, int& lastRow);
    // The column of a cell name's leading letters ("A" 1, "AA" 27, "IV" 256; 0 without letters).
    virtual int GetColumnNumber(const QString& name);
    // The row of a cell name's first digits ("B12C3" 12; 0 without digits).
    virtual int GetRowNumber(const QString& name);
    virtual void InsertCol(int, int) {}
    virtual void beginFill() {}
    virtual void endFill() {}

    // Writes a book to the file in the type a save dialog's filter chose (1 a workbook, 2 a
    // workbook under the ".xls" name, 3 a PDF); "无法保存文件" + path when it cannot.
    static void WriteBook(const QVWorkbook& book, const QString& path, int fileType);
    // The filters of the save dialogs, their types in WriteBook's order.
    static QString SaveFilters();

protected:
    // The preview window over the book, modal; the printer (the print dialog first when asked).
    void PreviewBook(QVWorkbook& book);
    static void PrintBook(const QVWorkbook& book, bool showDialog);
    // The picture's far corner (x2, y2) from its near one (x1, y1): as many of the book's
    // columns and rows, and parts of the last, as the image's pixels take at 96 dots an inch.
    static void SpanPicture(const QVWorkbook& book, QVPicture& picture, const QImage& image);

private:
    QObject* document_;
};
