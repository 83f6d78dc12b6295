/*
 * Builds menu and toolbar entries from XML definitions and shows those of the services currently
 * at work. Showing a definition finds or creates one requirement per ERI and action, loads its
 * items into the bars once and attaches it to an environment and an executing service. Hiding only
 * detaches it, so its items stay loaded for the next time. Both set Changed, and the bars are
 * rearranged later, when Idle calls Fresh, which hides everything and shows the attached
 * requirements in order of their Index. Idle then runs the commands that PostCommand has queued.
 */
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"

#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPDomainMenuAndToolBarIReq.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/QVECLogging.h"
#include "client/base/shell/PPBarManager.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "core/base/PCException.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QAction>
#include <QIcon>
#include <QMenu>

#include <memory>

namespace {

const QString kClassName = QStringLiteral("PPDomainMenuAndToolBarSvr");

// The name must be given in upper case, because only the node's own name is trimmed and
// upper-cased. Text and comment nodes never match.
bool named(const XMLNode& node, const char* name) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

// The definition of a menu ERI through its entity.
PCAttributeDef* definitionOf(const QString& eri) {
    if (!Marketplace)
        throw Exception(QStringLiteral("错误ERI，实体不存在") + eri);
    return Marketplace->GetEntityByERI(eri)->GetAttDefByCode(eri);
}

// Null while there is no marketplace or presentation manager, or when the frame service is of
// another class; callers then go on without pictures.
PPDomainMDIFrmSvr* frameService() {
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    return pp ? qobject_cast<PPDomainMDIFrmSvr*>(pp->MDIFrmSvr) : nullptr;
}

// An index of -1, which the frame service gives for a missing picture, yields an empty icon.
QIcon pictureOf(QList<QIcon>* list, int index) {
    return list && index >= 0 && index < list->size() ? list->at(index) : QIcon();
}

} // namespace

PPDomainMenuAndToolBarSvr::PPDomainMenuAndToolBarSvr(PPEntity* entity, const QString& code)
    : PPMenuAndToolBarHost(entity, code), bars_(std::make_unique<PPBarManager>()) {}

PPDomainMenuAndToolBarSvr* PPDomainMenuAndToolBarSvr::current() {
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    return pp ? qobject_cast<PPDomainMenuAndToolBarSvr*>(pp->MenuAndToolBarSvr) : nullptr;
}

// The items are deleted here, while bars_ still exists: UnLoadMTB works on it, and members are
// destroyed only after this body.
PPDomainMenuAndToolBarSvr::~PPDomainMenuAndToolBarSvr() {
    for (int i = Requirements->Count() - 1; i >= 0; --i)
        if (auto* r = qobject_cast<PPDomainMenuAndToolBarIReq*>(Requirements->Items(i)))
            UnLoadMTB(r);
    PostedCommands.clear();
    attachedTo_.clear();
}

void PPDomainMenuAndToolBarSvr::BeginUpdate() {
    bars_->BeginUpdate();
}

void PPDomainMenuAndToolBarSvr::EndUpdate() {
    bars_->EndUpdate();
}

