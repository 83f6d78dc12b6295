// The commands of the edit service: its verbs and when they are enabled, the neighbouring
// records of the entity's list, the edit menus of its page and the question before it goes.
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPGlobleCommands.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPDomainEditReqMutiDouble.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSBrowse.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "client/edit/form/PPEditDSMngrIReq.h"
#include "client/edit/form/TPPDomaineEditSvr_ColDefaultValue.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QScopeGuard>

namespace {

// Null when the manager is absent or the service has another class; the page methods test for it
// and go on without menus.
PPDomainMenuAndToolBarSvr* menuService() {
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    return pp ? qobject_cast<PPDomainMenuAndToolBarSvr*>(pp->MenuAndToolBarSvr) : nullptr;
}

// May be null; it is passed to the menu service as it comes, as the target of the definition's
// menu.
PPService* globalCommands() {
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    return pp ? pp->GlobleCommandSvr : nullptr;
}

// PageActive shows this menu and PageDeactive hides it. Both must use the same ERI and the action
// DEFAULT, or the menu would stay behind.
const QString localMenuERI = QStringLiteral("_PP.EDT.REQMTB");

} // namespace

// The first matching verb wins. The print verbs are tried inside the chain by runPrintVerb, which
// does its work in the condition, so its branch is empty. What no branch takes goes to the
// data-set manager. A failure in a branch leaves as an exception.
void PPDomainEditSvr::runVerb(PPCommand* command, PPDataPack* packet) {
    const auto is = [command](const char* verb) { return command->IsSameVerb(QString::fromLatin1(verb)); };
    if (is("EdtNew")) {
        // UpdCommand has no rule for this verb and leaves it enabled, so the refusal has to happen
        // here.
        if (!getEditDSMngr()->newEnabled)
            throw Exception(QStringLiteral("当前状态不允许新建记录"));
        NewRec(true);
    } else if (is("EdtNewWithContent")) {
        // The packet may be null, here and for EdtOpen; both then pass an empty text on.
        NewRecWithContent(packet ? packet->Content : QString());
    } else if (is("EdtOpen")) {
        OpenRec(packet ? packet->GetIDsOfERI(requirement_->GetEntity()->GetERI()) : QString(), true);
    } else if (is("EdtOpenHis")) {
        // The first browse data set is the history. Its current row gives the record to open; a
        // closed or empty history, or a cursor past the end, makes the verb do nothing.
        PPDomainDataSetSvr* history = getBrowsedsCount() ? getBrowseDataSetByIndex(0) : nullptr;
        QVTable* rows = history ? history->GetDataSet()->GetDS() : nullptr;
        if (rows && rows->active() && !rows->isEmpty() && !rows->eof())
            OpenRec(rows->fieldByName(history->GetDataSet()->GetIDCols()).asString(), true);
    } else if (is("EdtSave")) {
        // If SaveRec throws, NewRec is not reached, so the unsaved record is not replaced by a new
        // one.
        SaveRec(false);
        if (requirement_->GetSaveAndNew())
            NewRec(true);
    } else if (is("EdtSavePost")) {
        SaveRec(true);
        if (requirement_->GetSaveAndNew())
            NewRec(true);
    } else if (is("Edtfresh")) {
        Fresh();
    } else if (is("EdtModify")) {
        ModifyRec();
    } else if (is("EdtClearHistory")) {
        PPDomainDataSetSvr* history = getBrowsedsCount() ? getBrowseDataSetByIndex(0) : nullptr;
        // The filter of the first browse data set decides for all of them: if it is set, nothing
        // is cleared. Otherwise each active browse data set loses its loaded records.
        if (history && qv::trimStr(history->GetDataSet()->GetParams()->GetFilter()).isEmpty())
            for (int i = 0; i < getBrowsedsCount(); ++i)
                if (PCDataSet* data = getBrowseDataSetByIndex(i)->GetDataSet(); data->GetDS()->active())
                    data->clearRecords();
    } else if (is("EdtReComputer")) {
        ReComputer();
    } else if (is("EdtCopy")) {
        CopyRecord();
    } else if (is("EdtPast")) {
        PastRecord();
    } else if (is("EdtPromptForCopy")) {
        PromptForCopy();
    } else if (is("EdtMail")) {
        MaiLTo();
    } else if (is("EdtUpdate")) {
        UpdateFromSource();
    } else if (is("EdtExport")) {
        ExportTemplate();
    } else if (is("EdtImport")) {
        ImportTemplate();
    } else if (is("EdtDefaultValue")) {
        TPPDomaineEditSvr_ColDefaultValue dialog(this, requirement_);
        dialog.exec();
    } else if (is("PreRec") || is("NextRec")) {
        // Passing true takes the list along, so its cursor stands on the record being opened and
        // the next step starts from there. At either end of the list the ID is empty and the form
        // keeps its record.
        const QString id = is("PreRec") ? getRelativeIDPre(true) : getRelativeIDNext(true);
        if (!id.isEmpty())
            OpenRec(id, true);
    } else if (runPrintVerb(command)) {
    } else if (is("EdtHideHistory")) {
        // The history beside the record belongs to the requirement's layout.
        if (auto* layout = dynamic_cast<PPDomainEditReqMutiDouble*>(requirement_))
            layout->ExeCommand(command);
    } else {
        // The verbs the service does not know are the requirement's.
        getEditDSMngr()->ExeCommand(command);
    }
}

