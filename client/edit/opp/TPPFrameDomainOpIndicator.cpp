/*
 * Builds the button panel and the grid host of one indicator and forwards the button to the
 * indicator. The indicator binds its data set to cxGrid1 after this constructor has returned.
 */
#include "client/edit/opp/TPPFrameDomainOpIndicator.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/opp/PPPlnOpIndicator.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TPPFrameDomainOpIndicator::TPPFrameDomainOpIndicator(PPPlnOpIndicator* indicator) : indicator_(indicator) {
    setObjectName(QStringLiteral("TPPFrameDomainOpIndicator"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(33);
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(4, 3, 4, 3);
    panelLayout->addStretch();
    cxButton1 = new QPushButton(QStringLiteral("刷新"), Panel1);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    panelLayout->addWidget(cxButton1);
    layout->addWidget(Panel1);
    cxGrid1 = new QWidget(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setProperty("qvHostKind", QStringLiteral("TcxGrid"));
    // Stretch 1 gives the grid all the height that the fixed panel leaves.
    layout->addWidget(cxGrid1, 1);
    // The indicator is used through a plain pointer, so it must outlive the frame; it destroys the
    // frame itself in FreeView.
    connect(cxButton1, &QPushButton::clicked, this, PPUserAction([this] { indicator_->UserRetrieve(); }));
}
