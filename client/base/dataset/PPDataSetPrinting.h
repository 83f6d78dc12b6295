#pragma once
// Printing, previewing and saving the rows of one data-set service through a document made by
// class name (the documents stand above the data sets). A grid prints what it shows: its rows are
// copied, in the order shown, into a private service of the same attribute. The service owns it
// and answers its published printing members through it.
#include <QString>

class PPDomainDataSetSvr;

class PPDataSetPrinting {
public:
    explicit PPDataSetPrinting(PPDomainDataSetSvr* service);

    void Print(const QString& documentFormat, bool prompt);
    void PrintPreview(const QString& documentFormat);
    // All rows through the document's SaveAs; controls and events untouched.
    void SaveAll(const QString& documentFormat, QString& fileName);
    // Saved as Print prints: a grid as shown.
    void SaveShown(const QString& documentFormat, QString& fileName);

private:
    PPDomainDataSetSvr* service_; // the owner
};
