#pragma once
// A card row edited as a text, with no buttons until a prompt button is asked for: every TYPE
// without an editor of its own, value lists, lookups, colours and rich texts among them.
#include "client/base/formats/PPDataSetColumnEQCardRow.h"

class PPDataSetColumnEQCardRowEdit : public PPDataSetColumnEQCardRow {
public:
    PPDataSetColumnEQCardRowEdit(PPDataSetCFormat* format, ViewRow* row, const XMLNode& node)
        : PPDataSetColumnEQCardRow(format, row, node) {
        if (CardRow) {
            CardRow->EditorKind = Editor::Edit;
            CardRow->ShowEditButtons = false;
        }
    }
};