// A definition with COMMANDS is one menu of its own; one with LINKS names other menus, each
// prepared under its own ERI and action. The links are followed one level deep. A definition with
// neither raises an error.
void PPDomainMenuAndToolBarSvr::ShowMenuAndToolBar(const QString& eri, const QString& action, PPService* env,
                                                   PPService* exe, int index) {
    PPBarUpdate update(*bars_);
    // Set before anything can throw, so that links prepared before a failing one still reach the
    // bars at the next Fresh.
    Changed = true;
    const QString shown = qv::upTrim(eri);
    PCAttributeDef* def = definitionOf(shown);
    const XMLNode node = def->GetDefNode();
    if (node.FindNode(QStringLiteral("COMMANDS"))) {
        PPDomainMenuAndToolBarIReq* r = PrepareMenuAndToolBar(shown, action, env, exe, index);
        if (auto* global = qobject_cast<PPDomainMenuAndToolBarReqGMC*>(r))
            global->CompleteCommandERIs();
        return;
    }
    const XMLNode links = node.FindNode(QStringLiteral("LINKS"));
    if (!links)
        throw PCException(etError, shown, kClassName, QStringLiteral("错误菜单属性定义"));
    const QString envERI = env ? qv::upTrim(env->GetERI()) : QString();
    int i = 0;
    // The counter advances for every child node, including skipped links and nodes that are not
    // links. With index 9000 the first child gets 9000 and the third 8998, even if the second was
    // passed over.
    for (XMLNode link = links.FirstChild(); link; link = link.NextSibling(), ++i) {
        if (!named(link, "LINK"))
            continue;
        const QString linkERI = PCTools::GetFullERI(shown, link.Attributes(QStringLiteral("LINKERI")));
        const QString linkAction = link.Attributes(QStringLiteral("LINKACTION"));
        const QString attText = qv::trimStr(link.Attributes(QStringLiteral("ERI")));
        const QString attERI = attText.isEmpty() ? QString() : PCTools::GetFullERI(shown, attText);
        const QString idText = qv::trimStr(link.Attributes(QStringLiteral("REQUIREIDERI")));
        // Completed from the entity part of the shown ERI, whereas LINKERI and ERI are completed
        // from the whole of it.
        const QString requireIDERI =
            idText.isEmpty() ? QString() : PCTools::GetFullERI(PCTools::EntityERI(shown), idText);
        // A definition the environment service serves itself has its menu there already.
        if (!attERI.isEmpty() && qv::upTrim(definitionOf(attERI)->GetServiceERI()) == envERI)
            continue;
        PPDomainMenuAndToolBarIReq* r = PrepareMenuAndToolBar(linkERI, linkAction, env, exe, index - i);
        if (!requireIDERI.isEmpty())
            if (auto* global = qobject_cast<PPDomainMenuAndToolBarReqGMC*>(r))
                global->SetCommandERIs(attERI, requireIDERI);
    }
}

// Resolves the ERIs and actions as ShowMenuAndToolBar does, so that the same requirements are
// found. The two services play no part: whoever attached a requirement, it is detached.
void PPDomainMenuAndToolBarSvr::HideMenuAndToolBar(const QString& eri, const QString& action, PPService*, PPService*) {
    PPBarUpdate update(*bars_);
    Changed = true;
    const QString shown = qv::upTrim(eri);
    const XMLNode node = definitionOf(shown)->GetDefNode();
    if (node.FindNode(QStringLiteral("COMMANDS"))) {
        UnPrepareMenuAndToolBar(shown, action);
        return;
    }
    const XMLNode links = node.FindNode(QStringLiteral("LINKS"));
    if (!links)
        throw PCException(etError, shown, kClassName, QStringLiteral("错误菜单属性定义"));
    for (XMLNode link = links.FirstChild(); link; link = link.NextSibling())
        if (named(link, "LINK"))
            UnPrepareMenuAndToolBar(PCTools::GetFullERI(shown, link.Attributes(QStringLiteral("LINKERI"))),
                                    link.Attributes(QStringLiteral("LINKACTION")));
}