bool PPDomainEditSvr::historyHasData() const {
    // Looks at the first browse data set only, the same one EdtOpenHis reads.
    return getBrowsedsCount() > 0 && getBrowseDataSetByIndex(0)->GetHasData();
}

void PPDomainEditSvr::UpdCommand(PPCommand* command) {
    // A command disabled by default stays disabled whatever the status; the rules below can only
    // narrow what is allowed.
    if (!requirement_ || !command->DefaultEnabled) {
        command->EnabledState = false;
        return;
    }
    // The starting value for verbs that have no rule below; they stay enabled.
    command->EnabledState = true;
    const auto is = [command](const char* verb) { return command->IsSameVerb(QString::fromLatin1(verb)); };
    const PPEditStatus status = editStatus_;
    // The record's status drives most rules. In psView, for example, printing and refreshing are
    // on while saving is off; in psNew saving is on and printing and refreshing are off.
    if (is("EdtSave"))
        command->EnabledState = status == psNew || status == psModify;
    else if (is("Edtfresh"))
        command->EnabledState = status == psModify || status == psView;
    else if (is("EdtOpenHis") || is("EdtSaveHisAS") || is("EdtPrintHistory") || is("EdtPrintHistoryIM") ||
             is("EdtPrintPreviewHistory"))
        command->EnabledState = historyHasData();
    else if (is("EdtPrint") || is("EdtSaveAS") || is("EdtPrintIM") || is("EdtPrintPreview"))
        command->EnabledState = status == psView;
    else if (is("EdtCopy") || is("EdtExport"))
        command->EnabledState = status != psNone;
    else if (is("EdtPast"))
        command->EnabledState = requirement_->CanPast();
    else if (is("EdtUpdate"))
        command->EnabledState = (status == psNew || status == psModify) && requirement_->GetAttDef() &&
                                requirement_->GetAttDef()->getSubDefNode(QStringLiteral("DATASETS.DATASOURCE"));
    else if (is("PreRec"))
        command->EnabledState = hasPrevious;
    else if (is("NextRec"))
        command->EnabledState = hasNext;
}

// ---- previous and next ----

PPDomainDataSetSvr* PPDomainEditSvr::neighbourList() const {
    // Returns the list only when it can be walked: still open, active and shown as a grid. A null
    // means that there are no neighbours.
    if (!requirement_ || !listDataSet_)
        return nullptr;
    // A list whose page was closed is no longer among the entity's attributes.
    PCSet<PPAttribute>* attributes = requirement_->GetEntity()->getAttributes();
    // The pointer is only compared here. This test has to stay ahead of the cast below, which
    // reads the object and must not touch a list that is gone.
    if (!attributes || attributes->IndexOfObject(static_cast<PPAttribute*>(listDataSet_)) < 0)
        return nullptr;
    auto* list = qobject_cast<PPDomainDataSetSvr*>(listDataSet_);
    if (!list || !list->GetDataSet() || !list->GetDataSet()->GetDS() || !list->GetDataSet()->GetDS()->active())
        return nullptr;
    // relativeID takes its order from the format's view indexes, hence the demand for a grid.
    if (!list->GetFormat() || !list->GetFormat()->IsGridFormat())
        return nullptr;
    return list;
}

