#pragma once
// Reads the first worksheet of a spreadsheet package (.xlsx) into a book: cells (shared, inline
// and formula texts, numbers, truth values), formats, row heights, column widths, row page
// breaks, print area, page set-up, view, protection and floating pictures. The package is
// untrusted: the zip limits hold before anything is inflated, a part that declares a document
// type is refused, and a picture whose reference leaves the package is ignored.
#include "wrappers/QVImport/QVZipPackage.h"

#include <QByteArray>
#include <QString>

class QVWorkbook;

class QVXlsxReader {
public:
    QVXlsxReader() = delete;

    // Replaces the book's content. "文件格式错误" for bytes that are no readable workbook; the
    // package's own errors as QVZipPackage raises them. On failure the book is left empty.
    static void read(const QByteArray& bytes, QVWorkbook& book, const QVZipLimits& limits = QVZipLimits());
    // Reads the file; "无法打开文件" + path when it cannot be read.
    static void load(const QString& path, QVWorkbook& book, const QVZipLimits& limits = QVZipLimits());
    // Column and row of a cell reference such as "B12" ($ signs allowed); 0, 0 for none.
    static std::pair<int, int> cellReference(const QString& reference);
};
