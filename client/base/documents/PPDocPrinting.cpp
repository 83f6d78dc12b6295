#include "client/base/documents/PPDocPrinting.h"

#include "client/base/kernel/PPMarketplace.h"

#include <QApplication>
#include <QDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

PPDocPrinting* installed = nullptr;

} // namespace

PPDocPrinting::~PPDocPrinting() = default;

void PPDocPrinting::print(const PPDocTable&, const Paint& paint, bool prompt) {
    QPrinter printer(QPrinter::HighResolution);
    if (prompt) {
        QPrintDialog dialog(&printer, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    paint(&printer);
}

void PPDocPrinting::preview(const PPDocTable&, const Paint& paint) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, QApplication::activeWindow());
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     PPUserAction([&paint](QPrinter* p) { paint(p); }));
    dialog.exec();
}

PPDocPrinting& PPDocPrinting::current() {
    static PPDocPrinting desktop;
    return installed ? *installed : desktop;
}

PPDocPrinting* PPDocPrinting::install(PPDocPrinting* printing) {
    PPDocPrinting* previous = installed;
    installed = printing;
    return previous;
}
