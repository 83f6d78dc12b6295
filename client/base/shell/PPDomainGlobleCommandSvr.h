#pragma once
// The global command service "_PP.APP.SVRGCM": runs commands that name their target by the ERI
// of a requirement attribute.
#include "client/base/framework/PPService.h"

class PPDomainGlobleCommandSvr : public PPService {
    Q_OBJECT

public:
    PPDomainGlobleCommandSvr(PPEntity* entity, const QString& code);

    using PPService::ExeCommand;
    // Builds a command of the three texts (its environment service the packet's source) and
    // runs it; "必须提供命令ERI" when the ERI or the verb is blank.
    void ExeCommand(const QString& eri, const QString& verb, const QString& actionCode, PPDataPack* packet);
};
