// The compact record editor's lookup columns: a typed code looked up and its values copied into
// other columns or rows, and the prompt that picks a code in the lookup window.
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/lookup/PPDomainAttendeeSvr.h"
#include "client/edit/embedded/PPEditor.h"
#include "core/base/PCException.h"
#include "core/data/PCDataSet.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

namespace {

// Throws instead of returning null, so callers can use the result without a check. A missing
// Marketplace, a missing presentation manager and an AttendeeSvr of another type all end in the
// same exception.
PPDomainAttendeeSvr* attendeeService() {
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    auto* service = pp ? qobject_cast<PPDomainAttendeeSvr*>(pp->AttendeeSvr) : nullptr;
    if (!service)
        throw Exception(QStringLiteral("没有参与属性服务"));
    return service;
}

QString attr(const XMLNode& node, const char* name) {
    return node.Attributes(QString::fromLatin1(name));
}

// DSINDEX counts data sets from 1 while GetDataSetSvr counts from 0, so callers subtract 1:
// DSINDEX "2" reaches data set 1. Blank or non-numeric text throws.
int dsIndexOf(const XMLNode& node) {
    bool ok = false;
    const QString text = qv::trimStr(attr(node, "DSINDEX"));
    const int value = text.toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value"));
    return value;
}

// An unassigned value reads as an empty string, so the REQUIRED test treats it like a blank one.
QString textOf(const PCVariant& value) {
    return value.isUnassigned() ? QString() : value.toString();
}

} // namespace

// The first ATTENDEE whose CODECOL matches wins, with both names passed through upTrim. Without a
// match the returned node is empty and tests false, which callers take as "this column has no
// lookup".
XMLNode PPEditor::AttendeeColNode(int n, const QString& column) const {
    const XMLNode attendees = GetDefNode(n, QStringLiteral("ATTENDEES"));
    for (XMLNode a = attendees ? attendees.FirstChild() : XMLNode(); a; a = a.NextSibling())
        if (a.IsElementNamed("ATTENDEE") && qv::upTrim(attr(a, "CODECOL")) == qv::upTrim(column))
            return a;
    return XMLNode();
}

// Joins the lookup columns in definition order: CODECOL "A" followed by "B" gives "A~B". Without
// lookups the result is empty, and EnablePromptButton passes that on as well.
QString PPEditor::GetAttendeeCols(int n) const {
    QStringList columns;
    const XMLNode attendees = GetDefNode(n, QStringLiteral("ATTENDEES"));
    for (XMLNode a = attendees ? attendees.FirstChild() : XMLNode(); a; a = a.NextSibling())
        if (a.IsElementNamed("ATTENDEE"))
            columns << attr(a, "CODECOL");
    return columns.join(QLatin1Char('~'));
}

void PPEditor::EnablePromptButton(int n) {
    if (PPDomainDataSetSvr* service = GetDataSetSvr(n))
        service->SetPromptButton(GetAttendeeCols(n));
}

