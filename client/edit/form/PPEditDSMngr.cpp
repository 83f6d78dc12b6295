/*
 * Builds the data sets of a form from its definition and passes each step of a record's life on to
 * them and to the listeners. LoadDatasets must run first, since it fills the sets that the other
 * methods loop over. Those sets serve for lookup and order, while separate vectors keep the data
 * sets, listeners, navigators and relations alive. Steps that change many rows switch the controls
 * off and use scope guards, so that controls and flags are put back after a throw too.
 */
#include "client/edit/form/PPEditDSMngr.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/edit/form/PCExpTkParserEditMngr.h"
#include "client/edit/form/PPEditDSBrowse.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSEditableCrossTable.h"
#include "client/edit/form/PPEditDSEditablePosEditorPostRow.h"
#include "client/edit/form/PPEditDSEditablePosEditorPostToTarget.h"
#include "client/edit/form/PPEditDSEditablePosEditorRetrieveTarget.h"
#include "client/edit/form/PPEditDSNavigator.h"
#include "client/edit/form/PPEditDSRelationSubDetail.h"
#include "client/edit/form/PPEditEventListener.h"
#include "client/edit/form/PPEditPrint.h"
#include "client/edit/form/PPEditUpdateCondition.h"
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QScopeGuard>

namespace {

bool named(const XMLNode& child, const char* name) {
    return child.IsElement() && qv::upTrim(child.NodeName()) == QLatin1String(name);
}

// Destroys the objects, the last first.
template <typename T> void destroyAll(std::vector<T>& owned) {
    // Popping from the back fixes the order; the standard does not promise one for a vector's own
    // clearing.
    while (!owned.empty())
        owned.pop_back();
}

} // namespace

// The sets are made with false because the owned vectors hold the data sets, listeners, relations
// and navigators.
PPEditDSMngr::PPEditDSMngr(const QString& eri)
    : tkParser_(std::make_unique<PCExpTkParserEditMngr>(this)), prints_(std::make_unique<PCSet<PPEditPrint>>(false)),
      eri_(eri), allds_(std::make_unique<PCSet<PPEditDS>>(false)),
      editds_(std::make_unique<PCSet<PPEditDSEditable>>(false)),
      browseds_(std::make_unique<PCSet<PPEditDSBrowse>>(false)),
      listeners_(std::make_unique<PCSet<PPEditEventListener>>(false)),
      relations_(std::make_unique<PCSet<PPEditDSRelationSubDetail>>(false)),
      navigators_(std::make_unique<PCSet<PPEditDSNavigator>>(false)) {}

// The editable, browse, navigator and relation sets are emptied before their objects are
// destroyed, so a destructor that looks there finds no half-destroyed neighbour. Listeners go the
// other way round, because each one removes itself from a set that must still name it.
// modifyCondition is one of those listeners, so the pointer is dropped before they go.
PPEditDSMngr::~PPEditDSMngr() {
    currentEditds = nullptr;
    editds_->Clear();
    destroyAll(ownedEditds_);
    browseds_->Clear();
    destroyAll(ownedBrowseds_);
    modifyCondition = nullptr;
    prints_->Clear();
    destroyAll(ownedListeners_); // each leaves the listener set as it goes
    listeners_->Clear();
    navigators_->Clear();
    destroyAll(ownedNavigators_);
    allds_->Clear();
    relations_->Clear();
    destroyAll(ownedRelations_);
}

QString PPEditDSMngr::Translate(const QString& text) const {
    return Marketplace ? Marketplace->Translate(text, eri_) : text;
}

// Registering also hands over ownership: the set gives the order of calls, the wrapper in the
// vector the lifetime.
void PPEditDSMngr::AddListener(PPEditEventListener* listener) {
    listeners_->Add(listener->GetObjectIDStr(), listener);
    ownedListeners_.push_back(std::make_unique<PPOwned<PPEditEventListener>>(listener));
}

