#pragma once
// The window of one frame of a sheet's popup panel; closing it asks the frame's owner, and a
// closed window frees itself.
#include <QDialog>

class PPPanelPopup;
class TPPFrameInPanel;

class TPPWinPopup : public QDialog {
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
