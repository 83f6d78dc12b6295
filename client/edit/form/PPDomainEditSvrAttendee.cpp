// The lookup check of the edit service: a typed code looked up without a window, its match
// filling other columns and rows, a code without a match cleared and reported.
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/lookup/PPDomainAttendeeSvr.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCException.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QFile>
#include <QScopeGuard>

namespace {

// Looks up a code typed into a column without opening a window and spreads the match over the
// form. CheckAttendee drives it: it finds the column's ATTENDEE node, has PrepareAttendeeParams
// turn that node into a list of conditions and a list of wanted values, and passes both to the
// lookup service. A match goes through fillFromAttendee into single columns (fillColumn) and whole
// row sets (fillRows). An emptied code, or one without a match, goes to clearAttendee, and a
// failure ends in reportAttendee. Columns listed in fieldChangesInProgress_ are left alone
// throughout, so that a fill does not overwrite a change still being handled.
bool isElement(const XMLNode& node, const char* name) {
    return node.IsElementNamed(name);
}

QString attribute(const XMLNode& node, const char* name) {
    return node.Attributes(QString::fromLatin1(name));
}

// Case and surrounding blanks do not matter here, so " true " is on and any other text is off.
// Attributes that must be written exactly are compared directly instead of through this helper.
bool flag(const XMLNode& node, const char* name) {
    return qv::upTrim(attribute(node, name)) == QLatin1String("TRUE");
}

// An unassigned value becomes empty text, so callers can test for emptiness without looking at the
// variant's state first.
QString textOf(const PCVariant& value) {
    return value.isUnassigned() ? QString() : value.toString();
}

// A column shown read-only still takes what the lookup fills in.
class Writable {
public:
    // Holds a reference, so the field must outlive this object. The earlier read-only state is
    // kept because the column may have been writable already.
    explicit Writable(QVField& field) : field_(field), was_(field.readOnly()) { field.setReadOnly(false); }
    // Running in the destructor, the restore also happens when storing the value throws.
    ~Writable() { field_.setReadOnly(was_); }
    Writable(const Writable&) = delete;
    Writable& operator=(const Writable&) = delete;

private:
    QVField& field_;
    bool was_;
};

// Never returns null: a missing Marketplace, a missing manager and an object of another type all
// end in the same exception, so callers use the result directly.
PPDomainAttendeeSvr* attendeeService() {
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    auto* service = pp ? qobject_cast<PPDomainAttendeeSvr*>(pp->AttendeeSvr) : nullptr;
    if (!service)
        throw Exception(QStringLiteral("没有参与属性服务"));
    return service;
}

} // namespace

// Compares CODECOL with the column name without regard to case or outer blanks and returns the
// first hit. An empty node means the column has no lookup, which callers test with !node.
XMLNode PPDomainEditSvr::attendeeNode(int index, const QString& column) const {
    const QString name = qv::upTrim(column);
    const XMLNode attendees = editDSChild(index, "ATTENDEES");
    for (XMLNode c = attendees ? attendees.FirstChild() : XMLNode(); c; c = c.NextSibling())
        if (isElement(c, "ATTENDEE") && qv::upTrim(attribute(c, "CODECOL")) == name)
            return c;
    return XMLNode();
}

