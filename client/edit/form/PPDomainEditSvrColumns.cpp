// The edit service's lookup columns (the selection window writing into the form, the first-value
// lookup of an auto field, the field editors of the ATTENDEE columns) and its column states and
// column defaults (INVISIBLECOLS, READONLYCOLS, DEFAULTVALUE).
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetColumn.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/QVECLogging.h"
#include "client/base/kernel/QVECTools.h"
#include "client/base/lookup/PPAttendeeRecord.h"
#include "client/base/lookup/PPDomainAttendeeSvr.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditAttendee.h"
#include "client/edit/form/PPEditAttendeeDropDown.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCSet.h"
#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/Exception.h"
#include "platform/QVLog.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QScopeGuard>

namespace {

// Callers pass names in capitals, because the node's name goes through upTrim before the exact
// comparison.
bool isElement(const XMLNode& node, const char* name) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

QString attribute(const XMLNode& node, const char* name) {
    return node.Attributes(QString::fromLatin1(name));
}

// Any text other than TRUE counts as off, 1 and YES included.
bool flag(const XMLNode& node, const char* name) {
    return qv::upTrim(attribute(node, name)) == QLatin1String("TRUE");
}

// A row already in Edit or Insert is left alone, so callers can use this before each write without
// knowing whether an earlier step opened the row.
void editRow(QVTable* rows) {
    if (rows->state() != QVTableState::Edit && rows->state() != QVTableState::Insert)
        rows->edit();
}

// Does nothing when no edit is pending, so it can also serve as a closing step after branches that
// have posted already.
void postRow(QVTable* rows) {
    if (rows->state() == QVTableState::Edit || rows->state() == QVTableState::Insert)
        rows->post();
}

// A one-based data-set number of a definition as the zero-based index; the conversion's error
// for a text that is no whole number.
int indexOfNumber(const QString& text) {
    // An empty text fails as well, so a missing number raises the error instead of meaning the
    // first data set. "3" becomes 2; "0" becomes -1, which passes here and is turned down by
    // dataSetAt.
    bool whole = false;
    const int number = qv::trimStr(text).toInt(&whole);
    if (!whole)
        throw Exception(QStringLiteral("数据集序号错误:") + text);
    return number - 1;
}

// Never returns null: a missing manager, a missing service and a service of another class all end
// in the exception, so callers use the result without a test.
PPDomainAttendeeSvr* lookupService() {
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    auto* service = pp ? qobject_cast<PPDomainAttendeeSvr*>(pp->AttendeeSvr) : nullptr;
    if (!service)
        throw Exception(QStringLiteral("没有参与属性服务"));
    return service;
}

// The data set of a zero-based index, none outside the form's data sets.
PPDomainDataSetSvr* dataSetAt(const PPDomainEditSvr* svr, int index) {
    // The caller decides what a null means: the selection and the filling of an auto field throw,
    // while the clearing of an auto field skips the column.
    return index >= 0 && index < svr->getEditdsCount() ? svr->getEditDataSetByIndex(index) : nullptr;
}

// A read-only field takes the value all the same.
void writeField(QVField* field, const QString& value) {
    const bool readOnly = field->readOnly();
    field->setReadOnly(false);
    // The guard puts the read-only state back even when setAsString throws; otherwise a failed
    // write would leave the field open to the user.
    auto back = qScopeGuard([field, readOnly] { field->setReadOnly(readOnly); });
    field->setAsString(value);
}

} // namespace

// ---- the field editors ----

void PPDomainEditSvr::createFieldMonitors() {
    for (int i = 0; i < getEditdsCount(); ++i) {
        PPEditDSEditable* ds = getDSEditableByIndex(i);
        // A data set that is not editable gets neither column editors nor device readers.
        if (!ds || !ds->GetEditable() || !getEditDataSetByIndex(i))
            continue;
        const XMLNode attendees = editDSChild(i, "ATTENDEES");
        for (XMLNode c = attendees ? attendees.FirstChild() : XMLNode(); c; c = c.NextSibling()) {
            if (!isElement(c, "ATTENDEE"))
                continue;
            // Files and attachments have editors of their own.
            const QString type = qv::upTrim(attribute(c, "TYPE"));
            // One of these marks is enough. The continue below keeps such a column from getting a
            // lookup editor as well.
            if (type == QLatin1String("LOCALFILE") || type == QLatin1String("DOCFILE") || flag(c, "ATTACHMENT") ||
                !qv::trimStr(attribute(c, "BLOBFIELD")).isEmpty()) {
                addFileEditor(c, i);
                continue;
            }
            // The presence of SHOWEXP decides, not its value: an empty SHOWEXP still gives the
            // drop-down.
            if (c.HasAttribute(QStringLiteral("SHOWEXP")))
                fieldMonitors_.push_back(std::make_unique<PPEditAttendeeDropDown>(this, c, i));
            else
                fieldMonitors_.push_back(std::make_unique<PPEditAttendee>(this, c, i));
        }
        // Runs once for each data set that passed the test above, also when it has no ATTENDEES
        // list.
        addDeviceReaders(i);
    }
}

