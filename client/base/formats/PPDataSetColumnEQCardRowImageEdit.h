#pragma once
// A card row showing a picture (TYPE "IMG"), read as JPEG; STRETCH="TRUE" fits it to the row.
#include "client/base/formats/PPDataSetColumnEQCardRow.h"

#include "platform/QVText.h"

class PPDataSetColumnEQCardRowImageEdit : public PPDataSetColumnEQCardRow {
public:
    PPDataSetColumnEQCardRowImageEdit(PPDataSetCFormat* format, ViewRow* row, const XMLNode& node)
        : PPDataSetColumnEQCardRow(format, row, node) {
        if (!CardRow)
            return;
        CardRow->EditorKind = Editor::Image;
        CardRow->GraphicClassName = QStringLiteral("TJPEGImage");
        CardRow->Stretch = qv::upTrim(node.Attributes(QStringLiteral("STRETCH"))) == QLatin1String("TRUE");
    }
};
