/*
 * Shows a picture board and turns clicks on it into navigation and commands. The constructor only
 * checks the definition and starts hidden; the first SetVisible(true) makes the panel and the
 * board, and later calls reuse them. The board reports clicks through a callback to
 * ImageItemClicked, which looks up the target from the view's root and posts the commands through
 * the global command service.
 */
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemGraphView.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/shell/PPDomainGlobleCommandSvr.h"
#include "client/browse/browser/PPDomainBrowserReqRes.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemRoot.h"
#include "client/browse/browser/PPDomainBrowserSvr.h"
#include "client/browse/browser/PPImageButtons.h"
#include "client/browse/browser/PPImageItem.h"
#include "client/browse/browser/TPPFrameDomainBrowserRes.h"

PPDomainBrowserReqRes_ViewItemGraphView::PPDomainBrowserReqRes_ViewItemGraphView(PPDomainBrowserReqRes* requirement,
                                                                                 PPDomainBrowserReqRes_ViewItem* parent,
                                                                                 const XMLNode& node)
    : PPDomainBrowserReqRes_ViewItem(requirement, parent, node), node_(node) {
    // A board that cannot be built fails the view now, not when it is first shown.
    PPImageButtons::CheckNode(node);
    // Inside the constructor this call runs this class's own SetVisible. As the argument is false,
    // no board is made and panel_ is still null when it is passed on.
    SetVisible(false);
}

void PPDomainBrowserReqRes_ViewItemGraphView::makeBoard() {
    // The panel comes first because the board is constructed on it. The callback may capture this,
    // since the item owns the board and destroys it in its own destructor.
    panel_.reset(makePicturePanel(QStringLiteral("GraphPanel")));
    board_ = std::make_unique<PPImageButtons>(panel_.get(), node_);
    board_->OnImageItemClicked = [this](QObject* sender) { ImageItemClicked(sender); };
}

PPDomainBrowserReqRes_ViewItemGraphView::~PPDomainBrowserReqRes_ViewItemGraphView() {
    board_.reset();
    panel_.reset();
}

void PPDomainBrowserReqRes_ViewItemGraphView::SetVisible(bool visible) {
    if (visible && !panel_)
        makeBoard();
    showPicturePanel(panel_.get(), visible);
    PPDomainBrowserReqRes_ViewItem::SetVisible(visible);
}

bool PPDomainBrowserReqRes_ViewItemGraphView::FocusFirst() {
    FocusItem(this);
    return true;
}

void PPDomainBrowserReqRes_ViewItemGraphView::ImageItemClicked(QObject* sender) {
    auto* element = qobject_cast<PPImageItem*>(sender);
    if (!element)
        return;
    // An ID that no item has is passed over, and the commands below are still posted. Focus moves
    // before they are queued.
    if (!element->GetTargetID().isEmpty())
        if (PPDomainBrowserReqRes_ViewItem* root = requirement_->GetRoot())
            if (PPDomainBrowserReqRes_ViewItem* target = root->FindItemByID(element->GetTargetID()))
                target->FocusItem(target);
    if (element->GetCommands().isEmpty())
        return;
    // Any missing link on the way to the command service, or a missing browser service, drops the
    // commands without an error.
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    auto* commands = pp ? qobject_cast<PPDomainGlobleCommandSvr*>(pp->GlobleCommandSvr) : nullptr;
    PPDomainBrowserSvr* service = requirement_->GetBrowserSvr();
    if (commands && service)
        commands->PostExecuteCommand(service->GetSheetSvr(), element->GetCommands(), QString(), QString());
}