QString PPDomainEditSvr::relativeID(bool forward, bool moveList) {
    // Steps through the rows as shown until one has another record ID, and returns that ID; empty
    // when there is none in that direction.
    PPDomainDataSetSvr* list = neighbourList();
    if (!list)
        return QString();
    PCDataSet* data = list->GetDataSet();
    QVTable* rows = data->GetDS();
    if (rows->recordCount() <= 1)
        return QString();
    const int remembered = rows->recNo();
    // The search moves the list's real cursor, so the controls are off meanwhile and the user does
    // not see it jump.
    list->DisableControls();
    // Where the list ends up: back on its row, or with moveList on the answer's row. Set before
    // the answer is handed back (which moves the text away).
    int landing = remembered;
    auto back = qScopeGuard([&] {
        if (landing > 0 && rows->recNo() != landing)
            rows->setRecNo(landing);
        list->EnableControls();
    });
    const QString current = qv::upTrim(data->GetCurRecID());
    // The list's own order as the user sees it, filtered and sorted.
    const QVector<int> shown = list->GetFormat()->GetViewRecordIndexes();
    // The view holds zero-based indexes while recNo counts from one. With shown = {4, 0, 2} and
    // recNo 1 the search is for 0, found at position 1; forward leads to index 2, so record 3, and
    // back leads to index 4, so record 5.
    const int at = shown.indexOf(remembered - 1);
    // The current row is not in the view, for instance filtered out, so it has no place to step
    // from.
    if (at < 0)
        return QString();
    const int step = forward ? 1 : -1;
    for (int i = at + step; i >= 0 && i < shown.size(); i += step) {
        // GetCurRecID reads the current row, so the cursor has to move to each candidate.
        rows->setRecNo(shown[i] + 1);
        const QString id = qv::trimStr(data->GetCurRecID());
        // A record may fill several rows of the list; rows with the same ID are passed over,
        // compared through upTrim on both sides.
        if (qv::upTrim(id) != current) {
            // Changing landing is enough: the guard then leaves the cursor on this row instead of
            // returning it.
            if (moveList)
                landing = shown[i] + 1;
            return id;
        }
    }
    return QString();
}

QString PPDomainEditSvr::getRelativeIDPre(bool moveList) {
    return relativeID(false, moveList);
}

QString PPDomainEditSvr::getRelativeIDNext(bool moveList) {
    return relativeID(true, moveList);
}

QString PPDomainEditSvr::getRelativeID() {
    PPDomainDataSetSvr* list = neighbourList();
    if (!list)
        return QString();
    // Brackets both searches, each of which also switches the controls off and on by itself.
    list->DisableControls();
    auto back = qScopeGuard([list] { list->EnableControls(); });
    // Both IDs in one text, previous before next: "17=19", or "=19" on the first record. The false
    // leaves the list on its row.
    return getRelativeIDPre(false) + QLatin1Char('=') + getRelativeIDNext(false);
}

// ---- the page ----

bool PPDomainEditSvr::definitionMenu(QString& eri, QString& action) const {
    PCAttributeDef* def = requirement_ ? requirement_->GetAttDef() : nullptr;
    const XMLNode menu = def ? def->getSubDefNode(QStringLiteral("MENU")) : XMLNode();
    if (!menu)
        return false;
    // Both outputs may be filled even when the answer is false, so callers use them only after
    // true. The test below looks at the MENUERI attribute itself, not at what AttFullERI made of
    // it.
    eri = requirement_->GetEntity()->AttFullERI(qv::trimStr(menu.Attributes(QStringLiteral("MENUERI"))));
    action = qv::trimStr(menu.Attributes(QStringLiteral("MENUACTION")));
    return !qv::trimStr(menu.Attributes(QStringLiteral("MENUERI"))).isEmpty() && !action.isEmpty();
}

