#include "client/model/designer/TPPFormEntityMngr.h"

#include "client/model/designer/PPDomainModelItem.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

TPPFormEntityMngr::TPPFormEntityMngr(QObject*, PPDomainModelItem* entityItem)
    : PPWindow(nullptr), entityItem_(entityItem) {
    setObjectName(QStringLiteral("TPPFormEntityMngr"));
    setWindowTitle(translated(QStringLiteral("实体向导")));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(entityItem ? entityItem->GetCaption() : QString(), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