// Returns the one requirement of this ERI and action, created on the first request. A later call
// reuses it with its loaded items and replaces services and index, so the last caller's values
// hold.
PPDomainMenuAndToolBarIReq* PPDomainMenuAndToolBarSvr::PrepareMenuAndToolBar(const QString& eri, const QString& action,
                                                                             PPService* env, PPService* exe,
                                                                             int index) {
    const QString e = qv::upTrim(eri);
    const QString a = qv::upTrim(action);
    PPDomainMenuAndToolBarIReq* r = GetMTBRequirement(e, a);
    if (!r) {
        PPEntity* entity = Marketplace ? Marketplace->GetEntityByERI(e) : nullptr;
        PPAttribute* made = entity ? entity->CreateAtt(PCTools::ERIAttCode(e), this) : nullptr;
        std::unique_ptr<PPAttribute> owned(made); // ours until the service holds it
        r = qobject_cast<PPDomainMenuAndToolBarIReq*>(made);
        // Also reached when there is no marketplace or no entity; an attribute of the wrong class
        // is deleted by its owner pointer as the exception leaves.
        if (!r)
            throw PCException(etError, GetERI(), kClassName, QStringLiteral("错误实体或属性"));
        // Must come before LoadMTB: that gives some toolbar commands an icon with a second, larger
        // picture, which the plain 16-pixel icon set here would otherwise replace.
        setImages(r);
        owned.release();
        AddRequirement(r);
        // Stored trimmed and in upper case; together with the ERI it is the key by which
        // GetMTBRequirement finds the requirement again.
        r->SetActionCode(a);
        LoadMTB(r);
    }
    r->SetEnvService(env);
    r->ExeService = exe;
    r->Index = index;
    r->Attached = true;
    attachedTo_[r] = {env, exe};
    // One service is often both environment and executor, and may show several menus; the unique
    // connection keeps serviceGone from being called more than once for it.
    for (PPService* service : {env, exe})
        if (service)
            connect(service, &QObject::destroyed, this, &PPDomainMenuAndToolBarSvr::serviceGone, Qt::UniqueConnection);
    return r;
}

// Touches no bar item: the entries stay visible until Fresh runs with Changed set, and stay loaded
// after that.
void PPDomainMenuAndToolBarSvr::detach(PPDomainMenuAndToolBarIReq* requirement) {
    requirement->SetEnvService(nullptr);
    requirement->ExeService = nullptr;
    requirement->Attached = false;
    attachedTo_.erase(requirement);
}

// Runs from the service's QObject destructor, when its derived parts are already gone, so the
// pointer is only compared by address and never used as a service.
void PPDomainMenuAndToolBarSvr::serviceGone(QObject* service) {
    // Collected first because detach erases from attachedTo_, which must not happen while the loop
    // walks it.
    std::vector<PPDomainMenuAndToolBarIReq*> gone;
    for (const auto& [requirement, services] : attachedTo_)
        if (services.first == service || services.second == service)
            gone.push_back(const_cast<PPDomainMenuAndToolBarIReq*>(requirement));
    for (PPDomainMenuAndToolBarIReq* r : gone)
        detach(r);
    // Its items leave the bars at the next idle moment, as a hidden page's do.
    if (!gone.empty())
        Changed = true;
}

// Without a frame service the commands keep the icons they have. Each picture is loaded on its
// first request and shared through the frame's 16-pixel list.
void PPDomainMenuAndToolBarSvr::setImages(PPDomainMenuAndToolBarIReq* requirement) {
    PPDomainMDIFrmSvr* frame = frameService();
    if (!frame)
        return;
    for (PPCommand* c : requirement->ActionList) {
        if (c->Icon.isEmpty())
            continue;
        c->ImageIndex = frame->GetImageIndex16(c->Icon);
        c->setIcon(pictureOf(PPDomainMDIFrmSvr::GetImageList16(), c->ImageIndex));
    }
}

void PPDomainMenuAndToolBarSvr::UnPrepareMenuAndToolBar(const QString& eri, const QString& action, PPService*,
                                                        PPService*) {
    PPDomainMenuAndToolBarIReq* r = GetMTBRequirement(qv::upTrim(eri), qv::upTrim(action));
    if (r)
        detach(r);
}

// Walks the requirements in the order they were added and ignores those of other classes; null
// when none matches.
PPDomainMenuAndToolBarIReq* PPDomainMenuAndToolBarSvr::GetMTBRequirement(const QString& eri,
                                                                         const QString& action) const {
    const QString e = qv::upTrim(eri);
    const QString a = qv::upTrim(action);
    for (int i = 0; i < Requirements->Count(); ++i) {
        auto* r = qobject_cast<PPDomainMenuAndToolBarIReq*>(Requirements->Items(i));
        if (r && qv::upTrim(r->GetERI()) == e && qv::upTrim(r->ActionCode) == a)
            return r;
    }
    return nullptr;
}

