/*
 * Sets up the navigation pane and builds the top level of the view. Construction gives the pane
 * its images, applies LEFT and then creates the children, so the pane is ready before items are
 * added. The requirement must already have its result frame, as the frame is used without a check.
 */
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemRoot.h"

#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/browse/browser/PPDomainBrowserReqRes.h"
#include "client/browse/browser/PPNavBar.h"
#include "client/browse/browser/TPPFrameDomainBrowserRes.h"
#include "platform/QVText.h"

PPDomainBrowserReqRes_ViewItemRoot::PPDomainBrowserReqRes_ViewItemRoot(PPDomainBrowserReqRes* requirement,
                                                                       const XMLNode& node)
    : PPDomainBrowserReqRes_ViewItem(requirement, nullptr, node) {
    TPPFrameDomainBrowserRes* frame = requirement->GetResFrame();
    frame->dxNavBar1->SetLargeImages(PPDomainMDIFrmSvr::GetImageList32());
    frame->dxNavBar1->SetSmallImages(PPDomainMDIFrmSvr::GetImageList16());
    const QString left = qv::trimStr(node.Attributes(QStringLiteral("LEFT")));
    // An empty LEFT must skip the conversion, which raises an error for text that is no integer.
    if (!left.isEmpty()) {
        const int width = PPDomainBrowserReqRes::IntegerOf(left);
        if (width > 10)
            frame->SetNavBarWidth(width);
        else if (width > 0)
            frame->CloseNavBar();
    }
    // A virtual call made in a constructor stops at this class, so a subclass's override would not
    // be used here.
    CreateSubItems(node);
}

void PPDomainBrowserReqRes_ViewItemRoot::CreateSubItems(const XMLNode& node) {
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement() || qv::upTrim(child.NodeName()) != QLatin1String("ITEM"))
            continue;
        // Only FOLDER is replaced, compared trimmed and without regard to case; any other type is
        // passed on exactly as written.
        QString type = child.Attributes(QStringLiteral("TYPE"));
        // Each top-level folder is a navigation group of its own.
        if (qv::upTrim(type) == QLatin1String("FOLDER"))
            type = QStringLiteral("TREE");
        addSubItem(requirement_->CreateNodeByType(type, child, this));
    }
}