// ---- the selection window ----

void PPDomainEditSvr::PromptFromSelection(int dsIndex, const QString& colName, QString& result, bool withEditor,
                                          bool dataSetSort) {
    // Each step passes a null on to the next, so a missing data set, column or lookup definition
    // ends in the one return below, with result untouched and nothing switched off yet.
    PPDomainDataSetSvr* svr = getEditDataSetByIndex(dsIndex);
    PCDataSet* data = svr ? svr->GetDataSet() : nullptr;
    QVTable* rows = data ? data->GetDS() : nullptr;
    QVField* field = rows ? rows->findField(qv::trimStr(colName)) : nullptr;
    const XMLNode node = field ? attendeeNode(dsIndex, colName) : XMLNode();
    if (!node)
        return;
    PPEditDSEditable* editable = getDSEditableByIndex(dsIndex);
    // These two flags choose how the answer is written: ONEROW joins all items into the current
    // field, TEXTONLY pastes them as one text, and without either each item gets a row. ONEROW is
    // tested first, so it wins when both are set.
    const bool textOnly = flag(node, "TEXTONLY");
    const bool oneRow = flag(node, "ONEROW");
    // The detail of a master-detail relation follows its master through events.
    const bool fastMode = flag(node, "FASTMODE") && !editable->detailSide;

    // From here on each way out, exceptions included, must pass the guard below, which turns the
    // controls on again.
    svr->DisableControls();
    PPDataSetColumn* pastedInto = nullptr;
    int pasted = 0;
    int lowered = 0; // busy marks taken off so rows can be added, given back at the end
    bool wrote = false;
    // Declared before the later guard named written, so it runs after that one: events are back
    // and the column is selected before the controls come on. The busy marks are returned first,
    // then the controls, then the refresh.
    auto end = qScopeGuard([&] {
        skipNextLookup = false;
        for (; lowered > 0; --lowered)
            svr->setIsBusy(true);
        svr->EnableControls();
        // The editors missed the writes while the controls were off.
        if (wrote)
            svr->FreshData(false);
        // The second half of the TEXTONLY paste: it hands over the count the first call returned,
        // and has to wait until the controls are on.
        if (pastedInto && pasted >= 1)
            pastedInto->pastFromClipboard(QString(), pasted);
    });
    // A member, so it stays set while the window is open and during the writes; the guard above
    // clears it. Set on the whole definition, FROMSELECTION also covers each DATACOL, as the loop
    // below shows.
    skipNextLookup = flag(node, "FROMSELECTION");
    QString separator = attribute(node, "SEPARATOR");
    if (separator.isEmpty())
        separator = QStringLiteral(",");

    // The key packs column and data set into one name, with the number padded to three digits: COL
    // "NAME" with DSINDEX "2" gives "NAME002", and DSINDEX "12" ends in "012". The write loop
    // further down splits it again, so both places must keep the same layout.
    PCValueList selection;
    for (XMLNode c = node.FirstChild(); c; c = c.NextSibling())
        if (isElement(c, "DATACOL") && (skipNextLookup || flag(c, "FROMSELECTION")))
            selection.SetValue(attribute(c, "COL") +
                                   (QStringLiteral("000") + qv::trimStr(attribute(c, "DSINDEX"))).right(3),
                               attribute(c, "ATTVALUE"));
    QString expressions = selection.GetCount() > 0 ? selection.GetValuesStr() : QString();

    QString filter;
    const QString filterExp = qv::trimStr(attribute(node, "FILTER"));
    if (!filterExp.isEmpty()) {
        // FILTEREXPINDEX is one-based and names the data set the filter expression is evaluated
        // on; without it the column's own data set is used.
        const QString on = qv::trimStr(attribute(node, "FILTEREXPINDEX"));
        PPDomainDataSetSvr* filterDS = on.isEmpty() ? svr : dataSetAt(this, indexOfNumber(on));
        if (!filterDS)
            throw Exception(QStringLiteral("数据集序号错误:") + on);
        filter = VariantToStr(filterDS->GetValues(filterExp));
    }

    PCValueList params;
    PCValueList values;
    QString eri;
    QString action;
    QString attCode;
    QString selected;
    bool autoFresh = false;
    bool multiSelect = false;
    bool autoRetrieve = true;
    PrepareAttendeeParams(dsIndex, field, &params, eri, action, &values, attCode, autoFresh, multiSelect, autoRetrieve,
                          selected, false);
    // Without parameters the window does not open, and result keeps what the caller passed in.
    if (params.GetCount() == 0)
        return;

    PCSet<PPAttendeeRecord> chosen(true);
    // Taken before the window opens, as the base for added rows. With three items chosen on row 5,
    // the first goes into row 5 and the others into new rows at 6 and 7.
    int position = rows->recNo();
    // The window starts with the parameter stored under attCode. Whatever result holds afterwards
    // is treated as the choice, even if it is the same text.
    result = params.GetPropValue(attCode);
    QWidget* editor = nullptr;
    // The key editor is handed over only on request and only for a PPDataSetCFormat; otherwise the
    // window gets a null editor.
    if (withEditor)
        if (auto* format = dynamic_cast<PPDataSetCFormat*>(svr->GetFormat()))
            editor = format->KeyEditor;
    lookupService()->prompt(eri, action, &params, attCode, autoFresh, result, multiSelect, expressions, filter,
                            autoRetrieve, selected, &chosen, editor, dataSetSort);

    // Checked after the window and not before: on a record that is only viewed the window still
    // opens and the caller still gets the choice in result, but nothing is written to the form.
    const PPEditStatus status = editStatus_;
    if (field->readOnly() || (status != psNew && status != psModify) || !editable->GetEditable())
        return;
    result = qv::trimStr(result);
    // An empty answer never clears the field. Since wrote is still false, the guard does not
    // refresh the editors either.
    if (result.isEmpty())
        return;
    // The window returns several choices as one text split by "~": "A1~ B2" becomes the items A1
    // and B2.
    const PCStringList parts(result, QStringLiteral("~"));
    QStringList items;
    for (int i = 0; i < parts.Count(); ++i)
        items << qv::trimStr(parts.Strings(i));

    // Set before the first write, so a write that fails halfway still leads to a refresh that
    // shows the rows already changed.
    wrote = true;
    if (fastMode)
        getEditDSMngr()->SetEventEnabled(false);
    // Also when a write fails: events back on, the progress closed, the column selected.
    auto written = qScopeGuard([&] {
        if (fastMode)
            getEditDSMngr()->SetEventEnabled(true);
        if (Marketplace)
            Marketplace->SetProgress(101);
        svr->SetCol(colName);
    });
    if (oneRow) {
        editRow(rows);
        field->setAsString(items.join(separator));
        postRow(rows);
    } else if (textOnly) {
        // The text goes to the service's current column and not to field directly. The returned
        // count is kept for the second call, made when the controls are on.
        pastedInto = dynamic_cast<PPDataSetColumn*>(svr->CurColumn);
        if (pastedInto)
            pasted = pastedInto->pastFromClipboard(items.join(separator), 0);
    } else {
        // The first item overwrites the current row; each further item gets a row of its own,
        // which is opened, written and posted before the next one is added.
        for (int j = 0; j < items.size(); ++j) {
            if (j > 0) {
                // Takes off as many busy marks as it needs until the service is free, and counts
                // them. Three marks give lowered = 3, and the guard sets three again, so the outer
                // code that set them finds its state unchanged.
                for (; svr->getIsBusy(); ++lowered)
                    svr->setIsBusy(false);
                ++position;
                svr->AddRow(position);
            }
            editRow(rows);
            field->setAsString(items[j]);
            postRow(rows);
            // The record at position j belongs to the text at position j. When there are fewer
            // records than texts, the remaining rows get their code only.
            if (selection.GetCount() > 0 && j < chosen.Count()) {
                PCSet<PPAttendeeValue>* pairs = chosen.Items(j)->Values.Ptr();
                for (int v = 0; v < pairs->Count(); ++v) {
                    const QString name = pairs->Items(v)->Name;
                    // Undoes the key made above: "NAME002" gives index 1 and column "NAME". An
                    // ending that is no number converts to 0, so the index is -1 and the exception
                    // follows.
                    PPDomainDataSetSvr* target = dataSetAt(this, name.right(3).toInt() - 1);
                    if (!target)
                        throw Exception(QStringLiteral("数据集序号错误:") + name.right(3));
                    target->GetDataSet()->setFieldValueStr(name.left(name.size() - 3), pairs->Items(v)->Value);
                }
            }
            // With four items this reports 0, 25, 50 and 75; the display is closed by the 101 in
            // the guard.
            if (Marketplace)
                Marketplace->SetProgress(int(double(j) / items.size() * 100));
            // Without multiple selection only the first item is written, even if the answer
            // carried more.
            if (!multiSelect)
                break;
        }
    }
    // What the written codes' own lookups filled stays, whatever the user presses next.
    postRow(rows);
}

