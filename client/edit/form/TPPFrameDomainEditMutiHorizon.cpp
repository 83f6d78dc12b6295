#include "client/edit/form/TPPFrameDomainEditMutiHorizon.h"

TPPFrameDomainEditMutiHorizon::TPPFrameDomainEditMutiHorizon(QWidget* owner)
    : PPEditSplitFrame(Qt::Horizontal, QStringLiteral("gb_Left"), QStringLiteral("gb_Right"), owner), gb_Left(first_),
      gb_Right(second_) {}

void TPPFrameDomainEditMutiHorizon::SetLeftWidth(int size) {
    // A side of no width goes with the handle next to it; a later width does not bring it back.
    if (size == 0)
        gb_Left->hide();
    fix(true, size);
}

void TPPFrameDomainEditMutiHorizon::SetRightWidth(int size) {
    if (size == 0)
        gb_Right->hide();
    fix(false, size);
}
