#pragma once
// The main window's frame service "_PP.MDI.SVRMDI": the status line and the open sheets.
#include "client/base/framework/PPService.h"

#include <QList>

class PPDomainSheetSvr;

class PPDomainMDIFrmSvr : public PPService {
    Q_OBJECT

public:
    PPDomainMDIFrmSvr(PPEntity* entity, const QString& code);

    // The main window shows the text in that panel of its status line (nothing without one).
    void SetStatusMsg(int panel, const QString& text);
    // The sheets open in the main window, in the order of its child windows.
    int GetSheetCount() const;
    // Null beyond the count.
    PPDomainSheetSvr* GetSheetSvrByIndex(int index) const;
    // The sheet services of all open sheets, in that order, found in one walk of the windows.
    QList<PPDomainSheetSvr*> GetSheetSvrs() const;

protected:
    // EXEC commands: the text after "EXEC", its formulas replaced by the enterprise manager of the
    // active sheet and trimmed, is opened by the desktop (a path as a file, otherwise an address).
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
};