// The position is the place in the requirement list, unrelated to the Index that orders the bars.
// Null when the entry there is of another class.
PPDomainMenuAndToolBarIReq* PPDomainMenuAndToolBarSvr::GetMTBByIndex(int position) const {
    return qobject_cast<PPDomainMenuAndToolBarIReq*>(Requirements->Items(position));
}

// Menu groups go below the main menu entry that their INDEX selects, toolbar groups all into the
// one toolbar. Called once for each new requirement.
void PPDomainMenuAndToolBarSvr::LoadMTB(PPDomainMenuAndToolBarIReq* requirement) {
    PPBarUpdate update(*bars_);
    const XMLNode menu = requirement->GetMenuNode();
    for (XMLNode group = menu ? menu.FirstChild() : XMLNode(); group; group = group.NextSibling()) {
        if (!named(group, "GROUP"))
            continue;
        const QString text = group.Attributes(QStringLiteral("INDEX"));
        bool ok = false;
        const int index = qv::trimStr(text).toInt(&ok);
        // An empty INDEX fails here too, while surrounding blanks are accepted. Unlike an error in
        // a single item, this one is not caught here and goes on to the caller.
        if (!ok)
            throw VariantConversionError(QLatin1Char('\'') + text + QStringLiteral("' is not a valid integer value"));
        InsertBarGroup(requirement, bars_->SubMenuLinks(index), group, 1, 0, true);
    }
    const XMLNode bar = requirement->GetToolBarNode();
    for (XMLNode group = bar ? bar.FirstChild() : XMLNode(); group; group = group.NextSibling())
        if (named(group, "GROUP"))
            InsertBarGroup(requirement, bars_->ToolBarLinks(), group, 1, 1, false);
}

// Adds the ITEM children of a node to the links and calls itself for submenus. A toolBarFlag above
// 0 marks the toolbar, where unknown commands are left out and short names and larger pictures
// apply.
void PPDomainMenuAndToolBarSvr::InsertBarGroup(PPDomainMenuAndToolBarIReq* requirement, PPBarLinks* links,
                                               const XMLNode& node, int level, int toolBarFlag, bool menuFlag) {
    // A separator is only remembered and takes effect at the next item actually added. For A, "-",
    // "-", B there is one divider, before B; a separator at the end gives none. If a toolbar
    // leaves out A, the mark passes to B.
    bool beginGroup = true;
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling()) {
        if (!named(child, "ITEM"))
            continue;
        if (qv::trimStr(child.Attributes(QStringLiteral("COMMAND"))) == QLatin1String("-")) {
            beginGroup = true;
            continue;
        }
        std::unique_ptr<PPBarItem> made; // ours until the requirement lists it
        PPBarItem* item = nullptr;
        try {
            bool hasChildElements = false;
            // Only child elements make a submenu; an item holding just text or a comment remains a
            // command.
            for (XMLNode c = child.FirstChild(); c && !hasChildElements; c = c.NextSibling())
                hasChildElements = c.IsElement();
            if (hasChildElements) {
                made = std::make_unique<PPBarItem>(this, bars_.get(), child.Attributes(QStringLiteral("CAPTION")),
                                                   child.Attributes(QStringLiteral("HINT")));
                item = made.get();
            } else {
                PPCommand* command = requirement->FindCommand(child.Attributes(QStringLiteral("COMMAND")));
                // A toolbar shows no button for a command the requirement does not have.
                if (!command && toolBarFlag > 0)
                    continue;
                // In a menu the command may be null here: the item is built all the same, unlike
                // on the toolbar.
                made = std::make_unique<PPBarItem>(this, command);
                item = made.get();
                item->PaintStyle = Qt::ToolButtonIconOnly;
                if (command && toolBarFlag > 0 && !qv::trimStr(command->ShortName).isEmpty()) {
                    command->setIconText(qv::trimStr(command->ShortName));
                    const bool pictureOnly =
                        !menuFlag && child.Attributes(QStringLiteral("SHOWCAPTION")) == QLatin1String("FALSE");
                    // Text is shown beside the picture unless SHOWCAPTION is exactly FALSE. A
                    // command without a short name never gets here and keeps the icon-only style.
                    item->PaintStyle = pictureOnly ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon;
                    if (PPDomainMDIFrmSvr* frame = command->Icon.isEmpty() ? nullptr : frameService()) {
                        // The list goes in as a pointer, so a picture that the index call has just
                        // appended is found whichever argument is evaluated first.
                        QIcon icon =
                            pictureOf(PPDomainMDIFrmSvr::GetImageList16(), frame->GetImageIndex16(command->Icon));
                        const QIcon large =
                            pictureOf(PPDomainMDIFrmSvr::GetImageList32(), frame->GetImageIndex32(command->Icon));
                        // One icon carries both sizes, so Qt can pick the 24-pixel picture where a
                        // button asks for it.
                        if (!large.isNull())
                            icon.addPixmap(large.pixmap(24, 24));
                        command->setIcon(icon);
                    }
                }
            }
            // ShowMTB and HideMTB reach the entry only through this container and link, so both
            // must be set before the item is listed.
            item->Container = links;
            item->Link = links->Add(item);
            if (beginGroup) {
                links->SetBeginGroup(item->Link, true);
                beginGroup = false;
            }
            // From here the requirement owns the item, and UnLoadMTB deletes it. A parent is
            // listed before the items of its submenu.
            requirement->BarItems.append(made.release());
        } catch (const std::exception& e) {
            qvWarning(lcECBase,
                      QStringLiteral("menu item of %1 not built: %2").arg(requirement->GetERI(), qv::messageOf(e)));
            // Gives up the rest of this group but keeps the items already listed. A failure inside
            // a submenu ends only that submenu, since the nested call catches it and the parent
            // goes on with its next item.
            return;
        }
        if (item->SubLinks())
            InsertBarGroup(requirement, item->SubLinks(), child, level + 1, toolBarFlag, menuFlag);
    }
}

