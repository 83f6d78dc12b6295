#pragma once
// A date column (TYPE "DT", or a field of DATATYPE 11): its editor edits the date, or date and
// time when TIME is "TRUE".
#include "client/base/formats/PPDataSetColumnEQ.h"

#include "platform/QVText.h"

class PPDataSetColumnEQDateEdit : public PPDataSetColumnEQ {
public:
    PPDataSetColumnEQDateEdit(PPDataSetCFormat* format, const XMLNode& node)
        : PPDataSetColumnEQ(format, node),
          WithTime(qv::upTrim(node.Attributes(QStringLiteral("TIME"))) == QLatin1String("TRUE")) {}

    Editor GetEditor() const override { return Editor::Date; }

    const bool WithTime;
};
