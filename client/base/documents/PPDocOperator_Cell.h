#pragma once
// The operator of a cell-sheet template (a ".cll" file, kept as a workbook package under that
// name): it reads the template into a book it owns and only reads, and fills a copy of it in the
// output book, the host's book when one is given (the report frame's sheet), else a book of its
// own. Unlike the template operator of ".vts" files it writes texts as texts and numbers only into
// cells whose number format asks for them, protects the output sheet with the user's sheet
// password, and saves as a workbook, a PDF or its own format by the dialog's filter and the
// chosen name. The sheet's size counts as a cell sheet counts it: one row and one column more than
// the last used, grown by writing past it. Heights and widths are twips.
#include "client/base/documents/PPDocOperator.h"

#include <functional>
#include <memory>

class QImage;
struct QVCellFormat;

class PPDocOperator_Cell : public PPDocOperator {
    Q_OBJECT

public:
    // "没有指定格式文件" for an empty path, "格式文件不存在" + path for a missing file,
    // "当前不支持此格式" for a file that is no workbook package. host: the output book (not
    // owned), or null for a book of the operator's own.
    PPDocOperator_Cell(QObject* document, QVWorkbook* host, const QString& templatePath);
    ~PPDocOperator_Cell() override;

    // Drops the template book and forgets the output book.
    void UnLoad();
    QVWorkbook* GetTemplateBook() const { return template_.get(); }
    QVWorkbook* GetOutputBook() const { return output_; }
    QString GetTemplatePath() const { return templatePath_; }
    // The output sheet's size as rows and columns of a cell sheet.
    int GetRows() const { return rows_; }
    int GetCols() const { return cols_; }

    // The shown style (no headings, grid lines or tabs) and the editing style around writing.
    void SetSheetStyle();
    void RecoverSheetStyle();

    // The template cell's text as it stands, not trimmed.
    QString GetCells(int col, int row) override;
    // Grows the sheet to hold the cell. A blank text is stored as it is; in a cell formatted as a
    // number, currency, percent or scientific number the text must read as a number
    // (VariantConversionError otherwise) and is stored as one; anything else is stored as a text.
    void SetCells(int col, int row, const QString& text) override;
    bool GetPrintLandscape() override;
    // Protects (or unprotects) the output sheet with the user's sheet password, only when it is
    // not so already.
    void SetDocProtected(bool protect) override;
    bool GetDocProtected() override;
    // The template rows above its first page break from row 2 to 999; 0 without one.
    int PageHeightByBreak() override;
    int PageHeightByDesign() override { return 0; }
    // The picture of the file over the template cell; a file that is no picture adds none.
    void setCellPictureFile(const QString& path, int col, int row) override;
    void PastClipboard(int col, int row) override;
    // The clipboard's picture at its own size from the top left of the cell; the size arguments
    // are not used.
    void PastPictureClipboard(float col, float row, float width, float height) override;
    void PrintPreview() override;
    void Print(bool showDialog) override;
    // Asks for a file (SaveFilter); the sheet is unprotected while it is written and protected
    // again afterwards, also when it fails. Cancelled: nothing is written. The path argument is
    // neither read nor changed.
    void SaveAs(QString& path) override;
    // Writes a workbook at the path in the editing style, unprotected, and protects it again.
    void WriteToExcel(const QString& path) override;
    void AddRowPageBreak(int row) override;
    void AddRow(int row, int count) override;
    // Reloads the template into the output book, without page breaks, in the shown style and the
    // template's orientation.
    void PrepareDoc() override;
    // Copies the range's template rows, from its first column (1 when 0) to its last (the sheet's
    // last when 0), to its target row from that first column.
    void PrepareRange(PPDocRange* range) override;
    int GetRowHeight(int row) override;
    // The output row takes the height; the template keeps its own for later pages.
    void SetRowHeight(int row, int height) override;
    int GetColumnWidth(int col) override;
    // The template's block into the output sheet at the destination's top left.
    void CopyRange(const QRect& source, const QRect& destination) override;
    void setPrintArea(const QRect& area) override;
    // Inserts columns into the template.
    void InsertCol(int col, int count) override;

    // What the two cell-sheet operators share.
    // The filters of their save dialog: 1 a workbook named ".xls", 2 a PDF, 3 the own format.
    static QString SaveFilter();
    // The number type a cell sheet gives a cell format: 0 general or text, 1 number, 2 currency,
    // 3 date, 4 time, 5 percent, 6 scientific.
    static int NumberType(const QVCellFormat& format);
    // Writes the book under the chosen name by the first rule that matches its last three
    // characters or the filter: "XLS" or filter 1 a workbook (".xls" appended unless it ends so),
    // "PDF" or 2 a PDF (".pdf"), "CLL" or 3 the own format (".cll"); "错误格式类型,无法保存文件"
    // otherwise. editing and shown switch the sheet's style around the workbook files. Returns the
    // name written.
    static QString WriteByRules(const QVWorkbook& book, const QString& name, int filterIndex,
                                const std::function<void()>& editing, const std::function<void()>& shown);
    // Tab-separated lines of a text into the cells from there, each as it reads.
    static void PasteText(QVWorkbook& book, int col, int row, const QString& text);
    // The picture at its own size from the top left of the cell.
    static void PastePicture(QVWorkbook& book, const QImage& image, int col, int row);
    // Copies a block of one book (cells with their formats, the rows' heights, the pictures whose
    // top left lies in it) into another with its top left at the target.
    static void CopyBlock(const QVWorkbook& from, QVWorkbook& to, const QRect& source, int toCol, int toRow);

private:
    QVWorkbook& output();
    void sizeFromOutput();
    void grow(int col, int row);

    std::unique_ptr<QVWorkbook> template_;
    std::unique_ptr<QVWorkbook> own_;
    QVWorkbook* output_ = nullptr;
    QString templatePath_;
    int rows_ = 1;
    int cols_ = 1;
};
