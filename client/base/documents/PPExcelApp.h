#pragma once
// The workbook behind the operator of workbook templates (".xls" and ".xlsx" files, read when they
// are workbook packages): the template sheet, only read, and the output sheet, a copy of it that
// is filled, printed and saved. It answers in the units of a workbook application: row heights
// and column widths in whole points. A block copied with copyRange stays the current range until
// the next copy and is what pasteRange pastes; the desktop's clipboard is left alone. Windows do
// not take part: setVisible, setParent and the application window do nothing here, the preview
// and printing go through PPDocPrinting and the save dialog through the desktop seam.
#include <QRect>
#include <QString>

#include <memory>

class QVWorkbook;
class QWidget;

class PPExcelApp {
public:
    PPExcelApp();
    ~PPExcelApp();
    PPExcelApp(const PPExcelApp&) = delete;
    PPExcelApp& operator=(const PPExcelApp&) = delete;

    void setVisible(bool visible) { visible_ = visible; }
    bool getVisible() const { return visible_; }
    void setParent(QWidget*) {}

    // "没有指定格式文件" for an empty path, "格式文件不存在" + path for a missing file,
    // "当前不支持此格式" for a file that is no workbook package. The output sheet starts as a copy
    // of the template sheet.
    void openFile(const QString& path);
    // A fresh copy of the template, when one was opened.
    void resetContent();
    void printPreview();
    void print(bool showDialog);
    // Asks for a file and writes the output sheet in the chosen filter's type; the chosen path,
    // or "" when the user cancelled (nothing is written then).
    QString saveAs();
    // Writes the output sheet as a workbook at the path, replacing a file of that name.
    void saveAs(const QString& path);

    // The output sheet's row, in points.
    void setRowHeight(int row, double points);
    int getRowHeight(int row);
    void insertRowBefore(int row);
    // As typed: a number when the text reads as one, a leading "'" keeps the rest as text.
    void setCells(int col, int row, const QString& text);
    // The template cell as text.
    QString GetCells(int col, int row);
    // "C7" for (3, 7): the column's letters and the row.
    static QString colRowName(int col, int row);
    // "A1:C7" for the block.
    static QString rangeName(const QRect& rect);
    void copyRange(const QRect& rect);
    // The current range onto the output sheet from the block's top left.
    void pasteRange(const QRect& rect);
    // Each output row of the destination takes the height of its template row, then the block's
    // cells are copied.
    void copyPasteRange(const QRect& source, const QRect& destination);
    // The desktop clipboard's picture, else its text, at the output cell.
    void pasteCell(int col, int row);
    void pasteCellPic(int col, int row);
    // The picture of the file stretched over the output block; nothing for an empty path,
    // "无法插入图片" + path for a file that is no picture.
    void insertPicture(const QString& path, const QRect& rect);
    void addRowPageBreak(int row);
    void addRow(int row, int count);
    void InsertCol(int col, int count);
    void setPrintArea(const QRect& rect);
    // The template column's width, in points.
    int GetColumnWidth(int col);
    // The columns of the template's used cells, from the first used to the last used.
    int getColumnCount();

    QVWorkbook* GetTemplateSheet() const { return template_.get(); }
    QVWorkbook* GetOutputSheet() const { return output_.get(); }
    QString GetTemplatePath() const { return templatePath_; }

private:
    QVWorkbook& templateSheet();
    QVWorkbook& outputSheet();

    std::unique_ptr<QVWorkbook> template_;
    std::unique_ptr<QVWorkbook> output_;
    QRect current_;
    QString templatePath_;
    bool visible_ = false;
};
