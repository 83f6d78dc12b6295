/*
 * Fills a frame with one tab widget, without margins, and turns on hover events for its tab bar;
 * pages are added through PageEdit.
 */
#include "client/edit/form/TPPFrameDomainEditMutiTabs.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

TPPFrameDomainEditMutiTabs::TPPFrameDomainEditMutiTabs(QWidget* owner) : QWidget(owner) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    PageEdit = new QTabWidget(this);
    PageEdit->setObjectName(QStringLiteral("PageEdit"));
    PageEdit->tabBar()->setAttribute(Qt::WA_Hover);
    outer->addWidget(PageEdit);
}
