/*
 * Shows the rows of one data-set service in the page's shared grid and turns user gestures on them
 * into commands, jumps and menu updates. An item starts with its definition alone; the first
 * GetDataSetSvr call builds the service and attaches the listener, and SetVisible binds the
 * service to the grid and runs the default retrieval once. The listener then handles double clicks
 * and Ctrl clicks and reports row changes to the item. Navigators find another list through the
 * root and retrieve it with a borrowed parameter value. Menu commands and broadcast packets work
 * on the same service.
 */
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemDataSet.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormatEQGrid.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/QVECTools.h"
#include "client/base/shell/PPDomainGlobleCommandSvr.h"
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/browse/browser/PPDomainBrowserReqRes.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemRoot.h"
#include "client/browse/browser/PPDomainBrowserSvr.h"
#include "client/browse/browser/PPViewItemDetail.h"
#include "client/browse/browser/PPViewItemTimer.h"
#include "client/browse/browser/TPPFrameDomainBrowserRes.h"
#include "client/browse/browser/TPPFrameViewItemCondition.h"
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/gui/QVUserInteraction.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QGuiApplication>

namespace {

const QString kMenuERI = QStringLiteral("_PP.BWR.REQMTB");
const QString kMenuAction = QStringLiteral("DATASET");
constexpr int kMenuOrder = 1000;

PPDomainMenuAndToolBarSvr* menus() {
    return PPDomainMenuAndToolBarSvr::current();
}

// Null without a Marketplace or a presentation manager, or when GlobleCommandSvr is of another
// class.
PPService* globalCommands() {
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    return pp ? qobject_cast<PPDomainGlobleCommandSvr*>(pp->GlobleCommandSvr) : nullptr;
}

bool named(const XMLNode& node, const char* name) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

// A click outside any field gives an empty name, which a linker without FIELDS still accepts.
QString fieldName(QVField* field) {
    return field ? field->name() : QString();
}

} // namespace

// ---- navigator ----

PPDomainBrowserReqRes_ViewItemDataSetNavi::PPDomainBrowserReqRes_ViewItemDataSetNavi(
    PPDomainBrowserReqRes_ViewItemDataSet* owner, const XMLNode& node)
    : owner_(owner) {
    Param = node.Attributes(QStringLiteral("PARAM"));
    ValueExp = node.Attributes(QStringLiteral("VALUEEXP"));
    ViewID = node.Attributes(QStringLiteral("VIEWID"));
    Fields = node.Attributes(QStringLiteral("FIELDS"));
}

bool PPDomainBrowserReqRes_ViewItemDataSetNavi::HasField(const QString& name) const {
    if (Fields.isEmpty())
        return true;
    const QString wanted = qv::upTrim(name);
    // With FIELDS "code~Name" the field "NAME" matches the second entry, since both sides are
    // compared in upper case.
    for (const QString& entry : Fields.split(QLatin1Char('~')))
        if (qv::upTrim(entry) == wanted)
            return true;
    return false;
}

void PPDomainBrowserReqRes_ViewItemDataSetNavi::Navigate() {
    PPDomainDataSetSvr* source = owner_->GetDataSetSvr();
    if (!source)
        return;
    // Selected record numbers come as one text: "5~7~9" gives three entries, and the cursor moves
    // to record 5.
    const QStringList recNos = source->GetSelectedRecNo().split(QLatin1Char('~'), Qt::SkipEmptyParts);
    if (recNos.isEmpty())
        return;
    // The cursor must move before the expressions below are evaluated, or they would take their
    // values from whichever row was current.
    source->GetDataSet()->GetDS()->setRecNo(qv::trimStr(recNos.first()).toInt());
    const QString value = VariantToStr(source->GetValues(ValueExp));
    const QString viewID = source->ReplaceSysValue(ViewID);
    const QString param = source->ReplaceSysValue(Param);
    // A blank value ends the jump before the target is looked up, so no service is made for it.
    if (qv::trimStr(value).isEmpty())
        return;
    PPDomainBrowserReqRes_ViewItem* root = owner_->GetRequirement()->GetRoot();
    // The cast gives null for a missing root, an unknown ID and an item of another class alike, so
    // one test covers the three.
    auto* target = qobject_cast<PPDomainBrowserReqRes_ViewItemDataSet*>(root ? root->FindItemByID(viewID) : nullptr);
    if (!target)
        return;
    // This may be the first use of the target, in which case its service is built here and an
    // error of that goes to the caller.
    PPDomainDataSetSvr* service = target->GetDataSetSvr();
    PCDataSetParams* params = service->GetDataSet()->GetParams();
    // The whole parameter text is saved, not just the one value, so both exits below can put back
    // exactly what was there.
    const QString saved = params->GetParamsStr();
    // The target goes back to the aliases of its definition and keeps them after the jump; the
    // restore below covers the parameters alone.
    service->SetCurAlias(target->GetAliases());
    params->SetParams(param, value);
    try {
        service->Retrieve();
    } catch (...) {
        // A failed retrieval must not leave the borrowed value behind, as later refreshes of the
        // target would use it too.
        params->SetParamsStr(saved);
        throw;
    }
    params->SetParamsStr(saved);
    // Focus moves after rows have arrived, so an empty result leaves the user on the source list.
    if (service->GetHasData()) {
        target->FocusItem(target);
    } else {
        QVUserInteraction::current().beep();
        QVUserInteraction::current().beep();
    }
}

