// The column grid of a part: one grid column per COL record of its COLUMNS, one row per attribute.
#include "client/model/designer/PPStringGrid.h"
#include "client/model/designer/TPPFormEntityMngr.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

namespace {

// The record's attributes in the order of the grid's rows, with the rows' captions.
struct Row {
    const char* attribute;
    const char* caption;
    // A flag is TRUE or FALSE in the record and 1 or 0 in the cell; both directions of the
    // conversion test this field.
    bool flag;
};
// The index in this table is the grid row, so order matters: the first five entries fall into the
// fixed rows, and WIDTH must stay at index 15 to agree with kWidthRow.
const Row kRows[] = {
    {"CODE", "名称", false},      {"DATATYPE", "数据类型", false},   {"SIZE", "长度", false},
    {"PRECISION", "精度", false}, {"DBNAME", "字段名", false},       {"NAME", "汉字名称", false},
    {"VISIBLE", "可见否", true},  {"READONLY", "只读否", true},      {"REQUIRED", "必需输入", true},
    {"COND", "条件否", true},     {"REPEAT", "重复否", true},        {"FORMAT", "显示格式", false},
    {"MASK", "编辑格式", false},  {"DEFAULTVALUE", "默认值", false}, {"ALIGNMENT", "对齐", false},
    {"WIDTH", "宽度", false},     {"TYPE", "显示类型", false},       {"EXPRESSION", "表达式", false},
};
// The table fills rows 0 to 17; rows 18 and 19 get no caption and no attribute.
constexpr int kRowCount = 20;
constexpr int kFixedRows = 5;
constexpr int kWidthRow = 15;
constexpr int kShownWidth = 50;
// Must stay at or below kVisibleAbove: a hidden column is drawn 10 wide, and saving reads 10 > 15
// as false, so it is stored as hidden again.
constexpr int kHiddenWidth = 10;
constexpr int kVisibleAbove = 15;

// Blank text counts as 0, which the caller turns into the default width; text that is no whole
// number throws, quoting the stored value untrimmed.
int widthOf(const QString& stored) {
    const QString text = qv::trimStr(stored);
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int width = text.toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' 不是有效的整数值").arg(stored));
    return width;
}

} // namespace

void TPPFormEntityMngr::ColumnsToGrid(const XMLNode& columns, PPStringGrid* grid) {
    if (!columns || !grid)
        return;
    grid->SetRowCount(kRowCount);
    // Shrinking to two columns first drops the data columns of whatever part was shown before; the
    // loop below grows the grid again as records need it.
    grid->SetColCount(2);
    grid->SetFixedRows(kFixedRows);
    for (int row = 0; row < int(std::size(kRows)); ++row)
        grid->SetCells(0, row, QString::fromUtf8(kRows[row].caption));
    // The one data column left is cleared: an element without records shows no stale record.
    for (int row = 0; row < kRowCount; ++row)
        grid->SetCells(1, row, QString());
    grid->SetColWidths(1, grid->DefaultColWidth());
    int position = 0;
    for (XMLNode col = columns.FirstChild(); col; col = col.NextSibling(), ++position) {
        if (!col.IsElement() || qv::upTrim(col.NodeName()) != QLatin1String("COL"))
            continue;
        // Column 0 holds the captions, so the child at position 0 goes to column 1 and the third
        // child to column 3.
        const int at = position + 1;
        if (grid->ColCount() < at + 1)
            grid->SetColCount(at + 1);
        for (int row = 0; row < int(std::size(kRows)); ++row) {
            const QString value = col.Attributes(QLatin1String(kRows[row].attribute));
            grid->SetCells(at, row,
                           kRows[row].flag ? (qv::upTrim(value) == QLatin1String("TRUE") ? QStringLiteral("1")
                                                                                         : QStringLiteral("0"))
                                           : value);
        }
        // The width is read before visibility is looked at, so a malformed WIDTH throws for a
        // hidden column too.
        int width = widthOf(col.Attributes(QStringLiteral("WIDTH")));
        if (qv::upTrim(col.Attributes(QStringLiteral("VISIBLE"))) == QLatin1String("FALSE"))
            width = kHiddenWidth;
        // A missing width becomes 50, which is above 15, so the column is still visible when the
        // grid is saved.
        if (width == 0)
            width = kShownWidth;
        grid->SetColWidths(at, width);
    }
}

void TPPFormEntityMngr::GridToColumns(const XMLNode& columns, PPStringGrid* grid) {
    if (!columns || !grid)
        return;
    // The records are rebuilt from the grid alone; an attribute that has no row in kRows does not
    // survive a save.
    columns.ClearChildren();
    for (int n = 1; n < grid->ColCount(); ++n) {
        const XMLNode col = columns.AddChild(QStringLiteral("COL"));
        const int width = grid->ColWidths(n);
        for (int row = 0; row < int(std::size(kRows)); ++row) {
            const QString cell = grid->Cells(n, row);
            QString value = cell;
            // The text in the WIDTH cell is ignored: the column's present width on screen is
            // stored, so dragging a column to 120 saves 120.
            if (row == kWidthRow)
                value = QString::number(width);
            else if (kRows[row].flag)
                value = qv::trimStr(cell) == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            // The VISIBLE value written here from the cell is provisional; the statement after the
            // loop replaces it, so a cell of 1 on a column 12 wide ends as FALSE.
            col.SetAttribute(QLatin1String(kRows[row].attribute), value);
        }
        // The width decides whether the column shows: narrowed to 15 pixels or less, it hides.
        col.SetAttribute(QStringLiteral("VISIBLE"),
                         width > kVisibleAbove ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }
}