// Without an ATTENDEE node the outputs stay as the caller set them, so they need sensible starting
// values. The two lists are cleared only once the node is known to name both an entity and an
// action.
void PPDomainEditSvr::PrepareAttendeeParams(int index, QVField* field, PCValueList* params, QString& eri,
                                            QString& action, PCValueList* values, QString& attCode, bool& autoFresh,
                                            bool& multiSelect, bool& autoRetrieve, QString& selectionExpression, bool) {
    const XMLNode node = attendeeNode(index, field->name());
    if (!node)
        return;
    eri = requirement_->GetEntity()->AttFullERI(attribute(node, "ERI"));
    action = attribute(node, "ACTION");
    attCode = attribute(node, "ATTCODE");
    // These two are on only when written exactly so.
    autoFresh = attribute(node, "AUTOFRESH") == QLatin1String("TRUE");
    multiSelect = attribute(node, "MULTISELECT") == QLatin1String("TRUE");
    // The default is the other way round here: a missing or unknown value leaves it on, and only
    // FALSE turns it off.
    autoRetrieve = qv::upTrim(attribute(node, "AUTORETRIEVE")) != QLatin1String("FALSE");
    // ASELECTEDEXP wins over SELECTEDEXP, which is read only when the first is blank.
    selectionExpression = qv::trimStr(attribute(node, "ASELECTEDEXP"));
    if (selectionExpression.isEmpty())
        selectionExpression = qv::trimStr(attribute(node, "SELECTEDEXP"));
    // Returning here leaves both lists as they came in. CheckAttendee passes them empty and takes
    // that as "nothing to look up".
    if (qv::trimStr(eri).isEmpty() || qv::trimStr(action).isEmpty())
        return;
    params->Clear();
    values->Clear();
    for (XMLNode c = node.FirstChild(); c; c = c.NextSibling()) {
        // Each entry pairs the CODE under which the fill later reads its result with the ATTVALUE
        // asked for. A DATASET marked LOCALPARAM is left out because fillRows fetches its rows
        // itself.
        if (isElement(c, "DATACOL") || (isElement(c, "DATASET") && !flag(c, "LOCALPARAM"))) {
            values->SetValue(attribute(c, "CODE"), attribute(c, "ATTVALUE"));
        } else if (isElement(c, "CODECOL")) {
            // A CODECOL narrows the lookup by a value from the form, evaluated in the data set its
            // DSINDEX names.
            PPDomainDataSetSvr* source = getEditDataSetByIndex(dataSetIndexOfText(attribute(c, "DSINDEX")));
            const QString value = qv::trimStr(textOf(source->GetValues(attribute(c, "VALUE"))));
            // A required condition that is blank stops the lookup with an exception instead of
            // searching with a gap. Without REQUIRED the blank value is passed on as it is.
            if (value.isEmpty() && attribute(c, "REQUIRED") == QLatin1String("TRUE"))
                throw PCException(etError, GetERI(), QString::fromLatin1(metaObject()->className()),
                                  QStringLiteral("输入不完全:") + attribute(c, "MESSAGE"));
            params->SetValue(attribute(c, "ATTPARAM"), value);
        }
    }
    // The typed code itself is the last condition, under the name given by ATTCODE.
    params->SetValue(attCode, field->asString());
}

// Returns 1 when the code is accepted and -1 when no match was found. Columns without a lookup,
// and those marked ONEROW or TEXTONLY, are accepted without asking the service.
int PPDomainEditSvr::CheckAttendee(int index, QVField* field) {
    const XMLNode node = attendeeNode(index, field->name());
    if (!node || flag(node, "ONEROW") || flag(node, "TEXTONLY"))
        return 1;
    PCValueList params;
    PCValueList values;
    // An emptied code empties what it filled and is accepted.
    if (field->isNull() || qv::trimStr(field->asString()).isEmpty()) {
        // Must come before the lookup: the columns filled by the earlier code would otherwise keep
        // values belonging to a code that is no longer there.
        clearAttendee(node, index, field);
        return 1;
    }
    QString eri, action, attCode, selection;
    bool autoFresh = false, multiSelect = false, autoRetrieve = true;
    PrepareAttendeeParams(index, field, &params, eri, action, &values, attCode, autoFresh, multiSelect, autoRetrieve,
                          selection, false);
    // No conditions or no wanted values means the node describes no usable lookup, so the code
    // stands unchecked.
    if (params.GetCount() == 0 || values.GetCount() == 0)
        return 1;
    // The first of several matches is taken; the server's lookup service answers under the
    // user's data area, and the save checks again.
    const int found = attendeeService()->AttendeeValue(eri, action, &params, &values);
    if (found > 0) {
        // The service's answer is read from the same values list that carried the request, so the
        // list must not be cleared between the two calls.
        fillFromAttendee(node, index, &values, eri, action);
        return 1;
    }
    // KEEPINVALID leaves the typed code and the filled columns in place, but the code is still
    // reported and -1 returned.
    if (!flag(node, "KEEPINVALID"))
        clearAttendee(node, index, field);
    return reportAttendee(node, index, field);
}

