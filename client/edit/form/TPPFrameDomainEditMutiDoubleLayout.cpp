#include "client/edit/form/TPPFrameDomainEditMutiDoubleLayout.h"

#include <QGroupBox>
#include <QScrollArea>
#include <QVBoxLayout>

TPPFrameDomainEditMutiDoubleLayout::TPPFrameDomainEditMutiDoubleLayout(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("TPPFrameDomainEditMutiDoubleLayout"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PanelMain"));
    stack_ = new QVBoxLayout(page);
    scroll->setWidget(page);
    outer->addWidget(scroll);
}

QWidget* TPPFrameDomainEditMutiDoubleLayout::AddHost(const QString& caption, bool panel) {
    auto* box = new QGroupBox(caption);
    auto* boxLayout = new QVBoxLayout(box);
    auto* host = new QWidget(box);
    host->setProperty("qvHostKind", panel ? QStringLiteral("TPanel") : QStringLiteral("TcxGrid"));
    host->setMinimumHeight(panel ? 90 : 160);
    boxLayout->addWidget(host);
    stack_->addWidget(box, panel ? 0 : 1);
    return host;
}
