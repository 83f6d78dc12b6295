// The marketplace's factory of client objects by class name: the classes come from the registry,
// where each folder of the library (and each library above) registers its own.
#include "client/base/kernel/PPMarketplace.h"

#include "client/base/kernel/PPClassRegistry.h"
#include "core/base/PCException.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

PPAttribute* PPMarketplace::CreateAtt(PPEntity* entity, const QString& eri, const QString& className, void* param) {
    const QString e = qv::upTrim(eri);
    const QString code = PCTools::ERIAttCode(e);
    if (const PPClassMaker make = PPClassRegistry::find(className))
        return make(entity, code, param);
    throw PCException(etError, e, QString::fromLatin1(metaObject()->className()), QStringLiteral("错误ERI") + e);
}
