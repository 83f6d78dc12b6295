/*
 * Gives each child item a tab sheet of its own in the page control passed as parent, and arranges
 * a child when its page is first switched to. SetParent has to run before focusDS can find
 * anything. Sheet and child share the same index, which PageChange and focusDS use.
 */
#include "client/edit/form/LayoutItemPage.h"

#include "client/base/kernel/PPMarketplace.h"
#include "platform/Exception.h"

#include <QTabWidget>

LayoutItemPage::LayoutItemPage(PPDomainEditReqMutiDouble* requirement, const XMLNode& node)
    : LayoutItem(requirement, node) {}

void LayoutItemPage::SetParent(QWidget* parent) {
    LayoutItem::SetParent(parent);
    // Gives null for a parent that is null or not a tab widget, and both end in the exception
    // below.
    pages_ = qobject_cast<QTabWidget*>(parent);
    if (!pages_)
        throw Exception(QStringLiteral("页面布局必须放在页面控件中"));
    for (int i = 0; i < GetChildCount(); ++i) {
        LayoutItem* child = GetChild(i);
        auto* sheet = new QWidget(OwnerFrame());
        sheet->setObjectName(NextFrameName());
        const QString caption =
            Marketplace ? Marketplace->Translate(child->GetTabCaption(), QString()) : child->GetTabCaption();
        sheets_ << sheet;
        pages_->addTab(sheet, caption);
        child->SetParent(sheet);
    }
    // The item's handler replaces whatever the page control had.
    disconnect(pages_, &QTabWidget::currentChanged, nullptr, nullptr);
    // Connected after the sheets are added, because adding the first one to an empty control makes
    // it current and would call PageChange too early.
    connect(pages_, &QTabWidget::currentChanged, this, [this] { PageChange(); });
}

void LayoutItemPage::PageChange() {
    const int index = pages_ ? pages_->currentIndex() : -1;
    if (index < 0 || index >= GetChildCount())
        return;
    // Each index is noted once arranged, so coming back to a page does not arrange it again.
    const QString key = QString::number(index);
    if (arranged_.contains(key))
        return;
    GetChild(index)->Arrange();
    arranged_ << key;
}

bool LayoutItemPage::focusDS(PPDomainDataSetSvr* service) {
    if (!pages_)
        return false;
    for (int i = 0; i < pages_->count() && i < GetChildCount(); ++i)
        if (GetChild(i)->focusDS(service)) {
            // If this changes the page, PageChange runs and arranges it on its first showing.
            pages_->setCurrentIndex(i);
            return true;
        }
    return false;
}