// Walks backwards and moves each entry to the front: C, then B, then A leaves A, B, C in the order
// of the definition, ahead of whatever was shown before.
void PPDomainMenuAndToolBarSvr::ShowMTB(PPDomainMenuAndToolBarIReq* requirement) {
    PPBarUpdate update(*bars_);
    if (requirement->Shown)
        return;
    for (qsizetype i = requirement->BarItems.size() - 1; i >= 0; --i) {
        auto* item = static_cast<PPBarItem*>(requirement->BarItems[i]);
        item->Container->SetVisible(item->Link, true);
        item->Container->Move(item->Link, 0);
    }
    requirement->SetShown(true);
}

// Makes the entries invisible without removing them, so that ShowMTB can bring them back without
// reading the definition again.
void PPDomainMenuAndToolBarSvr::HideMTB(PPDomainMenuAndToolBarIReq* requirement) {
    PPBarUpdate update(*bars_);
    if (!requirement->Shown)
        return;
    for (qsizetype i = requirement->BarItems.size() - 1; i >= 0; --i) {
        auto* item = static_cast<PPBarItem*>(requirement->BarItems[i]);
        item->Container->SetVisible(item->Link, false);
    }
    requirement->SetShown(false);
}

void PPDomainMenuAndToolBarSvr::UnLoadMTB(PPDomainMenuAndToolBarIReq* requirement) {
    PPBarUpdate update(*bars_);
    if (requirement->Shown)
        HideMTB(requirement);
    // Deleting from the end removes the items of a submenu before the parent item whose links hold
    // them.
    while (!requirement->BarItems.isEmpty()) {
        const std::unique_ptr<QObject> gone(requirement->BarItems.takeLast());
    }
}

// The items go before the base class closes the requirement they were built from. Its attachedTo_
// entry goes as well, or serviceGone could later detach a requirement that no longer exists.
void PPDomainMenuAndToolBarSvr::CloseRequirement(PPRequirement* requirement) {
    if (auto* r = qobject_cast<PPDomainMenuAndToolBarIReq*>(requirement)) {
        UnLoadMTB(r);
        attachedTo_.erase(r);
    }
    PPService::CloseRequirement(requirement);
}

