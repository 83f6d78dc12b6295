/*
 * Passes the user's clicks and choices in an exchange frame on to handlers that its owner assigns,
 * and connects data sets to the two grids. The constructor wires the widgets while the handlers
 * are still empty; they are looked up when an event arrives, so they may be set or replaced at any
 * time, and an empty one makes the event do nothing.
 */
#include "client/edit/processing/TPPFrameInPanel_Ixp.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPushButton>

TPPFrameInPanel_Ixp::TPPFrameInPanel_Ixp(QWidget* owner, PPDomainSheetSvr* sheet) : PPWindow(owner, sheet) {
    openForm(this);
    OnProcess = nullptr;
    OnRetrieve = nullptr;
    MinWidth = 717;
    MinHeight = 318;
    onAction(bt_retrieve, &QPushButton::clicked, [this] { bt_RetrieveClick(bt_retrieve); });
    onAction(bt_process, &QPushButton::clicked, [this] { bt_ProcessClick(bt_process); });
    // The handler is taken by reference to the member: a copy made here would stay empty after the
    // owner assigns one.
    const auto changed = [this](QComboBox* box, const FrameEvent& event) {
        onAction(box, &QComboBox::activated, [box, &event](int) {
            if (event)
                event(box);
        });
        // The boxes must be editable in the form, since lineEdit() is null otherwise. Enter raises
        // this signal too, so a handler can run with the text unchanged.
        onAction(box->lineEdit(), &QLineEdit::editingFinished, [box, &event] {
            if (event)
                event(box);
        });
    };
    changed(cb_zt, OnEnterpriseChange);
    changed(cb_mb, OnEntityChange);
}

void TPPFrameInPanel_Ixp::bt_RetrieveClick(QObject* sender) {
    if (OnRetrieve)
        OnRetrieve(sender);
}

void TPPFrameInPanel_Ixp::bt_ProcessClick(QObject* sender) {
    if (OnProcess)
        OnProcess(sender);
}

QStringList TPPFrameInPanel_Ixp::GetInfoList() const {
    QStringList lines;
    for (int i = 0; i < lb_InfoList->count(); ++i)
        lines << lb_InfoList->item(i)->text();
    return lines;
}

void TPPFrameInPanel_Ixp::AddInfoLine(const QString& line) {
    auto* item = new QListWidgetItem(line, lb_InfoList);
    item->setForeground(QColor(Qt::black));
}

int TPPFrameInPanel_Ixp::GetSameCodeOption() const {
    if (rb_hl->isChecked())
        return 0;
    return rb_gm->isChecked() ? 1 : 2;
}

void TPPFrameInPanel_Ixp::bind(PPDomainDataSetSvr* dataSet, QWidget* grid) {
    if (!dataSet)
        return;
    dataSet->SetControl(nullptr);
    dataSet->SetControl(grid);
}

void TPPFrameInPanel_Ixp::SetSourceDataSet(PPDomainDataSetSvr* dataSet) {
    bind(dataSet, Grid_Source);
}

void TPPFrameInPanel_Ixp::SetDestDataSet(PPDomainDataSetSvr* dataSet) {
    bind(dataSet, Grid_Dest);
}

void TPPFrameInPanel_Ixp::FrameResize(QObject*) {
    // Integer half: a frame 717 wide gives the source grid 358. A fixed width does not follow the
    // layout, hence the call on each resize.
    Grid_Source->setFixedWidth(width() / 2);
}

void TPPFrameInPanel_Ixp::resizeEvent(QResizeEvent* event) {
    PPWindow::resizeEvent(event);
    FrameResize(this);
}

void TPPFrameInPanel_Ixp::SetTitleColor(const QColor& color) {
    // A style sheet of its own, so that the skin's colours do not cover the direction's.
    titleColor_ = color;
    Panel_Title->setStyleSheet(
        QStringLiteral("QLabel#Panel_Title { background-color: %1; color: black; }").arg(color.name()));
}

QColor TPPFrameInPanel_Ixp::GetTitleColor() const {
    return titleColor_;
}
