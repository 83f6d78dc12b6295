/*
 * Puts the children on the tabs of a page control of its own. SetParent makes a sheet per child,
 * and that sheet, being the child's parent control, is the link by which PageChange, focusDS and
 * SetItemVisible match a tab with its child. Tab positions cannot serve for that, as they change
 * when tabs are taken out.
 */
#include "client/edit/form/LayoutItemTabs.h"

#include "client/edit/form/TPPFrameDomainEditMutiTabs.h"

#include <QTabWidget>

LayoutItemTabs::LayoutItemTabs(PPDomainEditReqMutiDouble* requirement, const XMLNode& node)
    : LayoutItem(requirement, node), frame_(new TPPFrameDomainEditMutiTabs(OwnerFrame())) {
    frame_->setObjectName(NextFrameName());
    frame_->hide();
    connect(frame_->PageEdit, &QTabWidget::currentChanged, this, [this] { PageChange(); });
}

void LayoutItemTabs::SetParent(QWidget* parent) {
    LayoutItem::SetParent(parent);
    PlaceInto(parent, frame_);
    for (int i = 0; i < GetChildCount(); ++i) {
        LayoutItem* child = GetChild(i);
        auto* sheet = new QWidget(frame_->PageEdit);
        sheet->setObjectName(NextFrameName());
        // Kept on the sheet, so that a tab taken out comes back with it.
        sheet->setWindowTitle(child->GetTabCaption());
        // Adding the first tab to an empty page control already raises currentChanged. The child
        // has no sheet yet at that moment, so PageChange finds no match and arranges nothing.
        frame_->PageEdit->addTab(sheet, child->GetTabCaption());
        child->SetParent(sheet);
    }
}

void LayoutItemTabs::PageChange() {
    // The tab's index: tabs taken out shift the later ones, so the sheet tells whose it is.
    QWidget* sheet = frame_->PageEdit->currentWidget();
    if (!sheet)
        return;
    for (int i = 0; i < GetChildCount(); ++i)
        if (GetChild(i)->GetParentControl() == sheet) {
            GetChild(i)->Arrange();
            return;
        }
}

bool LayoutItemTabs::focusDS(PPDomainDataSetSvr* service) {
    for (int i = 0; i < GetChildCount(); ++i)
        if (GetChild(i)->focusDS(service)) {
            // A child whose tab is taken out gives -1; no page is chosen then, but the search
            // still ends with true.
            if (const int at = frame_->PageEdit->indexOf(GetChild(i)->GetParentControl()); at >= 0)
                frame_->PageEdit->setCurrentIndex(at);
            return true;
        }
    return false;
}

void LayoutItemTabs::SetItemVisible(int index, bool visible) {
    if (!GetParentControl() || index < 0 || index >= GetChildCount())
        return;
    QWidget* sheet = GetChild(index)->GetParentControl();
    if (!sheet)
        return;
    QTabWidget* pages = frame_->PageEdit;
    // An index of -1 means the tab is out, so asking again for the state it already has does
    // nothing.
    const int at = pages->indexOf(sheet);
    if (visible && at < 0) {
        pages->insertTab(qMin(index, pages->count()), sheet, sheet->windowTitle());
    } else if (!visible && at >= 0) {
        // removeTab does not delete the sheet, so the child keeps it for a later return.
        pages->removeTab(at);
        sheet->hide();
    }
}
