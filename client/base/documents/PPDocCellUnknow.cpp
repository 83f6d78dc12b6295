/*
 * Writes the value of one formula into the sheet, the ordinary case of a template cell. Fill()
 * evaluates the body, blanks a repeat, and for a written value also records the link to its entity
 * record in the page's cell IDs. Row height is handled apart from that, so it applies to blanked
 * repeats too.
 */
#include "client/base/documents/PPDocCellUnknow.h"

#include "client/base/documents/PPCellID.h"
#include "client/base/documents/PPDocOperator.h"
#include "client/base/documents/PPDocPageFormat.h"
#include "client/base/documents/PPDocRange.h"
#include "client/base/documents/PPDocView.h"
#include "core/base/PCVariantConvert.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

PPDocCellUnknow::PPDocCellUnknow(PPDocRange* range, int colOffset, int rowOffset, const QString& body, bool repeat,
                                 const QString& options, bool asText)
    : PPDocCell(range, colOffset, rowOffset, body, repeat, options), asText_(asText) {}

bool PPDocCellUnknow::Fill(bool blank, const QPoint& origin) {
    if (PPDocCell::Fill(blank, origin))
        return true;
    PPDocView* view = range_->GetView();
    const int col = origin.x() + colOffset_;
    const int row = origin.y() + rowOffset_;
    QString value = VariantToString(view->GetValues(body_));
    if (!writesValue(value)) {
        value.clear();
    } else {
        // Kept before the apostrophe is added, since writesValue() compares the bare value.
        lastValue_ = value;
        if (!linkERI_.isEmpty() && !linkID_.isEmpty()) {
            const QString id = VariantToString(view->GetValues(linkID_));
            const QString eri = view->ExpandExpressions(linkERI_);
            // The link is stored under the cell's "column,row", such as "3,12"; a record without
            // an ID gets none.
            if (!qv::trimStr(id).isEmpty() && !eri.isEmpty())
                range_->GetPage()->GetCellIDs().Add(QString::number(col) + QLatin1Char(',') + QString::number(row),
                                                    new PPCellID(origin, id, eri));
        }
        if (asText_)
            value.prepend(QLatin1Char('\''));
    }
    const QString height = qv::trimStr(GetOption(QStringLiteral("HEIGHT")));
    if (!height.isEmpty()) {
        // The option is itself a formula, so the height can differ by record; zero or less leaves
        // the row as it is.
        const int h = PCTools::StrToInt(VariantToString(view->GetValues(height)));
        if (h > 0)
            GetOperator()->SetRowHeight(row, h);
    }
    GetOperator()->SetCells(col, row, value);
    return true;
}
