#pragma once
// The window of one frame of a sheet's popup panel; closing it asks the frame's owner, and a
// closed window frees itself. Its frame comes from the form TPPWinPopup.ui; the frame's own
// window is placed in it by the panel.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPWinPopup.h"

#include <QDialog>

class PPPanelPopup;
class TPPFrameInPanel;

class TPPWinPopup : public PPWindow<QDialog>, public Ui::TPPWinPopup {
    Q_OBJECT

public:
    explicit TPPWinPopup(QWidget* owner = nullptr);

    void SetPanelAndFrame(PPPanelPopup* panel, TPPFrameInPanel* frame);
    TPPFrameInPanel* GetFrame() const { return frame_; }
    bool IsClosing() const { return closing_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool closing_ = false;
    PPPanelPopup* panel_ = nullptr;    // not owned
    TPPFrameInPanel* frame_ = nullptr; // not owned
};
