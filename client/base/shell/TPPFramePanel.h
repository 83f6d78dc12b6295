#pragma once
// The bottom panel of a sheet: a title bar with a close button, the frames standing in the client
// panel, and a tab per frame at the bottom; the tab's popup menu activates or closes its frame.
#include <QWidget>

class PPPanel;
class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolButton;

class TPPFramePanel : public QWidget {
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

    QLabel* Panel3;
    QToolButton* SpeedButton1;
    QTabBar* TabSet1;
    QStackedWidget* PanelClient;
    QMenu* PopupMenu1;
    QAction* ActiveTab;
    QAction* CloseTab;
    PPPanel* OwnerPanel = nullptr; // not owned
    int MenuTab = -1;              // the tab the popup menu acts on
};
