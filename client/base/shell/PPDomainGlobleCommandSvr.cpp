#include "client/base/shell/PPDomainGlobleCommandSvr.h"

#include "client/base/framework/PPCommand.h"
#include "client/base/framework/PPDataPack.h"
#include "core/base/PCException.h"
#include "platform/QVText.h"

#include <memory>

PPDomainGlobleCommandSvr::PPDomainGlobleCommandSvr(PPEntity* entity, const QString& code)
    : PPService(entity, code, nullptr) {}

void PPDomainGlobleCommandSvr::ExeCommand(const QString& eri, const QString& verb, const QString& actionCode,
                                          PPDataPack* packet) {
    if (qv::trimStr(eri).isEmpty() || qv::trimStr(verb).isEmpty())
        throw PCException(etError, eri, QStringLiteral("PPDomainGlobleCommandSvr"), QStringLiteral("必须提供命令ERI"));
    auto command = std::make_unique<PPCommand>(eri, actionCode, verb);
    command->setEnvService(packet ? packet->SourceService : nullptr);
    ExeCommand(command.get(), packet);
}
