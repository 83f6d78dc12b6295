#pragma once
// The script service ("SCRIPT"): runs the client-side ("PS") scripts of one client command on
// the server, before the client runs the command ("BeforePrCMD") or after it ("AfterPrCMD"),
// first the attribute's script, then its action's. Each script sees the record of the command as
// the parameters "EntityID" and "SubEntityID"; the messages of the scripts that ran, joined, are
// the answer. A script that returns a value below 0 vetoes with its message.
#include "appserver/base/ASService.h"

class ASScriptSvr : public ASService {
    Q_OBJECT

public:
    ASScriptSvr(ASDBConnection* connection, const QString& eri);
    ~ASScriptSvr() override;

    void ExeCommand() override;

private:
    // Runs one script node (when there is one) and appends its message; a veto raises
    // `vetoText` followed by the script's message.
    void runPSScript(const XMLNode& node, const QString& entityID, const QString& subEntityID, const QString& vetoText,
                     QString& messages);
};
