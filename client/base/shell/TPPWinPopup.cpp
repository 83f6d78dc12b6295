#include "client/base/shell/TPPWinPopup.h"

#include "client/base/shell/TPPFrameInPanel.h"

#include <QCloseEvent>

TPPWinPopup::TPPWinPopup(QWidget* owner) : PPWindow(owner) {
    openForm(this);
    setAttribute(Qt::WA_DeleteOnClose);
}

void TPPWinPopup::SetPanelAndFrame(PPPanelPopup* panel, TPPFrameInPanel* frame) {
    panel_ = panel;
    frame_ = frame;
}

void TPPWinPopup::closeEvent(QCloseEvent* event) {
    closing_ = true;
    // The frame's owner decides; on success the frame has left the popup panel.
    if (frame_ && !frame_->Close()) {
        closing_ = false;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TPPWinPopup::reject() {
    // Escape closes like the close box, through the frame's owner; the close itself ends the
    // dialog.
    if (closing_)
        QDialog::reject();
    else
        close();
}