// Handles the children in document order, so a later DATACOL or DATASET finds the earlier ones
// already filled.
void PPDomainEditSvr::fillFromAttendee(const XMLNode& attendee, int index, PCValueList* values, const QString& eri,
                                       const QString& action) {
    PPEditDSMngr* manager = getEditDSMngr();
    {
        // FASTMODE silences the edit events during the fill, but not when the typed column's data
        // set is a detail side.
        const bool fast = flag(attendee, "FASTMODE") && !getDSEditableByIndex(index)->detailSide;
        if (fast)
            manager->SetEventEnabled(false);
        // The guard sits in an inner block so that events are on again before NotifyChange runs,
        // and also when a fill throws.
        auto back = qScopeGuard([&] {
            if (fast)
                manager->SetEventEnabled(true);
        });
        for (XMLNode c = attendee.FirstChild(); c; c = c.NextSibling()) {
            if (isElement(c, "DATACOL"))
                fillColumn(c, values);
            else if (isElement(c, "DATASET"))
                fillRows(c, index, values, eri, action);
        }
    }
    NotifyChange(attendee);
}

void PPDomainEditSvr::fillColumn(const XMLNode& child, PCValueList* values) {
    const int t = dataSetIndexOfText(attribute(child, "DSINDEX"));
    PCDataSet* data = getEditDataSetByIndex(t)->GetDataSet();
    QVField& target = data->GetDS()->fieldByName(attribute(child, "COL"));
    // The target's own change is still being handled, so writing it now would start that change
    // over again.
    if (fieldChangesInProgress_.contains(fieldKey(t, target.name())))
        return;
    const QString value = values->GetPropValue(attribute(child, "CODE"));
    const bool inFile = flag(child, "INFILE");
    Writable writable(target);
    data->beginEdit();
    if (qv::trimStr(value).isEmpty()) {
        // A blank answer empties the column, so nothing from an earlier match remains.
        target.clear();
    } else if (!target.isBlob() || (target.type() == QVFieldType::Memo && !inFile)) {
        // Plain columns take the text as it is, and so does a memo without INFILE. Other blobs,
        // and a memo with INFILE, are loaded from the file the text names.
        target.setAsString(value);
    } else {
        // The value names a file: only one below the enterprise's local folder.
        const QString path = PPEnterpriseServer::of(requirement_->GetERI()).ConfinedPath(value);
        if (path.isEmpty())
            throw Exception(QStringLiteral("不允许的文件路径:") + value);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("无法打开文件:") + value);
        target.setAsBytes(file.readAll());
    }
    data->endEdit();
}

