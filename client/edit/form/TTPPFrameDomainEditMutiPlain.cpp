/*
 * Provides an empty widget whose margin-free layout lets whatever is added fill it.
 */
#include "client/edit/form/TTPPFrameDomainEditMutiPlain.h"

#include <QVBoxLayout>

TTPPFrameDomainEditMutiPlain::TTPPFrameDomainEditMutiPlain(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("TTPPFrameDomainEditMutiPlain"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}