// Takes the listener out of the event order only; its entry in the owning vector stays. A listener
// that is not in the set is ignored.
void PPEditDSMngr::RemoveListener(PPEditEventListener* listener) {
    const int i = listeners_->IndexOfObject(listener);
    if (i >= 0)
        listeners_->Delete(i);
}

template <typename F> void PPEditDSMngr::eachDataSet(F&& call) {
    for (int i = 0; i < editds_->Count(); ++i)
        call(static_cast<PPEditDS*>(editds_->Items(i)));
    for (int i = 0; i < browseds_->Count(); ++i)
        call(static_cast<PPEditDS*>(browseds_->Items(i)));
}

// Count is read again on each round, so the loop follows changes which a listener makes to the set
// while it runs. A throw leaves the loop at once.
template <typename F> void PPEditDSMngr::eachListener(F&& call) {
    for (int i = 0; i < listeners_->Count(); ++i)
        call(listeners_->Items(i));
}

// The type is matched trimmed and in any case, so "postedit" makes the same editor as "POSTEDIT".
// A missing type gives the plain editable data set.
std::unique_ptr<PPEditDSEditable> PPEditDSMngr::CreateEditDS(const QString& type, int index, const XMLNode& node) {
    const QString t = qv::upTrim(type);
    if (t.isEmpty())
        return std::make_unique<PPEditDSEditable>(this, index, node);
    if (t == QLatin1String("CROSSTABLE"))
        return std::make_unique<PPEditDSEditableCrossTable>(this, index, node);
    if (t == QLatin1String("POSTEDIT"))
        return std::make_unique<PPEditDSEditablePosEditorPostToTarget>(this, index, node);
    if (t == QLatin1String("POSTEDITROW"))
        return std::make_unique<PPEditDSEditablePosEditorPostRow>(this, index, node);
    if (t == QLatin1String("POSTRETRIEVE"))
        return std::make_unique<PPEditDSEditablePosEditorRetrieveTarget>(this, index, node);
    throw Exception(QStringLiteral("未知数据集类型:") + type);
}

