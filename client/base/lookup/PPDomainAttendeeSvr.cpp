/*
 * Finds or opens the requirement for an ERI and action, brings its rows up to date and answers
 * from them. prompt, getPromptDS and PromptFirstValue share the requirement's own data set:
 * reconcile compares the asked parameters with those still set there, and setParams and Retrieve
 * follow when a fetch is due, so reconcile has to run before setParams. AttendeeValue and
 * AttendeeExist fetch into a data set of their own and leave the shared rows alone. prompt and
 * getPromptDS go through findRequirement, which rebuilds after a definition change; the other
 * operations take a kept requirement as it is.
 */
#include "client/base/lookup/PPDomainAttendeeSvr.h"
#include "client/base/lookup/PPAttendeeRecord.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/lookup/PPDomainAttendeeIReq.h"
#include "client/base/lookup/TPPAttendeePrompt.h"
#include "core/base/PCException.h"
#include "core/base/PCValueList.h"
#include "core/base/PCVariantConvert.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"

#include <QRegularExpression>

#include <memory>

namespace {

QString upTrim(const QString& s) {
    return s.trimmed().toUpper();
}

// A data set without a table counts as closed, so callers can test this before touching the table.
bool isOpen(PPDomainDataSetSvr* dataSet) {
    QVTable* table = dataSet->GetDataSet()->GetDS();
    return table && table->active();
}

// Whether the caller's entry is the value column: the window's operations compare both trimmed
// and upper-cased, the first-value answer compares them as given.
bool isValueColumn(const QString& name, const QString& valueColumn, bool windowRules) {
    return windowRules ? upTrim(name) == upTrim(valueColumn) : name == valueColumn;
}

// Clears busy when prompt ends, also by an error.
struct BusyScope {
    explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = false; }
    bool& flag_;
};

} // namespace

PPDomainAttendeeSvr::PPDomainAttendeeSvr(PPEntity* entity, const QString& code) : PPService(entity, code, nullptr) {}

// The window lets go of the lookup data sets before the requirements that own them go.
PPDomainAttendeeSvr::~PPDomainAttendeeSvr() = default;

// The arguments are normalised here, but the ERI and ActionCode of a kept requirement are compared
// as stored, so they must be in upper case to be found. The list may hold requirements of other
// kinds, which the cast skips.
PPDomainAttendeeIReq* PPDomainAttendeeSvr::GetAttendeeReq(const QString& eri, const QString& action) {
    const QString e = upTrim(eri);
    const QString a = upTrim(action);
    try {
        for (int i = 0; i < Requirements->Count(); ++i) {
            auto* req = qobject_cast<PPDomainAttendeeIReq*>(Requirements->Items(i));
            if (req && req->GetERI() == e && req->ActionCode == a)
                return req;
        }
    } catch (Exception& error) {
        Marketplace->LogException(error);
    }
    return nullptr;
}

void PPDomainAttendeeSvr::OpenRequirement(const QString& eri, const QString& action) {
    const QString e = upTrim(eri);
    const QString a = upTrim(action);
    if (GetAttendeeReq(e, a))
        return;
    const auto fail = [&] {
        throw PCException(etError, GetERI(), QStringLiteral("PPDomainAttendeeSvr"),
                          QStringLiteral("参与属性错误，没有指定参与的数据集") + e);
    };
    // An ERI whose entity or attribute is unknown is reported as this lookup's error; the cause
    // goes to the log.
    std::unique_ptr<PPDomainAttendeeIReq> req;
    try {
        if (PPEntity* entity = Marketplace->GetEntityByERI(e)) {
            // The attribute stays owned here until its type is confirmed; one of another kind is
            // destroyed and the call ends in fail().
            std::unique_ptr<PPAttribute> made(entity->CreateAtt(PCTools::ERIAttCode(e), this));
            if (qobject_cast<PPDomainAttendeeIReq*>(made.get()))
                req.reset(static_cast<PPDomainAttendeeIReq*>(made.release()));
        }
    } catch (Exception& error) {
        Marketplace->LogException(error);
    }
    if (!req)
        fail();
    // The order matters: Open looks up its definition by ActionCode, and a requirement whose Open
    // throws is destroyed here without having entered the list.
    req->SetActionCode(a);
    req->Open();
    AddRequirement(req.get());
    // Given up only after AddRequirement has returned, so an error there still destroys the
    // requirement.
    req.release();
}

PPDomainAttendeeIReq* PPDomainAttendeeSvr::requirementOf(const QString& eri, const QString& action) {
    PPDomainAttendeeIReq* req = GetAttendeeReq(eri, action);
    if (!req) {
        OpenRequirement(eri, action);
        req = GetAttendeeReq(eri, action);
    }
    return req;
}