// Fills the request for one lookup column from its ATTENDEE node. A column without such a node
// leaves the outputs untouched, so callers pass fresh lists and take an empty one as nothing to
// do.
void PPEditor::PrepareAttendeeParams(int n, QVField* field, PCValueList* parameters, QString& eri, QString& action,
                                     PCValueList* results, QString& codeParam, bool& autoRefresh) {
    const XMLNode node = AttendeeColNode(n, field->name());
    if (!node)
        return;
    eri = PCTools::GetFullERI(eri_, attr(node, "ERI"));
    action = attr(node, "ACTION");
    codeParam = attr(node, "ATTCODE");
    autoRefresh = attr(node, "AUTOFRESH") == QLatin1String("TRUE");
    // The ERI attribute itself is tested, not eri, which has already been completed against eri_.
    if (qv::trimStr(attr(node, "ERI")).isEmpty() || qv::trimStr(action).isEmpty())
        fail(QStringLiteral("错误属性定义"));
    parameters->Clear();
    results->Clear();
    for (XMLNode c = node.FirstChild(); c; c = c.NextSibling()) {
        if (c.IsElementNamed("DATACOL") || c.IsElementNamed("DATASET")) {
            // Each result is filed under its CODE with the ATTVALUE to fetch. CheckAttendee later
            // reads the fetched value back under the same CODE.
            results->SetValue(attr(c, "CODE"), attr(c, "ATTVALUE"));
        } else if (c.IsElementNamed("CODECOL")) {
            // A further parameter may come from another data set of the record, so its value is
            // whatever that data set holds at the moment of the lookup.
            PPDomainDataSetSvr* source = GetDataSetSvr(dsIndexOf(c) - 1);
            if (!source)
                definitionError();
            const QString value = qv::trimStr(textOf(source->GetValues(attr(c, "VALUE"))));
            if (value.isEmpty() && attr(c, "REQUIRED") == QLatin1String("TRUE"))
                fail(QStringLiteral("输入不完全"));
            parameters->SetValue(attr(c, "ATTPARAM"), value);
        }
    }
    // The code typed goes in under ATTCODE even when the node has no CODECOL children, so a found
    // node leaves at least this parameter.
    parameters->SetValue(codeParam, field->asString());
}

// Checks a code after it was typed and spreads the values that belong to it. DATACOL children
// receive single values; DATASET children receive whole rows, after the user agrees. Fields that
// are not strings and columns without a lookup are left alone.
void PPEditor::CheckAttendee(int n, QVField* field) {
    if (field->type() != QVFieldType::String)
        return;
    const XMLNode node = AttendeeColNode(n, field->name());
    if (!node)
        return;
    // Blanks just the columns mapped by DATACOL directly under the node. Rows filled earlier
    // through a DATASET stay.
    const auto clearMapped = [this, &node] {
        for (XMLNode c = node.FirstChild(); c; c = c.NextSibling()) {
            if (!c.IsElementNamed("DATACOL"))
                continue;
            PPDomainDataSetSvr* target = GetDataSetSvr(dsIndexOf(c) - 1);
            if (!target)
                definitionError();
            QVTable* rows = target->GetDataSet()->GetDS();
            if (!rows->editing())
                rows->edit();
            rows->fieldByName(attr(c, "COL")).setAsString(QString());
        }
    };
    // An emptied code needs no lookup; the values copied for the former code are removed with it.
    if (field->isNull() || qv::trimStr(field->asString()).isEmpty()) {
        clearMapped();
        return;
    }
    PCValueList parameters, results;
    QString eri, action, codeParam;
    bool autoRefresh = false;
    PrepareAttendeeParams(n, field, &parameters, eri, action, &results, codeParam, autoRefresh);
    // A node with neither DATACOL nor DATASET has nothing to receive, so its code is not looked up
    // here.
    if (parameters.GetCount() == 0 || results.GetCount() == 0)
        return;
    const int found = attendeeService()->AttendeeValue(eri, action, &parameters, &results);
    // The mapped columns are cleared before the exception leaves, otherwise values of the previous
    // code would stand beside the unknown one.
    if (found <= 0) {
        clearMapped();
        throw Exception(QStringLiteral("输入错误,没有对应的代码存在"));
    }
    for (XMLNode c = node.FirstChild(); c; c = c.NextSibling()) {
        if (c.IsElementNamed("DATACOL")) {
            PPDomainDataSetSvr* target = GetDataSetSvr(dsIndexOf(c) - 1);
            if (!target)
                definitionError();
            QVTable* rows = target->GetDataSet()->GetDS();
            if (!rows->editing())
                rows->edit();
            rows->fieldByName(attr(c, "COL")).setAsString(results.GetPropValue(attr(c, "CODE")));
            // Each copied value is posted at once, and the row is then put back into edit so that
            // the next column or the user can go on.
            rows->post();
            rows->edit();
        } else if (c.IsElementNamed("DATASET")) {
            const QString data = results.GetPropValue(attr(c, "CODE"));
            if (qv::trimStr(data).isEmpty())
                continue;
            // An answer other than 6 skips this DATASET only; the loop goes on with the remaining
            // children.
            if (Marketplace->MessageBoxA(QStringLiteral("是否根据输入填充数据?"), 4) != 6)
                continue;
            PPDomainDataSetSvr* target = GetDataSetSvr(dsIndexOf(c) - 1);
            if (!target)
                definitionError();
            QVTable* rows = target->GetDataSet()->GetDS();
            // An open edit is cancelled before the table is emptied. Without CLEARDS "TRUE" the
            // new rows are appended after those already there.
            if (attr(c, "CLEARDS") == QLatin1String("TRUE")) {
                if (rows->editing())
                    rows->cancel();
                rows->emptyTable();
            }
            // The result is a table in XML form, loaded into a temporary table first. Each of its
            // rows becomes one appended row, with the nested DATACOL nodes mapping VALUECOL of the
            // source to COL of the target.
            QVTable temporary;
            PCDataSet::SetDSXMLData(&temporary, data);
            QVTable* from = &temporary;
            for (from->first(); !from->eof(); from->next()) {
                rows->append();
                for (XMLNode m = c.FirstChild(); m; m = m.NextSibling())
                    if (m.IsElementNamed("DATACOL"))
                        rows->fieldByName(attr(m, "COL"))
                            .setAsString(from->fieldByName(attr(m, "VALUECOL")).asString());
                rows->post();
                rows->edit();
            }
            // When the loaded table had no rows, the loop never called edit, so the target is put
            // into edit here.
            if (!rows->editing())
                rows->edit();
        }
    }
}

