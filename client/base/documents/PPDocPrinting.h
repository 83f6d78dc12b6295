#pragma once
// Where a document's pages go: the printer, the print dialog, the page set-up and the preview
// window. The one in use is the desktop's (Qt's default printer, its print and page set-up dialogs
// and its preview window, modal); tests install one that prints into a PDF file and keeps the
// sheet it was handed.
#include <functional>

class QPrinter;
class QVWorkbook;
struct PPDocTable;

class PPDocPrinting {
public:
    // Draws the document onto the printer.
    using Paint = std::function<void(QPrinter*)>;

    virtual ~PPDocPrinting();

    // Prints the sheet; with prompt the print dialog comes first and a cancelled dialog prints
    // nothing.
    virtual void print(const PPDocTable& table, const Paint& paint, bool prompt);
    // Shows the sheet in the modal preview window.
    virtual void preview(const PPDocTable& table, const Paint& paint);

    // Prints the book's pages (the pages of its page renderer, on its paper); with prompt the
    // print dialog comes first and a cancelled dialog prints nothing.
    virtual void printBook(const QVWorkbook& book, bool prompt);
    // The page set-up dialog over the book's paper, orientation and margins; what the user
    // confirms goes back into the book, a cancelled dialog changes nothing.
    virtual void setupBook(QVWorkbook& book);
    // The book's pages onto the printer as printBook prints them, after any dialog.
    static void printPages(const QVWorkbook& book, QPrinter& printer);

    // The one in use; never null.
    static PPDocPrinting& current();
    // Installs another one (null: the desktop's again) and gives back the one it replaces.
    static PPDocPrinting* install(PPDocPrinting* printing);
};
