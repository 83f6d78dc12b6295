/*
 * Builds a tree of view items out of XML and passes requests along it. The constructor reads just
 * the node's own attributes; a separate CreateSubItems call asks the requirement for the children
 * and stores them as owned sub-items. Searches, focus attempts and broadcasts go down the tree,
 * while a focus request climbs through the parents. The picture helpers work on the frame held by
 * the requirement and swap its grid for a picture area.
 */
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItem.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/browse/browser/PPDomainBrowserReqRes.h"
#include "client/browse/browser/PPDomainBrowserSvr.h"
#include "client/browse/browser/TPPFrameDomainBrowserRes.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

#include <QFrame>

PPDomainBrowserReqRes_ViewItem::PPDomainBrowserReqRes_ViewItem(PPDomainBrowserReqRes* requirement,
                                                               PPDomainBrowserReqRes_ViewItem* parent,
                                                               const XMLNode& node)
    : requirement_(requirement), parent_(parent) {
    id_ = node.Attributes(QStringLiteral("ID"));
    refERI_ = node.Attributes(QStringLiteral("REFERI"));
    refAction_ = node.Attributes(QStringLiteral("REFACTION"));
    const QString label = node.Attributes(QStringLiteral("LABEL"));
    // REFERI must be read before this, as it is the translation context. Without a Marketplace the
    // raw LABEL stays.
    label_ = Marketplace ? Marketplace->Translate(label, refERI_) : label;
    icon_ = node.Attributes(QStringLiteral("ICON"));
    selectedIcon_ = node.Attributes(QStringLiteral("SELECTEDICON"));
}

PPDomainBrowserReqRes_ViewItem::~PPDomainBrowserReqRes_ViewItem() {
    // A vector does not promise in which order it destroys its elements, so they are popped one by
    // one from the back.
    while (!subItems_.empty())
        subItems_.pop_back();
}

void PPDomainBrowserReqRes_ViewItem::CreateSubItems(const XMLNode& node) {
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement() || qv::upTrim(child.NodeName()) != QLatin1String("ITEM"))
            continue;
        addSubItem(requirement_->CreateNodeByType(child.Attributes(QStringLiteral("TYPE")), child, this));
    }
}

void PPDomainBrowserReqRes_ViewItem::addSubItem(std::unique_ptr<PPDomainBrowserReqRes_ViewItem> item) {
    // A null item is dropped here, which lets the loops over subItems_ dereference without a
    // check.
    if (item)
        subItems_.push_back(std::move(item));
}

bool PPDomainBrowserReqRes_ViewItem::FocusFirst() {
    for (const auto& item : subItems_)
        if (item->FocusFirst())
            return true;
    return false;
}

// The argument is ignored: each level passes itself, so a parent learns which of its direct
// children leads to the item.
void PPDomainBrowserReqRes_ViewItem::FocusItem(PPDomainBrowserReqRes_ViewItem*) {
    if (parent_)
        parent_->FocusItem(this);
}

PPDomainBrowserReqRes_ViewItem* PPDomainBrowserReqRes_ViewItem::FindItemByID(const QString& id) {
    if (qv::upTrim(id_) == qv::upTrim(id))
        return this;
    for (const auto& item : subItems_)
        if (PPDomainBrowserReqRes_ViewItem* found = item->FindItemByID(id))
            return found;
    return nullptr;
}

void PPDomainBrowserReqRes_ViewItem::BroadcastMsg(PPDataPack* packet) {
    for (const auto& item : subItems_)
        item->BroadcastMsg(packet);
}

QString PPDomainBrowserReqRes_ViewItem::GetFullERI(const QString& eri) const {
    const QString text = qv::upTrim(eri);
    return text.isEmpty() ? text : PCTools::GetFullERI(refERI_, text);
}

QFrame* PPDomainBrowserReqRes_ViewItem::makePicturePanel(const QString& namePrefix) {
    TPPFrameDomainBrowserRes* frame = requirement_->GetResFrame();
    // The panel is a Qt child of Panel_Graph and is deleted with it if still there, so the
    // caller's pointer must not outlive that frame.
    auto* panel = new QFrame(frame->Panel_Graph);
    panel->setObjectName(namePrefix + GetObjectIDStr());
    panel->setFrameShape(QFrame::NoFrame);
    panel->hide();
    panel->setGeometry(frame->Panel_Graph->rect());
    return panel;
}

void PPDomainBrowserReqRes_ViewItem::showPicturePanel(QWidget* panel, bool visible) {
    TPPFrameDomainBrowserRes* frame = requirement_->GetResFrame();
    if (visible) {
        if (PPDomainBrowserSvr* service = requirement_->GetBrowserSvr())
            service->SetTabCaption(GetLabel());
        if (frame->Panel_Graph->isHidden())
            frame->Panel_Graph->show();
        // The other branch does not bring the grid back; a data-set list shows it itself when it
        // becomes visible.
        frame->cxGrid1->hide();
        if (panel) {
            // The area may have been resized since the panel was made, so the size is taken again.
            panel->setGeometry(frame->Panel_Graph->rect());
            panel->show();
        }
    } else {
        if (!frame->Panel_Graph->isHidden())
            frame->Panel_Graph->hide();
        if (panel)
            panel->hide();
    }
}
