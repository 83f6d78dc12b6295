#pragma once
// A card row edited as a text of several lines (TYPE "MEMO").
#include "client/base/formats/PPDataSetColumnEQCardRow.h"

class PPDataSetColumnEQCardRowMemo : public PPDataSetColumnEQCardRow {
public:
    PPDataSetColumnEQCardRowMemo(PPDataSetCFormat* format, ViewRow* row, const XMLNode& node)
        : PPDataSetColumnEQCardRow(format, row, node) {
        if (CardRow)
            CardRow->EditorKind = Editor::Memo;
    }
};