// ---- listener ----

PPDomainBrowserDataSetEventListener::PPDomainBrowserDataSetEventListener(PPDomainBrowserReqRes_ViewItemDataSet* item)
    : PPDataSetEventListener(nullptr, QString()), item_(item) {}

void PPDomainBrowserDataSetEventListener::dataChange(QVField* field) {
    PPDomainDataSetSvr* service = getDataSetSvr();
    // A null field marks a change of record; a change of a single field is not reported. Changes
    // made while the controls are disabled are skipped too, so the bulk update in BroadcastMsg
    // does not report row by row.
    if (service && service->GetHasData() && !field && !service->GetControlsDisabled())
        item_->RecordChange();
}

// Runs each COMMANDS element that applies, not just the first. The DOUBLECLICKCMD verb is a
// fallback, posted when none of them ran and at least one record is selected.
void PPDomainBrowserDataSetEventListener::dblClickRecord(QVField* field) {
    PPDomainDataSetSvr* service = getDataSetSvr();
    if (!service)
        return;
    bool ran = false;
    if (PCXML* definition = item_->GetDoubleClick()) {
        const XMLNode root = definition->DocumentElement();
        for (XMLNode commands = root.FirstChild(); commands; commands = commands.NextSibling()) {
            if (!commands.IsElement() || commands.NodeName() != QLatin1String("COMMANDS"))
                continue;
            const QString condition = commands.Attributes(QStringLiteral("CONDITION"));
            // FIELD wins over FIELDS, and either may hold several names parted by a tilde.
            QString fields = commands.Attributes(QStringLiteral("FIELD"));
            if (qv::trimStr(fields).isEmpty())
                fields = commands.Attributes(QStringLiteral("FIELDS"));
            bool applies = qv::trimStr(condition).isEmpty() || service->GetValues(condition).toBool();
            // A field list narrows the condition further. With "A~B" a double click on field b
            // applies, while one on C, or one without a field, does not.
            if (applies && !qv::trimStr(fields).isEmpty()) {
                applies = false;
                if (field)
                    for (const QString& entry : fields.split(QLatin1Char('~')))
                        if (qv::upTrim(entry) == qv::upTrim(field->name()))
                            applies = true;
            }
            if (!applies)
                continue;
            const QString id = VariantToStr(service->GetValues(commands.Attributes(QStringLiteral("IDEXP"))));
            const QString eri = item_->GetFullERI(commands.Attributes(QStringLiteral("ERI")));
            // An element without an ID or ERI is passed over without setting ran, so the fallback
            // command can still fire.
            if (qv::trimStr(id).isEmpty() || eri.isEmpty())
                continue;
            PPDomainBrowserSvr* browser = item_->GetRequirement()->GetBrowserSvr();
            PPDataPack packet(dptCommand);
            packet.SetSource(browser ? browser->GetSheetSvr() : nullptr, eri, QString());
            packet.SetIDsOfERI(eri, qv::trimStr(id));
            Marketplace->ExeGlobleCommand(browser ? browser->GetSheetSvr() : nullptr, commands, &packet);
            ran = true;
        }
    }
    if (!ran && !item_->GetDoubleClickCmd().isEmpty() && !qv::trimStr(service->GetSelectedIDs()).isEmpty())
        if (PPDomainMenuAndToolBarSvr* m = menus())
            m->PostCommand(item_->GetDoubleClickCmd());
}

