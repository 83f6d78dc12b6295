#pragma once
// One sheet of a spreadsheet workbook as the document operators fill it: cells with their number
// types and formats, row heights, column widths, row page breaks, the print area and page set-up,
// protection, floating pictures and the shown or editing style. Columns and rows count from 1, the
// column first. Heights are kept in twips; widths in 1/256 of a character; the operators convert
// at their own edge. Text files of the package format are read and written by QVXlsxReader and
// QVXlsxWriter; pages are drawn by QVSheetPainter.
#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

#include <map>
#include <set>

// What a cell looks like; cells share them by index in their book.
struct QVCellFormat {
    enum Align { General, Left, Center, Right };
    QString fontName;    // empty: the book's default font
    double fontSize = 0; // points; 0: the default size
    bool bold = false;
    bool italic = false;
    Align align = General;
    bool border = false; // a thin line on all four sides
    // The package's built-in number format (0 general, 1-4 and 37-40 numbers, 5-8 currency, 9 and
    // 10 percent, 11 and 48 scientific, 14-17 and 22 dates, 18-21 and 45-47 times, 49 text);
    // formats of the package's own codes read as 0. Values are still shown as stored.
    int numFmt = 0;

    bool operator==(const QVCellFormat& other) const = default;
};

struct QVCell {
    enum Type { Text, Number };
    Type type = Text;
    QString text; // as shown: the text, or the number in its shortest form
    double number = 0;
    int format = 0; // index into the book's formats; 0 the default format
};

// A picture floating over the sheet, placed in object coordinates: columns and rows counted from
// 0, fractions of a column or row within it.
struct QVPicture {
    QByteArray data; // the file's bytes
    QString suffix;  // "png", "jpeg", "gif" or "bmp"
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool border = true;
};

// The properties that make a sheet look like a form on screen or like a sheet being edited.
struct QVSheetStyle {
    bool showColHeading = true;
    bool showRowHeading = true;
    bool showGridLines = true;
    bool showEditBar = true;
    bool showEditBarCellRef = true;
    bool enableProtection = false;
    bool printColHeading = false;
    bool printRowHeading = false;
    bool printGridLines = false;
    int showTabs = 1;

    bool operator==(const QVSheetStyle& other) const = default;
};

struct QVPageSetup {
    bool landscape = false;
    double paperWidthMm = 210; // portrait paper; A4 unless the file says otherwise
    double paperHeightMm = 297;
    // Margins in inches, as the package format keeps them.
    double left = 0.7, right = 0.7, top = 0.75, bottom = 0.75;
    int scale = 100; // percent

    bool operator==(const QVPageSetup& other) const = default;
};

class QVWorkbook {
public:
    static constexpr int kDefaultRowHeight = 300;    // twips: 15 points
    static constexpr int kDefaultColumnWidth = 2304; // 9 characters
    static constexpr int kCharacterTwips = 105;      // one character of the default font, 7 pixels
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;

    QVWorkbook();

    // Empties the sheet: no cells, formats, heights, widths, breaks, pictures, print area or
    // protection; the page set-up and the style as new.
    void clear();

    // Cells. Out-of-sheet coordinates read as empty and are refused on writing.
    const QVCell* cell(int col, int row) const;
    QString text(int col, int row) const;
    // As typed into the sheet: a leading "'" makes the rest a text, a text that reads as a number
    // becomes that number, anything else a text; an empty entry clears the cell's value.
    void setEntry(int col, int row, const QString& entry);
    void setText(int col, int row, const QString& text);
    void setNumber(int col, int row, double number);
    void setCellFormat(int col, int row, int format);
    // The last row and column that hold a cell or a picture (0 when none).
    int lastRow() const;
    int lastColumn() const;
    // Every cell of a row by column; empty when the row has none.
    const std::map<int, QVCell>& rowCells(int row) const;

    // Formats: the index of an equal format, added when new; format 0 is the default.
    int addFormat(const QVCellFormat& format);
    const QVCellFormat& format(int index) const;
    const QList<QVCellFormat>& formats() const { return formats_; }

    // Row heights in twips; a row never set has the default height.
    int rowHeight(int row) const;
    void setRowHeight(int row, int twips);
    bool hasCustomHeight(int row) const { return heights_.count(row) > 0; }
    int defaultRowHeight() const { return defaultRowHeight_; }
    void setDefaultRowHeight(int twips) { defaultRowHeight_ = twips; }
    // Column widths in 1/256 of a character.
    int columnWidth(int col) const;
    void setColumnWidth(int col, int width);
    bool hasCustomWidth(int col) const { return widths_.count(col) > 0; }
    int columnWidthTwips(int col) const;
    int defaultColumnWidth() const { return defaultColumnWidth_; }
    // The rows and columns whose height or width was set.
    const std::map<int, int>& rowHeights() const { return heights_; }
    const std::map<int, int>& columnWidths() const { return widths_; }
    void setDefaultColumnWidth(int width) { defaultColumnWidth_ = width; }

    // Row page breaks: a break at row r starts a new page with row r.
    int nextRowPageBreak(int row) const; // the first break at or after the row; 0 when none
    void addRowPageBreak(int row);
    void removeRowPageBreak(int row);
    const std::set<int>& rowPageBreaks() const { return breaks_; }

    // The print area, first column, first row, last column, last row; a null rectangle prints the
    // used cells.
    QRect printArea() const { return printArea_; }
    void setPrintArea(const QRect& area) { printArea_ = area; }
    QVPageSetup& pageSetup() { return page_; }
    const QVPageSetup& pageSetup() const { return page_; }
    QVSheetStyle& style() { return style_; }
    const QVSheetStyle& style() const { return style_; }

    // Protection. The password is kept as the package format's 16-bit hash only and compared
    // inside the book; unprotecting with a wrong password leaves the sheet protected.
    void protect(const QString& password);
    bool unprotect(const QString& password);
    bool isProtected() const { return protected_; }
    // The hash of the password ("" when none), as the package writes it; set when read.
    QString passwordHash() const { return passwordHash_; }
    void setProtection(bool on, const QString& passwordHash);
    static QString hashPassword(const QString& password);

    QList<QVPicture>& pictures() { return pictures_; }
    const QList<QVPicture>& pictures() const { return pictures_; }

    // Copies whole rows of another book (or of this one) with their values, formats, heights and
    // the pictures whose top lies in them, the first to the target row.
    void copyRows(const QVWorkbook& from, int firstRow, int lastRow, int toRow);
    // Copies a block of this book (cells and formats) with its top left to the destination's top
    // left; a block that would leave the sheet is cut.
    void copyRange(const QRect& source, const QRect& destination);
    // Inserts empty rows or columns; what stood there moves down or right.
    void insertRows(int row, int count);
    void insertColumns(int col, int count);

private:
    QVCell& at(int col, int row);
    static bool inSheet(int col, int row);

    std::map<int, std::map<int, QVCell>> rows_;
    QList<QVCellFormat> formats_;
    std::map<int, int> heights_;
    std::map<int, int> widths_;
    std::set<int> breaks_;
    QRect printArea_;
    QVPageSetup page_;
    QVSheetStyle style_;
    QList<QVPicture> pictures_;
    int defaultRowHeight_ = kDefaultRowHeight;
    int defaultColumnWidth_ = kDefaultColumnWidth;
    bool protected_ = false;
    QString passwordHash_;
};
