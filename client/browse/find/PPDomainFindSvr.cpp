/*
 * Runs a search page made of one main data set and its details. Open reads the definition, creates
 * a service per DATASET node, gives them to the page frame and then attaches a listener to each.
 * Changes of the main data set arrive through its listener at MaindsRecChanged, which passes
 * values of the current row to the details, retrieves them and reports the selected IDs to the
 * menus. The shared busy_ flag silences that path while a retrieval, a print or a broadcast moves
 * the main cursor. Commands act on the main data set, and mainIndex_ links the services, listeners
 * and definition nodes.
 */
#include "client/browse/find/PPDomainFindSvr.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPGlobleCommands.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/QVECTools.h"
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPSheet.h"
#include "client/browse/find/TPPFrameDomainFind.h"
#include "core/base/PCStringList.h"
#include "core/data/PCDataSet.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kMenuERI = QStringLiteral("_PP.FND.REQMTB");
const QString kMenuAction = QStringLiteral("DEFAULT");

PPDomainMenuAndToolBarSvr* menus() {
    return PPDomainMenuAndToolBarSvr::current();
}

// Null while there is no marketplace or presentation manager; the menu calls receive that null as
// it is.
PPService* globalCommands() {
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    return pp ? pp->GlobleCommandSvr : nullptr;
}

bool isDataSetNode(const XMLNode& node) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String("DATASET");
}

// The index-th DATASET child (from 0), other children not counted.
XMLNode dataSetChild(const XMLNode& dataSets, int index) {
    if (!dataSets || index < 0)
        return XMLNode();
    // The index counts down on DATASET nodes alone, because the test before it stops the
    // evaluation for others. With index 1 the first DATASET lowers it to 0 and the second one is
    // returned.
    for (XMLNode child = dataSets.FirstChild(); child; child = child.NextSibling())
        if (isDataSetNode(child) && index-- == 0)
            return child;
    return XMLNode();
}

// A trimmed definition number; any other text raises the platform's conversion error.
int wholeNumber(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw VariantConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

} // namespace