// A requirement opened by this call is returned directly, since it has just read the current
// definitions. An existing one is checked against DefinitionsChanged first.
PPDomainAttendeeIReq* PPDomainAttendeeSvr::findRequirement(const QString& eri, const QString& action) {
    PPDomainAttendeeIReq* req = GetAttendeeReq(eri, action);
    if (!req)
        return requirementOf(eri, action);
    // Once the definitions may have changed, each lookup reads them anew.
    if (Marketplace->DefinitionsChanged) {
        // The flag is not reset here, so while it is set each call rebuilds. The new requirement
        // starts with default members, for example an empty KeptSearchText, and a DS of its own; a
        // DS pointer taken from the old one must not be used any longer.
        CloseRequirement(req);
        OpenRequirement(eri, action);
        req = GetAttendeeReq(eri, action);
    }
    return req;
}

// Answers true when the rows already fetched still fit the asked parameters. It clears leftovers
// but does not write the caller's values; setParams does that. Example: the data set holds DEPT=10
// and YEAR=2020, both declared by the alias. Asking with DEPT=10 alone clears YEAR and gives
// false; asking with DEPT=20 and YEAR=2020 clears nothing and gives false at the comparison;
// asking with both old values gives true if the table is open.
bool PPDomainAttendeeSvr::reconcile(PPDomainDataSetSvr* dataSet, PCValueList* params, const QString& valueColumn,
                                    bool windowRules) {
    PCDataSetParams* dsParams = dataSet->GetDataSet()->GetParams();
    // Empties the value column's parameter before the scan below, so a value left there does not
    // count as a change.
    if (windowRules)
        dsParams->SetParams(valueColumn, QString());
    bool unchanged = true;
    const XMLNode alias = dsParams->GetAliasNode();
    const XMLNode rows = alias ? alias.FindNode(QStringLiteral("PARAMS")) : XMLNode();
    for (XMLNode row = rows ? rows.FirstChild() : XMLNode(); row; row = row.NextSibling()) {
        if (upTrim(row.NodeName()) != QLatin1String("PARAM"))
            continue;
        const QString code = row.Attributes(QStringLiteral("CODE"));
        // A parameter that is already blank is no change. The scan goes on after the first
        // leftover, because the others have to be cleared too before the next fetch.
        if ((!params || !params->ExistName(code)) && !dsParams->GetParams(code).trimmed().isEmpty()) {
            unchanged = false;
            dsParams->SetParams(code, QString());
        }
    }
    if (!unchanged)
        return false;
    if (!isOpen(dataSet))
        return false;
    const int count = params ? params->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        const QString name = params->GetValueNameByIndex(i);
        if (isValueColumn(name, valueColumn, windowRules))
            continue;
        // The texts are compared untrimmed, so 10 and 10 followed by a blank count as different.
        if (params->GetValueByIndex(i) != dsParams->GetParams(name))
            return false;
    }
    return true;
}

// The value column's entry is skipped, and a null list writes nothing. With an empty valueColumn
// and windowRules false, as the one-off fetches call it, every named entry is written.
void PPDomainAttendeeSvr::setParams(PPDomainDataSetSvr* dataSet, PCValueList* params, const QString& valueColumn,
                                    bool windowRules) {
    PCDataSetParams* dsParams = dataSet->GetDataSet()->GetParams();
    const int count = params ? params->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        const QString name = params->GetValueNameByIndex(i);
        if (!isValueColumn(name, valueColumn, windowRules))
            dsParams->SetParams(name, params->GetValueByIndex(i));
    }
}

// Works in place: each request in the list is replaced by its answer, so a list has to be filled
// again before it is used for another call. The data set must stand on the record to be read.
void PPDomainAttendeeSvr::answerValues(PPDomainAttendeeIReq* requirement, PPDomainDataSetSvr* dataSet,
                                       PCValueList* values) {
    static const QRegularExpression rowsRequest(QStringLiteral("^_(\\d+)$"));
    const int count = values ? values->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        const QString name = values->GetValueNameByIndex(i);
        const QString request = values->GetValueByIndex(i).trimmed();
        // The pattern must cover the whole request: _2 asks for the rows of the second DATASET
        // element, while _2a or 2 is evaluated as a column or formula.
        const QRegularExpressionMatch m = rowsRequest.match(request);
        values->SetValue(name, m.hasMatch() ? requirement->GetAttDS(m.captured(1), dataSet)
                                            : VariantToString(dataSet->GetValues(request)));
    }
}