// The order of the sections matters: navigators are looked up by code among the data sets, and the
// key operations may refer to any data set, so both come after all of them are read. The
// definition nodes come from the subclass through the three node getters.
void PPEditDSMngr::LoadDatasets() {
    const XMLNode datasets = GetDatasetsNode();
    if (!datasets)
        throw PCException(3, eri_, QStringLiteral("PPEditDSMngr"), Translate(QStringLiteral("错误属性定义")));
    const XMLNode modify = PCXML::getSubNodeByPath(datasets, QStringLiteral("MODIFYCONDITION"));
    pasteEvents = false;
    if (const XMLNode paste = PCXML::getSubNodeByPath(datasets, QStringLiteral("PASTE")))
        pasteEvents = qv::upTrim(paste.Attributes(QStringLiteral("EVENT"))) == QLatin1String("TRUE");
    // The condition registers itself as a listener, which is how it comes to be owned. Being made
    // here, it stands ahead of the listeners made later in this read when beforeModify goes round.
    if (modify)
        modifyCondition = new PPEditUpdateCondition(this, modify);
    const XMLNode idParam = PCXML::getSubNodeByPath(datasets, QStringLiteral("IDPARAMCODE"));
    if (!idParam)
        throw Exception(Translate(QStringLiteral("编辑属性定义错误,没有制定编辑参数名称")));
    editIdParam = idParam.Attributes(QStringLiteral("EDIT"));
    browseIdParam = idParam.Attributes(QStringLiteral("BROWSE"));

    const XMLNode editds = PCXML::getSubNodeByPath(datasets, QStringLiteral("EDITDS"));
    if (!editds)
        throw PCException(3, eri_, QStringLiteral("PPEditDSMngr"), Translate(QStringLiteral("错误属性定义")));
    checkStatus = qv::upTrim(editds.Attributes(QStringLiteral("CHECKSTATUS"))) != QLatin1String("FALSE");
    for (XMLNode child = editds.FirstChild(); child; child = child.NextSibling()) {
        if (!named(child, "DATASET"))
            continue;
        const QString code = child.Attributes(QStringLiteral("CODE"));
        // The child gives only the code and the place in the order; the definition itself is asked
        // for by code, so that a subclass can supply another node for it.
        const XMLNode node = GetEditdsNode(code);
        // The count before the Add below is the position the data set will take: the first gets 0,
        // the second 1.
        std::unique_ptr<PPEditDSEditable> made =
            CreateEditDS(qv::trimStr(node.Attributes(QStringLiteral("TYPE"))), editds_->Count(), node);
        // Loaded before it joins the sets: if this throws, the unique_ptr destroys it and no set
        // names it. It also means that a definition pointing to another data set, as POSTTO does,
        // finds only those read earlier.
        made->LoadDef(node);
        PPEditDSEditable* dataSet = made.get();
        ownedEditds_.push_back(std::move(made));
        editds_->Add(code, dataSet);
        allds_->Add(code, dataSet);
        if (PPDomainDataSetSvr* service = dataSet->GetDataSetSvr())
            service->RegisterTKParser(tkParser_.get());
    }
    if (const XMLNode browseds = PCXML::getSubNodeByPath(datasets, QStringLiteral("BROWSEDS")))
        for (XMLNode child = browseds.FirstChild(); child; child = child.NextSibling()) {
            if (!named(child, "DATASET"))
                continue;
            const QString code = child.Attributes(QStringLiteral("CODE"));
            const XMLNode node = GetBrowsedsNode(code);
            // Browse data sets count from 0 on their own, so an index is unique only within its
            // kind.
            auto made = std::make_unique<PPEditDSBrowse>(this, browseds_->Count(), node);
            made->LoadDef(node);
            PPEditDSBrowse* dataSet = made.get();
            ownedBrowseds_.push_back(std::move(made));
            browseds_->Add(code, dataSet);
            allds_->Add(code, dataSet);
        }
    if (const XMLNode relations = PCXML::getSubNodeByPath(datasets, QStringLiteral("RELATIONS")))
        for (XMLNode child = relations.FirstChild(); child; child = child.NextSibling()) {
            if (!named(child, "RELATION"))
                continue;
            const QString type = child.Attributes(QStringLiteral("TYPE"));
            if (qv::upTrim(type) != QLatin1String("SUBDETAIL"))
                throw Exception(QStringLiteral("未知关系类型:") + type);
            ownedRelations_.push_back(std::make_unique<PPEditDSRelationSubDetail>(this, child));
            relations_->Add(ownedRelations_.back()->GetObjectIDStr(), ownedRelations_.back().get());
        }

    PCStringList order;
    // Without ORDER the focus follows the reading order, editable data sets first and then the
    // browse ones. With ORDER, a data set left out of the list gets no navigator.
    const QString orderText = qv::trimStr(datasets.Attributes(QStringLiteral("ORDER")));
    if (orderText.isEmpty())
        for (int i = 0; i < allds_->Count(); ++i)
            order.Add(allds_->Strings(i));
    else
        order.SetSeparatorString(orderText);
    for (int i = 0; i < order.Count(); ++i) {
        PPEditDS* dataSet = allds_->Find(order[i]);
        if (!dataSet)
            throw Exception(Translate(QStringLiteral("无法创建数据集顺序对象,没有发现数据集")) + order[i]);
        ownedNavigators_.push_back(std::make_unique<PPEditDSNavigator>(dataSet));
        navigators_->Add(order[i], ownedNavigators_.back().get());
    }
    // Runs only now because an InitialKeyOps may need other data sets, as the retrieve editor does
    // for its RETRIEVEDS children.
    for (int i = 0; i < allds_->Count(); ++i)
        allds_->Items(i)->InitialKeyOps();
    // Counts every child, not just the print commands: with PASTE, EDITDS and PRINTCOMMAND as the
    // children, the command's key is "2". The keys therefore have gaps but never repeat.
    int position = 0;
    for (XMLNode child = datasets.FirstChild(); child; child = child.NextSibling(), ++position)
        if (named(child, "PRINTCOMMAND"))
            prints_->Add(QString::number(position), new PPEditPrint(this, child));
}

