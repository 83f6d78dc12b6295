/*
 * Connects a workbook to Qt's printing: preview, printing, page set-up and the size of the default
 * paper. Callers go through current(), which gives the installed object or else a built-in desktop
 * one. The book keeps paper sizes in millimetres and margins in inches; layoutOf turns them into a
 * Qt page layout, and setupBook takes the confirmed layout back into the same units.
 */
#include "client/base/documents/PPDocPrinting.h"

#include "client/base/documents/TPPPrintPreview.h"

#include "wrappers/QVImport/QVSheetPainter.h"
#include "wrappers/QVImport/QVWorkbook.h"

#include <QApplication>
#include <QDialog>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// Not owned: whoever installs an object keeps it alive until another one, or null, takes its
// place.
PPDocPrinting* installed = nullptr;

} // namespace

PPDocPrinting::~PPDocPrinting() = default;

void PPDocPrinting::previewBook(QVWorkbook& book) {
    TPPPrintPreview preview(QApplication::activeWindow());
    preview.SetBook(&book);
    preview.exec();
}

namespace {

QPageLayout layoutOf(const QVWorkbook& book) {
    const QVPageSetup& page = book.pageSetup();
    // Margins go from inches to millimetres, so 0.5 becomes 12.7. The paper size is passed
    // unrotated, with the orientation beside it.
    return QPageLayout(QPageSize(QSizeF(page.paperWidthMm, page.paperHeightMm), QPageSize::Millimeter),
                       page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(page.left, page.top, page.right, page.bottom) * 25.4, QPageLayout::Millimeter);
}

} // namespace

void PPDocPrinting::printBook(const QVWorkbook& book, bool prompt) {
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog, so that the dialog opens with the book's own paper and margins.
    printer.setPageLayout(layoutOf(book));
    if (prompt) {
        QPrintDialog dialog(&printer, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    printPages(book, printer);
}

void PPDocPrinting::printPages(const QVWorkbook& book, QPrinter& printer) {
    // The renderer places the margins itself: the whole paper is its page.
    printer.setFullPage(true);
    QVSheetPainter(book).print(printer);
}

QSize PPDocPrinting::defaultPageTwips() {
    QPageSize size = QPrinterInfo::defaultPrinter().defaultPageSize();
    // Without a default printer the page size is invalid, and A4 stands in.
    if (!size.isValid())
        size = QPageSize(QPageSize::A4);
    const QSizeF inches = size.size(QPageSize::Inch);
    // Twips are 1440 to the inch: Letter paper, 8.5 by 11 inches, gives 12240 by 15840.
    return QSize(int(inches.width() * 1440), int(inches.height() * 1440));
}

void PPDocPrinting::setupBook(QVWorkbook& book) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layoutOf(book));
    QPageSetupDialog dialog(&printer, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QPageLayout layout = printer.pageLayout();
    QVPageSetup& page = book.pageSetup();
    // Qt gives the page size in portrait whatever the orientation, so landscape A4 is still stored
    // as 210 by 297 with the flag set, as layoutOf expects it.
    const QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
    page.paperWidthMm = paper.width();
    page.paperHeightMm = paper.height();
    page.landscape = layout.orientation() == QPageLayout::Landscape;
    const QMarginsF margins = layout.margins(QPageLayout::Inch);
    page.left = margins.left();
    page.right = margins.right();
    page.top = margins.top();
    page.bottom = margins.bottom();
}

PPDocPrinting& PPDocPrinting::current() {
    static PPDocPrinting desktop;
    return installed ? *installed : desktop;
}

// Keep the returned pointer and install it again to restore the former state; null means the
// desktop object was in use.
PPDocPrinting* PPDocPrinting::install(PPDocPrinting* printing) {
    PPDocPrinting* previous = installed;
    installed = printing;
    return previous;
}
