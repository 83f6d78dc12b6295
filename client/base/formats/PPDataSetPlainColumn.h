#pragma once
// A data-bound column with no control of its own: what the grid, card, cross-table and panel
// formats make of their OBJECTs while they show their columns through their own views.
#include "client/base/formats/PPDataSetColumn.h"

class PPDataSetPlainColumn : public PPDataSetColumn {
public:
    using PPDataSetColumn::PPDataSetColumn;

    QWidget* CreateControl() override { return nullptr; }
};
