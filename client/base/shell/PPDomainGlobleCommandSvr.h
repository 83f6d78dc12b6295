#pragma once
// The global command service "_PP.APP.SVRGCM": runs commands that name their target by the ERI
// of a requirement attribute, at once or posted for the next idle moment.
#include "client/base/kernel/PPGlobleCommands.h"

#include <QPointer>

#include <memory>
#include <vector>

class PPDomainSheetSvr;

// One posted request: the commands text (a root element with CMD children, each optionally with
// ID and SOURCEERI) to run on the sheet with the selection of the source ERI and record IDs.
class PPDomainGlobleCommandSvrObj {
public:
    PPDomainGlobleCommandSvrObj(PPDomainSheetSvr* sheet, const QString& commands, const QString& sourceERI,
                                const QString& ids);

    QPointer<PPDomainSheetSvr> SheetSvr; // not owned; null once the sheet has gone
    QString Commands;
    QString SourceERI;
    QString IDs;
};

class PPDomainGlobleCommandSvr : public PPGlobleCommands {
    Q_OBJECT

public:
    PPDomainGlobleCommandSvr(PPEntity* entity, const QString& code);
    ~PPDomainGlobleCommandSvr() override;

    // Runs one command. A command whose action the user's login does not grant on its DOMAIN
    // beeps and shows "没有执行命令的权限" in the status line, and nothing else happens; an
    // action that disables the verb raises "无权执行命令". Otherwise the serving service
    // (GetServiceOfReq, on the command's environment sheet) runs it with the packet. The command
    // keeps the action it came with.
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
    // The service that serves commands of the ERI and action: the service attribute its definition
    // names (none: "错误命令格式,没有指定的服务存在"). None of its services yet: a new one on the
    // sheet given. Otherwise the option of the first one not held privately decides: 0 and 2 that
    // one; 1 the sheet's ("必须提供服务所在的窗口" without a sheet); 3 one holding the requirement;
    // 4 one holding the requirement with the action, not held privately; 5 a new one; 6 a new one
    // in a newly opened sheet of the requirement's enterprise; others "命令执行服务没有确定的服务选项".
    PPService* GetServiceOfReq(const QString& eri, const QString& actionCode, PPDomainSheetSvr* sheet);
    // Builds a command of the three texts (its environment service the packet's source) and
    // runs it; "必须提供命令ERI" when the ERI or the verb is blank.
    void ExeCommand(const QString& eri, const QString& verb, const QString& actionCode, PPDataPack* packet) override;
    // The command's enabled state becomes its environment flag.
    // Whether the command may run for the packet's selection: its records are there, the user
    // has an action for it, and the serving service (when it exists) agrees.
    bool EnvIDChanged(PPCommand* command, PPDataPack* packet) override;
    void UpdCommand(PPCommand* command) override;
    // Queues the commands text for the next idle moment; nothing runs now.
    void PostExecuteCommand(PPDomainSheetSvr* sheet, const QString& commands, const QString& sourceERI,
                            const QString& ids);
    // Runs the posted requests in order, those posted meanwhile in the same pass, then empties
    // the queue. One pass at a time: a window a command opens does not start another. An error
    // empties the queue and passes on; the requests behind it are dropped. A request whose sheet
    // has gone is dropped.
    void Idle() override;
    int PostedCount() const { return int(posted_.size()); }

private:
    void runPosted(PPDomainGlobleCommandSvrObj& request);

    std::vector<std::unique_ptr<PPDomainGlobleCommandSvrObj>> posted_;
    bool running_ = false;
};
