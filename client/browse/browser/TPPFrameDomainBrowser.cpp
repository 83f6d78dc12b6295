/*
 * Keeps the added frames in one stacked layout at the top of the form's frameLayout, so one is
 * visible at a time; asking for a frame that was never added changes nothing.
 */
#include "client/browse/browser/TPPFrameDomainBrowser.h"

#include <QStackedLayout>
#include <QTabBar>

TPPFrameDomainBrowser::TPPFrameDomainBrowser(QWidget* parent) : PPWindow(parent), views_(nullptr) {
    openForm(this);
    views_ = new QStackedLayout;
    frameLayout->insertLayout(0, views_, 1);
}

void TPPFrameDomainBrowser::AddViewFrame(QWidget* frame) {
    views_->addWidget(frame);
}

void TPPFrameDomainBrowser::ShowViewFrame(QWidget* frame) {
    if (views_->indexOf(frame) >= 0)
        views_->setCurrentWidget(frame);
}

QWidget* TPPFrameDomainBrowser::GetShownFrame() const {
    return views_->currentWidget();
}
