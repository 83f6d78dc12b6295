#pragma once
// The resource browser's frame: the navigation pane dxNavBar1 on the left beside the splitter
// cxSplitter1 (closing it collapses the pane), and on the right the place of a condition bar
// (Panel2), the shared grid host cxGrid1 with the picture area Panel_Graph over it, the right
// panel and the bottom panel, each beside a splitter. The views placed in Panel_Graph (one shown
// at a time) fill it without a layout, so thousands of them come and go cheaply. Its widgets come from the form
// TPPFrameDomainBrowserRes.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPFrameDomainBrowserRes.h"

#include <QFrame>
#include <QPointer>

class TPPFrameDomainBrowserRes : public PPWindow<QFrame>, public Ui::TPPFrameDomainBrowserRes {
    Q_OBJECT

public:
    // Sets the navigation pane's texts for the whole program, hides the right and the bottom
    // panel and empties the top one.
    explicit TPPFrameDomainBrowserRes(QWidget* parent = nullptr);

    // The previous top control leaves (its parent becomes none); a control fills Panel2, shown at
    // the control's height; none hides Panel2.
    void SetTopControl(QWidget* control);
    QWidget* GetTopControl() const { return topControl_; }
    // A negative width hides the right panel; otherwise the panel shows with that width.
    void SetRightWidth(int width);
    // The right panel's width while shown (as set, or as the user dragged it), else 0.
    int GetRightWidth() const;
    void SetBottomHeight(int height);
    int GetBottomHeight() const;

    // The navigation pane's width; CloseNavBar collapses it behind cxSplitter1.
    void SetNavBarWidth(int width);
    int GetNavBarWidth() const;
    void CloseNavBar();
    bool IsNavBarClosed() const { return navClosed_; }

protected:
    // The views shown in Panel_Graph fill it as it resizes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the panel beside its splitter at the size (kept there), or hides it for a negative one.
    void placeSplitter(QSplitter* splitter, QWidget* panel, int size, int& kept);

    QPointer<QWidget> topControl_;
    int rightWidth_ = 185;
    int bottomHeight_ = 122;
    int navWidth_ = 289;
    bool navClosed_ = false;
};
