/*
 * Runs the hidden tray window that ties the desktop, the marketplace and the upgrader together.
 * The constructor wires menu, idle and upgrader callbacks; FormCreate then adds the tray icon and
 * loads the marketplace, and a failed load leaves the global Marketplace null, so the handlers
 * test it first. Once the marketplace is ready, one idle call starts the upgrade check, whose
 * questions and progress come back through the auAutoUpgrader1 methods. Agreeing to restart sets
 * RestartRequested and closes the main window; EndProgram reads that flag after the message loop.
 */
#include "client/program/TECMainForm.h"

#include "client/base/dialogs/TPPSysMessage.h"
#include "client/base/kernel/PPDeploy.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPOwned.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/program/ECMarketplace.h"
#include "client/program/PPHttpGet.h"
#include "client/program/PPUpgrader.h"
#include "client/program/QVEC70Logging.h"
#include "core/base/PCStringList.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVIdleDispatcher.h"
#include "platform/QVSettings.h"
#include "platform/QVText.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSaveFile>
#include <QUrl>

TECMainForm* ECMainForm = nullptr;

namespace {

// A plain file name that stays in its folder: no separators, no drive, no "..".
bool plainFileName(const QString& name) {
    // Two dots are refused anywhere, so "a..b.jpg" fails too; the colon test keeps out drive forms
    // such as "C:x".
    return !name.isEmpty() && name != QLatin1String(".") && !name.contains(QLatin1String("..")) &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':'));
}

} // namespace

// ---- the tray icon ----

TPPUserTrayIcon::TPPUserTrayIcon(TECMainForm* owner) : QSystemTrayIcon(owner) {
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) {
        // No product icon configured: a plain mark, so the tray has something to show.
        QPixmap mark(16, 16);
        mark.fill(QColor(0x20, 0x50, 0x90));
        icon = QIcon(mark);
    }
    setIcon(icon);
    connect(this, &QSystemTrayIcon::messageClicked, this, PPUserAction([this] { BalloonClicked(); }));
    connect(this, &QSystemTrayIcon::activated, this,
            PPUserAction([this, owner](QSystemTrayIcon::ActivationReason reason) {
                if (Closing)
                    return;
                if (reason == QSystemTrayIcon::DoubleClick)
                    owner->TrayIcon1DblClick();
            }));
}

void TPPUserTrayIcon::ShowBalloon(const QString& title, const QString& text, int timeOutMilliseconds, int flags) {
    if (Closing)
        return;
    BalloonTitle = title;
    BalloonText = text;
    BalloonTimeOut = timeOutMilliseconds;
    // Flags out of range are clamped to Qt's four icons: 7 becomes 3 (Critical), -1 becomes 0
    // (NoIcon).
    BalloonIcon = static_cast<QSystemTrayIcon::MessageIcon>(qBound(0, flags, 3));
    if (QSystemTrayIcon::isSystemTrayAvailable())
        showMessage(title, text, BalloonIcon, timeOutMilliseconds);
}

void TPPUserTrayIcon::BalloonClicked() {
    if (!Closing && OnBalloonClick)
        OnBalloonClick(this);
}

// ---- the tray window ----

TECMainForm::TECMainForm(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::WindowStaysOnTopHint), PopupMenu1(new QMenu(this)),
      mn_Hide(PopupMenu1->addAction(QStringLiteral("隐藏(&H)"))),
      mn_Restore(PopupMenu1->addAction(QStringLiteral("还原(&R)"))),
      mn_AutoHide(PopupMenu1->addAction(QStringLiteral("自动隐藏"))),
      mn_Exit(PopupMenu1->addAction(QStringLiteral("退出(&X)"))) {
    Marketplace = nullptr;
    // Set before the handlers below are installed, so that an error they report finds this window
    // instead of going to the log.
    ECMainForm = this;
    mn_AutoHide->setCheckable(true);
    connect(PopupMenu1, &QMenu::aboutToShow, this, PPUserAction([this] { PopupMenu1Popup(); }));
    connect(mn_Hide, &QAction::triggered, this, PPUserAction([this] { mn_HideClick(); }));
    connect(mn_Restore, &QAction::triggered, this, PPUserAction([this] { mn_RestoreClick(); }));
    connect(mn_AutoHide, &QAction::triggered, this, PPUserAction([this] { mn_AutoHideClick(); }));
    connect(mn_Exit, &QAction::triggered, this, PPUserAction([this] { mn_ExitClick(); }));
    // The callback holds this window's address; the number returned is kept because the destructor
    // needs it to take the callback out again.
    idleHandler_ = QVIdleDispatcher::instance().add([this] { ApplicationEvents1Idle(); });
    QVIdleDispatcher::instance().onError = [](const std::exception& e) { ReportError(e); };
    Upgrader = std::make_unique<PPUpgrader>();
    Upgrader->OnBeginUpgrade = [this](const QString& message) { return auAutoUpgrader1BeginUpgrade(message); };
    Upgrader->OnFileStart = [this](const QString& address) { return auAutoUpgrader1FileStart(address); };
    Upgrader->OnProgress = [this](const QString& address, int file, int total) {
        auAutoUpgrader1Progress(address, file, total);
    };
    Upgrader->OnEndUpgrade = [this] { auAutoUpgrader1EndUpgrade(); };
    Upgrader->OnDoOwnCloseAppMethod = [this] { auAutoUpgrader1DoOwnCloseAppMethod(); };
    Upgrader->OnMessage = [](const QString& text) {
        if (Marketplace)
            Marketplace->MessageBoxA(text, 0);
    };
}

