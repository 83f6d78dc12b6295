// Per-login formats and aliases of a data-set service.
#include "client/base/dataset/PPDomainDataSetSvr.h"

#include "client/base/kernel/PPException.h"

void PPDomainDataSetSvr::PromptForAlias(QString&) {
    if (AliasPath.trimmed().isEmpty())
        throw PPException(QStringLiteral("需指定别名存储的路径"), nullptr);
}