// Fills a whole data set from the match: optionally empties it, gets the source rows as a packet,
// then adds one row for each source row and copies the columns its DATACOL children name.
void PPDomainEditSvr::fillRows(const XMLNode& child, int index, PCValueList* values, const QString& eri,
                               const QString& action) {
    PPEditDSMngr* manager = getEditDSMngr();
    const int t = dataSetIndexOfText(attribute(child, "DSINDEX"));
    PPDomainDataSetSvr* service = getEditDataSetByIndex(t);
    QVTable* rows = service->GetDataSet()->GetDS();
    const bool clear = flag(child, "CLEARDS");
    manager->SetControlsEnabled(false);
    // Runs on every way out, including the early returns: controls come back, the cursor goes to
    // the first row, and FOCUSDS records where the focus should go later.
    auto back = qScopeGuard([&] {
        manager->SetControlsEnabled(true);
        if (rows->active())
            rows->first();
        if (flag(child, "FOCUSDS")) {
            pendingFocusDataSet_ = service;
            pendingFocusColumn_ = qv::trimStr(getDSEditableByIndex(t)->GetNewRecFocusField());
        }
    });
    // Going back to the first row before each delete makes the loop independent of where the
    // cursor lands after a deletion.
    if (clear)
        while (!rows->isEmpty()) {
            rows->first();
            rows->deleteRecord();
        }
    QString packet;
    if (!flag(child, "LOCALPARAM")) {
        // The rows came with the lookup's answer under this CODE; a blank packet ends the fill.
        packet = values->GetPropValue(attribute(child, "CODE"));
        if (qv::trimStr(packet).isEmpty())
            return;
    } else {
        // With LOCALPARAM the rows are fetched by a second request, named by ATTVALUE without its
        // first character: "XROWS" asks for "ROWS".
        packet =
            attendeeService()->GetAttDS(eri, action, attribute(child, "ATTVALUE").mid(1), getEditDataSetByIndex(index));
    }
    QVTable source;
    PCDataSet::SetDSXMLData(&source, packet);
    if (source.isEmpty()) {
        // A data set that was emptied and gets no rows is given one new row, so that it does not
        // stay empty.
        if (clear)
            service->AddRow(-1);
        return;
    }
    // Exactly "TRUE" asks.
    if (attribute(child, "PROMPT") == QLatin1String("TRUE") &&
        Marketplace->MessageBoxA(QStringLiteral("是否根据输入填充数据"), 4) == 7)
        return;
    {
        // Marks the rows written below as coming from a lookup. The guard takes the mark away even
        // when a row is refused.
        manager->lookupFilling = true;
        auto filled = qScopeGuard([manager] { manager->lookupFilling = false; });
        for (source.first(); !source.eof(); source.next()) {
            const int added = service->AddRow(-1);
            if (added < 0)
                throw Exception(QStringLiteral("数据集正忙,无法增加数据行"));
            for (XMLNode c = child.FirstChild(); c; c = c.NextSibling()) {
                if (!isElement(c, "DATACOL"))
                    continue;
                // Position and edit state are tested again for each column. Should storing one
                // value move the cursor or post the row, the next value still lands in the row
                // just added.
                if (rows->recNo() != added)
                    rows->setRecNo(added);
                if (!rows->editing())
                    rows->edit();
                QVField& target = rows->fieldByName(attribute(c, "COL"));
                Writable writable(target);
                target.setValue(source.fieldByName(attribute(c, "VALUECOL")).value());
            }
            if (rows->editing())
                rows->post();
        }
    }
    // While a new record is being set up, the data set is told that its rows were added as part of
    // it.
    if (manager->newRecInProgress && !rows->isEmpty())
        getDSEditableByIndex(t)->SetNewRowAdded(true);
}

// Undoes the single columns a match filled, then empties the code itself. Rows filled through
// DATASET children are not touched.
void PPDomainEditSvr::clearAttendee(const XMLNode& attendee, int index, QVField* field) {
    for (XMLNode c = attendee.FirstChild(); c; c = c.NextSibling()) {
        if (!isElement(c, "DATACOL"))
            continue;
        const int t = dataSetIndexOfText(attribute(c, "DSINDEX"));
        QVTable* rows = getDSEditableByIndex(t)->GetDataSet();
        QVField& target = rows->fieldByName(attribute(c, "COL"));
        if (fieldChangesInProgress_.contains(fieldKey(t, target.name())))
            continue;
        if (!rows->editing())
            rows->edit();
        // KEEP protects the column's value, though its row is still put into edit and posted.
        if (!flag(c, "KEEP")) {
            Writable writable(target);
            target.setAsString(QString());
        }
        if (rows->editing())
            rows->post();
    }
    PCDataSet* data = getEditDataSetByIndex(index)->GetDataSet();
    data->beginEdit();
    field->clear();
    data->endEdit();
}

// Plays the node's error sound or a beep, names the column in the status bar and puts the focus
// back on it. The -1 becomes CheckAttendee's answer.
int PPDomainEditSvr::reportAttendee(const XMLNode& attendee, int index, QVField* field) {
    playSound(attendee, QStringLiteral("ERRSOUND"));
    PPDomainDataSetSvr* service = getEditDataSetByIndex(index);
    Marketplace->SetStatusMsg(0, Marketplace->Translate(QStringLiteral("输入错误,没有对应的代码存在"), QString()) +
                                     service->GetDataSet()->GetColAtt(field->name(), QStringLiteral("NAME")) +
                                     QLatin1Char(':') + field->asString());
    service->SetCol(field->name());
    return -1;
}
