/*
 * Stacks two panes through the shared split frame; each setter passes its size to fix, with true
 * meaning the top pane.
 */
#include "client/edit/form/TPPFrameDomainEditMutiVertical.h"

TPPFrameDomainEditMutiVertical::TPPFrameDomainEditMutiVertical(QWidget* owner)
    : PPEditSplitFrame(Qt::Vertical, QStringLiteral("gb_Top"), QStringLiteral("gb_Bottom"), owner), gb_Top(first_),
      gb_Bottom(second_) {}

void TPPFrameDomainEditMutiVertical::SetTopHeight(int size) {
    fix(true, size);
}

void TPPFrameDomainEditMutiVertical::SetBottomHeight(int size) {
    fix(false, size);
}
