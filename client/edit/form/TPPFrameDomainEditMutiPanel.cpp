/*
 * Places a group box in a borderless scroll area and passes the frame's resizes on to a callback
 * that its user may set.
 */
#include "client/edit/form/TPPFrameDomainEditMutiPanel.h"

#include <QGroupBox>
#include <QScrollArea>
#include <QVBoxLayout>

TPPFrameDomainEditMutiPanel::TPPFrameDomainEditMutiPanel(QWidget* owner) : QWidget(owner) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* stack = new QVBoxLayout(inner);
    stack->setContentsMargins(0, 0, 0, 0);
    PanelDS = new QGroupBox(inner);
    PanelDS->setObjectName(QStringLiteral("PanelDS"));
    PanelDS->setProperty("qvHostKind", QStringLiteral("TPanel"));
    stack->addWidget(PanelDS);
    // The stretch takes the spare height, so PanelDS stays at the top instead of growing with the
    // scroll area.
    stack->addStretch(1);
    ScrollBox1->setWidget(inner);
    outer->addWidget(ScrollBox1);
}

void TPPFrameDomainEditMutiPanel::SetCaption(const QString& text) {
    PanelDS->setTitle(text);
}

void TPPFrameDomainEditMutiPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Calling an empty std::function throws, so an unset callback is skipped.
    if (onResize)
        onResize();
}
