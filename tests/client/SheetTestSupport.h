#pragma once
// What the spreadsheet operator and preview tests share: a save dialog that answers a name and a
// filter, printing into PDF files, and the pages of a PDF as pictures.
#include "client/base/documents/PPDocPrinting.h"
#include "core/gui/QVUserInteraction.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QPrinter>
#include <QTemporaryDir>

#include <functional>

// The save dialog's answer (empty: cancelled) and the number of the chosen filter, each question
// noted as caption|name|filter; and the clipboard's text and picture.
class SaveDialogAnswer : public QVUserInteraction {
public:
    SaveDialogAnswer() { previous_ = QVUserInteraction::install(this); }
    ~SaveDialogAnswer() override { QVUserInteraction::install(previous_); }

    QString saveFileName(const QString& caption, const QString& fileName, const QString& filter,
                         int& filterIndex) override {
        asked << caption + QLatin1Char('|') + fileName + QLatin1Char('|') + filter;
        filterIndex = index;
        return answer;
    }

    QString clipboardText() override { return clipboard; }
    QImage clipboardImage() override { return picture; }

    QString answer;
    int index = 1;
    QStringList asked;
    QString clipboard;
    QImage picture;

private:
    QVUserInteraction* previous_;
};

// Prints into PDF files of a temporary folder, noting "setup", "print:true" and "print:false".
class PdfBookPrinting : public PPDocPrinting {
public:
    PdfBookPrinting() { previous_ = PPDocPrinting::install(this); }
    ~PdfBookPrinting() override { PPDocPrinting::install(previous_); }

    void printBook(const QVWorkbook& book, bool prompt) override {
        calls << (prompt ? QStringLiteral("print:true") : QStringLiteral("print:false"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        pdfs << folder_.filePath(QStringLiteral("%1.pdf").arg(pdfs.size()));
        printer.setOutputFileName(pdfs.last());
        printPages(book, printer);
    }
    void setupBook(QVWorkbook&) override { calls << QStringLiteral("setup"); }

    QStringList calls;
    QStringList pdfs;

private:
    QTemporaryDir folder_;
    PPDocPrinting* previous_;
};

// The message of the error the action raises; empty when it raises none.
inline QString errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

// The pages of a PDF file rendered at the size given, by default 150 by 212 pixels for each A4 page.
inline QList<QImage> pdfPages(const QString& path, QSize size = QSize(150, 212)) {
    QFile file(path);
    QList<QImage> out;
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QBuffer buffer;
    buffer.setData(file.readAll());
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    for (int i = 0; i < document.pageCount(); ++i)
        out << document.render(i, size).convertToFormat(QImage::Format_RGB32);
    return out;
}
