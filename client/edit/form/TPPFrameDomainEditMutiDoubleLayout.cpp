/*
 * Builds the edit form's frame from two nested horizontal splitters and keeps the side panes at
 * the widths they are given. A width passes from SetViewWidth or SetTreeWidth through showSide,
 * which shows or hides the pane, to applySide, which sets the sizes or marks them pending while
 * the splitter is too small. The event filter finishes a pending width when that splitter is
 * resized. The same filter and two signal connections set Resized; nothing here clears it, so that
 * is left to the code that redoes the layout.
 */
#include "client/edit/form/TPPFrameDomainEditMutiDoubleLayout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QWidget* named(QWidget* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The returned layout already belongs to w, so callers only add to it; calling this twice for one
// widget would fail to install the second layout.
QVBoxLayout* tight(QWidget* w) {
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

TPPFrameDomainEditMutiDoubleLayout::TPPFrameDomainEditMutiDoubleLayout(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("TPPFrameDomainEditMutiDoubleLayout"));
    QVBoxLayout* outer = tight(this);

    // The tree | (the edit part or the free layout) | the view part.
    cxSplitter2 = new QSplitter(Qt::Horizontal, this);
    cxSplitter2->setObjectName(QStringLiteral("cxSplitter2"));
    cxSplitter2->setHandleWidth(8);
    cxSplitter2->setChildrenCollapsible(false);
    Panel5 = named(new QWidget, "Panel5");
    cxTreeView1 = new QTreeWidget(Panel5);
    cxTreeView1->setObjectName(QStringLiteral("cxTreeView1"));
    tight(Panel5)->addWidget(cxTreeView1);
    cxSplitter2->addWidget(Panel5);
    // Created without a parent; adding it to cxSplitter2 further down gives it its owner.
    cxSplitter3 = new QSplitter(Qt::Horizontal);
    cxSplitter3->setObjectName(QStringLiteral("cxSplitter3"));
    cxSplitter3->setHandleWidth(8);
    cxSplitter3->setChildrenCollapsible(false);
    auto* centre = new QWidget;
    QVBoxLayout* centreLayout = tight(centre);

    Panel2 = named(new QWidget(centre), "Panel2");
    QVBoxLayout* edit = tight(Panel2);
    PanelMain = named(new QWidget(Panel2), "PanelMain");
    QVBoxLayout* main = tight(PanelMain);
    auto* labels = new QHBoxLayout;
    labels->setContentsMargins(6, 2, 6, 2);
    Label1 = new QLabel(PanelMain);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(PanelMain);
    Label2->setObjectName(QStringLiteral("Label2"));
    labels->addWidget(Label1);
    labels->addStretch(1);
    labels->addWidget(Label2);
    main->addLayout(labels);
    mainHost_ = named(new QWidget(PanelMain), "PanelMainDS");
    mainHost_->setProperty("qvHostKind", QStringLiteral("TPanel"));
    main->addWidget(mainHost_);
    edit->addWidget(PanelMain);
    PageEdit = new QTabWidget(Panel2);
    PageEdit->setObjectName(QStringLiteral("PageEdit"));
    edit->addWidget(PageEdit, 1);
    centreLayout->addWidget(Panel2, 1);
    // Panel2 and Panel6 share the centre with equal stretch, and ShowEditPages keeps one of them
    // hidden, so the visible one gets the whole height.
    Panel6 = named(new QWidget(centre), "Panel6");
    centreLayout->addWidget(Panel6, 1);
    Panel6->hide();
    cxSplitter3->addWidget(centre);

    Panel4 = named(new QWidget, "Panel4");
    PageView = new QTabWidget(Panel4);
    PageView->setObjectName(QStringLiteral("PageView"));
    tight(Panel4)->addWidget(PageView);
    cxSplitter3->addWidget(Panel4);
    cxSplitter2->addWidget(cxSplitter3);
    // The tree and the view part keep their widths; the centre takes what the frame gains.
    cxSplitter2->setStretchFactor(0, 0);
    cxSplitter2->setStretchFactor(1, 1);
    cxSplitter3->setStretchFactor(0, 1);
    cxSplitter3->setStretchFactor(1, 0);
    outer->addWidget(cxSplitter2, 1);
    // The tree stays out of sight until SetTreeWidth is called with a width above 0.
    Panel5->hide();

    PageEdit->installEventFilter(this);
    PageView->installEventFilter(this);
    cxSplitter2->installEventFilter(this);
    cxSplitter3->installEventFilter(this);
    connect(PageEdit, &QTabWidget::currentChanged, this, [this] { Resized = true; });
    connect(cxSplitter2, &QSplitter::splitterMoved, this, [this] { Resized = true; });
}

bool TPPFrameDomainEditMutiDoubleLayout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && (watched == PageEdit || watched == PageView))
        Resized = true;
    // isVisibleTo ignores whether the frame itself is on screen yet, so a pane counts unless it
    // was hidden explicitly. A hidden pane keeps its pending flag and is sized again when showSide
    // next shows it.
    if (event->type() == QEvent::Resize && watched == cxSplitter3 && viewPending_ && Panel4->isVisibleTo(this))
        applySide(cxSplitter3, Panel4, viewWidth_);
    if (event->type() == QEvent::Resize && watched == cxSplitter2 && treePending_ && Panel5->isVisibleTo(this))
        applySide(cxSplitter2, Panel5, treeWidth_);
    // The base filter returns false, so the watched widgets still handle their own resize.
    return QWidget::eventFilter(watched, event);
}

void TPPFrameDomainEditMutiDoubleLayout::ShowEditPages(bool show) {
    Panel6->setVisible(!show);
    Panel2->setVisible(show);
}

void TPPFrameDomainEditMutiDoubleLayout::showSide(QSplitter* splitter, QWidget* pane, int width, int& kept) {
    // The splitter's handle next to a hidden pane hides with it.
    if (width <= 0) {
        // Returns without touching kept, so GetViewWidth and GetTreeWidth still report the last
        // positive width after hiding.
        pane->hide();
        return;
    }
    pane->show();
    kept = width;
    applySide(splitter, pane, width);
}

void TPPFrameDomainEditMutiDoubleLayout::applySide(QSplitter* splitter, QWidget* pane, int width) {
    // Before the splitter has its size the pane's width would be scaled with it: it waits for
    // the splitter's first resize that leaves room for it.
    const int total = splitter->width() - splitter->handleWidth();
    // Equality also counts as pending, since the other pane would be left with nothing.
    const bool pending = total <= width;
    (splitter == cxSplitter3 ? viewPending_ : treePending_) = pending;
    if (pending)
        return;
    // Each splitter holds two panes, so 1 - at is the other one. With a splitter 1000 wide and a
    // handle of 8, total is 992; a width of 250 gives {742, 250} for Panel4 at index 1 and {250,
    // 742} for Panel5 at index 0.
    const int at = splitter->indexOf(pane);
    QList<int> sizes{0, 0};
    sizes[at] = width;
    sizes[1 - at] = total - width;
    splitter->setSizes(sizes);
}

void TPPFrameDomainEditMutiDoubleLayout::SetViewWidth(int width) {
    showSide(cxSplitter3, Panel4, width, viewWidth_);
}

void TPPFrameDomainEditMutiDoubleLayout::SetTreeWidth(int width) {
    showSide(cxSplitter2, Panel5, width, treeWidth_);
}
