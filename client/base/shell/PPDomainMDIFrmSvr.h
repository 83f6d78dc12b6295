#pragma once
// The main window's frame service "_PP.MDI.SVRMDI": the status line and the open sheets.
#include "client/base/kernel/PPFrameSvr.h"

class PPDomainSheetSvr;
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
    // After the first login: the application title and the main window's caption become APPNAME
    // of the deploy file's SYSTEM element (the caption also when it is empty), APPICON of the
    // picture folder the icon; the status line is laid out again.
    void PrepareMDIFrm();
    // A new sheet window of the enterprise in the main window with its sheet service, caption
    // NAME(code) of the enterprise's DEFAULT definition; the marketplace is told. Never raises:
    // an error is logged, what was made goes and the answer is null.
    PPDomainSheetSvr* OpenSheet(const QString& enterpriseCode);
    // A sheet that failed to open goes with its window; its enterprise manager forgets it first.
    static void DiscardSheet(PPDomainSheetSvr* sheet, QWidget* window);
    // The application's icon file: APPICON of the deploy file's SYSTEM element in the picture
    // folder; empty when not named or no such file.
    static QString AppIconFile();

protected:
    // EXEC commands: the text after "EXEC", its formulas replaced by the enterprise manager of the
    // active sheet and trimmed, is opened by the desktop (a path as a file, otherwise an address).
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
};