void PPDomainEditSvr::PageActive() {
    // A plain frame gets no menus; PageDeactive has the same test, so the two stay paired.
    if (plainFrame_)
        return;
    PPDomainMenuAndToolBarSvr* menus = menuService();
    // The local menu sends its commands to this service, while the definition's menu below sends
    // them to the global commands.
    if (requirement_ && requirement_->GetLocalMenu() && menus)
        menus->ShowMenuAndToolBar(localMenuERI, QStringLiteral("DEFAULT"), this, this, 1000);
    if (!requirement_)
        return;
    QString eri, action;
    if (!definitionMenu(eri, action))
        return;
    if (menus)
        menus->ShowMenuAndToolBar(eri, action, this, globalCommands(), 1100);
    requirement_->OnPageActive();
    // The menus follow the record shown, with its status.
    PPDataPack packet(dptEnvironment);
    packet.SetSource(this, requirement_->GetERI(), requirement_->ActionCode);
    const QString id = qv::trimStr(GetCurID());
    packet.SetIDsOfERI(requirement_->GetERI(), id);
    // The status comes from the first editable data set. Without a record ID or an estatus field
    // the packet goes out without it.
    if (!id.isEmpty() && getEditdsCount())
        if (QVField* status = getDSEditableByIndex(0)->GetDataSet()->findField(u"estatus"))
            packet.SetPropOfID(requirement_->GetERI(), id, QStringLiteral("estatus"), status->asString());
    if (menus)
        menus->EnvServiceIDChange(&packet);
}

void PPDomainEditSvr::PageDeactive() {
    if (plainFrame_ || !requirement_)
        return;
    PPDomainMenuAndToolBarSvr* menus = menuService();
    // The requirement is told before its menus are taken away.
    requirement_->OnPageDeactive();
    if (requirement_->GetLocalMenu() && menus)
        menus->HideMenuAndToolBar(localMenuERI, QStringLiteral("DEFAULT"), this, this);
    QString eri, action;
    if (!definitionMenu(eri, action))
        return;
    // Must name the same ERI, action and services as the call in PageActive, so that the menu
    // shown there is the one removed.
    if (menus)
        menus->HideMenuAndToolBar(eri, action, this, globalCommands());
    for (int i = 0; i < getEditdsCount(); ++i)
        if (getEditDataSetByIndex(i)->GetFocused())
            break;
}

// A positive answer lets the page go, 0 means it stays open, and -1 means an error was shown.
// Fresh relies on this too and stops at 0 or below.
int PPDomainEditSvr::CanCloseAnswer() {
    try {
        if (!requirement_)
            return 1;
        // The manager is asked first; its refusal is handed on as it is, before any row is
        // touched.
        const int answer = getEditDSMngr()->CanClose();
        if (answer <= 0)
            return answer;
        // Only a new or modified record can hold unsaved input.
        if (editStatus_ != psNew && editStatus_ != psModify)
            return 1;
        bool changed = false;
        for (int i = 0; i < getEditdsCount(); ++i) {
            PCDataSet* data = getEditDataSetByIndex(i)->GetDataSet();
            QVTable* rows = data->GetDS();
            if (!rows || !rows->active())
                continue;
            // Ends the open edit so that changeCount below includes it. This happens before the
            // question, so the row stays ended even if the user then chooses to remain.
            if (rows->editing() && !rows->isEmpty())
                data->endEdit();
            // Data sets that are not saved to the database do not count as changes. The edit above
            // is ended for each data set, also after one has been found changed.
            changed = changed || (getDSEditableByIndex(i)->GetSaveToDB() && rows->changeCount() > 0);
        }
        if (!changed) {
            // Nothing to save, so the edit mark of a modified record is released without a
            // question.
            if (editStatus_ == psModify)
                endModify();
            return 1;
        }
        // Answer 6 saves and closes, 7 closes without saving and 2 keeps the page open.
        switch (Marketplace->MessageBoxA(QStringLiteral("(*是否保存数据*)") + QLatin1Char(':') + caption_, 3)) {
        case 6:
            // If saving throws, the catch below answers -1 and the page stays open with the input.
            SaveRec(false);
            return 1;
        case 7:
            if (editStatus_ == psModify)
                endModify();
            return 1;
        case 2:
            // The record stays open in modify, so its edit mark stays too.
            return 0;
        default:
            return 1;
        }
    } catch (Exception& error) {
        // The error is shown here and goes no further, so callers only have to look at the number.
        Marketplace->ShowSysMessage(error);
        return -1;
    }
}

