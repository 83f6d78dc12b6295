#pragma once
// The client's main window: an MDI frame whose child windows are the sheets, with the main
// menu and the marketplace's one-second timer.
#include "client/base/kernel/PPFrame.h"

#include <QMainWindow>

#include <QElapsedTimer>

class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QTimer;

class TPPMDIForm : public QMainWindow, public PPFrame {
    Q_OBJECT

public:
    // Publishes itself in PPMDIForm and as the kernel's frame; the marketplace does not exist yet,
    // so Marketplace is cleared.
    explicit TPPMDIForm(QWidget* parent = nullptr);
    ~TPPMDIForm() override;

    // Re-captions the sub-menus of the main menu in the current language.
    void LanguageChanged() override;
    int MDIChildCount() const override;
    QMdiArea* MdiArea() const { return mdiArea_; }

    // The status line's panels: 0 the task timer, 1 free, 2 the user, 3 the date.
    static constexpr int StatusPanelCount = 4;
    void SetStatusText(int panel, const QString& text) override;
    QString GetStatusText(int panel) const;
    // 1 to 99 show the progress bar at that position; other values hide it.
    void ShowProgress(int value) override;
    bool ProgressVisible() const;
    int ProgressValue() const;
    // The task timer: switching it on restarts the elapsed time and clears panel 0 and the task
    // message; each tick shows the task name and the elapsed time in panel 0.
    bool GetTimer() const override;
    void SetTimer(bool on) override;
    QString GetTaskName() const override { return TaskName; }
    void SetTaskName(const QString& name) override { TaskName = name; }
    QString GetTaskMessage() const override { return TaskMessage; }
    QTimer* GetMarketTimer() const override { return Timer2; }
    QString TaskName;
    QString TaskMessage;

    // The marketplace's timer (1 second); its handler and its switching belong to the marketplace.
    QTimer* Timer2;
    // The task timer (1 second).
    QTimer* Timer1;
    QMenu* mn_File;
    QMenu* mn_Edit;
    QMenu* mn_View;
    QMenu* mn_Object;
    QMenu* mn_Tools;
    QMenu* mn_Window;
    QMenu* mn_Help;

private:
    void timer1Tick();

    QMdiArea* mdiArea_;
    QLabel* panels_[StatusPanelCount];
    QProgressBar* progress_;
    QElapsedTimer elapsed_;
};

// The main window while it exists.
extern TPPMDIForm* PPMDIForm;
