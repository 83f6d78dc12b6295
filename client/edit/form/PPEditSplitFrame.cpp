/*
 * Keeps one pane at a requested size by two means: apply() sets the sizes once there is room, and
 * the stretch factors then let the other pane absorb later resizing. A request is stored with
 * pending_ set and tried at once; if the splitter has no length yet, the event filter tries again
 * on its resize. Changes of size or handle go through apply().
 */
#include "client/edit/form/PPEditSplitFrame.h"

#include <QEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

constexpr int kHandle = 8;

} // namespace

PPEditSplitFrame::PPEditSplitFrame(Qt::Orientation orientation, const QString& firstName, const QString& secondName,
                                   QWidget* owner)
    : QWidget(owner), orientation_(orientation) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    cxSplitter1 = new QSplitter(orientation, this);
    cxSplitter1->setObjectName(QStringLiteral("cxSplitter1"));
    cxSplitter1->setHandleWidth(kHandle);
    cxSplitter1->setChildrenCollapsible(false);
    first_ = new QWidget;
    first_->setObjectName(firstName);
    second_ = new QWidget;
    second_->setObjectName(secondName);
    for (QWidget* pane : {first_, second_}) {
        pane->setMinimumSize(0, 0);
        cxSplitter1->addWidget(pane);
    }
    outer->addWidget(cxSplitter1);
    cxSplitter1->installEventFilter(this);
    // The first call sets the stretch factors although firstFixed_ is already true, because
    // stretchSet_ is still false.
    fix(true, size_);
}

void PPEditSplitFrame::SetSplitterVisible(bool visible) {
    splitterVisible_ = visible;
    cxSplitter1->setHandleWidth(visible ? kHandle : 0);
    // Handle 1 lies between the two panes; QSplitter keeps handle 0 before the first pane and
    // always hides it.
    cxSplitter1->handle(1)->setEnabled(visible);
    // The handle's width changes the room for the panes, so the stored size is applied again. A
    // position the user dragged to is replaced by size_.
    pending_ = true;
    apply();
}

void PPEditSplitFrame::fix(bool first, int size) {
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

void PPEditSplitFrame::apply() {
    // With one pane hidden no handle is shown, so none of the length is set aside for it.
    const int handle = first_->isHidden() || second_->isHidden() ? 0 : cxSplitter1->handleWidth();
    const int length = orientation_ == Qt::Vertical ? cxSplitter1->height() : cxSplitter1->width();
    const int total = length - handle;
    // Without room pending_ stays true and the size waits for a resize.
    if (total <= 0)
        return;
    // With a length of 600, a handle of 8 and a size of 185, total is 592 and the panes get 185
    // and 407. A size of 700 is cut to 592, leaving 0 for the other pane.
    const int fixed = qBound(0, size_, total);
    const QList<int> sizes = firstFixed_ ? QList<int>{fixed, total - fixed} : QList<int>{total - fixed, fixed};
    if (cxSplitter1->sizes() != sizes)
        cxSplitter1->setSizes(sizes);
    // Later resizes no longer force the size, so a position the user drags to is kept.
    pending_ = false;
}

bool PPEditSplitFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cxSplitter1 && event->type() == QEvent::Resize && pending_)
        apply();
    return QWidget::eventFilter(watched, event);
}