void PPEditDSMngr::RetrieveFormat() {
    for (int i = 0; i < editds_->Count(); ++i)
        editds_->Items(i)->RetrieveFormat();
}

void PPEditDSMngr::SetEditStatus(PPEditStatus status) {
    SetControlsEnabled(false);
    // Set up before anything that may throw, so a refused modify also gets its controls back.
    auto on = qScopeGuard([this] { SetControlsEnabled(true); });
    const PPEditStatus before = editStatus;
    // Stored before beforeModify goes out, so listeners already see the new status while they
    // decide whether to refuse.
    editStatus = status;
    if (status == psModify) {
        // A refusal (the modify condition) leaves the manager where it was; no data set moved yet.
        try {
            FireBeforeModify();
        } catch (...) {
            editStatus = before;
            throw;
        }
    }
    // From here on a throw no longer puts the old status back, since some data sets may already
    // have changed.
    for (int i = 0; i < editds_->Count(); ++i)
        editds_->Items(i)->SetEditStatus(status);
    eachListener([status](PPEditEventListener* l) { l->editStatusChanged(status); });
    if (status == psModify)
        FireAfterModify();
}

void PPEditDSMngr::FireBeforeSave() {
    eachListener([](PPEditEventListener* l) { l->beforeSave(); });
}

void PPEditDSMngr::FireAfterSave() {
    eachListener([](PPEditEventListener* l) { l->afterSave(); });
}

void PPEditDSMngr::FireBeforeModify() {
    eachListener([](PPEditEventListener* l) { l->beforeModify(); });
}

void PPEditDSMngr::FireRecLoaded() {
    eachListener([](PPEditEventListener* l) { l->recLoaded(); });
}

void PPEditDSMngr::FireRecCreated() {
    eachListener([](PPEditEventListener* l) { l->recCreated(); });
}

void PPEditDSMngr::ExeCommand(PPCommand* command) {
    // A null command still reaches the listeners, with an empty verb.
    const QString verb = command ? command->Verb : QString();
    eachListener([&verb](PPEditEventListener* l) { l->doCommand(verb); });
}

void PPEditDSMngr::FireAfterModify() {
    eachListener([](PPEditEventListener* l) { l->afterModify(); });
}

void PPEditDSMngr::FireRefresh() {
    eachListener([](PPEditEventListener* l) { l->refresh(); });
}

void PPEditDSMngr::SetEventEnabled(bool on) {
    eachDataSet([on](PPEditDS* ds) { ds->SetEventEnabled(on); });
}

void PPEditDSMngr::SetControlsEnabled(bool on) {
    eachDataSet([on](PPEditDS* ds) { ds->SetControlsEnabled(on); });
}

void PPEditDSMngr::AfterLoad() {
    eachDataSet([](PPEditDS* ds) { ds->AfterLoad(); });
    FireRecLoaded();
}

void PPEditDSMngr::BeforeLoad() {
    eachDataSet([](PPEditDS* ds) { ds->BeforeLoad(); });
}

void PPEditDSMngr::SetNewEnabled(bool on) {
    if (on == newEnabled)
        return;
    // While the listeners run, newEnabled still holds the old value. If one throws, the old value
    // stays, and a repeated call with the same argument notifies them again.
    eachListener([on](PPEditEventListener* l) { l->newEnabledChanged(on); });
    newEnabled = on;
}

void PPEditDSMngr::OnNewRec(bool addRow) {
    SetControlsEnabled(false);
    newRecInProgress = true;
    // Runs after recCreated or after a throw. The row-added marks are thus still there for the
    // recCreated listeners and are cleared before the controls come on.
    auto done = qScopeGuard([this] {
        newRecInProgress = false;
        for (int i = 0; i < editds_->Count(); ++i)
            editds_->Items(i)->SetNewRowAdded(false);
        SetControlsEnabled(true);
    });
    // Reaches the browse data sets too, whereas the OnNewRec loop below touches only the editable
    // ones.
    BeforeLoad();
    for (int i = 0; i < editds_->Count(); ++i)
        editds_->Items(i)->OnNewRec(addRow);
    FireRecCreated();
}

