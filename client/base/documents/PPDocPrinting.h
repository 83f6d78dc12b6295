#pragma once
// Where a document's pages go: the printer, the print dialog and the preview window. The one in
// use is the desktop's (Qt's default printer, its print dialog and its preview window, modal);
// tests install one that prints into a PDF file and keeps the sheet it was handed.
#include <functional>

class QPrinter;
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

    // The one in use; never null.
    static PPDocPrinting& current();
    // Installs another one (null: the desktop's again) and gives back the one it replaces.
    static PPDocPrinting* install(PPDocPrinting* printing);
};
