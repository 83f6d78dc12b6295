#pragma once
// The browser service's frame: the resource browsers' frames, one shown at a time, over the tab
// set TabSet1 (a tab per opened view, hidden). Its widgets come from the form
// TPPFrameDomainBrowser.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPFrameDomainBrowser.h"

#include <QFrame>

class QStackedLayout;

class TPPFrameDomainBrowser : public PPWindow<QFrame>, public Ui::TPPFrameDomainBrowser {
    Q_OBJECT

public:
    explicit TPPFrameDomainBrowser(QWidget* parent = nullptr);

    // The frame becomes a child filling the area above the tab set.
    void AddViewFrame(QWidget* frame);
    // The frame shown (one added before); the others stay, hidden.
    void ShowViewFrame(QWidget* frame);
    QWidget* GetShownFrame() const;

private:
    QStackedLayout* views_;
};
