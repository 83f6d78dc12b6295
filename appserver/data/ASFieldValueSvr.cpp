/*
 * Changes configured fields across a list of records in one command. The command's parameters go
 * to SetFieldValues, which checks the right to the action, reads its FIELDVALUE definition and
 * loads the records into a data-set service. Each row in turn becomes the current one, so that the
 * condition and the field formulas are evaluated against it. Edits gather in memory, and the
 * changed IDs beside them, until a single save at the end; leaving earlier saves nothing.
 */
#include "appserver/data/ASFieldValueSvr.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/data/ASDataSvr.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASLog.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "core/base/PCCommand.h"
#include "core/base/PCExpressionPos.h"
#include "core/base/PCResult.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/formula/PCFormulaValues.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVLog.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const ASServiceRegistration fieldValueRegistration(QStringLiteral("FIELDVALUE"), ASServiceFactoryOf<ASFieldValueSvr>());

// TRUE counts in any case and with blanks around it; a missing attribute, 1 or YES is off.
bool flagOn(const XMLNode& node, const char* name) {
    return qv::upTrim(node.Attributes(QLatin1String(name))) == QLatin1String("TRUE");
}

} // namespace

ASFieldValueSvr::ASFieldValueSvr(ASDBConnection* connection, const QString& eri) : ASService(connection, eri) {}

ASFieldValueSvr::~ASFieldValueSvr() = default;

void ASFieldValueSvr::ExeCommand() {
    PCCommand* command = GetCurCommand();
    if (!command->isSameVerb(QStringLiteral("SetFieldValueSvr")))
        return;
    const auto param = [&](const char* name) { return command->GetParams(QLatin1String(name)); };
    GetCurResult()->ReturnValue = SetFieldValues(param("asERI"), param("asAction"), param("asID"), param("asValue"));
}

bool ASFieldValueSvr::ConditionHolds(const PCVariant& value) {
    return pcformula::conditionHolds(value);
}

bool ASFieldValueSvr::IsLiteral(const QString& value) {
    // Accepts 12, -1.5, .5, 3. and 1e3 but not 1+2, since nothing may follow the number.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString text = qv::trimStr(value);
    if (number.match(text).hasMatch())
        return true;
    if (text.size() < 2 || (text.front() != QLatin1Char('\'') && text.front() != QLatin1Char('"')))
        return false;
    // One quoted token of the formula language and nothing after it.
    try {
        // 'a' is a quoted token followed by the end and passes; 'a'+'b' fails because its second
        // token is the operator.
        PCExpressionPos tokens(text);
        const int kind = tokens.GetTokenType(0);
        return (kind == PCExpressionPos::tkSingleQuoted || kind == PCExpressionPos::tkDoubleQuoted) &&
               tokens.GetTokenType(1) == PCExpressionPos::tkEnd;
    } catch (const Exception&) {
        // A text the tokenizer cannot read is simply no literal, not an error of its own.
        return false;
    }
}

QString ASFieldValueSvr::SetFieldValues(const QString& eri, const QString& action, const QString& ids,
                                        const QString& value) {
    Q_UNUSED(eri); // the service's own ERI is the definition's; the facade sends the same
    // The action that runs is the one named here, whatever action the command carries (the
    // invoker checks only that one, and not at all when it is empty): it is checked first.
    CheckActionRight(FERI, action);
    PCActionDef* actionDef = GetAttributeDef()->GetActionDef(action);
    if (!actionDef)
        throw Exception(QStringLiteral("动作定义不存在:") + FERI + QLatin1Char('.') + action);
    const XMLNode def = actionDef->GetOverideByPath(QStringLiteral("FIELDVALUE"));
    if (def.isNull())
        throw Exception(QStringLiteral("没有字段值定义FIELDVALUE:") + FERI + QLatin1Char('.') + action);
    const QString dsERI = PCTools::GetFullERI(FERI, def.Attributes(QStringLiteral("DSERI")));
    const QString alias = def.Attributes(QStringLiteral("DSALIAS"));
    const QString code = def.Attributes(QStringLiteral("CODE"));
    // The value is spliced into formulas as it stands: only one literal may go in.
    const bool splice = !value.isEmpty() && !code.isEmpty();
    // With an empty value or no CODE nothing is replaced: condition and formulas run as defined,
    // and the value is not checked.
    if (splice && !IsLiteral(value))
        throw Exception(QStringLiteral("错误的字段值:") + value);

    ASDataSetSvr dataSet(dbConnection_, dsERI);
    PCDataSet* data = dataSet.getDataSet();
    // The alias is set before the records are read, so that it applies to that read.
    if (!alias.isEmpty())
        data->GetParams()->SetAliasCode(alias);
    dataSet.RetrieveDSByID(ids);
    QString condition = def.Attributes(QStringLiteral("CONDITION"));
    if (!data->GetHasData())
        return QString();
    QVTable* rows = data->GetDS();
    rows->first();
    if (splice && !condition.isEmpty())
        condition = PCTools::ReplaceParam(condition, code, value);
    const bool updateAll = flagOn(def, "UPDATEALL");
    const bool checkForModify = flagOn(def, "CHECKFORMODIFY");
    ASDataSvr records(dbConnection_, FERI);
    records.setBatchContext(findBatchContext());
    // Under both flags the whole ID list is asked about first, so a refusal ends the call before a
    // row is edited.
    if (updateAll && checkForModify && !records.CanChangeRec(ids))
        return QString();

    QStringList changed;
    for (rows->first(); !rows->eof(); rows->next()) {
        // Of rows 1, 2 and 3 with only 2 failing, 1 and 3 are changed and the answer is 1~3; under
        // UPDATEALL the answer is empty.
        if (!condition.isEmpty() && !ConditionHolds(dataSet.GetValues(condition))) {
            // Nothing is saved: the changes made so far go with the data set.
            if (updateAll)
                return QString();
            continue;
        }
        // Taken before the fields are set, so the checks and the answer use the ID the record was
        // loaded with.
        const QString id = data->GetCurRecID();
        // A record that may not be changed is passed over without an error; the caller sees it
        // only by its ID missing from the answer.
        if (checkForModify && !records.CanChangeRec(id))
            continue;
        for (XMLNode field = def.FirstChild(); field; field = field.NextSibling()) {
            if (!field.IsElement() || qv::upTrim(field.NodeName()) != QLatin1String("FIELD"))
                continue;
            QString formula = field.Attributes(QStringLiteral("VALUE"));
            if (splice && !formula.isEmpty())
                formula = PCTools::ReplaceParam(formula, code, value);
            const PCVariant fieldValue = dataSet.GetValues(formula);
            data->beginEdit();
            data->setFieldValue(field.Attributes(QStringLiteral("CODE")), fieldValue);
        }
        data->endEdit();
        // The row counts as changed even when the formulas gave the values it already had.
        changed.append(id);
    }
    // The records written stay inside the session's write area, whatever CHECKFORMODIFY says.
    if (!changed.isEmpty())
        records.CheckWriteArea(changed.join(QLatin1Char('~')));
    // The save comes after the write-area check, so that an exception there leaves the edits
    // unsaved.
    dataSet.UpdateDS(ASUpdateStatus::Modified | ASUpdateStatus::Inserted | ASUpdateStatus::Deleted);
    return changed.join(QLatin1Char('~'));
}
