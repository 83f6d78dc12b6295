#pragma once
// The bottom panel of a sheet: a title bar with a close button, the frames standing in the client
// panel, and a tab per frame at the bottom; the tab's popup menu activates or closes its frame.
// Its widgets and the popup menu's actions come from the form TPPFramePanel.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPFramePanel.h"

#include <QWidget>

class PPPanel;
class QMenu;

class TPPFramePanel : public PPWindow<QWidget>, public Ui::TPPFramePanel {
    Q_OBJECT

public:
    explicit TPPFramePanel(QWidget* parent = nullptr);

    void SetTitle(const QString& text);
    QString GetTitle() const;

    // The tab whose frame comes to the front.
    void TabSet1Change(int index);
    // The popup menu's actions on the tab under the point where it was opened (-1: none).
    void ActiveTabExecute();
    void ActiveTabUpdate();
    void CloseTabExecute();
    void CloseTabUpdate();
    void SpeedButton1Click();

    QMenu* PopupMenu1;
    PPPanel* OwnerPanel = nullptr; // not owned
    int MenuTab = -1;              // the tab the popup menu acts on
};
