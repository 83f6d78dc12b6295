/*
 * Adds a menu and follow-up commands to a plain data-set list. The commands are read once from the
 * item's XML and live as long as the item. SetVisible and SetActive both go through showTaskMenu,
 * which names the same menu and the same browser service for showing and for hiding. A browser
 * verb passes through the base list before the commands get it.
 */
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemDataSetCommand.h"

#include "client/base/kernel/PPCommand.h"
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/browse/browser/PPDomainBrowserReqRes.h"
#include "client/browse/browser/PPDomainBrowserSvr.h"
#include "client/browse/browser/PPViewCommand.h"
#include "platform/QVText.h"

namespace {

const QString kMenuERI = QStringLiteral("_PP.BWR.REQMTB");
const QString kMenuAction = QStringLiteral("DATASETTASKLIST");
constexpr int kMenuOrder = 999;

} // namespace

PPDomainBrowserReqRes_ViewItemDataSetCommand::PPDomainBrowserReqRes_ViewItemDataSetCommand(
    PPDomainBrowserReqRes* requirement, PPDomainBrowserReqRes_ViewItem* parent, const XMLNode& node)
    : PPDomainBrowserReqRes_ViewItemDataSet(requirement, parent, node) {
    // The element name is compared without regard to case, and the loop stops at the first match.
    // With no match commands_ stays null, which ExeCommand has to check.
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling())
        if (child.IsElement() && qv::upTrim(child.NodeName()) == QLatin1String("COMMANDS")) {
            commands_ = std::make_unique<PPViewCommand>(this, child);
            break;
        }
}

PPDomainBrowserReqRes_ViewItemDataSetCommand::~PPDomainBrowserReqRes_ViewItemDataSetCommand() = default;

void PPDomainBrowserReqRes_ViewItemDataSetCommand::showTaskMenu(bool show) {
    PPDomainMenuAndToolBarSvr* m = PPDomainMenuAndToolBarSvr::current();
    PPDomainBrowserSvr* browser = GetRequirement() ? GetRequirement()->GetBrowserSvr() : nullptr;
    if (!m)
        return;
    if (show)
        m->ShowMenuAndToolBar(kMenuERI, kMenuAction, browser, browser, kMenuOrder);
    else
        m->HideMenuAndToolBar(kMenuERI, kMenuAction, browser, browser);
}

void PPDomainBrowserReqRes_ViewItemDataSetCommand::SetVisible(bool visible) {
    PPDomainBrowserSvr* browser = GetRequirement() ? GetRequirement()->GetBrowserSvr() : nullptr;
    // Hiding takes the menu away at once, but showing puts it up only while the browser's page is
    // active; on an inactive page the menu waits for SetActive(true).
    if (!visible)
        showTaskMenu(false);
    else if (browser && browser->isPageActive())
        showTaskMenu(true);
    PPDomainBrowserReqRes_ViewItemDataSet::SetVisible(visible);
}

void PPDomainBrowserReqRes_ViewItemDataSetCommand::SetActive(bool active) {
    showTaskMenu(active);
    PPDomainBrowserReqRes_ViewItemDataSet::SetActive(active);
}

void PPDomainBrowserReqRes_ViewItemDataSetCommand::ExeCommand(PPCommand* command, PPDataPack* packet) {
    PPDomainBrowserReqRes_ViewItemDataSet::ExeCommand(command, packet);
    if (commands_ && command)
        commands_->Execute(command->Verb);
}
