#pragma once
// The main window's frame service "_PP.MDI.SVRMDI": the status line, the open sheets, the frame
// verbs of the main menu and the pictures of menus, toolbars and trees.
#include "client/base/kernel/PPFrameSvr.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPixmap>

class PPDomainSheetSvr;
class QMdiSubWindow;
class QWidget;

class PPDomainMDIFrmSvr : public PPFrameSvr {
    Q_OBJECT

public:
    PPDomainMDIFrmSvr(PPEntity* entity, const QString& code);

    void SetStatusMsg(int panel, const QString& text) override;
    int GetSheetCount() const override;
    PPSheetHost* GetSheetSvrByIndex(int index) const override;
    // Found in one walk of the windows.
    QList<PPSheetHost*> GetSheetSvrs() const override;
    // The service of the sheet the user works in (the current MDI child, which stays current
    // while a menu of the main window has the focus); null without one.
    PPDomainSheetSvr* GetActiveSheetSvr() const;
    // After the first login: the main menu and toolbar "_PP.MDI.REQMTB" at 9000, run by this
    // service; the application title and the main window's caption become APPNAME
    // of the deploy file's SYSTEM element (the caption also when it is empty), APPICON of the
    // picture folder the icon; the status line is laid out again.
    void PrepareMDIFrm();
    // A new sheet window of the enterprise in the main window with its sheet service, caption
    // NAME(code) and icon ICON of the enterprise's DEFAULT definition; the marketplace is told.
    // Never raises: an error is logged, what was made goes and the answer is null.
    PPDomainSheetSvr* OpenSheet(const QString& enterpriseCode);
    // A sheet that failed to open goes with its window; its enterprise manager forgets it first.
    static void DiscardSheet(PPDomainSheetSvr* sheet, QWidget* window);
    // The application's icon file: APPICON of the deploy file's SYSTEM element in the picture
    // folder; empty when not named or no such file.
    static QString AppIconFile();
    // The picture folder (PCTools::GetPathOf "PIC"), ending with "/"; when no folder has that
    // name exactly, the one whose name differs only in case.
    static QString PictureFolder();

    // The enabled state of a frame verb: EXIT, LOGIN and ABOUT always; the others only with an
    // active sheet (LOGINRIGHT for an administrator code or a user granted an action on the
    // enterprise's rights attribute). A command that names a DOMAIN: when the user holds its
    // action on the active sheet's enterprise.
    void UpdCommand(PPCommand* command) override;

    // The index of the picture in the main window's 16-pixel (24-pixel) list, loaded on the first
    // request; -1 when there is none, also for every later request.
    int GetImageIndex16(const QString& name) override;
    QIcon GetImage16(int index) const override;
    int GetImageIndex32(const QString& name);
    // The size inserted before the name's first ".": OPEN.ICO, "16" -> OPEN16.ICO.
    static QString getImageFile(const QString& name, const QString& size);
    // Loads the file of the picture folder: 1 loaded, -1 missing or unreadable.
    static int LoadGraph(const QString& fileName, QPixmap& picture);
    static int LoadGraph(const QString& fileName, QIcon& picture);
    // The main window's image lists; null without a main window.
    static QList<QIcon>* GetImageList16();
    static QList<QIcon>* GetImageList32();

protected:
    // The frame verbs of the main menu (EXIT, LOGIN, ABOUT, the window arrangement, LOGOFF, the
    // options window, EXEC …); a verb it does not know does nothing. A command that names a DOMAIN
    // goes to the global command service for the active sheet, its DOMAIN completed with the
    // sheet's enterprise code.
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;

private:
    int imageIndex(const QString& name, const char* size, QHash<QString, int>& cache, QList<QIcon>* list, int pixels);
    // Closes the window unless its question is answered no; a closed sheet's service goes at
    // once.
    bool closeSheetWindow(QMdiSubWindow* window);
    // Closes the enterprise's sheets, the last first; logs it off when none refused.
    void logOff(PPDomainSheetSvr* active);
    // EXEC: the target's program and parameters, or the whole target opened by the desktop.
    void exec(PPDomainSheetSvr* active, const QString& target);

    QHash<QString, int> smallImages_; // file name -> index in the 16-pixel list (-1: none)
    QHash<QString, int> largeImages_;
};