// The end of a mark sets the flag to false instead of restoring its earlier value, so one mark
// must not be opened inside another: the inner one would end the outer one's protection.
class PPDomainFindSvr::BusyMark {
public:
    explicit BusyMark(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyMark() { busy_ = false; }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

private:
    bool& busy_;
};

PPFindSvrDataSetEventListener::PPFindSvrDataSetEventListener(PPDomainFindSvr* findSvr, int index)
    : PPDataSetEventListener(nullptr, QString()), index_(index), findSvr_(findSvr) {}

// The main index is asked for at each event, not stored, so a listener on a detail ignores double
// clicks. A node without DOUBLECLICKCMD runs nothing.
void PPFindSvrDataSetEventListener::dblClickRecord(QVField*) {
    if (!findSvr_ || index_ != findSvr_->GetMainIndex())
        return;
    const XMLNode node = findSvr_->GetDSXMLNodeByIndex(index_);
    const QString verb = node ? qv::trimStr(node.Attributes(QStringLiteral("DOUBLECLICKCMD"))) : QString();
    if (!verb.isEmpty())
        if (PPDomainMenuAndToolBarSvr* m = menus())
            m->ExecuteCommand(verb);
}

// Detail changes stop here; otherwise retrieving a detail from MaindsRecChanged would start the
// same pass again.
void PPFindSvrDataSetEventListener::dataChange(QVField*) {
    if (findSvr_ && index_ == findSvr_->GetMainIndex())
        findSvr_->MaindsRecChanged();
}

// The untyped sheet pointer is read as a PPSheetHost, so callers must convert from exactly that
// type to void*. The checked cast afterwards yields null for a host of another kind, and the
// constructor then throws before a page is opened.
PPDomainFindSvr::PPDomainFindSvr(PPEntity* entity, const QString& code, void* sheet)
    : PPServiceVisible(entity, code, sheet), sheet_(qobject_cast<PPDomainSheetSvr*>(static_cast<PPSheetHost*>(sheet))) {
    ServiceOption = 4;
    if (!sheet_)
        throw Exception(QStringLiteral("没有页面"));
    tabSheet_ = sheet_->OpenTabSheet();
    frame_.reset(new TPPFrameDomainFind);
    auto* layout = new QVBoxLayout(tabSheet_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_.get());
    SetParentControl(tabSheet_.data());
}

PPDomainFindSvr::~PPDomainFindSvr() {
    // A page closed while it is the active one leaves no menu behind that would still run this
    // service's verbs.
    if (Active)
        PPRunUserAction([this] { PageDeactive(); });
    frame_.reset();
    if (tabSheet_ && sheet_)
        sheet_->CloseTabSheet(tabSheet_);
    // Removing from the back fixes the order of destruction, which the vector's own clean-up would
    // leave unspecified.
    while (!dataSets_.empty())
        dataSets_.pop_back();
    listeners_.clear();
}

// The opened mark is set only at the very end, so an Open that throws can be called again. The ERI
// and action are stored before anything can fail, and a second attempt overwrites them.
void PPDomainFindSvr::Open(const QString& eri, const QString& action) {
    if (opened_)
        return;
    findERI_ = eri;
    action_ = action;
    PPEntity* entity = Marketplace ? Marketplace->GetEntityByERI(eri) : nullptr;
    if (!entity)
        throw Exception(QStringLiteral("错误ERI") + eri);
    PCAttributeDef* def = entity->GetAttDefByCode(eri);
    PCActionDef* actionDef = def ? def->GetActionDef(action) : nullptr;
    // A missing definition, action or DATASETS node is no error: the page then opens without data
    // sets.
    const XMLNode dataSets = actionDef ? actionDef->GetOverideByPath(QStringLiteral("DATASETS")) : XMLNode();
    const QString mainIndex = dataSets ? qv::trimStr(dataSets.Attributes(QStringLiteral("MAINDSINDEX"))) : QString();
    // MAINDSINDEX counts from 1 and the member from 0, so "2" becomes 1 and a missing attribute
    // means the first data set. A number outside the list leaves the page without a main data set,
    // which the users of GetCurDataSetSvr check for.
    mainIndex_ = mainIndex.isEmpty() ? 0 : wholeNumber(mainIndex) - 1;

    // The services are collected here first, so an error in a later node destroys the new ones and
    // leaves dataSets_ as it was.
    std::vector<DataSetEntry> made;
    for (XMLNode node = dataSets ? dataSets.FirstChild() : XMLNode(); node; node = node.NextSibling()) {
        if (!isDataSetNode(node))
            continue;
        const QString dsERI = PCTools::GetFullERI(eri, node.Attributes(QStringLiteral("ERI")));
        PPEntity* dsEntity = Marketplace->GetEntityByERI(dsERI);
        if (!dsEntity)
            throw Exception(QStringLiteral("错误ERI") + dsERI);
        // Owned as a plain attribute until the cast has succeeded, so an object of the wrong kind
        // is destroyed when the exception leaves.
        std::unique_ptr<PPAttribute> att(dsEntity->CreateAtt(dsERI, nullptr));
        auto* service = qobject_cast<PPDomainDataSetSvr*>(att.get());
        if (!service)
            throw Exception(QStringLiteral("错误ERI") + dsERI);
        att.release();
        made.push_back({node.Attributes(QStringLiteral("TITLE")), node.Attributes(QStringLiteral("PRINTFORMATS")),
                        std::unique_ptr<PPDomainDataSetSvr>(service)});
        const QString path = node.Attributes(QStringLiteral("PATH"));
        // The raw pointer stays valid after the push and when the vector grows, since only the
        // owning pointers move, not the services.
        service->SetFormatPath(path);
        service->SetAliasPath(path);
        service->ALIASES = node.Attributes(QStringLiteral("ALIASES"));
        service->FORMATS = node.Attributes(QStringLiteral("FORMATS"));
        service->SetCurAlias(node.Attributes(QStringLiteral("DEFAULTALIAS")));
        service->SetCurFormatCode(node.Attributes(QStringLiteral("DEFAULTFORMAT")));
    }
    // What an earlier opening that failed half-way left goes first: the frames let go of the old
    // services before those go.
    if (!frame_)
        throw Exception(QStringLiteral("没有页面"));
    frame_->ClearDataSets();
    listeners_.clear();
    dataSets_ = std::move(made);
    std::vector<std::pair<QString, PPDomainDataSetSvr*>> shown;
    for (const DataSetEntry& e : dataSets_)
        shown.emplace_back(e.title, e.service.get());
    frame_->ShowDataSets(shown);
    for (const DataSetEntry& e : dataSets_) {
        e.service->RestoreDefaultFormat();
        e.service->RestoreDefaultAlias();
    }
    // The listeners come after the default formats and aliases are restored, so changes raised by
    // that set-up do not reach MaindsRecChanged through them. Each listener's index is its
    // service's place in dataSets_.
    for (std::size_t i = 0; i < dataSets_.size(); ++i) {
        listeners_.push_back(std::make_unique<PPFindSvrDataSetEventListener>(this, int(i)));
        listeners_.back()->setDataSetSvr(dataSets_[i].service.get());
    }
    if (tabSheet_ && sheet_ && sheet_->GetWindow()) {
        QTabWidget* tabs = sheet_->GetWindow()->PageControl1;
        tabs->setTabText(tabs->indexOf(tabSheet_), Marketplace->Translate(def ? def->GetAttName() : QString(), eri));
    }
    opened_ = true;
}

void PPDomainFindSvr::ExeCommand(PPCommand* command, PPDataPack*) {
    if (!command)
        return;
    // Opening stands outside the try block, so its errors go on to the caller, while platform
    // exceptions from the other verbs are logged and shown here. On an opened service Open returns
    // at once and the command just brings the page to the front.
    if (command->IsSameVerb(QStringLiteral("FndOpen"))) {
        Open(command->DomainERI, command->ActionCode);
        if (tabSheet_ && sheet_)
            sheet_->SetActivePage(tabSheet_);
        return;
    }
    try {
        exeCommand(command);
    } catch (Exception& error) {
        Marketplace->LogException(error);
        Marketplace->ShowSysMessage(error);
    }
}

void PPDomainFindSvr::exeCommand(PPCommand* command) {
    PPDomainDataSetSvr* main = GetCurDataSetSvr();
    if (command->IsSameVerb(QStringLiteral("FndRetrieve"))) {
        Retrieve(true);
    } else if (command->IsSameVerb(QStringLiteral("FndFresh"))) {
        Retrieve(false);
    } else if (command->IsSameVerb(QStringLiteral("FndOrder"))) {
        if (main)
            main->PromptSort();
    } else if (command->IsSameVerb(QStringLiteral("FndSaveAS")) || command->IsSameVerb(QStringLiteral("FndPrint")) ||
               command->IsSameVerb(QStringLiteral("FndPrintShowDialog")) ||
               command->IsSameVerb(QStringLiteral("FndPrintPreview"))) {
        printVerb(command);
    } else if (command->IsSameVerb(QStringLiteral("FndSetFormat"))) {
        if (!main || qv::trimStr(main->FORMATS).isEmpty())
            return;
        const QString code = main->PromptForFormat(main->FORMATS);
        if (code.isEmpty())
            return;
        // A format of another kind (the list's cards for its grid) comes without a host: it
        // takes the page's.
        QWidget* host = main->GetControl();
        // The host was read before this call because GetControl may answer for the new format
        // afterwards. The comparison below then moves the host over only when the new format does
        // not already have it.
        main->SetCurFormatCode(code);
        if (host && main->GetFormat() && main->GetControl() != host)
            main->SetControl(host);
    } else if (command->IsSameVerb(QStringLiteral("FndColumnFiltering"))) {
        if (TPPFrameDomainFindDataSet* first = frame_ ? frame_->GetDataSetFrame(0) : nullptr)
            first->SetColumnFiltering(!first->GetColumnFiltering());
    }
}

void PPDomainFindSvr::printVerb(PPCommand* command) {
    PPDomainDataSetSvr* main = GetCurDataSetSvr();
    const QString formats = mainPrintFormats();
    if (!main || qv::trimStr(formats).isEmpty())
        return;
    // The mark covers the format prompt and the output, so row changes of the main data set during
    // either do not retrieve the details each time.
    BusyMark busy(busy_);
    const QString format = main->PromptForFormat(formats);
    if (format.isEmpty())
        return;
    if (command->IsSameVerb(QStringLiteral("FndSaveAS"))) {
        QString fileName;
        main->SaveAs(format, fileName);
    } else if (command->IsSameVerb(QStringLiteral("FndPrint"))) {
        main->Print(format, false);
    } else if (command->IsSameVerb(QStringLiteral("FndPrintShowDialog"))) {
        main->Print(format, true);
    } else {
        // exeCommand passes on four verbs, and three are handled above, so what remains is
        // FndPrintPreview.
        main->PrintPreview(format);
    }
}

// A verb not named here keeps its EnabledState. The print verbs are enabled under the same
// condition printVerb checks before it acts, so both places must change together.
void PPDomainFindSvr::UpdCommand(PPCommand* command) {
    if (!command)
        return;
    PPDomainDataSetSvr* main = GetCurDataSetSvr();
    if (command->IsSameVerb(QStringLiteral("GMTFndOpen")) || command->IsSameVerb(QStringLiteral("FndRetrieve")) ||
        command->IsSameVerb(QStringLiteral("FndReFresh")))
        command->EnabledState = true;
    else if (command->IsSameVerb(QStringLiteral("FndResOrder")))
        command->EnabledState = main != nullptr;
    else if (command->IsSameVerb(QStringLiteral("FndSaveAS")) || command->IsSameVerb(QStringLiteral("FndPrint")) ||
             command->IsSameVerb(QStringLiteral("FndPrintShowDialog")) ||
             command->IsSameVerb(QStringLiteral("FndPrintPreview")))
        command->EnabledState = main && !qv::trimStr(mainPrintFormats()).isEmpty();
    else if (command->IsSameVerb(QStringLiteral("FndSetFormat")))
        command->EnabledState = main && !qv::trimStr(main->FORMATS).isEmpty();
}

// The find menu appears even before Open, when there is no ERI and so no node. The main data set's
// own menu needs both MENUERI and MENUACTION.
void PPDomainFindSvr::PageActive() {
    PPDomainMenuAndToolBarSvr* m = menus();
    if (m)
        m->ShowMenuAndToolBar(kMenuERI, kMenuAction, this, this, 10);
    const XMLNode node = GetDSXMLNodeByIndex(mainIndex_);
    if (!node)
        return;
    const QString menuERI = PCTools::GetFullERI(findERI_, node.Attributes(QStringLiteral("MENUERI")));
    const QString menuAction = node.Attributes(QStringLiteral("MENUACTION"));
    if (!menuERI.isEmpty() && !menuAction.isEmpty()) {
        if (m)
            m->ShowMenuAndToolBar(menuERI, menuAction, this, globalCommands(), 1);
        PPDomainDataSetSvr* main = GetCurDataSetSvr();
        // This report does not depend on the busy mark, so the menu just shown learns the
        // selection even when the call below returns early.
        if (main && main->GetDataSet() && main->GetDataSet()->GetDS() && main->GetDataSet()->GetDS()->active())
            reportSelectedIDs(true);
    }
    // Returning to the page therefore retrieves the details again, using the row the main data set
    // is on now.
    MaindsRecChanged();
}

// Each menu is hidden with the same ERI, action and service arguments PageActive showed it with; a
// change to one method needs the same change in the other. The destructor calls this too, while
// the find ERI and main index still exist.
void PPDomainFindSvr::PageDeactive() {
    PPDomainMenuAndToolBarSvr* m = menus();
    if (!m)
        return;
    m->HideMenuAndToolBar(kMenuERI, kMenuAction, this, this);
    const XMLNode node = GetDSXMLNodeByIndex(mainIndex_);
    if (node && !node.Attributes(QStringLiteral("MENUERI")).isEmpty() &&
        !node.Attributes(QStringLiteral("MENUACTION")).isEmpty())
        m->HideMenuAndToolBar(PCTools::GetFullERI(findERI_, node.Attributes(QStringLiteral("MENUERI"))),
                              node.Attributes(QStringLiteral("MENUACTION")), this, globalCommands());
}

void PPDomainFindSvr::PrepareSelectedIDs(PPDataPack* packet) {
    if (!packet)
        return;
    // The source is set in every case; the selected IDs are added only when the main data set has
    // a menu of its own.
    packet->SetSource(this, findERI_, action_);
    const XMLNode node = GetDSXMLNodeByIndex(mainIndex_);
    PPDomainDataSetSvr* main = GetCurDataSetSvr();
    if (node && main && !node.Attributes(QStringLiteral("MENUERI")).isEmpty() &&
        !node.Attributes(QStringLiteral("MENUACTION")).isEmpty())
        packet->SetIDsOfERI(findERI_, main->GetSelectedIDs());
}

void PPDomainFindSvr::BroadcastMsg(PPDataPack* packet) {
    if (!packet)
        return;
    const QString source = qv::upTrim(PCTools::EntityERI(packet->SourceERI));
    // Skips a data set of another entity or one without rows. The entity ERIs are compared trimmed
    // and in upper case, so differences in case or outer spaces do not matter.
    const auto update = [&](PPDomainDataSetSvr* service) {
        if (!service || !service->GetEntity() || qv::upTrim(service->GetEntity()->GetERI()) != source ||
            !service->GetHasData())
            return;
        // The packet walks the rows; the user's row is put back, and the one change it made is
        // told once, when the controls come on again.
        service->DisableControls();
        // The guard lives inside the try block, so on both ways out the row is back before
        // EnableControls runs and the controls never come on at a row the packet was passing.
        try {
            QVWalkGuard keep(service->GetDataSet()->GetDS());
            packet->UpdateDS(service, false);
        } catch (...) {
            service->EnableControls();
            throw;
        }
        service->EnableControls();
    };
    // The main data set last; when the record its cursor is on is another one afterwards (its own
    // went), the details follow the new one, taking back what the packet did to them.
    for (int i = 0; i < GetDataSetCount(); ++i)
        if (i != mainIndex_)
            update(GetDataSetSvr(i));
    PPDomainDataSetSvr* main = GetCurDataSetSvr();
    if (!main)
        return;
    // An empty ID stands for no table, a closed one, no rows or no key field. Deleting the only
    // record, say 17, thus changes the ID from "17" to empty, and the details are cleared.
    const auto currentID = [main]() -> QString {
        PCDataSet* data = main->GetDataSet();
        QVTable* table = data ? data->GetDS() : nullptr;
        if (!table || !table->active() || table->recordCount() == 0)
            return QString();
        QVField* key = table->findField(data->GetIDCols());
        return key ? key->asString() : QString();
    };
    const QString before = currentID();
    {
        BusyMark busy(busy_);
        update(main);
    }
    // If the cursor was on 17 and that record went, it now stands on another, say 18, and the
    // details are retrieved for it. If 17 only changed its status the IDs are equal, and the
    // details keep what the packet gave them.
    if (currentID() != before)
        MaindsRecChanged();
}

bool PPDomainFindSvr::HasRequirement(const QString& eri) {
    return qv::upTrim(eri) == qv::upTrim(findERI_);
}

PPDomainDataSetSvr* PPDomainFindSvr::GetDataSetSvr(int index) const {
    return index >= 0 && index < GetDataSetCount() ? dataSets_[std::size_t(index)].service.get() : nullptr;
}

QString PPDomainFindSvr::GetDataSetTitle(int index) const {
    return index >= 0 && index < GetDataSetCount() ? dataSets_[std::size_t(index)].title : QString();
}

XMLNode PPDomainFindSvr::GetDSXMLNodeByIndex(int index) {
    // The definition is looked up anew on each call; before Open the find ERI is empty and the
    // answer is no node.
    PPEntity* entity = Marketplace && !findERI_.isEmpty() ? Marketplace->GetEntityByERI(findERI_) : nullptr;
    PCAttributeDef* def = entity ? entity->GetAttDefByCode(findERI_) : nullptr;
    return def ? dataSetChild(def->getSubDefNode(QStringLiteral("DATASETS")), index) : XMLNode();
}

void PPDomainFindSvr::Retrieve(bool prompt) {
    // The controls come on again last, whichever way the retrieval ends. Their coming on is a
    // change of the main data set too; the details have followed its record just before, so that
    // change is not followed a second time (nor can its error escape the clean-up).
    struct ControlsOff {
        PPDomainFindSvr& find;
        explicit ControlsOff(PPDomainFindSvr& f) : find(f) {
            for (const DataSetEntry& e : find.dataSets_)
                e.service->DisableControls();
        }
        ~ControlsOff() {
            // The mark has to stand before the first EnableControls, since the main data set's
            // change would otherwise start MaindsRecChanged from inside a destructor.
            BusyMark busy(find.busy_);
            for (const DataSetEntry& e : find.dataSets_)
                e.service->EnableControls();
        }
    };
    // Set before the controls go off, so row changes while the main data set fills do not each
    // retrieve the details.
    busy_ = true;
    ControlsOff off(*this);
    try {
        if (PPDomainDataSetSvr* main = GetCurDataSetSvr()) {
            if (prompt) {
                // An empty answer leaves the main data set's rows alone, but the details are still
                // brought up to date below.
                const QString conditions = qv::trimStr(main->PromptForConditions(false));
                if (!conditions.isEmpty())
                    main->Retrieve(conditions);
            } else {
                main->Retrieve();
            }
        }
    } catch (...) {
        // The flag must be cleared first, or MaindsRecChanged would return without doing anything.
        // The same order holds on the normal way out.
        busy_ = false;
        MaindsRecChanged();
        throw;
    }
    busy_ = false;
    MaindsRecChanged();
}

// Runs over the details in index order and reports the IDs last, once they match the main row. An
// error from a detail's retrieval goes on to the caller.
void PPDomainFindSvr::MaindsRecChanged() {
    if (busy_)
        return;
    PPDomainDataSetSvr* main = GetCurDataSetSvr();
    if (!main)
        return;
    const bool hasData = main->GetHasData();
    for (int i = 0; i < GetDataSetCount(); ++i) {
        if (i == mainIndex_)
            continue;
        PPDomainDataSetSvr* detail = GetDataSetSvr(i);
        // Without a main row there are no values to pass on, so each detail is emptied instead of
        // retrieved, also one without PARAMS.
        if (!hasData) {
            detail->clearRecords();
            continue;
        }
        const XMLNode node = GetDSXMLNodeByIndex(i);
        const QString params = node ? qv::trimStr(node.Attributes(QStringLiteral("PARAMS"))) : QString();
        // PARAMS holds items separated by "~", each a parameter name and a formula over the main
        // row. "P1=F1~P2=F2" sets P1 from F1 and P2 from F2 before the one retrieval below.
        PCStringList items(params, QStringLiteral("~"));
        // A detail without PARAMS does not depend on the main row, so it is not retrieved again
        // here.
        if (params.isEmpty() || items.Count() == 0)
            continue;
        PCDataSetParams* detailParams = detail->GetDataSet()->GetParams();
        for (int k = 0; k < items.Count(); ++k) {
            const QString item = items.Strings(k);
            // Only the first equals sign separates, so "A=B=C" gives the name A and the formula
            // "B=C".
            const int eq = item.indexOf(QLatin1Char('='));
            const QString name = qv::trimStr(eq < 0 ? item : item.left(eq));
            const QString formula = eq < 0 ? QString() : item.mid(eq + 1);
            detailParams->SetParams(name, VariantToStr(main->GetValues(formula)));
        }
        detail->Retrieve();
    }
    reportSelectedIDs(hasData);
}

// Without IDs the packet still goes out, with an empty list, so the menu service is also told when
// nothing is selected.
void PPDomainFindSvr::reportSelectedIDs(bool withIDs) {
    PPDataPack packet(dptEnvironment);
    packet.SetSource(this, findERI_, action_);
    PPDomainDataSetSvr* main = GetCurDataSetSvr();
    packet.SetIDsOfERI(findERI_, withIDs && main ? main->GetSelectedIDs() : QString());
    if (PPDomainMenuAndToolBarSvr* m = menus())
        m->EnvServiceIDChange(&packet);
}

QString PPDomainFindSvr::mainPrintFormats() const {
    // The main index comes from the definition and may lie outside the list; the print verbs then
    // find no formats and stay disabled.
    return mainIndex_ >= 0 && mainIndex_ < GetDataSetCount() ? dataSets_[std::size_t(mainIndex_)].printFormats
                                                             : QString();
}

namespace {

// Constructed during static initialisation, this object registers the service under its class
// name, so the string is what other code must use to ask for it.
const PPClassRegistration registration("PPDomainFindSvr", PPMakeWithParam<PPDomainFindSvr>);

} // namespace
