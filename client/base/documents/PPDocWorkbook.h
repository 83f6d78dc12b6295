#pragma once
// A document's sheet as a spreadsheet workbook (.xlsx): the least package that spreadsheet
// programs open, one worksheet of inline texts, the header row first, column widths where given,
// protected against editing when the sheet is.
#include <QByteArray>

struct PPDocTable;

class PPDocWorkbook {
public:
    PPDocWorkbook() = delete;

    // The bytes of the .xlsx file.
    static QByteArray Build(const PPDocTable& table);
    // Column letters of a column counted from 1: A, B, ... Z, AA, AB, ...
    static QByteArray ColumnName(int column);
};
