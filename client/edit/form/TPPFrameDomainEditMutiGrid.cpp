/*
 * Hosts a grid either inside a captioned group box or directly on the frame, and SetCaption moves
 * the same host widget between the two places as the caption comes and goes.
 */
#include "client/edit/form/TPPFrameDomainEditMutiGrid.h"

#include <QGroupBox>
#include <QVBoxLayout>

TPPFrameDomainEditMutiGrid::TPPFrameDomainEditMutiGrid(QWidget* owner) : QWidget(owner) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    PanelDS = new QGroupBox(this);
    PanelDS->setObjectName(QStringLiteral("PanelDS"));
    auto* inner = new QVBoxLayout(PanelDS);
    inner->setContentsMargins(2, 2, 2, 2);
    cxGrid1 = new QWidget(PanelDS);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setProperty("qvHostKind", QStringLiteral("TcxGrid"));
    inner->addWidget(cxGrid1);
    outer->addWidget(PanelDS);
}

void TPPFrameDomainEditMutiGrid::SetCaption(const QString& text) {
    auto* outer = static_cast<QVBoxLayout*>(layout());
    auto* inner = static_cast<QVBoxLayout*>(PanelDS->layout());
    // The grid host must leave PanelDS before the box is hidden, or it would vanish with it.
    if (text.isEmpty()) {
        inner->removeWidget(cxGrid1);
        cxGrid1->setParent(this);
        outer->addWidget(cxGrid1);
        PanelDS->hide();
        // setParent hides a widget, so it has to be shown again after the move.
        cxGrid1->show();
        cxGrid1->raise();
        return;
    }
    outer->removeWidget(cxGrid1);
    cxGrid1->setParent(PanelDS);
    inner->addWidget(cxGrid1);
    PanelDS->setTitle(text);
    PanelDS->show();
    cxGrid1->show();
    PanelDS->raise();
}
