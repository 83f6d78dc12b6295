#pragma once
// Where a document's pages go: the printer, the print dialog, the page set-up and the preview
// window. The one in use is the desktop's (Qt's default printer, its print and page set-up dialogs
// and the operators' modal preview window); tests install one that keeps the book it was handed.
#include <QSize>

class QPrinter;
class QVWorkbook;

class PPDocPrinting {
public:
    virtual ~PPDocPrinting();

    // Shows the book in the modal preview window (TPPPrintPreview) over the active window.
    virtual void previewBook(QVWorkbook& book);
    // Prints the book's pages (the pages of its page renderer, on its paper); with prompt the
    // print dialog comes first and a cancelled dialog prints nothing.
    virtual void printBook(const QVWorkbook& book, bool prompt);
    // The page set-up dialog over the book's paper, orientation and margins; what the user
    // confirms goes back into the book, a cancelled dialog changes nothing.
    virtual void setupBook(QVWorkbook& book);
    // The default printer's paper in twips (width, height), A4 portrait without a printer.
    virtual QSize defaultPageTwips();
    // The book's pages onto the printer as printBook prints them, after any dialog.
    static void printPages(const QVWorkbook& book, QPrinter& printer);

    // The one in use; never null.
    static PPDocPrinting& current();
    // Installs another one (null: the desktop's again) and gives back the one it replaces.
    static PPDocPrinting* install(PPDocPrinting* printing);
};
