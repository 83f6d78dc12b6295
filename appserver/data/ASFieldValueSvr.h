#pragma once
// The field-value service ("FIELDVALUE"): sets the configured fields of many records at once as
// an action's FIELDVALUE definition describes, under its condition, with the user's value
// spliced into the formulas, and answers the IDs it changed.
#include "appserver/base/ASService.h"
#include "platform/PCVariant.h"

#include <QString>

class ASFieldValueSvr : public ASService {
    Q_OBJECT

public:
    ASFieldValueSvr(ASDBConnection* connection, const QString& eri);
    ~ASFieldValueSvr() override;

    // "SetFieldValueSvr" runs SetFieldValues; any other verb does nothing.
    void ExeCommand() override;
    // The changed IDs joined by "~"; empty when none changed or, under UPDATEALL, when one
    // record fails the condition. The value must be one literal of the formula language (a
    // quoted text or a signed number) when it is spliced into the formulas.
    QString SetFieldValues(const QString& eri, const QString& action, const QString& ids, const QString& value);

    // The condition's truth, by the one test every condition reader shares: 1 and -1 both hold,
    // so a condition written as a comparison or as a count means what it says.
    static bool ConditionHolds(const PCVariant& value);
    // The value reads as exactly one quoted text or one signed number.
    static bool IsLiteral(const QString& value);
};
