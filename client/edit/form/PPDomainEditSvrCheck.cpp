// The field checks of the edit service (duplicates, rules, computed columns, the keyboard flow)
// and the record's check before it is saved.
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/PPRecordOperations.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/gui/QVUserInteraction.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVDateTime.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <cmath>
#include <vector>

namespace {

// Checks a field after it changes and the whole record before it is saved. The field checks read
// their settings from the data set's definition (DISTINCTCOLS, RULES, COMPUTERS, FIELDS), evaluate
// expressions on the current row, and either correct the field, warn or throw. Because expressions
// depend on the current row, cursor position is state these methods share, and several of them
// note the row and return to it. Verify walks every data set that is saved and stops at the first
// problem by throwing. The helpers at the top turn values into numbers and into literals that can
// be pasted into formulas.
bool isElement(const XMLNode& node, const char* name) {
    return node.IsElementNamed(name);
}

QString attribute(const XMLNode& node, const char* name) {
    return node.Attributes(QString::fromLatin1(name));
}

bool flag(const XMLNode& node, const char* name) {
    return qv::upTrim(attribute(node, name)) == QLatin1String("TRUE");
}

QString textOf(const PCVariant& value) {
    return value.isUnassigned() ? QString() : value.toString();
}

// A value as a number; empty, null and text that is no number count as 0.
double numberOf(const PCVariant& value) {
    if (value.isUnassigned())
        return 0;
    // Dates count by their serial number, so they can take part in arithmetic.
    if (value.isNumeric() || value.isOrdinal() || value.isDateTime())
        return value.toDouble();
    double d = 0;
    return qv::strToFloat(qv::trimStr(value.toString()), d) ? d : 0;
}

// A number as the formula language reads it, with "." whatever the locale.
QString numberText(double d) {
    // Infinity and "not a number" have no spelling as a formula number, so they count as 0.
    if (!std::isfinite(d))
        return QStringLiteral("0");
    // Whole numbers below 1e15 are written without a fraction, so 3.0 becomes "3". The limit keeps
    // the value well inside what qint64 can hold.
    if (d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    // Fixed notation avoids exponents. 2.5 becomes "2.5000000000" and is cut back to "2.5"; with
    // nothing left after the point, the point goes as well.
    QString text = QString::number(d, 'f', 10);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// A text as a literal of the formula language, so that typed input never becomes formula code.
// The language ends a quoted text at the next quote of its kind and knows no doubling: a text
// holding both kinds of quote is written as a sum of pieces.
QString literalText(const QString& text) {
    // Without an apostrophe in the text, single quotes can enclose it, even if it holds double
    // quotes.
    if (!text.contains(QLatin1Char('\'')))
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    if (!text.contains(QLatin1Char('"')))
        return QLatin1Char('"') + text + QLatin1Char('"');
    // Example: it's "ok" splits at the apostrophe and becomes ('it'+"'"+'s "ok"'). Each apostrophe
    // is a piece in double quotes and the text between them stands in single quotes.
    QStringList pieces;
    const QStringList parts = text.split(QLatin1Char('\''));
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            pieces << QStringLiteral("\"'\"");
        // Apostrophes at either end or next to each other leave empty parts, which add nothing to
        // the sum.
        if (!parts[i].isEmpty())
            pieces << QLatin1Char('\'') + parts[i] + QLatin1Char('\'');
    }
    // The brackets keep the sum together as one operand when it is pasted into a larger formula.
    return QLatin1Char('(') + pieces.join(QLatin1Char('+')) + QLatin1Char(')');
}

// A parameter value pasted into a computed column's formula, by the field type it stands for.
QString formulaValue(const PCVariant& value, int type) {
    if (PCTools::IsNumberFieldType(QVFieldType(type)))
        return numberText(numberOf(value));
    if (type == int(QVFieldType::DateTime)) {
        const double serial = value.isUnassigned() ? 0 : numberOf(value);
        // Text that does not read as a number is passed on unchanged instead of being lost as
        // serial 0.
        if (value.isString() && !value.toString().isEmpty() && serial == 0)
            return literalText(value.toString());
        return literalText(serial == 0 ? QString() : qv::formatSerial(serial));
    }
    return literalText(textOf(value));
}

} // namespace

// Compares the field's row with all other rows by one expression and warns or refuses on the first
// repeat. The scan moves the table's own cursor, because GetValues works on the current row.
void PPDomainEditSvr::CheckRepeat(int ds, QVField* field) {
    QVTable* rows = getDSEditableByIndex(ds)->GetDataSet();
    const int remembered = rows->recNo();
    const XMLNode distinct = editDSChild(ds, "DISTINCTCOLS");
    // An empty value is never a repeat, and with fewer than two rows there is nothing to compare.
    if (!distinct || rows->recordCount() < 2 || field->isNull() || qv::trimStr(field->asString()).isEmpty())
        return;
    const QString name = qv::upTrim(field->name());
    XMLNode col;
    for (XMLNode c = distinct.FirstChild(); c && !col; c = c.NextSibling())
        if (isElement(c, "COL") &&
            PCStringList(qv::upTrim(attribute(c, "CODE")), QStringLiteral("~")).IndexOf(name) >= 0)
            col = c;
    if (!col)
        return;
    // EXP lets columns be compared in combination; without it the field alone is compared.
    QString expression = qv::trimStr(attribute(col, "EXP"));
    if (expression.isEmpty())
        expression = field->name();
    PPDomainDataSetSvr* service = getEditDataSetByIndex(ds);
    // Has to be evaluated before the scan starts, while the cursor is still on the changed row.
    const QString mine = qv::trimStr(textOf(service->GetValues(expression)));
    int duplicate = 0;
    for (rows->first(); !rows->eof(); rows->next()) {
        if (rows->recNo() == remembered)
            continue;
        // Outer blanks and case are ignored, so "ab " and "AB" count as a repeat.
        if (qv::trimStr(textOf(service->GetValues(expression))).compare(mine, Qt::CaseInsensitive) == 0) {
            duplicate = rows->recNo();
            break;
        }
    }
    if (!duplicate)
        return;
    QVUserInteraction::current().beep();
    if (qv::upTrim(attribute(col, "REPEATTYPE")) == QLatin1String("NO") ||
        qv::upTrim(attribute(col, "TYPE")) == QLatin1String("NO")) {
        // The scan stopped on the duplicate row. Without going back first, the other row's value
        // would be cleared instead of the one just typed.
        rows->setRecNo(remembered);
        if (!rows->editing())
            rows->edit();
        field->clear();
        rows->post();
        service->SetCol(field->name());
        throw Exception(Marketplace->Translate(QStringLiteral("数据输入重复,记录号"), requirement_->GetERI()) +
                        QString::number(rows->recNo()));
    }
    // Neither attribute says NO, so the repeat is only pointed out and the value stays.
    Marketplace->MessageBoxA(QStringLiteral("(*数据输入重复,记录号*)") + QString::number(duplicate), 0);
}

// Evaluates every RULE that lists the field in its CODE. An empty field is not checked, so rules
// cannot serve to make a column required.
void PPDomainEditSvr::CheckRules(int ds, QVField* field) {
    if (field->asString().isEmpty())
        return;
    const XMLNode rules = editDSChild(ds, "RULES");
    if (!rules)
        return;
    PPDomainDataSetSvr* service = getEditDataSetByIndex(ds);
    PCDataSet* data = service->GetDataSet();
    const QString name = qv::upTrim(field->name());
    for (XMLNode rule = rules.FirstChild(); rule; rule = rule.NextSibling()) {
        if (!isElement(rule, "RULE"))
            continue;
        // CODE may list several columns joined by "~", and the rule is evaluated when any one of
        // them changes.
        const QStringList codes = attribute(rule, "CODE").split(QLatin1Char('~'));
        for (const QString& code : codes) {
            if (qv::upTrim(code) != name)
                continue;
            const QString expression = attribute(rule, "EXPRESSION");
            const bool forced = !flag(rule, "NOTFORCE");
            if (qv::trimStr(expression).isEmpty())
                continue;
            QString message = attribute(rule, "MESSAGE");
            // Without a message of its own, a rule shows its expression.
            if (qv::trimStr(message).isEmpty())
                message = expression;
            try {
                if (service->GetValues(expression).toBool())
                    break;
                const QString text = qv::trimStr(message).isEmpty()
                                         ? Marketplace->Translate(QStringLiteral("输入内容不符合规则"), QString())
                                         : service->ReplaceSysValue(message);
                // Caught just below, so that a broken rule and an Exception raised by the
                // evaluation itself are handled in the same way.
                throw Exception(text);
            } catch (Exception& error) {
                // NOTFORCE turns the rule into a warning: the message is shown, the value stays
                // and the next rule follows.
                if (!forced) {
                    Marketplace->ShowSysMessage(error);
                    break;
                }
                // A forced rule empties the field, then puts the row back into edit before passing
                // the exception on, so the user can type again at once.
                data->beginEdit();
                field->clear();
                data->endEdit();
                data->beginEdit();
                throw;
            }
        }
    }
}

// Recomputes the columns that depend on the changed field. All matching computations, in whichever
// data set they are defined, are collected first and then run one by one.
void PPDomainEditSvr::CheckCompute(int ds, QVField* field) {
    // Saving must not change values any more, so nothing is recomputed then.
    if (isSaving)
        return;
    const QString name = qv::upTrim(field->name());
    std::vector<std::pair<XMLNode, int>> computations;
    // Collects the computations of one data set that name the changed field as a source, together
    // with the index of the data set owning the result.
    const auto collect = [&](int owner) {
        const XMLNode computers = editDSChild(owner, "COMPUTERS");
        // A full recomputation runs the COMPUTERALL nodes instead of the COMPUTER nodes used for a
        // single change.
        const char* kind = recomputeAll ? "COMPUTERALL" : "COMPUTER";
        for (XMLNode c = computers ? computers.FirstChild() : XMLNode(); c; c = c.NextSibling()) {
            if (!isElement(c, kind))
                continue;
            for (XMLNode s = c.FirstChild(); s; s = s.NextSibling())
                if (isElement(s, "SOURCECOL") && qv::upTrim(attribute(s, "COLCODE")) == name &&
                    qv::trimStr(attribute(s, "DSINDEX")).toInt() - 1 == ds) {
                    computations.emplace_back(c, owner);
                    // One hit is enough; without leaving the loop, a computation naming the field
                    // twice would run twice.
                    break;
                }
        }
    };
    // The changed field's own data set comes first, then the others in order. During a full
    // recomputation only recomputeTarget is asked.
    if (!recomputeAll || ds == recomputeTarget)
        collect(ds);
    for (int e = 0; e < getEditdsCount(); ++e)
        if (e != ds && (!recomputeAll || e == recomputeTarget))
            collect(e);

    for (const auto& [computation, k] : computations) {
        const QString destination = qv::trimStr(attribute(computation, "DESTCOL"));
        const QString addRows = qv::trimStr(attribute(computation, "ADDROWDS"));
        XMLNode expressionNode;
        for (XMLNode c = computation.FirstChild(); c && !expressionNode; c = c.NextSibling())
            if (isElement(c, "EXPRESSION"))
                expressionNode = c;
        const QString expressionText = expressionNode ? expressionNode.Text() : QString();
        const QString expressionDS = expressionNode ? qv::trimStr(attribute(expressionNode, "DSINDEX")) : QString();
        PPDomainDataSetSvr* owner = getEditDataSetByIndex(k);
        QVTable* rows = owner->GetDataSet()->GetDS();
        QVField* target = destination.isEmpty() ? nullptr : rows->findField(destination);
        // Keeps columns computed from each other from setting each other off without end.
        if (target && fieldChangesInProgress_.contains(fieldKey(k, target->name())))
            continue;

        PCValueList params;
        for (XMLNode s = computation.FirstChild(); s; s = s.NextSibling()) {
            // A SOURCECOL without VALUE only triggers the computation and supplies no parameter.
            if (!isElement(s, "SOURCECOL") || qv::trimStr(attribute(s, "VALUE")).isEmpty())
                continue;
            PPDomainDataSetSvr* source = getEditDataSetByIndex(dataSetIndexOfText(attribute(s, "DSINDEX")));
            const QString typeText = qv::trimStr(attribute(s, "TYPE"));
            // TYPE decides how the value is written into the formula; failing that, the target's
            // type, and failing that, text. A value 5 is pasted as 5 for a number column but as
            // '5' for a text column.
            const int type =
                typeText.isEmpty() ? (target ? target->typeCode() : int(QVFieldType::String)) : typeText.toInt();
            params.SetValue(attribute(s, "CODE"), formulaValue(source->GetValues(attribute(s, "VALUE")), type));
        }
        const QString expression = PCTools::ReplaceParam(expressionText, &params);
        // Noted before the evaluation, which may leave the cursor on another row; the result
        // belongs to this one.
        const int remembered = rows->recNo();
        // The formula is evaluated where the EXPRESSION's DSINDEX points, while the result still
        // goes to the owner's table.
        PPDomainDataSetSvr* evaluator =
            expressionDS.isEmpty() ? owner : getEditDataSetByIndex(dataSetIndexOfText(expressionDS));
        const PCVariant result = evaluator->GetValues(expression);

        const bool wasReadOnly = rows->readOnly();
        // Computed results must reach tables that are read-only for typing. The guard restores the
        // state at the end of each pass, also on continue or an exception.
        rows->setReadOnly(false);
        auto back = qScopeGuard([&] { rows->setReadOnly(wasReadOnly); });
        const int addTo = addRows.isEmpty() ? 0 : addRows.toInt();
        // ADDROWDS selects between two kinds of result. Empty, 0 and 1 store the value in DESTCOL;
        // from 2 upwards it names the data set that receives rows, so "2" means index 1.
        if (addTo <= 1) {
            // Without a row there is nowhere to store the result.
            if (rows->isEmpty())
                continue;
            if (remembered > 0 && rows->recNo() != remembered)
                rows->setRecNo(remembered);
            if (!target)
                rows->fieldByName(destination); // raises the missing field
            PCVariant value = result;
            // Fits the result to the column: number columns get a number, with text that is none
            // counting as 0, and string columns get text. An unassigned result is stored as it is.
            if (!result.isUnassigned()) {
                if (PCTools::IsNumberFieldType(target->type()))
                    value = PCVariant(numberOf(result));
                else if (target->type() == QVFieldType::String)
                    value = PCVariant(result.toString());
            }
            owner->GetDataSet()->setFieldValue(target->name(), value);
        } else {
            // The result is a row count with its fraction cut off, so 3.9 asks for 3 rows.
            const int wanted = int(std::trunc(numberOf(result)));
            const int t = addTo - 1;
            if (t >= getEditdsCount())
                throw Exception(QStringLiteral("数据集序号错误:") + addRows);
            PPDomainDataSetSvr* added = getEditDataSetByIndex(t);
            QVTable* addedRows = added->GetDataSet()->GetDS();
            // Rows are only added. With 5 rows present and 3 wanted, all 5 stay.
            while (addedRows->recordCount() < wanted)
                if (added->AddRow(-1) < 0)
                    throw Exception(QStringLiteral("数据集正忙,无法增加数据行"));
            addedRows->first();
            pendingFocusDataSet_ = added;
            pendingFocusColumn_ = qv::trimStr(getDSEditableByIndex(t)->GetNewRecFocusField());
        }
    }
}

// Moves the keyboard flow on after a field marked FOCUSEMPTY, as long as the data set's CanBePos
// agrees. recNo is changed only when a row is added, so that the caller follows to the new row.
void PPDomainEditSvr::CheckFields(int ds, QVField* field, int& recNo) {
    const XMLNode fields = editDSChild(ds, "FIELDS");
    if (!fields)
        return;
    PPEditDSEditable* editable = getDSEditableByIndex(ds);
    PPDomainDataSetSvr* service = editable->GetDataSetSvr();
    QVTable* rows = editable->GetDataSet();
    const QString name = qv::upTrim(field->name());
    for (XMLNode c = fields.FirstChild(); c; c = c.NextSibling()) {
        if (!isElement(c, "FIELD") || qv::upTrim(attribute(c, "CODE")) != name)
            continue;
        if (!flag(c, "FOCUSEMPTY") || !editable->CanBePos(true))
            continue;
        // LASTNEWREC adds a row only when the cursor is on the last row or past it, so leaving the
        // field further up adds nothing.
        if (flag(c, "LASTNEWREC") && (rows->eof() || rows->recNo() == rows->recordCount())) {
            service->AddRow(-1);
            if (!rows->eof())
                rows->next();
            recNo = rows->recNo();
        }
        if (flag(c, "NEXTDS")) {
            bool goOn = true;
            service->FocusLose(true, goOn);
        }
    }
}

// Checks the record before saving and reports by throwing, so returning normally means it may be
// saved. The order is closing day, the requirement's BeforeSave, each saved data set's rows, then
// the requirement's own Verify.
void PPDomainEditSvr::Verify() {
    const QString eri = requirement_->GetERI();
    const QString className = QString::fromLatin1(metaObject()->className());
    // The closing day is tested for new records only.
    if (editStatus_ == psNew) {
        PPMetaDataMngrPP* pp = Marketplace->GetPresentationMngr();
        if (PPRecordOperations* data = pp ? pp->DataSvr : nullptr) {
            // Year, month and day in this order and with fixed width make comparing texts the same
            // as comparing dates.
            const QString closed = qv::fromSerial(data->GetFinalizeDate(eri)).toString(QStringLiteral("yyyyMMdd"));
            QString table, column;
            data->GetJZRQField(eri, table, column);
            if (!qv::trimStr(column).isEmpty()) {
                double dated = 0;
                // CREATETIME is not read from the form: the host's time stands in for it, or this
                // computer's clock when there is no manager to ask.
                if (qv::upTrim(column) == QLatin1String("CREATETIME")) {
                    PPMetaDataMngrCOMP* mdm = Marketplace->GetMetaDataMngrCOMP(eri);
                    dated = mdm ? mdm->GetHostTime() : qv::nowSerial();
                } else {
                    dated =
                        getDSEditableByIndex(0)->GetDataSet()->fieldByName(qv::trimStr(column)).value().toDateTime();
                }
                // A record dated on the closing day itself is refused too.
                if (closed >= qv::fromSerial(dated).toString(QStringLiteral("yyyyMMdd")))
                    throw Exception(Marketplace->Translate(QStringLiteral("记录的日期在结账日期之前,无法保存"), eri));
            }
        }
    }
    // Comes before the checks, so whatever it changes in the data is checked as well.
    requirement_->BeforeSave();
    for (int i = 0; i < getEditdsCount(); ++i) {
        PPEditDSEditable* editable = getDSEditableByIndex(i);
        // The row loops below walk the table as filtered, so a filter left on would let hidden
        // rows pass unchecked.
        if (editable->GetSaveToDB() && !editable->GetDataSetSvr()->GetDataSet()->GetFilter().isEmpty())
            editable->GetDataSetSvr()->GetDataSet()->SetFilter(QString());
    }
    std::vector<PPDomainDataSetSvr*> disabled;
    // The checks below throw from many places; the guard turns the controls back on for just those
    // services that were turned off.
    auto enable = qScopeGuard([&] {
        for (PPDomainDataSetSvr* service : disabled)
            service->EnableControls();
    });
    for (int i = 0; i < getEditdsCount(); ++i) {
        PPEditDSEditable* editable = getDSEditableByIndex(i);
        if (!editable->GetSaveToDB())
            continue;
        PPDomainDataSetSvr* service = editable->GetDataSetSvr();
        PCDataSet* data = service->GetDataSet();
        QVTable* rows = data->GetDS();
        service->DisableControls();
        disabled.push_back(service);
        const QString caption = qv::trimStr(editable->GetDefNode().Attributes(QStringLiteral("CAPTION")));
        rows->first();
        // A data set without rows is accepted only with GetNoRowSave. Otherwise the save is
        // refused, and an editable one first gets a row for the user to fill in.
        if (rows->isEmpty() && !editable->GetNoRowSave()) {
            if (editable->GetEditable())
                service->AddRow(-1);
            throw PCException(etError, eri, className,
                              Marketplace->Translate(QStringLiteral("必须输入数据到"), eri) + caption +
                                  QStringLiteral("中"));
        }
        // Without a caption the message names the data set by its position counted from 1, so
        // index 0 appears as "1".
        const QString dsName = caption.isEmpty() ? QString::number(i + 1) : caption;
        const XMLNode rules = editDSChild(i, "RULES");
        for (rows->first(); !rows->eof(); rows->next()) {
            const PCStringList* required = editable->getRequiredCols();
            // The list of required columns may be null, which means none are required.
            for (int r = 0; required && r < required->Count(); ++r) {
                const QString column = qv::trimStr(required->Strings(r));
                if (column.isEmpty() || !PCTools::IsEmptyField(&rows->fieldByName(column)))
                    continue;
                QString title = qv::trimStr(data->GetColAtt(column, QStringLiteral("NAME")));
                if (title.isEmpty())
                    title = column;
                throw PCException(etError, eri, className,
                                  Marketplace->Translate(QStringLiteral("必须输入数据"), eri) + QLatin1Char(':') +
                                      dsName + Marketplace->Translate(QStringLiteral("中的"), eri) + title);
            }
            for (XMLNode item = rules ? rules.FirstChild() : XMLNode(); item; item = item.NextSibling()) {
                if (!isElement(item, "ITEM"))
                    continue;
                const QString expression = qv::trimStr(attribute(item, "EXPRESSION"));
                QString message = attribute(item, "MESSAGE");
                if (qv::trimStr(message).isEmpty())
                    message = expression;
                const QString code = qv::trimStr(attribute(item, "CODE"));
                // Rules are not applied to empty columns; whether a column may be empty is settled
                // by the required list above.
                if (expression.isEmpty() || PCTools::IsEmptyField(rows->findField(code)))
                    continue;
                if (!service->GetValues(expression).toBool())
                    throw Exception(Marketplace->Translate(QStringLiteral("输入内容不符合规则"), eri) +
                                    data->GetColAtt(code, QStringLiteral("NAME")) +
                                    Marketplace->Translate(QStringLiteral("即"), eri) + message);
            }
        }
    }
    // Runs last, so the requirement's own check can count on required columns being filled and
    // rules being met.
    requirement_->Verify();
}

// Fills the defaults of a newly inserted row; a row in any other state is left alone, so values
// already stored are not overwritten.
void PPDomainEditSvr::SetRowDefaultValue(int ds) {
    PPDomainDataSetSvr* service = getEditDataSetByIndex(ds);
    PCDataSet* data = service->GetDataSet();
    QVTable* rows = data->GetDS();
    if (!rows->active() || rows->updateStatus() != QVRecordStatus::Inserted)
        return;
    // Goes through the columns in field order, so a formula sees the defaults of the columns
    // before its own, not of those after it.
    for (int i = 0; i < rows->fieldCount(); ++i) {
        QVField* field = rows->field(i);
        const QString formula = qv::trimStr(data->GetColAtt(field->name(), QStringLiteral("DEFAULTVALUE")));
        if (formula.isEmpty())
            continue;
        data->beginEdit();
        field->setValue(service->GetValues(formula));
        data->endEdit();
    }
    // The last endEdit closed the edit, so it is opened again and the row is ready for typing.
    data->beginEdit();
}

// Ends in a sound in every case: a missing node, a blank name, a name outside the folder and a
// file that does not exist all give the plain beep.
void PPDomainEditSvr::playSound(const XMLNode& node, const QString& attributeName) {
    const QString name = node ? qv::trimStr(node.Attributes(attributeName)) : QString();
    QString path;
    if (!name.isEmpty()) {
        // Only a file inside the picture folder (the installation's "PIC", whatever the case of
        // its name); a name leading out of it counts as none.
        path = PPEnterpriseServer::ConfinedPathIn(PPDomainMDIFrmSvr::PictureFolder(), name);
        if (!path.isEmpty() && !QFileInfo(path).isFile())
            path.clear();
    }
    if (path.isEmpty())
        QVUserInteraction::current().beep();
    else
        QVUserInteraction::current().playSound(path);
}
