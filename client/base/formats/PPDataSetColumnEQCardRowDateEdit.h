#pragma once
// A card row edited as a date (TYPE "DT", or a field of DATATYPE 11); TIME="TRUE" adds the time.
#include "client/base/formats/PPDataSetColumnEQCardRow.h"

#include "platform/QVText.h"

class PPDataSetColumnEQCardRowDateEdit : public PPDataSetColumnEQCardRow {
public:
    PPDataSetColumnEQCardRowDateEdit(PPDataSetCFormat* format, ViewRow* row, const XMLNode& node)
        : PPDataSetColumnEQCardRow(format, row, node) {
        if (!CardRow)
            return;
        CardRow->EditorKind = Editor::Date;
        CardRow->WithTime = qv::upTrim(node.Attributes(QStringLiteral("TIME"))) == QLatin1String("TRUE");
    }
};
