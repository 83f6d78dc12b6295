#pragma once
// A check-box column: its value map (EXPRESSION, else the field's value list of the record
// operations, else "TRUE=1~FALSE=0") names the field values that tick it (TRUE), clear it (FALSE)
// and grey it (GRAY); a name the map lacks stands for the empty text.
#include "client/base/formats/PPDataSetColumnEQ.h"

#include <Qt>

class PPDataSetColumnEQCheckBox : public PPDataSetColumnEQ {
public:
    PPDataSetColumnEQCheckBox(PPDataSetCFormat* format, const XMLNode& node);

    Editor GetEditor() const override { return Editor::CheckBox; }
    // The state that a field value shows: ticked, cleared, greyed, or none of them.
    Qt::CheckState StateOf(const QString& value, bool* known = nullptr) const;
    // The field value that a state stores.
    QString ValueOf(Qt::CheckState state) const;

    QString ValueChecked;
    QString ValueUnchecked;
    QString ValueGrayed;
};