void PPDomainBrowserDataSetEventListener::keyDown(const QString& column, unsigned short& key,
                                                  Qt::KeyboardModifiers shift, bool&) {
    constexpr unsigned short enter = 13;
    PPDomainDataSetSvr* service = getDataSetSvr();
    // With a modifier held, on an editable list or on one without rows, the method returns with
    // the key unchanged.
    if (key != enter || (shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) || !service ||
        !service->GetReadOnly() || !service->GetHasData())
        return;
    QVTable* rows = service->GetDataSet() ? service->GetDataSet()->GetDS() : nullptr;
    if (!rows || !rows->active() || rows->isEmpty())
        return;
    // The row under the cursor is the one opened, as the click before a double click selects it.
    if (qv::trimStr(service->GetSelectedIDs()).isEmpty())
        service->SetSelectedRecNo(QString::number(rows->recNo()));
    // The key is cleared before the record is opened, so it counts as used even if a command
    // throws.
    key = 0;
    // Without a column no field is passed, and COMMANDS elements with a field list then do not
    // apply.
    dblClickRecord(column.isEmpty() ? nullptr : rows->findField(column));
}

// This event carries no modifiers, so the keyboard state is read at this moment and then judged by
// the same test as in cellClick.
void PPDomainBrowserDataSetEventListener::ClickRecord(QVField* field) {
    cellClick(field, false, QGuiApplication::keyboardModifiers());
}

void PPDomainBrowserDataSetEventListener::cellClick(QVField* field, bool flag, Qt::KeyboardModifiers shift) {
    if (item_->GetLinkers().empty() || !(shift & Qt::ControlModifier) || flag)
        return;
    // Each linker that accepts the field navigates, in the order of the definition; the loop does
    // not stop at the first.
    for (const auto& linker : item_->GetLinkers())
        if (linker->HasField(fieldName(field)))
            linker->Navigate();
}

// ---- item ----

PPDomainBrowserReqRes_ViewItemDataSet::PPDomainBrowserReqRes_ViewItemDataSet(PPDomainBrowserReqRes* requirement,
                                                                             PPDomainBrowserReqRes_ViewItem* parent,
                                                                             const XMLNode& node)
    : PPDomainBrowserReqRes_ViewItem(requirement, parent, node),
      timers_(std::make_unique<PCSet<PPViewItemTimer>>(true)) {
    eri_ = node.Attributes(QStringLiteral("ERI"));
    // The menu ERI is completed at once from REFERI, which the base constructor has already read.
    // The data-set ERI above stays as written until CreateDataSetSvr completes it.
    menuERI_ = GetFullERI(node.Attributes(QStringLiteral("MENUERI")));
    menuAction_ = node.Attributes(QStringLiteral("MENUACTION"));
    aliases_ = node.Attributes(QStringLiteral("ALIASES"));
    formates_ = node.Attributes(QStringLiteral("FORMATES"));
    showCondFrm_ = qv::upTrim(node.Attributes(QStringLiteral("SHOWCONDFRM"))) == QLatin1String("TRUE");
    printFormats_ = qv::trimStr(node.Attributes(QStringLiteral("PRINTFORMATS")));
    path_ = qv::trimStr(node.Attributes(QStringLiteral("PATH")));
    params_ = node.Attributes(QStringLiteral("PARAMS"));
    doubleClickCmd_ = qv::trimStr(node.Attributes(QStringLiteral("DOUBLECLICKCMD")));
    bool detailSeen = false;
    // The children receive a pointer to an item still under construction. A virtual call made
    // through it now reaches this class's version, not that of a derived class.
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling()) {
        if (named(child, "TIMER")) {
            auto* timer = new PPViewItemTimer(this, child);
            timers_->Add(timer->GetObjectIDStr(), timer);
        } else if (named(child, "LINKER")) {
            linkers_.push_back(std::make_unique<PPDomainBrowserReqRes_ViewItemDataSetNavi>(this, child));
        } else if (named(child, "NEXT")) {
            // A repeated NEXT or PRE replaces the earlier one, so the last wins; LINKER elements
            // add up, and for DETAIL the first wins.
            next_ = std::make_unique<PPDomainBrowserReqRes_ViewItemDataSetNavi>(this, child);
        } else if (named(child, "PRE")) {
            pre_ = std::make_unique<PPDomainBrowserReqRes_ViewItemDataSetNavi>(this, child);
        } else if (named(child, "DOUBLECLICK")) {
            // The element is parsed again as a document of its own, so its document element is
            // DOUBLECLICK and the COMMANDS elements are direct children of that.
            doubleClick_ = std::make_unique<PCXML>(child.XML());
        } else if (named(child, "DETAIL") && !detailSeen) {
            detail_ = child;
            detailSeen = true;
            detailPane_ = std::make_unique<PPViewItemDetail>(this, child);
        }
    }
}

