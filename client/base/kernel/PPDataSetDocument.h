#pragma once
// The document of a data-set service's rows (the documents library's document formula), as the
// service reaches it to print, preview, save and write its rows: the service stands below the
// documents, so it makes one by class name through the registration below.
#include <QString>

#include <memory>

class PPDataSetService;
class QWidget;

class PPDataSetDocument {
public:
    virtual ~PPDataSetDocument();

    // Limits the printed columns to these codes ("~"-joined).
    virtual void setVisibleCols(const QString& codes) = 0;
    // The service whose rows the document fills in; not owned.
    virtual void SetDataSetSvr(PPDataSetService* service) = 0;
    // Reads the document format text (the widget it is shown on, or none).
    virtual void SetFormat(const QString& documentFormat, QWidget* control) = 0;
    // Prepares the document and prints it; the flag goes to the document's printing.
    virtual void Print(bool prompt) = 0;
    virtual void PrintPreview() = 0;
    // Prepares the document, protects it and saves it under the name (which it may change).
    virtual void SaveAs(QString& fileName) = 0;
    // Writes the document to a spreadsheet file.
    virtual void WriteToExcel(const QString& fileName) = 0;

    // The document of the class name made with the service as its owner; null when no such class
    // is registered.
    static std::unique_ptr<PPDataSetDocument> make(const QString& className, PPDataSetService* owner);
};

using PPDataSetDocumentMaker = PPDataSetDocument* (*)(PPDataSetService* owner);

// A document class by name; each registers itself beside its definition.
class PPDataSetDocumentRegistration {
public:
    PPDataSetDocumentRegistration(const char* className, PPDataSetDocumentMaker maker);
    ~PPDataSetDocumentRegistration();
    PPDataSetDocumentRegistration(const PPDataSetDocumentRegistration&) = delete;
    PPDataSetDocumentRegistration& operator=(const PPDataSetDocumentRegistration&) = delete;

private:
    QString name_;
    PPDataSetDocumentMaker maker_;
};
