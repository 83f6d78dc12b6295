/*
 * Runs a condition bar whose editors belong to a parameter manager made for the attached service.
 * A click or Enter hands the editors' values to the service, and each resize lays the editors out
 * again and fits the bar's height to their rows. AttachDataSetSvr has to come first: until then
 * searching and laying out do nothing.
 */
#include "client/browse/browser/TPPFrameViewItemCondition.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/browse/browser/PPParamMngr.h"

#include <QIcon>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>

namespace {

// The design's distances from the right edge: Panel1's and the button's.
constexpr int kDesignWidth = 684;
// 684 - 601 = 83 pixels stay free right of Panel1, and the button starts 684 - 607 = 77 from the
// edge. In a frame 1000 wide, Panel1 is 917 wide and the button sits at 923.
constexpr int kPanelRight = kDesignWidth - 601;
constexpr int kButtonLeft = kDesignWidth - 607;

} // namespace

TPPFrameViewItemCondition::TPPFrameViewItemCondition(QWidget* owner) : PPWindow(owner) {
    openForm(this);
    cxButton1->setIcon(
        QIcon::fromTheme(QStringLiteral("edit-find"), style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    cxButton1->setToolTip(translated(cxButton1->toolTip()));
    onAction(cxButton1, &QToolButton::clicked, [this] { cxButton1Click(); });
}

TPPFrameViewItemCondition::~TPPFrameViewItemCondition() {
    paramMngr_.reset();
}

void TPPFrameViewItemCondition::AttachDataSetSvr(PPDomainDataSetSvr* service) {
    dataSetSvr_ = service;
    // The old manager goes before the new one is built, so two managers never work on this frame
    // at once.
    paramMngr_.reset();
    paramMngr_ = std::make_unique<PPParamMngr>(this);
    setBarHeight(paramMngr_->GetBarHeight());
}

void TPPFrameViewItemCondition::cxButton1Click() {
    DoRetrieve();
}

void TPPFrameViewItemCondition::DoRetrieve() {
    if (paramMngr_ && dataSetSvr_)
        dataSetSvr_->Retrieve(paramMngr_->GetRetrieveParams());
}

void TPPFrameViewItemCondition::FrameResize() {
    if (!paramMngr_)
        return;
    paramMngr_->ArrangeParams();
    setBarHeight(paramMngr_->GetBarHeight());
}

void TPPFrameViewItemCondition::SpeedButton2Click() {
    setBarHeight(35);
}

void TPPFrameViewItemCondition::setBarHeight(int height) {
    // An unchanged height ends here, which spares a further resize.
    if (height == this->height())
        return;
    setFixedHeight(height);
    resize(width(), height);
}

void TPPFrameViewItemCondition::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    Panel1->setGeometry(0, 0, qMax(0, width() - kPanelRight), height());
    cxButton1->move(width() - kButtonLeft, cxButton1->y());
    // FrameResize can change the frame's height and so bring a nested resize event. That one still
    // places Panel1 and the button above, but does not lay out the editors again.
    if (resizing_)
        return;
    resizing_ = true;
    try {
        FrameResize();
    } catch (...) {
        resizing_ = false;
        throw;
    }
    resizing_ = false;
}

void TPPFrameViewItemCondition::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        cxButton1->click();
        return;
    }
    QFrame::keyPressEvent(event);
}
