#pragma once
// The printed document of one data-set service: a document definition (a FORMAT of the data
// set's FORMATS, found by its CODE) laid out as one sheet, a header row of the column labels and
// a row per record, which is printed, previewed, saved or written as a spreadsheet. The service
// makes one per print, preview, save or mail attachment and deletes it afterwards; it never owns
// the service. Template documents (STYLE "FORMULA") are not made here yet.
#include "client/base/kernel/PPDataSetDocument.h"
#include "core/base/PCObject.h"

#include <QList>
#include <QString>
#include <QStringList>

class PPDomainDataSetSvr;
class QPagedPaintDevice;

// The prepared sheet: the header row and the data rows as written, and the column widths
// (0: the default width).
struct PPDocTable {
    QStringList headers;
    QList<int> widths;
    QList<QStringList> rows;
    // The sheet is protected against editing (set when it was prepared).
    bool isProtected = false;
};

class PPDocFormula : public PCObject, public PPDataSetDocument {
    Q_OBJECT

public:
    // The owner component (the data-set service making it); nothing loaded.
    explicit PPDocFormula(QObject* owner);
    ~PPDocFormula() override;

    // Stores the service, then unloads any loaded definition (SetFormat with no code).
    void SetDataSetSvr(PPDataSetService* service) override;
    PPDomainDataSetSvr* GetDataSetSvr() const { return service_; }
    // Items of a column code, "=" and an optional width, "~"-joined; the columns the sheet shows,
    // in this order. Empty: every column of the definition.
    void setVisibleCols(const QString& codes) override { visibleCols_ = codes; }
    QString getVisibleCols() const { return visibleCols_; }
    // Loads the definition of the code (trimmed). Nothing is loaded for an empty code or without a
    // service. "错误属性定义" for a code that names no definition, "当前不支持此格式" for a
    // spreadsheet (STYLE "EXCEL") or template (STYLE "FORMULA") definition. The control is not used.
    void SetFormat(const QString& documentFormat, QWidget* control) override;
    QString GetFormatCode() const { return formatCode_; }
    bool IsLoaded() const { return loaded_; }
    // Fills the sheet from the service's rows: the header row of the labels, then each record's
    // display texts (one beginning with "=" gets a "'" in front, so no sheet reads it as a
    // formula). "错误格式代码" when the definition is gone.
    void PrepareDoc();
    // Prepares the sheet and prints it; true shows the print dialog first.
    void Print(bool prompt) override;
    void PrintPreview() override;
    // Prepares the sheet, protects it and saves it. The extension chooses the form: ".pdf" a
    // printed PDF, ".csv" comma-separated UTF-8 text, ".htm"/".html" an HTML table, ".xlsx" a
    // workbook whose sheet is protected; any other name gets ".xlsx" appended and the argument
    // becomes the name written. An empty name asks the user for one (cancelled: nothing written,
    // the argument unchanged).
    void SaveAs(QString& fileName) override;
    // Writes the sheet as a workbook (.xlsx) under exactly that name; a sheet not prepared yet is
    // prepared first.
    void WriteToExcel(const QString& fileName) override;
    // Drops the loaded definition and the prepared sheet.
    void UnLoad();

    // The sheet as last prepared.
    const PPDocTable& GetTable() const { return table_; }
    // Draws the prepared sheet as a table onto the device, page after page.
    void PaintTo(QPagedPaintDevice* device) const;
    // The prepared sheet as an HTML document and as CSV text.
    QString ToHtml() const;
    QString ToCsv() const;

private:
    PPDomainDataSetSvr* service_ = nullptr; // not owned
    QString formatCode_;
    QString visibleCols_;
    PPDocTable table_;
    bool loaded_ = false;
    bool prepared_ = false;
};
