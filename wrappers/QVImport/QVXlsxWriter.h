#pragma once
// A book as a spreadsheet package (.xlsx): one worksheet with its cells (texts inline, numbers as
// values), formats, row heights, column widths, page breaks, print area, page set-up, view,
// protection and floating pictures. Spreadsheet programs open it; QVXlsxReader reads it back.
#include <QByteArray>

class QVWorkbook;

class QVXlsxWriter {
public:
    QVXlsxWriter() = delete;

    static QByteArray write(const QVWorkbook& book);
    // Writes the package to the file at once (replacing it only when complete); "无法保存文件" +
    // path when it cannot.
    static void save(const QVWorkbook& book, const QString& path);
    // Column letters of a column counted from 1: A, B, ... Z, AA, AB, ...
    static QByteArray columnName(int column);
};