// ---- the first-value lookup ----

void PPDomainEditSvr::CheckFirstValueAttendee(int index, const QString& fieldName) {
    PPDomainDataSetSvr* svr = getEditDataSetByIndex(index);
    QVTable* rows = svr && svr->GetDataSet() ? svr->GetDataSet()->GetDS() : nullptr;
    QVField* field = rows ? rows->findField(qv::trimStr(fieldName)) : nullptr;
    // Only text columns start this lookup; a number or date column leaves its auto field alone.
    if (!field || field->type() != QVFieldType::String)
        return;
    const XMLNode node = attendeeNode(index, fieldName);
    // AUTOFIELD of the typed column names the field to fill. That field needs a lookup definition
    // of its own, because its node supplies both the query and the DATACOL list used below.
    const QString autoName = node ? qv::trimStr(attribute(node, "AUTOFIELD")) : QString();
    const XMLNode autoNode = autoName.isEmpty() ? XMLNode() : attendeeNode(index, autoName);
    QVField* autoField = autoNode ? rows->findField(autoName) : nullptr;
    if (!autoField)
        return;
    bool looked = false;
    // An emptied field skips the lookup and goes on to the clearing below with looked still false,
    // so it raises no error.
    if (!field->isNull() && !qv::trimStr(field->asString()).isEmpty()) {
        PCValueList params;
        PCValueList values;
        QString eri;
        QString action;
        QString attCode;
        QString selected;
        QString found;
        bool autoFresh = false;
        bool multiSelect = false;
        bool autoRetrieve = true;
        PrepareAttendeeParams(index, autoField, &params, eri, action, &values, attCode, autoFresh, multiSelect,
                              autoRetrieve, selected, false);
        // With nothing to search by or nothing to fetch, the auto field and its columns keep their
        // values instead of being cleared.
        if (params.GetCount() == 0 || values.GetCount() == 0)
            return;
        looked = true;
        // Only a result of exactly 1 counts as found; any other result goes on to the clearing and
        // the error.
        if (lookupService()->PromptFirstValue(eri, action, &params, attCode, autoFresh, found, &values) == 1) {
            editRow(rows);
            writeField(autoField, found);
            // In each DATACOL, CODE names the fetched value, COL the column that takes it and
            // DSINDEX the one-based data set of that column.
            for (XMLNode c = autoNode.FirstChild(); c; c = c.NextSibling()) {
                if (!isElement(c, "DATACOL"))
                    continue;
                PPDomainDataSetSvr* target = dataSetAt(this, indexOfNumber(attribute(c, "DSINDEX")));
                if (!target)
                    throw Exception(QStringLiteral("数据集序号错误:") + attribute(c, "DSINDEX"));
                QVTable* targetRows = target->GetDataSet()->GetDS();
                editRow(targetRows);
                QVField* column = targetRows->findField(qv::trimStr(attribute(c, "COL")));
                // An unknown column stops the fill here; the columns handled before it are already
                // written and posted.
                if (!column)
                    throw Exception(QStringLiteral("错误字段名称,无法更新值:") + attribute(c, "COL"));
                writeField(column, values.GetPropValue(attribute(c, "CODE")));
                // Posted after each column, so when several DATACOL entries point at the same row,
                // editRow opens it again for the next one.
                postRow(targetRows);
            }
            return;
        }
    }
    // Reached for an emptied field and for a code that was not found. Only the auto field and its
    // columns are cleared; the typed text itself stays for the user to correct.
    editRow(rows);
    writeField(autoField, QString());
    for (XMLNode c = autoNode.FirstChild(); c; c = c.NextSibling()) {
        if (!isElement(c, "DATACOL"))
            continue;
        PPDomainDataSetSvr* target = dataSetAt(this, indexOfNumber(attribute(c, "DSINDEX")));
        // Milder than the fill above: a number outside the form's data sets is skipped so the rest
        // is still cleared. A DSINDEX that is no number throws here too.
        if (!target)
            continue;
        QVTable* targetRows = target->GetDataSet()->GetDS();
        editRow(targetRows);
        if (QVField* column = targetRows->findField(qv::trimStr(attribute(c, "COL"))))
            writeField(column, QString());
    }
    // Raised last, so the values of the previous code are gone by the time the user sees the
    // message.
    if (looked)
        throw Exception(Marketplace->Translate(QStringLiteral("输入错误,没有对应的代码存在"), GetERI()));
}

