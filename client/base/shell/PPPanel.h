#pragma once
// The places of a sheet where working frames stand besides its pages: the bottom panel, where the
// frames are tabs of one frame panel, and the popup panel, where each frame has a window of its
// own. A frame talks to its place only through PPPanel.
#include "core/base/PCObject.h"

#include <QList>

class TPPFrameInPanel;
class TPPFramePanel;
class TPPSheet;
class TPPWinPopup;

enum PPPanelPos { pppBottom = 2, pppPopup = 3, pppNone = 4 };

class PPPanel : public PCObject {
    Q_OBJECT

public:
    PPPanel(TPPSheet* sheet, PPPanelPos position);

    PPPanelPos GetPosition() const { return position_; }
    TPPSheet* GetSheet() const { return sheet_; }

    virtual void SetWidth(int width) = 0;
    virtual int GetWidth() const = 0;
    virtual void SetHeight(int height) = 0;
    virtual int GetHeight() const = 0;
    virtual void SetLeft(int left) = 0;
    virtual int GetLeft() const = 0;
    virtual void SetTop(int top) = 0;
    virtual int GetTop() const = 0;
    virtual bool GetVisible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual int GetFrameCount() const = 0;
    // Takes the frame in and shows it.
    virtual void AddFrame(TPPFrameInPanel* frame) = 0;
    virtual void RemoveFrame(TPPFrameInPanel* frame) = 0;
    virtual bool IsFrameActive(TPPFrameInPanel* frame) const = 0;
    virtual void ActivateFrame(TPPFrameInPanel* frame) = 0;
    virtual void FrameTitleChanged(TPPFrameInPanel* frame) = 0;
    virtual void FrameCaptionChanged(TPPFrameInPanel* frame) = 0;

protected:
    PPPanelPos position_;
    TPPSheet* sheet_; // the owner; not owned
};

// The bottom panel: its frames are the tabs of the sheet's frame panel, in the order of adding.
class PPPanelInSheet : public PPPanel {
    Q_OBJECT

public:
    PPPanelInSheet(TPPSheet* sheet, PPPanelPos position, TPPFramePanel* framePanel);
    // Frames still in the panel leave it (they belong to their owners), noted in the log.
    ~PPPanelInSheet() override;

    TPPFramePanel* GetFramePanel() const { return framePanel_; }

    void SetWidth(int width) override;
    int GetWidth() const override;
    void SetHeight(int height) override;
    int GetHeight() const override;
    void SetLeft(int left) override;
    int GetLeft() const override;
    void SetTop(int top) override;
    int GetTop() const override;
    bool GetVisible() const override;
    void SetVisible(bool visible) override;
    int GetFrameCount() const override;
    void AddFrame(TPPFrameInPanel* frame) override;
    void RemoveFrame(TPPFrameInPanel* frame) override;
    bool IsFrameActive(TPPFrameInPanel* frame) const override;
    void ActivateFrame(TPPFrameInPanel* frame) override;
    void FrameTitleChanged(TPPFrameInPanel* frame) override;
    void FrameCaptionChanged(TPPFrameInPanel* frame) override;

private:
    TPPFramePanel* framePanel_; // the sheet's FramePanelBottom; not owned
};

// The popup panel: one window per frame, in the order of adding.
class PPPanelPopup : public PPPanel {
    Q_OBJECT

public:
    PPPanelPopup(TPPSheet* sheet, PPPanelPos position);
    // Windows still open are freed (their frames leave them first) and noted in the log; a
    // destructor never raises.
    ~PPPanelPopup() override;

    void SetWidth(int) override {}
    int GetWidth() const override { return 0; }
    void SetHeight(int) override {}
    int GetHeight() const override { return 0; }
    void SetLeft(int) override {}
    int GetLeft() const override { return 0; }
    void SetTop(int) override {}
    int GetTop() const override { return 0; }
    bool GetVisible() const override { return true; }
    void SetVisible(bool) override {}
    int GetFrameCount() const override;
    // A modal frame's window returns when it is closed.
    void AddFrame(TPPFrameInPanel* frame) override;
    void RemoveFrame(TPPFrameInPanel* frame) override;
    bool IsFrameActive(TPPFrameInPanel* frame) const override;
    void ActivateFrame(TPPFrameInPanel* frame) override;
    void FrameTitleChanged(TPPFrameInPanel*) override {}
    void FrameCaptionChanged(TPPFrameInPanel* frame) override;

    // The frame's window; null when it has none.
    TPPWinPopup* WindowOf(const TPPFrameInPanel* frame) const;

private:
    QList<TPPWinPopup*> windows_; // not owned by the list; each frees itself when it closes
};
