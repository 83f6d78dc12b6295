#include "client/edit/form/TPPFrameDomainEditMutiHorizon.h"

#include <QEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

constexpr int kHandle = 8;

} // namespace

TPPFrameDomainEditMutiHorizon::TPPFrameDomainEditMutiHorizon(QWidget* owner) : QWidget(owner) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    cxSplitter1 = new QSplitter(Qt::Horizontal, this);
    cxSplitter1->setObjectName(QStringLiteral("cxSplitter1"));
    cxSplitter1->setHandleWidth(kHandle);
    cxSplitter1->setChildrenCollapsible(false);
    gb_Left = new QWidget;
    gb_Left->setObjectName(QStringLiteral("gb_Left"));
    gb_Right = new QWidget;
    gb_Right->setObjectName(QStringLiteral("gb_Right"));
    for (QWidget* pane : {gb_Left, gb_Right}) {
        pane->setMinimumSize(0, 0);
        cxSplitter1->addWidget(pane);
    }
    outer->addWidget(cxSplitter1);
    cxSplitter1->installEventFilter(this);
    fix(true, size_);
}

void TPPFrameDomainEditMutiHorizon::SetLeftWidth(int size) {
    // A side of no width goes with the handle next to it; a later width does not bring it back.
    if (size == 0)
        gb_Left->hide();
    fix(true, size);
}

void TPPFrameDomainEditMutiHorizon::SetRightWidth(int size) {
    if (size == 0)
        gb_Right->hide();
    fix(false, size);
}

void TPPFrameDomainEditMutiHorizon::SetSplitterVisible(bool visible) {
    splitterVisible_ = visible;
    cxSplitter1->setHandleWidth(visible ? kHandle : 0);
    cxSplitter1->handle(1)->setEnabled(visible);
    pending_ = true;
    apply();
}

void TPPFrameDomainEditMutiHorizon::fix(bool first, int size) {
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

void TPPFrameDomainEditMutiHorizon::apply() {
    const int handle = gb_Left->isHidden() || gb_Right->isHidden() ? 0 : cxSplitter1->handleWidth();
    const int total = cxSplitter1->width() - handle;
    if (total <= 0)
        return;
    const int fixed = qBound(0, size_, total);
    const QList<int> sizes = firstFixed_ ? QList<int>{fixed, total - fixed} : QList<int>{total - fixed, fixed};
    if (cxSplitter1->sizes() != sizes)
        cxSplitter1->setSizes(sizes);
    pending_ = false;
}

bool TPPFrameDomainEditMutiHorizon::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cxSplitter1 && event->type() == QEvent::Resize && pending_)
        apply();
    return QWidget::eventFilter(watched, event);
}
