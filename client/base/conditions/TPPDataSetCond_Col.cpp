/*
 * Prepares a condition row: the entries of its two fixed lists are translated in place and all
 * three lists start with nothing chosen.
 */
#include "client/base/conditions/TPPDataSetCond_Col.h"

#include <QComboBox>

TPPDataSetCond_Col::TPPDataSetCond_Col(QWidget* owner) : PPWindow(owner) {
    openForm(this);
    for (QComboBox* list : {cb_OpList, cb_LogicalOp}) {
        for (int i = 0; i < list->count(); ++i)
            list->setItemText(i, translated(list->itemText(i)));
        // Nothing is chosen until the user chooses.
        list->setCurrentIndex(-1);
    }
    cb_ColList->setCurrentIndex(-1);
}
