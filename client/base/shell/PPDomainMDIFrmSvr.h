#pragma once
// The main window's frame service "_PP.MDI.SVRMDI": the status line and the open sheets.
#include "client/base/kernel/PPFrameSvr.h"

class PPDomainMDIFrmSvr : public PPFrameSvr {
    Q_OBJECT

public:
    PPDomainMDIFrmSvr(PPEntity* entity, const QString& code);

    void SetStatusMsg(int panel, const QString& text) override;
    int GetSheetCount() const override;
    PPSheetHost* GetSheetSvrByIndex(int index) const override;
    // Found in one walk of the windows.
    QList<PPSheetHost*> GetSheetSvrs() const override;

protected:
    // EXEC commands: the text after "EXEC", its formulas replaced by the enterprise manager of the
    // active sheet and trimmed, is opened by the desktop (a path as a file, otherwise an address).
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
};