// The dispatcher is shared, so both hooks come off here, or idle calls would reach a destroyed
// window. ECMainForm is cleared only while it still names this window, since a later one would
// have replaced it.
TECMainForm::~TECMainForm() {
    QVIdleDispatcher::instance().remove(idleHandler_);
    QVIdleDispatcher::instance().onError = nullptr;
    if (ECMainForm == this)
        ECMainForm = nullptr;
}

bool TECMainForm::FormCreate() {
    // Ours until it has loaded; then it stays with this window, its parent.
    PPOwned<ECMarketplace> market;
    try {
        TrayIcon = new TPPUserTrayIcon(this);
        TrayIcon->setContextMenu(PopupMenu1);
        market.reset(new ECMarketplace(this));
        // Published before Load, so that code running during the load already finds it; the idle
        // handler still waits for getReady.
        Marketplace = market.get();
        market->DownloadHandler = [this](const QString& folder, const QString& name, const QString& url) {
            return DownloadBinaryField(folder, name, url);
        };
        if (market->Load() >= 0) {
            market.release();
            return true;
        }
    } catch (const std::exception& e) {
        qvWarning(lcEC70, QStringLiteral("start failed: ") + qv::messageOf(e));
    }
    // A marketplace another has taken the place of is not destroyed here.
    if (Marketplace != market.get())
        market.release();
    market.reset();
    Marketplace = nullptr;
    return false;
}

// Called when the main window is destroyed; TrayIcon is null until FormCreate has made it. Closing
// then silences balloons, balloon clicks and double clicks.
void TECMainForm::FormClose() {
    if (TrayIcon) {
        TrayIcon->hide();
        TrayIcon->Closing = true;
    }
}

void TECMainForm::AppException(QObject*, const std::exception& error) {
    // An Exception is passed on as such; another std::exception gives only its message, wrapped in
    // a new Exception.
    const auto* own = dynamic_cast<const Exception*>(&error);
    TPPSysMessage window(nullptr, own ? *own : Exception(qv::messageOf(error)));
    window.exec();
}

void TECMainForm::ReportError(const std::exception& error) {
    if (ECMainForm)
        ECMainForm->AppException(nullptr, error);
    else
        qvWarning(lcEC70, qv::messageOf(error));
}

void TECMainForm::TranslateMenu() {
    if (!Marketplace)
        return;
    // The access key is added after translating, so the lookup uses the bare caption and the
    // letter stays the same in each language.
    mn_Hide->setText(Marketplace->Translate(QStringLiteral("隐藏"), QString()) + QStringLiteral("(&H)"));
    mn_Restore->setText(Marketplace->Translate(QStringLiteral("还原"), QString()) + QStringLiteral("(&R)"));
    mn_Exit->setText(Marketplace->Translate(QStringLiteral("退出"), QString()) + QStringLiteral("(&X)"));
    mn_AutoHide->setText(Marketplace->Translate(QStringLiteral("自动隐藏"), QString()) + QStringLiteral("(&A)"));
}

void TECMainForm::PopupMenu1Popup() {
    if (!Marketplace)
        return;
    mn_Hide->setVisible(Marketplace->getTaskBarVisible());
    mn_Restore->setVisible(!Marketplace->getTaskBarVisible());
    mn_AutoHide->setChecked(Marketplace->getHideWinWhenMinimize());
}

void TECMainForm::mn_HideClick() {
    if (Marketplace)
        Marketplace->setTaskBarVisible(false);
}

void TECMainForm::mn_RestoreClick() {
    if (Marketplace)
        Marketplace->setTaskBarVisible(true);
}

void TECMainForm::mn_AutoHideClick() {
    if (!Marketplace)
        return;
    Marketplace->setHideWinWhenMinimize(!Marketplace->getHideWinWhenMinimize());
    // Qt has already flipped the mark of a checkable action when triggered arrives; reading the
    // setting back makes the mark follow the marketplace, even if it did not take the change.
    mn_AutoHide->setChecked(Marketplace->getHideWinWhenMinimize());
}

void TECMainForm::mn_ExitClick() {
    // Goes through the main window's close instead of quitting directly: that window is deleted on
    // close, and its destruction hides the tray icon and ends the message loop.
    if (PPMDIForm)
        PPMDIForm->close();
}

