/*
 * Spreads one template cell over the columns of a cross table. The constructor takes the body
 * apart into function, value field and argument; Fill() walks the cross-table columns, has
 * FormulaOf() build a formula for each match, evaluates it in the view and writes the result
 * further right. Repeats are not suppressed: the base class gets false for that flag.
 */
#include "client/base/documents/PPDocCellCross.h"

#include "client/base/documents/PPDocOperator.h"
#include "client/base/documents/PPDocRange.h"
#include "client/base/documents/PPDocView.h"
#include "core/base/PCExpressionPos.h"
#include "core/base/PCVariantConvert.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetCrossTableColumn.h"
#include "core/data/PCDataSetCrossTableMngr.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

#include <QRect>

namespace {

// 'QTY' has 5 characters, so the 3 after the first are kept: QTY. The constructor needs this
// because FormulaOf() puts quotes of its own around the field and argument.
QString unquoted(const QString& text) {
    if (text.startsWith(QLatin1Char('\'')) || text.startsWith(QLatin1Char('"')))
        return text.mid(1, text.size() - 2);
    return text;
}

} // namespace

PPDocCellCross::PPDocCellCross(PPDocRange* range, int colOffset, int rowOffset, const QString& body,
                               const QString& options, bool asText)
    : PPDocCell(range, colOffset, rowOffset, body, false, options), asText_(asText) {
    PCExpressionPos tokens(body_, true);
    // Tokens 1 and 3 are the opening bracket and the comma, hence the even numbers.
    functionName_ = tokens.GetTokenName(0);
    valueField_ = unquoted(qv::trimStr(tokens.GetTokenName(2)));
    argument_ = unquoted(tokens.GetTokenName(4));
}

// With function F, field QTY and index 2 the result is F('QTY',2), or F('QTY',2,'A') with argument
// A. For CrossExp the argument itself is the formula and the field serves just to pick the
// columns.
QString PPDocCellCross::FormulaOf(int index) const {
    if (qv::trimStr(functionName_).compare(QLatin1String("CrossExp"), Qt::CaseInsensitive) == 0)
        return PCTools::ReplaceParam(argument_, QStringLiteral("index"), QString::number(index));
    QString formula =
        functionName_ + QStringLiteral("('") + valueField_ + QStringLiteral("',") + QString::number(index);
    if (!argument_.isEmpty())
        formula += QStringLiteral(",'") + argument_ + QLatin1Char('\'');
    return formula + QLatin1Char(')');
}

bool PPDocCellCross::Fill(bool blank, const QPoint& origin) {
    if (PPDocCell::Fill(blank, origin))
        return true;
    PPDocView* view = range_->GetView();
    const QString space = GetOption(QStringLiteral("SPACE"));
    const int step = space.isEmpty() ? 1 : PCTools::StrToInt(space);
    PCDataSet* data = view->GetDataSet();
    PCDataSetCrossTableMngr* cross = data ? data->getCrossTableMngr() : nullptr;
    // Without a dataset or cross table nothing is written, yet the cell counts as handled.
    if (!cross)
        return true;
    PCSet<PCDataSetCrossTableColumn>* columns = cross->getColumns();
    const QString field = qv::upTrim(valueField_);
    const int col = origin.x() + colOffset_;
    const int row = origin.y() + rowOffset_;
    const int templateRow = range_->GetFirstTemplateRow() + rowOffset_;
    int offset = 0;
    int index = 1;
    for (int i = 0; i < columns->Count(); ++i) {
        PCDataSetCrossTableColumn* column = columns->Items(i);
        // Skipped columns advance neither index nor offset, so the numbering has no holes and the
        // output no gaps.
        if (qv::upTrim(column->ValueField) != field || column->getIsCalculateCol())
            continue;
        QString value = VariantToString(view->GetValues(FormulaOf(index)));
        ++index;
        // The leading apostrophe marks text; an empty value goes without it so that the cell stays
        // empty.
        if (!value.isEmpty() && asText_)
            value.prepend(QLatin1Char('\''));
        const int target = col + offset;
        // The copy must come before SetCells, or it would overwrite the value. With SPACE=2 and a
        // first column of 4 the targets are 4, 6 and 8, and the first is not copied.
        if (offset > 0)
            GetOperator()->CopyRange(QRect(QPoint(col, templateRow), QPoint(col, templateRow)),
                                     QRect(QPoint(target, row), QPoint(target, row)));
        GetOperator()->SetCells(target, row, value);
        offset += step;
    }
    return true;
}