PPDomainBrowserReqRes_ViewItemDataSet::~PPDomainBrowserReqRes_ViewItemDataSet() {
    // The order is spelled out because the default, the reverse of the declarations, would destroy
    // the service before its listener and the timers last of all. Timers are built with a pointer
    // to this item, so they go while its other parts still exist.
    timers_->FreeAll();
    detailPane_.reset();
    listener_.reset();
    service_.reset();
    condition_.reset();
    linkers_.clear();
    pre_.reset();
    next_.reset();
    timers_.reset();
    doubleClick_.reset();
}

TPPFrameViewItemCondition* PPDomainBrowserReqRes_ViewItemDataSet::GetConditionBar() const {
    return condition_.get();
}

PPDomainDataSetSvr* PPDomainBrowserReqRes_ViewItemDataSet::GetDataSetSvr() {
    // An override of CreateDataSetSvr has to fill service_; if it does not, the result is null and
    // the next call tries again.
    if (!service_)
        CreateDataSetSvr();
    return service_.get();
}

// Either leaves a complete service with its listener attached, or clears what it had built and
// throws, so a later GetDataSetSvr starts afresh.
void PPDomainBrowserReqRes_ViewItemDataSet::CreateDataSetSvr() {
    try {
        const QString eri = PCTools::GetFullERI(GetRefERI(), eri_);
        PPEntity* entity = Marketplace ? Marketplace->GetEntityByERI(eri) : nullptr;
        if (!entity)
            throw PCException(3, eri, QStringLiteral("PPDomainBrowserReqRes_ViewItemDataSet"),
                              QStringLiteral("错误ERI") + eri);
        listener_ = std::make_unique<PPDomainBrowserDataSetEventListener>(this);
        // The new attribute is held by a smart pointer until its class is known, so one that is no
        // data set is freed when the exception leaves.
        std::unique_ptr<PPAttribute> att(entity->CreateAtt(PCTools::ERIAttCode(eri), nullptr));
        auto* service = qobject_cast<PPDomainDataSetSvr*>(att.get());
        if (!service)
            throw PCException(3, eri, QStringLiteral("PPDomainBrowserReqRes_ViewItemDataSet"),
                              eri + QStringLiteral(" 不是数据集"));
        // The cast above has proved the class, so a static cast is enough while ownership moves to
        // service_.
        service_.reset(static_cast<PPDomainDataSetSvr*>(att.release()));
        service_->ALIASES = aliases_;
        service_->FORMATS = formates_;
        service_->SetCurAlias(aliases_);
        service_->SetCurFormatCode(formates_);
        service_->PRINTFORMATS = printFormats_;
        if (showCondFrm_) {
            // The bar is made without a parent; SetVisible hands it to the frame when the list is
            // shown.
            condition_.reset(new TPPFrameViewItemCondition(nullptr));
            condition_->AttachDataSetSvr(service_.get());
        }
        // The user's aliases and formats get separate paths. With the relative ERI R and PATH X
        // they are "R:Alias_X" and "R:Format_X", so lists that share both R and X also share these
        // paths.
        const QString relative = PCTools::GetRelativeEntityERI(GetRefERI());
        service_->SetAliasPath(relative + QStringLiteral(":Alias_") + path_);
        service_->SetFormatPath(relative + QStringLiteral(":Format_") + path_);
        if (!params_.isEmpty()) {
            // PARAMS holds name and expression pairs parted by a tilde. Each expression is
            // evaluated once, here, so the parameter holds that result and does not follow later
            // changes of what the expression refers to.
            PCStringList pairs(params_, QStringLiteral("~"));
            for (int i = 0; i < pairs.Count(); ++i) {
                const QString name = pairs.Names(i);
                service_->GetDataSet()->GetParams()->SetParams(
                    name, VariantToStr(service_->GetValues(pairs.ValueFromIndex(i))));
            }
        }
        // Attached last, so the listener passes none of the setup above on to the item.
        listener_->setDataSetSvr(service_.get());
    } catch (...) {
        // The bar is attached to the service, so it goes first; clearing service_ is what makes
        // the next GetDataSetSvr try again.
        condition_.reset();
        service_.reset();
        listener_.reset();
        throw;
    }
}