void PPEditDSMngr::RetrieveRec(const QString& id) {
    BeforeLoad();
    // One answer serves the whole form, with each data set's rows stored as XML under its code. If
    // the request throws, loading has not been set and no rows have been replaced.
    const PCValueList answer(PPEnterpriseServer::of(eri_).RetrieveRec(eri_, GetActionCode(), id));
    loading = true;
    auto loaded = qScopeGuard([this] { loading = false; });
    for (int i = 0; i < editds_->Count(); ++i) {
        PPEditDSEditable* dataSet = editds_->Items(i);
        PPDomainDataSetSvr* service = dataSet->GetDataSetSvr();
        if (!service)
            continue;
        service->SetXMLData(answer.GetPropValue(dataSet->GetCode()));
        // Needs the rows that were just set, so it must follow SetXMLData.
        service->retrieveBlobs();
    }
    // The guard is only for a throw in the loop. On the normal path the flag is cleared by hand
    // here, so that the relations and the recLoaded listeners already run with loading false.
    loaded.dismiss();
    loading = false;
    // Waits until every data set has its rows, because a relation works across data sets; it still
    // comes before recLoaded, so listeners see the relations applied.
    for (int i = 0; i < relations_->Count(); ++i)
        relations_->Items(i)->OnMasterLoaded();
    AfterLoad();
}

void PPEditDSMngr::ClearReadOnly() {
    for (int i = 0; i < editds_->Count(); ++i)
        if (QVTable* rows = editds_->Items(i)->GetDataSet())
            rows->setReadOnly(false);
}

void PPEditDSMngr::Navigate(PPEditDSNavigator* navigator, bool forward, const QString&, bool toFirst, bool toLast) {
    const int i = navigators_->IndexOfObject(navigator);
    const int n = navigators_->Count();
    if (i < 0 || n < 2)
        return;
    int target;
    // toFirst wins over toLast, and both win over the direction. With three navigators, forward
    // from 2 wraps to 0, backward from 0 wraps to 2, and backward from 2 gives 1. With two, either
    // direction leads to the other one.
    if (toFirst)
        target = 0;
    else if (toLast)
        target = n - 1;
    else if (i == n - 1)
        target = forward ? 0 : i - 1;
    else if (i == 0)
        target = forward ? 1 : n - 1;
    else
        target = forward ? i + 1 : i - 1;
    PPEditDS* dataSet = navigators_->Items(target)->GetEditDS();
    PPDomainDataSetSvr* service = dataSet->GetDataSetSvr();
    if (!service)
        return;
    // The columns that Enter moves through, in entry order: the format's editable ones.
    QString column;
    // A backward move enters at the last editable column, so that stepping back continues where
    // the entry order ends. Jumps to the first or last data set enter at the first column whatever
    // the direction. With no editable columns the text stays empty and only the focus moves.
    if (PCStringList* entry = service->GetEditableColsList(); entry && entry->Count() > 0)
        column = forward || toFirst || toLast ? entry->Strings(0) : entry->Strings(entry->Count() - 1);
    FocusDataSet(dataSet, column);
}

// The target must have a service; Navigate checks this before it calls.
void PPEditDSMngr::FocusDataSet(PPEditDS* target, const QString& column) {
    PPDomainDataSetSvr* service = target->GetDataSetSvr();
    service->SetFocus();
    if (!column.isEmpty())
        service->SetCol(column);
}

int PPEditDSMngr::CanClose() {
    for (int i = 0; i < listeners_->Count(); ++i) {
        const int answer = listeners_->Items(i)->canClose();
        // Stops the asking, so listeners after the refusing one are not called. The answer is
        // passed on unchanged, which keeps 0 and negative values apart for the caller.
        if (answer <= 0)
            return answer;
    }
    return 1;
}

void PPEditDSMngr::Idle() {
    for (int i = 0; i < editds_->Count(); ++i)
        editds_->Items(i)->Idle();
}
