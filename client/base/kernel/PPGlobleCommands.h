#pragma once
// What the kernel knows of the global command service: it runs commands that name their target
// by the ERI of a requirement attribute. The shell's global command service implements it.
#include "client/base/kernel/PPService.h"

class PPGlobleCommands : public PPService {
    Q_OBJECT

public:
    PPGlobleCommands(PPEntity* entity, const QString& code);

    using PPService::ExeCommand;
    // Builds a command of the three texts (its environment service the packet's source) and runs
    // it.
    virtual void ExeCommand(const QString& eri, const QString& verb, const QString& actionCode, PPDataPack* packet) = 0;
};