// ---- column states and defaults ----

XMLNode PPDomainEditSvr::actionOrAttributeNode(const QString& path) const {
    PCAttributeDef* def = requirement_ ? requirement_->GetAttDef() : nullptr;
    if (!def)
        return XMLNode();
    // An action definition for the requirement's ActionCode takes precedence. Once it exists its
    // answer is final, even an empty one; the attribute's own definition is read only when there
    // is no such action.
    if (PCActionDef* action = def->GetActionDef(requirement_->ActionCode))
        return action->GetOverideByPath(path);
    return def->getSubDefNode(path);
}

namespace {

// The column of the COL entry, or none (logged) when its data set or column does not exist.
PPDataSetColumn* entryColumn(PPDomainEditSvr* svr, const XMLNode& entry, const char* list) {
    // A DSINDEX that is no number still throws; only a number or column that does not exist is
    // logged and skipped.
    const int index = indexOfNumber(attribute(entry, "DSINDEX"));
    PPDomainDataSetSvr* ds = dataSetAt(svr, index);
    auto* format = ds ? dynamic_cast<PPDataSetCFormat*>(ds->GetFormat()) : nullptr;
    PPDataSetColumn* column = format ? format->GetColByName(qv::trimStr(attribute(entry, "CODE"))) : nullptr;
    if (!column)
        qvWarning(lcECBase, QStringLiteral("%1 names no column %2 of data set %3; skipped")
                                .arg(QString::fromLatin1(list), attribute(entry, "CODE"), attribute(entry, "DSINDEX")));
    return column;
}

} // namespace