void PPDomainMenuAndToolBarSvr::EnvServiceIDChange(PPDataPack* packet) {
    if (!packet)
        return;
    for (int i = 0; i < Requirements->Count(); ++i) {
        auto* r = qobject_cast<PPDomainMenuAndToolBarIReq*>(Requirements->Items(i));
        // The null test keeps detached requirements out even when the packet names no source
        // service.
        if (r && r->EnvService && r->EnvService == packet->SourceService)
            r->EnvIDChanged(packet);
    }
}

// Runs the command at once, in the first shown requirement that has it. Requirements are searched
// in the order they were added, not as they stand on the bars; an unknown code does nothing.
void PPDomainMenuAndToolBarSvr::ExecuteCommand(const QString& code) {
    for (int i = 0; i < Requirements->Count(); ++i) {
        auto* r = qobject_cast<PPDomainMenuAndToolBarIReq*>(Requirements->Items(i));
        if (!r || !r->Shown)
            continue;
        if (PPCommand* c = r->FindCommand(code)) {
            c->ExeCommand(c);
            return;
        }
    }
}

// Looks at attached requirements rather than shown ones, so a command can be queued for a menu
// that the next Fresh has yet to put on the bars.
void PPDomainMenuAndToolBarSvr::PostCommand(const QString& code) {
    for (int i = 0; i < Requirements->Count(); ++i) {
        auto* r = qobject_cast<PPDomainMenuAndToolBarIReq*>(Requirements->Items(i));
        if (!r || !r->Attached)
            continue;
        if (PPCommand* c = r->FindCommand(code)) {
            PostedCommands.emplace_back(c);
            return;
        }
    }
}

void PPDomainMenuAndToolBarSvr::Fresh() {
    if (!Changed)
        return;
    // Resets the flag on every way out, so a rearrangement that throws is not tried again at each
    // idle moment.
    struct Clear {
        bool& changed;
        ~Clear() { changed = false; }
    } clear{Changed};
    PPBarUpdate update(*bars_);
    const int count = Requirements->Count();
    // Everything is hidden first because ShowMTB skips a requirement already shown, which would
    // then keep its old place.
    for (int i = count - 1; i >= 0; --i)
        if (auto* r = GetMTBByIndex(i))
            HideMTB(r);
    // Descending order of index; of equal indexes the one created later ends up first.
    std::vector<PPDomainMenuAndToolBarIReq*> active;
    for (int i = count - 1; i >= 0; --i) {
        PPDomainMenuAndToolBarIReq* r = GetMTBByIndex(i);
        if (!r || !r->Attached)
            continue;
        // Each one shown goes in front of those before it, so the lowest index ends up first: with
        // 9000 and 100, the 9000 entries are shown first and then stand behind the 100 entries.
        auto at = active.begin();
        while (at != active.end() && (*at)->Index > r->Index)
            ++at;
        active.insert(at, r);
    }
    for (PPDomainMenuAndToolBarIReq* r : active)
        ShowMTB(r);
}

void PPDomainMenuAndToolBarSvr::Idle() {
    // A queued command that opens a modal window brings idle moments of its own: they may
    // rearrange the bars, but the queue belongs to the outer pass.
    if (idling_) {
        Fresh();
        return;
    }
    idling_ = true;
    // Also runs when a command throws: the commands still queued are dropped, and later idle
    // moments work normally again.
    struct Done {
        PPDomainMenuAndToolBarSvr& s;
        ~Done() {
            s.PostedCommands.clear();
            s.idling_ = false;
        }
    } done{*this};
    // The bars are brought up to date before the queued commands run.
    Fresh();
    // Commands posted by a queued command run in the same pass.
    for (size_t i = 0; i < PostedCommands.size(); ++i)
        if (PPCommand* c = PostedCommands[i])
            c->ExeCommand(c);
}

namespace {

// Registered during static initialisation, so that the service can be created by its class name.
const PPClassRegistration registration("PPDomainMenuAndToolBarSvr", PPMakeWithCode<PPDomainMenuAndToolBarSvr>);

} // namespace