void PPDomainBrowserReqRes_ViewItemDataSet::showMenus(bool show) {
    PPDomainMenuAndToolBarSvr* m = menus();
    PPDomainBrowserSvr* browser = requirement_->GetBrowserSvr();
    if (!m)
        return;
    // A menu of the item's own needs both its ERI and its action; with one of them missing just
    // the shared menu is used.
    const bool own = !menuERI_.isEmpty() && !menuAction_.isEmpty();
    if (show) {
        m->ShowMenuAndToolBar(kMenuERI, kMenuAction, browser, browser, kMenuOrder);
        if (own)
            m->ShowMenuAndToolBar(menuERI_, menuAction_, browser, globalCommands(), 1);
    } else {
        // Hiding passes the same ERI, action and services as showing, so a change to one branch
        // belongs in the other as well.
        m->HideMenuAndToolBar(kMenuERI, kMenuAction, browser, browser);
        if (own)
            m->HideMenuAndToolBar(menuERI_, menuAction_, browser, globalCommands());
    }
}

void PPDomainBrowserReqRes_ViewItemDataSet::adoptService(std::unique_ptr<PPDomainDataSetSvr> service) {
    service_ = std::move(service);
    listener_ = std::make_unique<PPDomainBrowserDataSetEventListener>(this);
}

void PPDomainBrowserReqRes_ViewItemDataSet::attachListener() {
    if (listener_ && service_)
        listener_->setDataSetSvr(service_.get());
}

// The packet is sent even when no ID can be found. It then names just the source, which still
// tells the menus which list is in front.
void PPDomainBrowserReqRes_ViewItemDataSet::reportRecord(int panel) {
    PPDataPack packet(dptEnvironment);
    packet.SetSource(requirement_->GetBrowserSvr(), GetRefERI(), GetRefAction());
    PCDataSet* dataSet = service_ ? service_->GetDataSet() : nullptr;
    QVTable* table = dataSet ? dataSet->GetDS() : nullptr;
    if (table && table->active()) {
        if (QVField* id = table->findField(qv::trimStr(dataSet->GetIDCols())))
            packet.SetIDsOfERI(GetRefERI(), id->asString());
    } else if (Marketplace) {
        // The status panel is cleared when no table is open; an open table without the ID field
        // leaves the text as it is.
        Marketplace->SetStatusMsg(panel, QString());
    }
    if (PPDomainMenuAndToolBarSvr* m = menus())
        m->EnvServiceIDChange(&packet);
}

// Alias 0000 is tried first and 000 after it. When neither has content nothing is retrieved, and
// the list waits for a command or a jump.
void PPDomainBrowserReqRes_ViewItemDataSet::retrieveDefault() {
    QString condition = service_->GetAliasContent(QStringLiteral("0000"));
    if (condition.isEmpty())
        condition = service_->GetAliasContent(QStringLiteral("000"));
    if (!condition.isEmpty())
        service_->Retrieve(condition);
}

void PPDomainBrowserReqRes_ViewItemDataSet::SetVisible(bool visible) {
    TPPFrameDomainBrowserRes* frame = requirement_->GetResFrame();
    PPDomainBrowserSvr* browser = requirement_->GetBrowserSvr();
    if (visible) {
        if (browser)
            browser->SetTabCaption(GetLabel());
        // On a page in the background the menus stay away; SetActive shows them when the page
        // comes to the front.
        if (browser && browser->isPageActive())
            showMenus(true);
        // Called for its effect: the lines below use service_ directly and need it to exist.
        GetDataSetSvr();
        if (PPEntity* entity = service_->GetEntity())
            entity->setCurDataSetSvr(service_.get());
        reportRecord(1);
        // A repeated call on a visible item renews the caption, menus and report but does not bind
        // the grid again.
        if (!GetVisible()) {
            if (!frame->Panel_Graph->isHidden())
                frame->Panel_Graph->hide();
            service_->SetControl(frame->cxGrid1);
            // The saved format and alias are restored before the first retrieval. The flag drops
            // before it as well, so a retrieval that fails is not repeated automatically the next
            // time the list is shown.
            if (firstSelect_) {
                service_->RestoreDefaultFormat();
                service_->RestoreDefaultAlias();
                firstSelect_ = false;
                retrieveDefault();
            }
            if (condition_)
                frame->SetTopControl(condition_.get());
        }
        // This stands outside the block above because a picture panel may have hidden the grid
        // while the item still counts as visible.
        if (frame->cxGrid1->isHidden())
            frame->cxGrid1->show();
    } else {
        // Another list may have put its own bar on top by now, so the bar is removed just when it
        // is still this item's.
        if (condition_ && frame->GetTopControl() == condition_.get())
            frame->SetTopControl(nullptr);
        showMenus(false);
        // The grid is shared by the page, so the service lets go of it. The member is tested
        // rather than GetDataSetSvr called, since hiding a list that was never opened must not
        // build a service.
        if (service_)
            service_->SetControl(nullptr);
    }
    if (detailPane_)
        detailPane_->ShowDetail(visible);
    // The flag changes last because the test above needs the previous state.
    PPDomainBrowserReqRes_ViewItem::SetVisible(visible);
}