void PPDomainAttendeeSvr::prompt(const QString& eri, const QString& action, PCValueList* params,
                                 const QString& valueColumn, bool force, QString& answer, bool multiple,
                                 QString& mapping, const QString&, bool fetch, const QString& windowText,
                                 PCSet<PPAttendeeRecord>* records, QWidget* anchor, bool clearSort) {
    // The window's exec() runs an event loop of its own, so another call can arrive while this one
    // is still waiting; answer and mapping are then left as they came in.
    if (Busy)
        return;
    BusyScope busy(Busy);
    const QString e = upTrim(eri);
    const QString a = upTrim(action);
    PPDomainAttendeeIReq* req = findRequirement(e, a);
    PPDomainDataSetSvr* ds = req->DS;
    const bool unchanged = reconcile(ds, params, valueColumn, true);
    // With a tree whose RETRIEVE is TRUE the list is not fetched here, even when forced, since
    // choosing a node fetches it. The caller's parameters are written only together with a fetch.
    if ((!unchanged || force) && fetch && !(req->HasTree && req->TreeRetrieve)) {
        setParams(ds, params, valueColumn, true);
        if (clearSort)
            if (PPDataSetFormat* shown = ds->GetFormat())
                shown->DataSetSort(QString());
        ds->Retrieve();
        // Comes after the list's fetch because the tree's parameters are read from the list's
        // current record.
        req->retrieveTree();
    }
    // Covers the cases where the fetch above was skipped, so that a tree still without data is
    // loaded before the window opens.
    if (req->HasTree && req->getTreeDs() && !req->getTreeDs()->GetHasData())
        req->retrieveTree();

    // The search column is remembered per ERI and action; action PICK gives the key PICKSortCol. A
    // column already held by the requirement wins over the stored one.
    const QString key = a + QStringLiteral("SortCol");
    if (req->SearchCol.isEmpty()) {
        const QString remembered = Marketplace->GetLocalParam(e, key);
        if (!remembered.isEmpty())
            req->SearchCol = remembered;
    }
    // showPrompt receives SearchCol by reference and may change it, so it is saved after the
    // window closes, and also when showing it fails, before the error is passed on.
    const auto rememberSearchCol = [&] {
        if (!req->SearchCol.isEmpty())
            Marketplace->SetLocalParam(e, key, req->SearchCol);
    };
    try {
        // A missing entity, attribute or action definition leaves the caption empty and does not
        // stop the lookup.
        QString caption;
        if (PPEntity* entity = Marketplace->GetEntityByERI(e))
            if (PCAttributeDef* def = entity->GetAttDefByCode(PCTools::ERIAttCode(e)))
                if (PCActionDef* actionDef = def->GetActionDef(a))
                    caption = Marketplace->Translate(actionDef->getActionName(), e);
        // Without a choice the answer is emptied, so a text the caller passed in is not taken for
        // a chosen value.
        if (!showPrompt(req, caption, valueColumn, req->SearchCol, answer, multiple, mapping, windowText, records,
                        anchor, clearSort))
            answer.clear();
    } catch (...) {
        rememberSearchCol();
        throw;
    }
    rememberSearchCol();
}

bool PPDomainAttendeeSvr::showPrompt(PPDomainAttendeeIReq* requirement, const QString& caption,
                                     const QString& valueColumn, QString& searchCol, QString& answer, bool multiple,
                                     QString& mapping, const QString& windowText, PCSet<PPAttendeeRecord>* records,
                                     QWidget* anchor, bool clearSort) {
    // One window serves later showings as well, so its requirement, title and arguments have to be
    // set again each time before exec().
    if (!window_)
        window_ = std::make_unique<TPPAttendeePrompt>();
    TPPAttendeePrompt* w = window_.get();
    w->setWindowTitle(caption);
    w->Requirement = requirement;
    // The window gets the addresses of the caller's variables. They stay valid while it is shown
    // because this call waits in exec() until it closes.
    w->Prompt(requirement->DS, valueColumn, &searchCol, &answer, multiple, &mapping, requirement->StatusFormula,
              windowText, records, anchor, clearSort);
    w->exec();
    return w->Chosen;
}

TPPAttendeePrompt* PPDomainAttendeeSvr::GetPromptWindow() const {
    return window_.get();
}

PPDomainDataSetSvr* PPDomainAttendeeSvr::getPromptDS(const QString& eri, const QString& action,
                                                     const QString& valueColumn, PCValueList* params) {
    PPDomainAttendeeIReq* req = findRequirement(upTrim(eri), upTrim(action));
    PPDomainDataSetSvr* ds = req->DS;
    // The result is ignored because the fetch follows in any case; the call is still needed to
    // clear parameters the caller does not name.
    reconcile(ds, params, valueColumn, true);
    setParams(ds, params, valueColumn, true);
    ds->Retrieve();
    return ds;
}

