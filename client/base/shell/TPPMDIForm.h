#pragma once
// The client's main window: an MDI frame whose child windows are the sheets, with the main
// menu and toolbar, the status line with its progress bar, the shared editor styles, the task
// timer and the marketplace's one-second timer. Its fixed frame (the MDI area, the main menu's
// sub-menus, the main toolbar's place and the shortcut action) comes from the form
// TPPMDIForm.ui; the status line and the bars' contents are made in code.
#include "client/base/kernel/PPFrame.h"
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPMDIForm.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QMainWindow>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QTimer;
class QToolBar;
class QWidget;

class TPPMDIForm : public PPWindow<QMainWindow>, public Ui::TPPMDIForm, public PPFrame {
    Q_OBJECT

public:
    // Publishes itself in PPMDIForm and as the kernel's frame; the marketplace does not exist yet,
    // so Marketplace is cleared.
    explicit TPPMDIForm(QWidget* parent = nullptr);
    ~TPPMDIForm() override;

    // The presentation settings of the deploy file: the SYSTEM flags (MENU, TOOLBAR, SMALLICON,
    // BORDER) and editor colours, the KEYS into the shortcut list. The program runs it right after
    // making the window.
    void FormCreate();

    // Re-captions the sub-menus of the main menu in the current language.
    void LanguageChanged() override;
    int MDIChildCount() const override;
    TPPEditStyle GetStyle_Normal() const override { return Style_Normal; }
    TPPEditStyle GetStyle_ReadOnlyCol() const override { return Style_ReadOnlyCol; }
    TPPEditStyle GetStyle_RequiredCol() const override { return Style_RequiredCol; }
    QMdiArea* MdiArea() const { return mdiArea; }

    // The status line's panels: 0 the task timer, 1 free (hidden while progress shows), 2 the
    // user, 3 the date.
    static constexpr int StatusPanelCount = 4;
    // Indexes outside 0-3 are ignored; panel 1 takes the text only while no progress is shown.
    void ShowStatusMsg(int panel, const QString& text);
    void SetStatusText(int panel, const QString& text) override { ShowStatusMsg(panel, text); }
    QString GetStatusText(int panel) const;
    // 1 to 99 show the progress bar at that position (instead of panel 1's text); other values
    // hide it.
    void ShowProgress(int value) override;
    bool ProgressVisible() const;
    int ProgressValue() const;
    // The task timer: switching restarts the elapsed seconds and clears panel 0; switching on also
    // clears the task message; each tick shows the task name and the elapsed time in panel 0.
    // Switching a running timer off leaves the task's whole elapsed time as the task message, so
    // a task shorter than the one-second tick still reports its time.
    bool GetTimer() const override;
    void SetTimer(bool on) override;
    QString GetTaskName() const override { return TaskName; }
    void SetTaskName(const QString& name) override { TaskName = name; }
    QString GetTaskMessage() const override { return TaskMessage; }
    QTimer* GetMarketTimer() const override { return Timer2; }
    // One second of the task timer.
    void Timer1Timer();
    // The idle moment: the menu service's and the global command service's idle work once the
    // first login has completed; closes the window once the user asked to leave (run state 3).
    void ApplicationEvents1Idle();
    // Alt+Shift+Backspace: the marketplace's shortcut action.
    void Action2Execute();
    // The font saved in the local settings ("default"/"font"), when there is one.
    void recoverfont();
    // Applies the font to the editor styles, the bars, the status line and the open sheets;
    // saved as the local setting "default"/"font" when asked.
    void setFont(const QFont& font, bool save);
    bool Closing() const { return closing_; }

    QString TaskName;
    QString TaskMessage;
    int ElapsedSeconds = 0;

    // The marketplace's timer (1 second); its handler and its switching belong to the marketplace.
    QTimer* Timer2;
    // The task timer (1 second).
    QTimer* Timer1;
    // The time since the task timer was switched on.
    QElapsedTimer TaskClock;
    QProgressBar* ProgressBar1;
    QLabel* StaticText1;
    TPPEditStyle Style_ReadOnlyCol;
    TPPEditStyle Style_RequiredCol;
    TPPEditStyle Style_Normal;
    // The pictures of menus, toolbars and trees, 16 by 16 and 24 by 24 pixels; the frame service
    // adds them on first use.
    QList<QIcon> ImageList16;
    QList<QIcon> ImageList32;

protected:
    // " V12" once at the end of the caption.
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Stops both timers, unloads and destroys the marketplace.
    void closeEvent(QCloseEvent* event) override;
    // Minimising while the hide-when-minimised flag is set hides the window to the tray.
    void changeEvent(QEvent* event) override;

private:
    void layoutStatusLine();

    QLabel* panels_[StatusPanelCount]; // panel 1 is StaticText1
    QWidget* progressPanel_;
    int idleHandler_;
    bool closing_ = false;
};

// The main window while it exists.
extern TPPMDIForm* PPMDIForm;
