#pragma once
// The program's hidden window: the tray icon with its menu, the idle moment of the upgrade check,
// the program's error handler and the download of URL blob files. It is never shown.
#include <QSystemTrayIcon>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

class ECMarketplace;
class PPUpgrader;
class QAction;
class QMenu;
class TECMainForm;

// The tray icon: the balloon shown last, and a click on a balloon for OnBalloonClick; once the
// tray window closes it ignores everything.
class TPPUserTrayIcon : public QSystemTrayIcon {
    Q_OBJECT

public:
    explicit TPPUserTrayIcon(TECMainForm* owner);
    // Without a tray on the desktop the balloon is only remembered.
    void ShowBalloon(const QString& title, const QString& text, int timeOutMilliseconds, int flags);

    std::function<void(QObject* sender)> OnBalloonClick;
    bool Closing = false;
    QString BalloonTitle;
    QString BalloonText;
    int BalloonTimeOut = 0;
    QSystemTrayIcon::MessageIcon BalloonIcon = QSystemTrayIcon::NoIcon;

    // A click on the balloon hint (what the tray reports as one).
    void BalloonClicked();
};

class TECMainForm : public QWidget {
    Q_OBJECT

public:
    // Clears Marketplace and installs AppException as the program's error handler.
    explicit TECMainForm(QWidget* owner = nullptr);
    ~TECMainForm() override;

    // Makes the tray icon and the marketplace and loads it; false when the start failed (the
    // marketplace is gone then, Marketplace cleared, and the program ends).
    bool FormCreate();
    // Hides the tray icon; from now on it ignores everything.
    void FormClose();
    // The system message window with the error, modal.
    void AppException(QObject* sender, const std::exception& error);
    // Re-captions the tray menu in the current language.
    void TranslateMenu();
    // Fetches the address into the file of the folder: the path, empty when the transfer failed or
    // brought nothing (then no file is left). Only http and https; the file name must be a plain
    // name; "无法创建二进制字段内容的缓存路径" + folder, "参数错误，必须提供文件路径".
    QString DownloadBinaryField(const QString& folder, const QString& fileName, const QString& url);

    void PopupMenu1Popup();
    void mn_HideClick();
    void mn_RestoreClick();
    void mn_AutoHideClick();
    void mn_ExitClick();
    void TrayIcon1DblClick();
    // The first idle moment after the login: the upgrade check, once per run.
    void ApplicationEvents1Idle();

    // The upgrader's decisions: the user agrees to the upgrade, every file is fetched, progress in
    // the status line, the end clears it, the restart question.
    bool auAutoUpgrader1BeginUpgrade(const QString& message);
    bool auAutoUpgrader1FileStart(const QString& address);
    void auAutoUpgrader1Progress(const QString& address, int filePercent, int totalPercent);
    void auAutoUpgrader1EndUpgrade();
    void auAutoUpgrader1DoOwnCloseAppMethod();

    // The program's error handler: the tray window's AppException, or the log without one.
    static void ReportError(const std::exception& error);

    QMenu* PopupMenu1;
    QAction* mn_Hide;
    QAction* mn_Restore;
    QAction* mn_AutoHide;
    QAction* mn_Exit;
    TPPUserTrayIcon* TrayIcon = nullptr;
    bool UpgradeChecked = false;
    // The user agreed to restart for the staged upgrade.
    bool RestartRequested = false;
    std::unique_ptr<PPUpgrader> Upgrader;

private:
    int idleHandler_;
};

// The tray window while it exists.
extern TECMainForm* ECMainForm;

// The title and icon of the deploy file's SYSTEM element: a non-empty APPNAME becomes the
// application's title, an APPICON of the picture folder that exists its icon.
void ApplyAppTitleAndIcon();
