#include "client/edit/form/TPPFrameDomainEditMutiVertical.h"

#include <QEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

constexpr int kHandle = 8;

} // namespace

TPPFrameDomainEditMutiVertical::TPPFrameDomainEditMutiVertical(QWidget* owner) : QWidget(owner) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    cxSplitter1 = new QSplitter(Qt::Vertical, this);
    cxSplitter1->setObjectName(QStringLiteral("cxSplitter1"));
    cxSplitter1->setHandleWidth(kHandle);
    cxSplitter1->setChildrenCollapsible(false);
    gb_Top = new QWidget;
    gb_Top->setObjectName(QStringLiteral("gb_Top"));
    gb_Bottom = new QWidget;
    gb_Bottom->setObjectName(QStringLiteral("gb_Bottom"));
    for (QWidget* pane : {gb_Top, gb_Bottom}) {
        pane->setMinimumSize(0, 0);
        cxSplitter1->addWidget(pane);
    }
    outer->addWidget(cxSplitter1);
    cxSplitter1->installEventFilter(this);
    fix(true, size_);
}

void TPPFrameDomainEditMutiVertical::SetTopHeight(int size) {
    fix(true, size);
}

void TPPFrameDomainEditMutiVertical::SetBottomHeight(int size) {
    fix(false, size);
}

void TPPFrameDomainEditMutiVertical::SetSplitterVisible(bool visible) {
    splitterVisible_ = visible;
    cxSplitter1->setHandleWidth(visible ? kHandle : 0);
    cxSplitter1->handle(1)->setEnabled(visible);
    pending_ = true;
    apply();
}

void TPPFrameDomainEditMutiVertical::fix(bool first, int size) {
    // A stretch set anew asks the whole form to lay itself out again: only when it changes.
    if (first != firstFixed_ || !stretchSet_) {
        cxSplitter1->setStretchFactor(0, first ? 0 : 1);
        cxSplitter1->setStretchFactor(1, first ? 1 : 0);
        stretchSet_ = true;
    }
    firstFixed_ = first;
    size_ = size;
    pending_ = true;
    apply();
}

void TPPFrameDomainEditMutiVertical::apply() {
    const int handle = gb_Top->isHidden() || gb_Bottom->isHidden() ? 0 : cxSplitter1->handleWidth();
    const int total = cxSplitter1->height() - handle;
    if (total <= 0)
        return;
    const int fixed = qBound(0, size_, total);
    const QList<int> sizes = firstFixed_ ? QList<int>{fixed, total - fixed} : QList<int>{total - fixed, fixed};
    if (cxSplitter1->sizes() != sizes)
        cxSplitter1->setSizes(sizes);
    pending_ = false;
}

bool TPPFrameDomainEditMutiVertical::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cxSplitter1 && event->type() == QEvent::Resize && pending_)
        apply();
    return QWidget::eventFilter(watched, event);
}
