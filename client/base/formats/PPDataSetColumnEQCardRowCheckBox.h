#pragma once
// A card row shown as a check box (TYPE "CBX"): its value map (EXPRESSION, else the field's value
// list of the record operations, else "TRUE=1~FALSE=0") names the values that tick it (TRUE),
// clear it (FALSE) and grey it (GRAY).
#include "client/base/formats/PPDataSetColumnEQCardRow.h"

class PPDataSetColumnEQCardRowCheckBox : public PPDataSetColumnEQCardRow {
public:
    PPDataSetColumnEQCardRowCheckBox(PPDataSetCFormat* format, ViewRow* row, const XMLNode& node);
};
