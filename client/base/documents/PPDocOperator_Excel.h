#pragma once
// The operator of workbook templates (".xls" and ".xlsx" files that are workbook packages): it
// fills the output sheet of its PPExcelApp, a fresh copy of the template's sheet on each fill, and
// converts the wrapper's points into the twips of the documents. The sheet is never protected;
// its print orientation is landscape. A document shown in a host window is refused such a
// template by the document itself.
#include "client/base/documents/PPDocOperator.h"

#include <memory>

class PPExcelApp;
class QWidget;

class PPDocOperator_Excel : public PPDocOperator {
    Q_OBJECT

public:
    // "没有指定格式文件" for an empty path, "格式文件不存在" + path for a missing file,
    // "当前不支持此格式" for a file that is no workbook package. The control takes no part.
    PPDocOperator_Excel(QObject* document, QWidget* control, const QString& templatePath);
    ~PPDocOperator_Excel() override;

    PPExcelApp* GetApp() const { return app_.get(); }
    QString GetTemplatePath() const { return templatePath_; }

    QString GetCells(int col, int row) override;
    void SetCells(int col, int row, const QString& text) override;
    bool GetPrintLandscape() override { return true; }
    void SetDocProtected(bool) override {}
    bool GetDocProtected() override { return false; }
    int PageHeightByBreak() override { return 0; }
    int PageHeightByDesign() override { return 0; }
    // The picture stretched over the block from the cell, width columns and height rows further.
    void setCellPictureFileSize(const QString& path, int col, int row, int width, int height) override;
    void PastClipboard(int col, int row) override;
    void PastPictureClipboard(float col, float row, float width, float height) override;
    void PrintPreview() override;
    void Print(bool showDialog) override;
    // The path becomes the file chosen in the dialog, "" when cancelled; what it held is not used.
    void SaveAs(QString& path) override;
    // Replaces a file of that name.
    void WriteToExcel(const QString& path) override;
    void AddRowPageBreak(int row) override;
    void AddRow(int row, int count) override;
    void PrepareDoc() override;
    // The range's template rows, from its first column (1 when 0) to its last (the template's last
    // used column when 0), to its target row, each output row taking its template row's height.
    void PrepareRange(PPDocRange* range) override;
    int GetRowHeight(int row) override;
    void SetRowHeight(int row, int height) override;
    int GetColumnWidth(int col) override;
    void CopyRange(const QRect& source, const QRect& destination) override;
    void setPrintArea(const QRect& area) override;
    void InsertCol(int col, int count) override;

private:
    PPExcelApp& app();

    std::unique_ptr<PPExcelApp> app_;
    QString templatePath_;
};
