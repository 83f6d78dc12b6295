#pragma once
// One column-condition row of the query-condition editor: the column, the comparison, the value
// and the logical word joining it to the next row. The row has no behaviour of its own; the
// editor fills its lists and binds its events. Its position among the rows is kept in the widget
// property "qvTag".
#include <QWidget>

class QComboBox;
class QToolButton;

class TPPDataSetCond_Col : public QWidget {
    Q_OBJECT

public:
    explicit TPPDataSetCond_Col(QWidget* owner);

    QComboBox* cb_ColList;   // the captions of the columns offered, filled by the editor
    QComboBox* cb_OpList;    // the nine comparisons, none chosen at start
    QComboBox* ed_Value;     // editable; its list holds the value choices of the chosen column
    QToolButton* BitBtn1;    // "...", hidden until a date column or a lookup column is chosen
    QComboBox* cb_LogicalOp; // "并且", "或者", none chosen at start
};
