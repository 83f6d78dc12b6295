/*
 * Builds the report page's widgets and leads the right click of either sheet to one popup menu. A
 * click first refreshes both menu entries and then opens the menu; choosing an entry runs its
 * Execute method, which toggles the sheet's protection or calls the hook. The lock entry asks for
 * the shown sheet afresh each time, so no current sheet is remembered and its text follows the
 * state the sheet reports.
 */
#include "client/base/services/TPPFrameDomainReport.h"

#include "client/base/documents/PPDocSheetProtection.h"
#include "client/base/documents/PPDocSheetView.h"
#include "client/base/kernel/PPMarketplace.h"

#include <QAction>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QSplitter>

// The widgets, menu and actions made here get Qt parents that lead back to the frame, so they are
// destroyed with it and the members are plain pointers.
TPPFrameDomainReport::TPPFrameDomainReport(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("TPPFrameDomainReport"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    cxSplitter1 = new QSplitter(Qt::Horizontal, this);
    cxSplitter1->setObjectName(QStringLiteral("cxSplitter1"));
    layout->addWidget(cxSplitter1);

    Panel1 = new QFrame(cxSplitter1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    auto* sheets = new QVBoxLayout(Panel1);
    sheets->setContentsMargins(1, 1, 1, 1);
    F1Book1 = new PPDocSheetView(Panel1);
    F1Book1->setObjectName(QStringLiteral("F1Book1"));
    Cell1 = new PPDocSheetView(Panel1);
    Cell1->setObjectName(QStringLiteral("Cell1"));
    sheets->addWidget(F1Book1);
    sheets->addWidget(Cell1);

    Panel2 = new QWidget(cxSplitter1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setMinimumWidth(200);
    auto* right = new QVBoxLayout(Panel2);
    right->setContentsMargins(0, 0, 0, 0);
    // This order fixes the pane numbers, 0 for Panel1 and 1 for Panel2, which the stretch factors
    // and sizes below rely on. With stretch 1 against 0, extra width goes to the sheets.
    cxSplitter1->addWidget(Panel1);
    cxSplitter1->addWidget(Panel2);
    cxSplitter1->setStretchFactor(0, 1);
    cxSplitter1->setStretchFactor(1, 0);
    cxSplitter1->setSizes({600, 417});

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    actOpenEntity = new QAction(QStringLiteral("OpenEntity"), this);
    actOpenEntity->setObjectName(QStringLiteral("actOpenEntity"));
    actEditableStatus = new QAction(QStringLiteral("actEditableStatus"), this);
    actEditableStatus->setObjectName(QStringLiteral("actEditableStatus"));
    PopupMenu1->addAction(actOpenEntity);
    PopupMenu1->addAction(actEditableStatus);
    connect(actOpenEntity, &QAction::triggered, this, PPUserAction([this] { actOpenEntityExecute(); }));
    connect(actEditableStatus, &QAction::triggered, this, PPUserAction([this] { actEditableStatusExecute(); }));
    connect(Cell1, &PPDocSheetView::MouseRClick, this, PPUserAction([this] { Cell1MouseRClick(QCursor::pos()); }));
    connect(F1Book1, &PPDocSheetView::MouseRClick, this, PPUserAction([this] { Cell1MouseRClick(QCursor::pos()); }));
    // Comes last because it reads a sheet and writes the lock entry's text, so both must exist.
    actEditableStatusUpdate();
}

void TPPFrameDomainReport::hideRightPanel() {
    // The splitter holds both panels; with the right one hidden its handle goes too.
    Panel2->hide();
}

namespace {

// F1Book1 is taken only when it alone is visible within the frame; with both or neither visible
// the answer is Cell1.
PPDocSheetView* shownSheet(TPPFrameDomainReport* frame) {
    return frame->F1Book1->isVisibleTo(frame) && !frame->Cell1->isVisibleTo(frame) ? frame->F1Book1 : frame->Cell1;
}

} // namespace

void TPPFrameDomainReport::actEditableStatusExecute() {
    Panel1->setFocus();
    PPDocSheetView* sheet = shownSheet(this);
    const int current = sheet->GetCurSheet();
    // A state of 1 or more counts as locked, 0 or less as open. Both calls must use the same
    // password, or a sheet locked here could not be unlocked here.
    if (sheet->IsSheetProtect(current) < 1)
        sheet->ProtectSheet(current, PPDocSheetProtection::Password());
    else
        sheet->UnProtectSheet(current, PPDocSheetProtection::Password());
    actEditableStatusUpdate();
}

void TPPFrameDomainReport::actEditableStatusUpdate() {
    PPDocSheetView* sheet = shownSheet(this);
    actEditableStatus->setText(sheet->IsSheetProtect(sheet->GetCurSheet()) <= 0 ? QStringLiteral("锁定报表(&L)")
                                                                                : QStringLiteral("解锁报表(&U)"));
}

// Without a hook the entry keeps the text and state it has.
void TPPFrameDomainReport::actOpenEntityUpdate() {
    if (OpenEntityUpdateHook)
        OpenEntityUpdateHook(actOpenEntity);
}

void TPPFrameDomainReport::actOpenEntityExecute() {
    Panel1->setFocus();
    if (OpenEntityExecuteHook)
        OpenEntityExecuteHook(actOpenEntity);
}

void TPPFrameDomainReport::Cell1MouseRClick(const QPoint& globalPos) {
    actOpenEntityUpdate();
    actEditableStatusUpdate();
    // popup() returns without waiting for a choice, so both entries must be up to date before it.
    PopupMenu1->popup(globalPos);
}