void PPDomainEditSvr::SetColVisibleStatus() {
    const XMLNode list = actionOrAttributeNode(QStringLiteral("INVISIBLECOLS"));
    // Only listed columns are touched. An entry without VISIBLE set to TRUE hides its column.
    for (XMLNode c = list ? list.FirstChild() : XMLNode(); c; c = c.NextSibling())
        if (isElement(c, "COL"))
            if (PPDataSetColumn* column = entryColumn(this, c, "INVISIBLECOLS"))
                column->SetShowContent(flag(c, "VISIBLE"));
}

void PPDomainEditSvr::SetColReadOnlyStatus() {
    const XMLNode list = actionOrAttributeNode(QStringLiteral("READONLYCOLS"));
    for (XMLNode c = list ? list.FirstChild() : XMLNode(); c; c = c.NextSibling())
        if (isElement(c, "COL"))
            if (PPDataSetColumn* column = entryColumn(this, c, "READONLYCOLS"))
                column->SetReadOnly(flag(c, "READONLY"));
}

void PPDomainEditSvr::SetColDefaultValue(int dsIndex) {
    const XMLNode list = actionOrAttributeNode(QStringLiteral("DEFAULTVALUE"));
    // INDEX is compared as text with the one-based number: dsIndex 0 matches "1" but not "01".
    const QString own = QString::number(dsIndex + 1);
    for (XMLNode c = list ? list.FirstChild() : XMLNode(); c; c = c.NextSibling()) {
        if (!isElement(c, "COL") || qv::upTrim(attribute(c, "INDEX")) != own)
            continue;
        // The default may come from another data set than the one it is written to: VALUE is
        // evaluated on the data set of VALUEDSINDEX, CODE names the column in dsIndex.
        PPDomainDataSetSvr* source = dataSetAt(this, indexOfNumber(attribute(c, "VALUEDSINDEX")));
        if (!source)
            throw Exception(QStringLiteral("数据集序号错误:") + attribute(c, "VALUEDSINDEX"));
        const PCVariant value = source->GetValues(attribute(c, "VALUE"));
        // The value is passed on as text, whatever type the expression returned.
        getEditDataSetByIndex(dsIndex)->GetDataSet()->setFieldValue(qv::trimStr(attribute(c, "CODE")),
                                                                    PCVariant(VariantToStr(value)));
    }
}
