#pragma once
// One column-condition row of the query-condition editor: the column, the comparison, the value
// and the logical word joining it to the next row. The row has no behaviour of its own; the
// editor fills its lists and binds its events. Its position among the rows is kept in the widget
// property "qvTag". Its widgets come from the form TPPDataSetCond_Col.ui:
//   cb_ColList   the captions of the columns offered, filled by the editor
//   cb_OpList    the nine comparisons, none chosen at start
//   ed_Value     editable; its list holds the value choices of the chosen column
//   BitBtn1      "...", hidden until a date column or a lookup column is chosen
//   cb_LogicalOp "并且", "或者", none chosen at start
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPDataSetCond_Col.h"

#include <QWidget>

class TPPDataSetCond_Col : public PPWindow<QWidget>, public Ui::TPPDataSetCond_Col {
    Q_OBJECT

public:
    explicit TPPDataSetCond_Col(QWidget* owner);
};