bool PPDomainEditSvr::Closable() {
    PCAttributeDef* def = requirement_ ? requirement_->GetAttDef() : nullptr;
    if (!def)
        return true;
    // Only an explicit FALSE keeps the page open; a missing attribute leaves it closable.
    return qv::upTrim(def->GetDefNode().Attributes(QStringLiteral("CLOSABLE"))) != QLatin1String("FALSE");
}

// ---- whole records ----

void PPDomainEditSvr::Fresh() {
    if (!requirement_)
        return;
    // The question may save the record or end the modify state, so the status is read again below.
    // A new record fails that second test and is left as it is.
    if (editStatus_ == psModify && CanCloseAnswer() <= 0)
        return;
    if (editStatus_ != psModify && editStatus_ != psView)
        return;
    // Loads the record again under its current ID; the refresh goes out only after that, so those
    // it reaches find the new data.
    OpenRec(GetCurID(), false);
    getEditDSMngr()->FireRefresh();
}

void PPDomainEditSvr::ReComputer() {
    PCAttributeDef* def = requirement_ ? requirement_->GetAttDef() : nullptr;
    const XMLNode all = def ? def->getSubDefNode(QStringLiteral("DATASETS.EDITDS.COMPUTERALLS")) : XMLNode();
    for (XMLNode c = all ? all.FirstChild() : XMLNode(); c; c = c.NextSibling()) {
        if (!c.IsElement() || qv::upTrim(c.NodeName()) != QLatin1String("COMPUTERALL"))
            continue;
        const QString fields = qv::trimStr(c.Attributes(QStringLiteral("FIELDS")));
        // SOURCEDS is the data set whose rows are walked, DESTDS the one kept in recomputeTarget.
        const int source = dataSetIndexOfText(c.Attributes(QStringLiteral("SOURCEDS")));
        // The target stays set after the walk, for the checks that run until the next one.
        recomputeTarget = dataSetIndexOfText(c.Attributes(QStringLiteral("DESTDS")));
        if (!fields.isEmpty())
            NotifyAllRowChange(source, fields);
    }
}

void PPDomainEditSvr::NotifyAllRowChange(int index, const QString& fields) {
    // Calls OnFieldChange for each named field on each row, as if the user had just changed it, so
    // the dependent computations run again. The fields' own values are not altered here.
    PPDomainDataSetSvr* service = getEditDataSetByIndex(index);
    QVTable* rows = service->GetDataSet()->GetDS();
    if (!rows->active())
        return;
    const PCStringList names(fields, QStringLiteral("~"));
    std::vector<QVField*> named;
    // Names are split by "~", so "QTY~PRICE" gives two fields; names the data set does not have
    // are dropped without a message.
    for (int i = 0; i < names.Count(); ++i)
        if (QVField* f = rows->findField(qv::trimStr(names.Strings(i))))
            named.push_back(f);
    const int remembered = rows->recNo();
    // Declared before the guard below, so it goes out of scope after it, when the row is back in
    // place and the controls are on.
    const PPEditDSMngrIReq::NodeMemo memo(qobject_cast<PPEditDSMngrIReq*>(getEditDSMngr()));
    service->DisableControls();
    // Marks the whole walk. The guard clears it even when a computation throws, so later single
    // edits are not taken for a recompute.
    recomputeAll = true;
    Marketplace->SetProgress(0);
    auto back = qScopeGuard([&] {
        recomputeAll = false;
        // 101 closes the progress display.
        Marketplace->SetProgress(101);
        if (remembered > 0 && rows->recNo() != remembered)
            rows->setRecNo(remembered);
        service->EnableControls();
    });
    // Fixed before the walk, so rows a computation appends do not lengthen it.
    const int count = rows->recordCount();
    for (rows->first(); !rows->eof(); rows->next()) {
        for (QVField* f : named) {
            // Tested before each field and not once per row, in case the previous OnFieldChange
            // ended the edit.
            if (!rows->editing())
                rows->edit();
            OnFieldChange(f);
        }
        // Row 50 of 200 gives 25. The product is taken in 64 bits, since recNo times 100 could
        // overflow an int in a very large table.
        Marketplace->SetProgress(count ? int(qint64(rows->recNo()) * 100 / count) : 100);
        if (rows->recNo() >= count)
            break;
    }
}