void TECMainForm::TrayIcon1DblClick() {
    if (Marketplace && !Marketplace->getTaskBarVisible())
        mn_RestoreClick();
    if (PPMDIForm) {
        PPMDIForm->raise();
        PPMDIForm->activateWindow();
    }
}

QString TECMainForm::DownloadBinaryField(const QString& folder, const QString& fileName, const QString& url) {
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw Exception(QStringLiteral("无法创建二进制字段内容的缓存路径") + folder);
    const QString name = qv::trimStr(fileName);
    if (qv::trimStr(folder).isEmpty() || qv::trimStr(url).isEmpty() || !plainFileName(name))
        throw Exception(QStringLiteral("参数错误，必须提供文件路径"));
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    path += name;
    // Written aside and renamed into place only when bytes came: a failed or empty transfer
    // leaves no file, which the caller takes as missing.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    bool written = true;
    // Takes the data piece by piece; a short write returns false, and written keeps that outcome
    // apart from the transfer's own result.
    const bool fetched = PPHttpGet(QUrl(qv::trimStr(url)), [&](const char* data, size_t length) {
        written = file.write(data, qint64(length)) == qint64(length);
        return written;
    });
    // An empty body counts as a failure. The log line leaves user name and password out of the
    // address.
    if (!fetched || !written || file.size() == 0) {
        file.cancelWriting();
        qvWarning(lcEC70, QStringLiteral("无法获得文件数据") + QUrl(url).toString(QUrl::RemoveUserInfo));
        return QString();
    }
    // Until commit succeeds, an older file at the path keeps its content; a failed commit also
    // gives the empty path.
    return file.commit() ? path : QString();
}

void TECMainForm::ApplicationEvents1Idle() {
    if (!Marketplace || !Marketplace->getReady() || UpgradeChecked)
        return;
    // Set before the work, since a question opened during the check may run a message loop in
    // which idle calls arrive again. A missing address or a failed check is therefore not tried
    // again in this run.
    UpgradeChecked = true;
    // No separator is added, so ProgramFolder must end with one. Without a version in the file,
    // the upgrader keeps the number it has.
    const QString local = Upgrader->ProgramFolder + QStringLiteral("qv70upgrade.inf");
    if (QFileInfo(local).isFile()) {
        PCStringList lines;
        lines.SetText(PCTools::LoadTextFile(local));
        const QString installed = qv::trimStr(lines.Values(QStringLiteral("#version")));
        if (!installed.isEmpty())
            Upgrader->VersionNumber = installed;
    }
    if (!PPDeploy::current().HasNode(QStringLiteral("UPGRADE")))
        return;
    QString address = qv::trimStr(PPDeploy::Attribute(QStringLiteral("UPGRADE"), QStringLiteral("URL")));
    if (address.isEmpty())
        return;
    if (!address.endsWith(QLatin1Char('/')))
        address += QLatin1Char('/');
    Upgrader->InfoFileURL = address + QStringLiteral("qv70upgrade.inf");
    Upgrader->CheckUpdate();
}

bool TECMainForm::auAutoUpgrader1BeginUpgrade(const QString& message) {
    // Only the answer 6 lets the upgrade start; with no marketplace to ask, the answer is no.
    return Marketplace &&
           Marketplace->MessageBoxA(
               QStringLiteral("发现新版本,内容描述如下: \r\n") + message + QStringLiteral("\r\n是否继续更新?"), 4) == 6;
}

bool TECMainForm::auAutoUpgrader1FileStart(const QString&) {
    return true;
}

void TECMainForm::auAutoUpgrader1Progress(const QString& address, int, int totalPercent) {
    if (!Marketplace)
        return;
    Marketplace->SetStatusMsg(0, address);
    Marketplace->SetProgress(totalPercent);
}

void TECMainForm::auAutoUpgrader1EndUpgrade() {
    if (!Marketplace)
        return;
    Marketplace->SetStatusMsg(0, QString());
    Marketplace->SetProgress(0);
}

void TECMainForm::auAutoUpgrader1DoOwnCloseAppMethod() {
    if (!Marketplace ||
        Marketplace->MessageBoxA(QStringLiteral("系统更新文件下载完毕，是否立即重启以便完成更新?"), 4) != 6)
        return;
    // Set before closing, because closing leads out of the message loop to EndProgram, which
    // applies the files and starts the program anew only if this flag is true. Any other answer
    // leaves the program running and the flag false.
    RestartRequested = true;
    if (PPMDIForm)
        PPMDIForm->close();
}

// Must run before the tray icon is built, which takes the application's window icon at that
// moment. An empty name or icon path leaves the present value.
void ApplyAppTitleAndIcon() {
    const QString name = PPDeploy::Attribute(QStringLiteral("SYSTEM"), QStringLiteral("APPNAME"));
    if (!name.isEmpty())
        QApplication::setApplicationDisplayName(name);
    if (const QString file = PPDomainMDIFrmSvr::AppIconFile(); !file.isEmpty())
        QApplication::setWindowIcon(QIcon(file));
}