void PPDomainAttendeeSvr::getPromptDS(const QString& eri, const QString& action, const QString& valueColumn,
                                      PCValueList* params, bool force, QVTable* target) {
    PPDomainAttendeeIReq* req = findRequirement(upTrim(eri), upTrim(action));
    PPDomainDataSetSvr* ds = req->DS;
    // reconcile stands first so that it runs even when force is set; with the operands swapped, a
    // forced fetch would keep leftover parameters.
    if (reconcile(ds, params, valueColumn, true) && !force)
        return;
    setParams(ds, params, valueColumn, true);
    ds->Retrieve();
    // The rows are copied as XML data, so the target does not share the lookup's table. A null
    // target just refreshes the shared data set.
    if (target)
        PCDataSet::SetDSXMLData(target, ds->GetXMLData());
}

QString PPDomainAttendeeSvr::GetAttDS(const QString& eri, const QString& action, const QString& index,
                                      PPDomainDataSetSvr* source) {
    return requirementOf(upTrim(eri), upTrim(action))->GetAttDS(index, source);
}

int PPDomainAttendeeSvr::AttendeeValue(const QString& eri, const QString& action, PCValueList* params,
                                       PCValueList* values) {
    try {
        PPDomainAttendeeIReq* req = requirementOf(upTrim(eri), upTrim(action));
        // A separate data set keeps the shared one's parameters, rows and current record as they
        // are; it is destroyed when the call ends.
        std::unique_ptr<PPDomainDataSetSvr> ds(req->CreateAttendeeDS());
        setParams(ds.get(), params, QString(), false);
        ds->Retrieve();
        if (!isOpen(ds.get()))
            return -1;
        QVTable* table = ds->GetDataSet()->GetDS();
        table->first();
        // The requests are answered before the move to the last record, because they are read from
        // the current one. With no records the list keeps its request texts and the count is 0.
        if (!table->eof())
            answerValues(req, ds.get(), values);
        table->last();
        return table->recordCount();
    } catch (Exception& error) {
        Marketplace->LogException(error);
        Marketplace->ShowSysMessage(error);
        return -1;
    }
}

int PPDomainAttendeeSvr::AttendeeExist(const QString& eri, const QString& action, PCValueList* params) {
    try {
        PPDomainAttendeeIReq* req = requirementOf(upTrim(eri), upTrim(action));
        std::unique_ptr<PPDomainDataSetSvr> ds(req->CreateAttendeeDS());
        // The empty value column lets the caller's named parameters through, so the count reflects
        // the full set of conditions.
        setParams(ds.get(), params, QString(), false);
        ds->Retrieve();
        QVTable* table = ds->GetDataSet()->GetDS();
        table->last();
        return table->recordCount();
    } catch (Exception& error) {
        Marketplace->LogException(error);
        return -1;
    }
}

// Uses the requirement's shared data set, so its fetch also replaces the rows a later prompt
// finds. Column names are compared exactly here: with valueColumn DEPT, an entry named dept is
// passed on as an ordinary parameter.
int PPDomainAttendeeSvr::PromptFirstValue(const QString& eri, const QString& action, PCValueList* params,
                                          const QString& valueColumn, bool force, QString& value, PCValueList* values) {
    try {
        PPDomainAttendeeIReq* req = requirementOf(upTrim(eri), upTrim(action));
        PPDomainDataSetSvr* ds = req->DS;
        if (!reconcile(ds, params, valueColumn, false) || force) {
            setParams(ds, params, valueColumn, false);
            ds->Retrieve();
        }
        if (!isOpen(ds))
            return -1;
        QVTable* table = ds->GetDataSet()->GetDS();
        // The shared data set may stand on another record after earlier use, so it is moved to the
        // first one.
        table->first();
        if (table->eof())
            return -1;
        value = table->fieldByName(valueColumn).asString();
        // value is already written at this point, so an error from here returns -1 with the new
        // text in it.
        answerValues(req, ds, values);
        return 1;
    } catch (Exception& error) {
        Marketplace->LogException(error);
        return -1;
    }
}

namespace {

// PPMakeWithCode matches the constructor taking an entity and a code; the requirement class, whose
// constructor also takes an owner, is registered with PPMakeWithParam.
const PPClassRegistration registration("PPDomainAttendeeSvr", PPMakeWithCode<PPDomainAttendeeSvr>);

} // namespace
