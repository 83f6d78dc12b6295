#pragma once
// The printed document of one data-set service: a document definition (a FORMAT of the data
// set's FORMATS, found by its CODE) read into a spreadsheet operator and a page kind, which fill,
// print, preview, save and write the sheet. A STYLE other than "FORMULA" and "EXCEL" (the display
// format styles among them, compared exactly) is a generated sheet: one header row of the labels
// and one row per record. The service makes one per print, preview, save or mail attachment and
// deletes it afterwards; it never owns the service.
#include "client/base/kernel/PPDataSetDocument.h"
#include "core/base/PCObject.h"

#include <QString>

#include <memory>

class PPDocOperator;
class PPDocPage;
class PPDomainDataSetSvr;
class XMLNode;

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
    // Loads the definition of the code (trimmed): its operator and page. Nothing is loaded for an
    // empty code or without a service. "错误属性定义" for a code that names no definition,
    // "当前不支持此格式" for STYLE "EXCEL", and a template whose kind has no operator here; a
    // template's page reads the definition's PAGE element at once (its errors pass on); a template's FILENAME
    // "{formula}" is evaluated by the service, shown as "格式文件:" in the status line and found in the report folder.
    // After any error the document is empty again.
    void SetFormat(const QString& documentFormat, QWidget* control) override;
    QString GetFormatCode() const { return formatCode_; }
    QString GetTemplatePath() const { return templatePath_; }
    PPDocOperator* GetOperator() const { return operator_.get(); }
    PPDocPage* getPageFormat() const { return page_.get(); }
    // Fills the operator's sheet: unprotected, in its fill mode, after pending events are
    // handled, the operator's PrepareDoc and the page's Fill; the fill mode ends and the sheet is
    // protected again also when the fill fails. Nothing happens when nothing is loaded.
    void PrepareDoc();
    // PrepareDoc, then the operator's printing; true shows the print dialog first.
    void Print(bool prompt) override;
    void PrintPreview() override;
    // PrepareDoc, the sheet protected, then the operator's save (which decides whether it asks
    // for the file and may change the name).
    void SaveAs(QString& fileName) override;
    // The operator writes its sheet under the name; a document not prepared yet is prepared
    // first, so a mailed attachment carries its rows.
    void WriteToExcel(const QString& fileName) override;
    // Deletes the page, then the operator.
    void UnLoad();

protected:
    // The generated sheet's page and operator; a test puts recording ones in their place.
    virtual PPDocPage* CreateNoFormatPage();
    virtual PPDocOperator* CreateNoFormatOperator();

private:
    void loadTemplate(const XMLNode& format, QWidget* control);

    std::unique_ptr<PPDocOperator> operator_;
    PPDomainDataSetSvr* service_ = nullptr; // not owned
    std::unique_ptr<PPDocPage> page_;
    QString formatCode_;
    QString templatePath_;
    QString visibleCols_;
    bool prepared_ = false;
};