void PPDomainBrowserReqRes_ViewItemDataSet::Idle() {
    if (detailPane_)
        detailPane_->FollowRecord();
}

// A list can take the focus even without rows, so the depth-first search ends here.
bool PPDomainBrowserReqRes_ViewItemDataSet::FocusFirst() {
    FocusItem(this);
    return true;
}

void PPDomainBrowserReqRes_ViewItemDataSet::SetActive(bool active) {
    // Switching pages changes the menus but leaves the grid, the bar and the service bound, unlike
    // SetVisible(false).
    showMenus(active);
    if (active)
        reportRecord(0);
}

// Uses service_ without making it, so the service must exist already; ExeCommand sees to that.
void PPDomainBrowserReqRes_ViewItemDataSet::ResRetrieve() {
    service_->OfferSaveAsDefault = true;
    // The save choice is remembered separately for each reference and action: REFERI "X" with
    // REFACTION "Y" gives the section "X_Y".
    const QString section = GetRefERI() + QLatin1Char('_') + GetRefAction();
    const QString key = QStringLiteral("SaveAliasAsDefault");
    service_->SaveAsDefault = qv::upTrim(Marketplace->GetLocalParam(section, key)) == QLatin1String("TRUE");
    const QString answer = service_->PromptForConditions(false);
    // An empty answer skips the retrieval, yet the save choice below is still carried out and
    // remembered.
    if (!answer.isEmpty()) {
        service_->Retrieve(answer);
        // The retrieved rows are for browsing, and keyDown opens a record with Enter just in this
        // read-only state.
        service_->SetReadOnly(true);
    }
    if (service_->SaveAsDefault)
        service_->SaveDefaultAlias();
    Marketplace->SetLocalParam(section, key,
                               service_->SaveAsDefault ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

// Retrieves without passing a condition, so the alias and parameters that are current apply. On an
// unopened list this call builds the service first.
void PPDomainBrowserReqRes_ViewItemDataSet::ReFresh() {
    if (PPDomainDataSetSvr* service = GetDataSetSvr())
        service->Retrieve();
}

void PPDomainBrowserReqRes_ViewItemDataSet::ExeCommand(PPCommand* command, PPDataPack*) {
    if (!GetDataSetSvr())
        return;
    PCAttributeDef* def = Marketplace->GetAttDefByERI(GetRefERI());
    PCActionDef* action = def ? def->GetActionDef(GetRefAction()) : nullptr;
    // A missing attribute or action definition counts as a refusal, the same as a verb that is not
    // enabled.
    if (!action || !action->GetIsEnabledCommand(command->Verb))
        throw PCException(3, GetRefERI(), QStringLiteral("PPDomainBrowserReqRes_ViewItemDataSet"),
                          QStringLiteral("无权限执行此命令"));
    const auto is = [command](const char* verb) { return command->IsSameVerb(QLatin1String(verb)); };
    // Saving, printing, previewing and sorting need an open table and quietly do nothing without
    // one; the other verbs do not look at this flag. A verb that matches no branch is ignored.
    const bool open = service_->GetDataSet()->GetDS() && service_->GetDataSet()->GetDS()->active();
    if (is("BrsResRetrieve")) {
        ResRetrieve();
    } else if (is("BrsSaveAS")) {
        if (open) {
            const QString format = service_->PromptForFormat(printFormats_);
            QString fileName;
            service_->SaveAs(format, fileName);
        }
    } else if (is("BrsPrint") || is("BrsPrintShowDialog")) {
        if (open)
            service_->Print(service_->PromptForFormat(printFormats_), is("BrsPrintShowDialog"));
    } else if (is("BrsPrintPreview")) {
        if (open)
            service_->PrintPreview(service_->PromptForFormat(printFormats_));
    } else if (is("BrsReFresh")) {
        ReFresh();
    } else if (is("BrsResOrder")) {
        if (open)
            service_->PromptSort();
    } else if (is("BrsSetFormat")) {
        const QString format = service_->PromptForFormat(formates_);
        // An empty answer keeps the current format.
        if (!format.isEmpty())
            service_->SetCurFormatCode(format);
    } else if (is("BrsColumnFiltering")) {
        // Filtering exists for the grid format alone; with another format the cast gives null and
        // the command has no effect.
        if (auto* grid = dynamic_cast<PPDataSetCFormatEQGrid*>(service_->GetFormat()))
            grid->SetColumnFiltering(!grid->GetColumnFiltering());
    } else if (is("BrsNext")) {
        if (next_)
            next_->Navigate();
    } else if (is("BrsPre")) {
        if (pre_)
            pre_->Navigate();
    }
}

void PPDomainBrowserReqRes_ViewItemDataSet::UpdCommand(PPCommand* command) {
    // The member is read directly, so refreshing the state of a command never builds a service.
    const bool selected = service_ && !qv::trimStr(service_->GetSelectedIDs()).isEmpty();
    const bool isNext = command->IsSameVerb(QStringLiteral("BrsNext"));
    if (isNext || command->IsSameVerb(QStringLiteral("BrsPre"))) {
        // The command is shared by every list of the page: a list with the navigator shows it again.
        const bool navigator = isNext ? bool(next_) : bool(pre_);
        command->setVisible(navigator);
        // With a navigator but no selection the command is visible and disabled; without a
        // navigator it is hidden.
        command->EnabledState = navigator && selected;
        if (navigator && !selected)
            command->setEnabled(false);
        return;
    }
    // Other commands are left enabled here; ExeCommand does the checks on permission and on an
    // open table when they run.
    command->EnabledState = true;
}

// Without a service the packet stays as it came, so a list that was never opened adds no IDs.
void PPDomainBrowserReqRes_ViewItemDataSet::PrepareSelectedIDs(PPDataPack* packet) {
    if (!service_ || !packet)
        return;
    packet->SetIDsOfERI(service_->GetERI(), service_->GetSelectedIDs());
}

void PPDomainBrowserReqRes_ViewItemDataSet::BroadcastMsg(PPDataPack* packet) {
    // Sub-items come first, before the early returns, so they get the packet even when this list
    // has no service.
    PPDomainBrowserReqRes_ViewItem::BroadcastMsg(packet);
    if (!service_ || !packet || !service_->GetEntity())
        return;
    // Both ERIs are compared at entity level, so a packet from any attribute of the same entity
    // counts. A list without data has no rows to update and skips it.
    if (qv::upTrim(PCTools::EntityERI(packet->SourceERI)) != qv::upTrim(service_->GetEntity()->GetERI()) ||
        !service_->GetHasData())
        return;
    service_->DisableControls();
    try {
        packet->UpdateDS(service_.get(), false);
    } catch (...) {
        // The controls must come back on the error path too, or dataChange would go on ignoring
        // record changes.
        service_->EnableControls();
        throw;
    }
    service_->EnableControls();
}

void PPDomainBrowserReqRes_ViewItemDataSet::RecordChange() {
    // Hidden lists stay silent, so the menus follow the record of the list on screen.
    if (!GetVisible() || !service_)
        return;
    PCDataSet* dataSet = service_->GetDataSet();
    const QString idCols = qv::trimStr(dataSet->GetIDCols());
    // Without ID columns nothing is sent at all, whereas a missing table or field still sends a
    // packet without an ID.
    if (idCols.isEmpty())
        return;
    PPDataPack packet(dptEnvironment);
    packet.SetSource(requirement_->GetBrowserSvr(), GetRefERI(), GetRefAction());
    QVTable* table = dataSet->GetDS();
    if (QVField* id = table && table->active() ? table->findField(idCols) : nullptr)
        packet.SetIDsOfERI(GetRefERI(), id->asString());
    if (PPDomainMenuAndToolBarSvr* m = menus())
        m->EnvServiceIDChange(&packet);
}
