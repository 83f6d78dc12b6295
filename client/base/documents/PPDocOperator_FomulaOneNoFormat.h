#pragma once
// The operator of a document without a template: the generated page lays the sheet out cell by
// cell in the one book the operator owns, which is previewed, printed and saved as an ".xls"
// workbook (a workbook package under that name). A width given to SetColumnWidth is multiplied by
// 35 into the book's unit.
#include "client/base/documents/PPDocOperator.h"

#include <memory>

class PPDocOperator_FomulaOneNoFormat : public PPDocOperator {
    Q_OBJECT

public:
    explicit PPDocOperator_FomulaOneNoFormat(QObject* document);
    ~PPDocOperator_FomulaOneNoFormat() override;

    // Drops the book.
    void UnLoad();
    QVWorkbook* GetBook() const { return book_.get(); }

    QString GetCells(int, int) override { return QString(); }
    void SetCells(int col, int row, const QString& text) override;
    int GetColumnWidth(int col) override;
    void SetColumnWidth(int col, int width) override;
    void PrintPreview() override;
    void Print(bool showDialog) override;
    // With a path nothing happens; without one the save dialog asks for an ".xls" name (".xls" is
    // appended to a name without it) and the book is written there. The path is not changed.
    void SaveAs(QString& path) override;
    virtual void ClearWorkSpace() {}
    void PrepareDoc() override { ClearWorkSpace(); }
    void AddRowPageBreak(int) override {}
    void PrepareRange(PPDocRange*) override {}
    void PastClipboard(int, int) override {}
    // Writes the book as an ".xls" workbook (a workbook package under that name) at the path, so
    // that a list mailed as an attachment carries its rows.
    void WriteToExcel(const QString& path) override;
    int GetRowHeight(int) override { return 0; }

private:
    QVWorkbook& book();

    std::unique_ptr<QVWorkbook> book_;
};
