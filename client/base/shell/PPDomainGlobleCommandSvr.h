#pragma once
// The global command service "_PP.APP.SVRGCM": runs commands that name their target by the ERI
// of a requirement attribute.
#include "client/base/kernel/PPGlobleCommands.h"

class PPDomainSheetSvr;

class PPDomainGlobleCommandSvr : public PPGlobleCommands {
    Q_OBJECT

public:
    PPDomainGlobleCommandSvr(PPEntity* entity, const QString& code);

    // Runs one command: "无权限执行此命令" when the user's login does not grant the command's
    // action on its DOMAIN; otherwise the serving service (GetServiceOfReq, on the command's
    // environment sheet) runs it with the packet.
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
    // The service that serves commands of the ERI and action: the service attribute its definition
    // names (none: "错误命令格式,没有指定的服务存在"), found or made by that service's option (0
    // and 2 the one without sheet; 1 the sheet's; 3 one holding the requirement; 4 one holding
    // the requirement with the action, not embedded; 5 and 6 a new one; above 6
    // "命令执行服务没有确定的服务选项"). New services are made on the sheet given.
    PPService* GetServiceOfReq(const QString& eri, const QString& actionCode, PPDomainSheetSvr* sheet);
    // Builds a command of the three texts (its environment service the packet's source) and
    // runs it; "必须提供命令ERI" when the ERI or the verb is blank.
    void ExeCommand(const QString& eri, const QString& verb, const QString& actionCode, PPDataPack* packet) override;
};