// Opens the lookup window and writes the code picked into the column. The result is true once the
// prompt has returned, even if nothing was picked; it is false without a lookup or after an error,
// which is logged and shown here.
bool PPEditor::PromptFromSelection(int n, const QString& column, QString& value) {
    try {
        if (!AttendeeColNode(n, column))
            return false;
        QVTable* rows = GetDataSetSvr(n)->GetDataSet()->GetDS();
        QVField& field = rows->fieldByName(column);
        PCValueList parameters, results;
        QString eri, action, codeParam;
        bool autoRefresh = false;
        PrepareAttendeeParams(n, &field, &parameters, eri, action, &results, codeParam, autoRefresh);
        if (parameters.GetCount() == 0)
            return false;
        QString mapping;
        attendeeService()->prompt(eri, action, &parameters, codeParam, autoRefresh, value, false, mapping, QString(),
                                  true, QString(), nullptr, nullptr, false);
        value = qv::trimStr(value);
        // A code equal to the present one after upTrim is not written: picking "AB" over "ab"
        // leaves the row unedited. An empty value also leaves the column as it was.
        if (!value.isEmpty() && qv::upTrim(value) != qv::upTrim(field.asString())) {
            if (!rows->editing())
                rows->edit();
            field.setText(value);
            GetDataSetSvr(n)->SetCol(column);
        }
        return true;
    } catch (Exception& error) {
        // attendeeService also throws when Marketplace is null, so it is checked before being used
        // for reporting.
        if (Marketplace) {
            Marketplace->LogException(error);
            Marketplace->ShowSysMessage(error);
        }
        return false;
    }
}

void PPEditor::Prompt(int n, const QString& column, QString& value) {
    try {
        PromptFromSelection(n, column, value);
    } catch (Exception& error) {
        if (Marketplace) {
            Marketplace->LogException(error);
            Marketplace->ShowSysMessage(error);
        }
    }
}

// Prompts only while a record is being created or modified. A service that is not one of this
// editor's data sets gives a negative index, and value stays as passed.
void PPEditor::DataSetAttendeePrompt(PPDomainDataSetSvr* service, const QString& column, QString& value) {
    if (status_ != psNew && status_ != psModify)
        return;
    const int n = DataSetIndexOfSvr(service);
    if (n >= 0)
        Prompt(n, column, value);
}
