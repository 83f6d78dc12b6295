#pragma once
// The operator of a template document: it reads the template workbook (a ".vts" file, kept as a
// workbook package under that name) into a template book it owns and only reads, and fills a
// copy of it in the output book: the host's book when one is given (the report frame's sheet),
// else a book of its own. The output book shows without headings, grid lines or tabs; it takes
// the editing style only while a file is written. Heights and widths are twips.
#include "client/base/documents/PPDocOperator.h"

#include <memory>

class QImage;

class PPDocOperator_FomulaOne : public PPDocOperator {
    Q_OBJECT

public:
    // "没有指定格式文件" for an empty path, "格式文件不存在" + path for a missing file,
    // "当前不支持此格式" for a file that is no workbook package; the package's own errors pass
    // on. host: the output book (not owned), or null for a book of the operator's own.
    PPDocOperator_FomulaOne(QObject* document, QVWorkbook* host, const QString& templatePath);
    ~PPDocOperator_FomulaOne() override;

    // Drops the template book and forgets the output book.
    void UnLoad();
    QVWorkbook* GetTemplateBook() const { return template_.get(); }
    QVWorkbook* GetOutputBook() const { return output_; }
    QString GetTemplatePath() const { return templatePath_; }
    bool GetPaint() const { return paint_; }

    // The shown style, and the editing style (headings, grid lines and tabs on) around writing.
    void SetSheetStyle();
    void RecoverSheetStyle();

    QString GetCells(int col, int row) override;
    void SetCells(int col, int row, const QString& text) override;
    bool GetPrintLandscape() override;
    void SetPaint(bool flag) override { paint_ = flag; }
    // The template rows above its last row page break, 0 without one.
    int PageHeightByBreak() override;
    // The printable height of one page of the template's set-up at full scale (paper less
    // margins), in twips; 0 when its first 1,000 rows do not fill a page.
    int PageHeightByDesign() override;
    // Tab-separated lines of the clipboard's text into the cells from there; without a text, the
    // clipboard's picture at the cell.
    void PastClipboard(int col, int row) override;
    void PastPictureClipboard(float col, float row, float width, float height) override;
    // The picture at the top left of the cell, at its own size (a pixel 15 twips), without a frame.
    void PastPicture(int col, int row, const QImage& image);
    void PrintPreview() override;
    // Without the print dialog the page set-up comes first.
    void Print(bool showDialog) override;
    // The save dialog starts at the path; the chosen path comes back in it. Cancelled: nothing
    // is written and the path stays.
    void SaveAs(QString& path) override;
    void WriteToExcel(const QString& path) override;
    void AddRowPageBreak(int row) override;
    // Reloads the template into the output book, without page breaks, in the shown style and the
    // template's orientation.
    void PrepareDoc() override;
    void PrepareRange(PPDocRange* range) override;
    int GetRowHeight(int row) override;
    // Sets the height of the output row (the template keeps its own, so later pages measure the
    // template as designed).
    void SetRowHeight(int row, int height) override;
    int GetColumnWidth(int col) override;
    void SetPictureBorderAndPos(float& x1, float& y1, float& x2, float& y2, bool border, int bottomRow) override;
    void CopyRange(const QRect& source, const QRect& destination) override;
    // The output book prints this block only.
    void setPrintArea(const QRect& area) override;

    // Reads a template file into the book, as the constructor checks it.
    static void ReadTemplate(const QString& path, QVWorkbook& book);

private:
    QVWorkbook& output();
    // The height between two object rows of the output book.
    int heightBetween(double a, double b) const;

    std::unique_ptr<QVWorkbook> template_;
    std::unique_ptr<QVWorkbook> own_;
    QVWorkbook* output_ = nullptr;
    QString templatePath_;
    bool paint_ = true;
};
