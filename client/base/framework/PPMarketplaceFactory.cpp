// The base factory of client objects and the opening of an entity's editor: the classes of the
// whole library meet here, so this file includes from every folder.
#include "client/base/framework/PPMarketplace.h"

#include "client/base/dataset/PPDomainAttendeeIReq.h"
#include "client/base/dataset/PPDomainAttendeeSvr.h"
#include "client/base/dataset/PPDomainDataAreaSvr.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/framework/PPDataPack.h"
#include "client/base/framework/PPDomainAppSvr.h"
#include "client/base/framework/PPMetaDataMngrCOMP.h"
#include "client/base/framework/PPMetaDataMngrPP.h"
#include "client/base/login/PPDomainRightSvr.h"
#include "client/base/services/PPDomainDataSvr.h"
#include "client/base/shell/PPDomainGlobleCommandSvr.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/base/shell/PPDomainMenuAndToolBarIReq.h"
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/base/shell/TPPSheet.h"
#include "core/base/PCException.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

namespace {

using Maker = PPAttribute* (*)(PPEntity* entity, const QString& code, void* param);

// For classes whose constructor takes just the entity and the code. The parameter is dropped so
// that these rows fit the common Maker signature.
template <typename T> PPAttribute* withCode(PPEntity* entity, const QString& code, void*) {
    return new T(entity, code);
}

// The parameter reaches the constructor untyped, so the caller must pass what the named class
// expects.
template <typename T> PPAttribute* withParam(PPEntity* entity, const QString& code, void* param) {
    return new T(entity, code, param);
}

// The classes of this library by name, in the order they are compared.
const struct {
    // May be written in mixed case, since the search upper-cases it, but must have no outer
    // blanks: only the requested name is trimmed.
    const char* name;
    Maker make;
} kClasses[] = {
    {"PPDomainDataSetSvr", withCode<PPDomainDataSetSvr>},
    {"PPDomainMenuAndToolBarReqGMC", withParam<PPDomainMenuAndToolBarReqGMC>},
    {"PPDomainMenuAndToolBarReqLMC", withParam<PPDomainMenuAndToolBarReqLMC>},
    {"PPDomainMenuAndToolBarSvr", withCode<PPDomainMenuAndToolBarSvr>},
    {"PPDomainRightSvr", withCode<PPDomainRightSvr>},
    {"PPDomainAppSvr", withCode<PPDomainAppSvr>},
    {"PPDomainGlobleCommandSvr", withCode<PPDomainGlobleCommandSvr>},
    {"PPDomainMDIFrmSvr", withCode<PPDomainMDIFrmSvr>},
    {"PPDomainSheetSvr",
     [](PPEntity* e, const QString& c, void* window) -> PPAttribute* {
         // The cast cannot check the type: the caller must have turned a TPPSheet pointer, or
         // null, into the void pointer.
         return new PPDomainSheetSvr(e, c, static_cast<TPPSheet*>(window));
     }},
    {"PPDomainAttendeeSvr", withCode<PPDomainAttendeeSvr>},
    {"PPDomainAttendeeIReq", withParam<PPDomainAttendeeIReq>},
    {"PPDomainDataSvr", withCode<PPDomainDataSvr>},
    {"PPDomainDataAreaSvr",
     [](PPEntity* e, const QString& c, void*) -> PPAttribute* { return new PPDomainDataAreaSvr(e, c, nullptr); }},
};

} // namespace

// Makes an attribute object by class name: the ERI yields the attribute code, the name picks the
// row of kClasses whose maker is called.
PPAttribute* PPMarketplace::CreateAtt(PPEntity* entity, const QString& eri, const QString& className, void* param) {
    const QString e = qv::upTrim(eri);
    const QString name = qv::upTrim(className);
    const QString code = PCTools::ERIAttCode(e);
    // A linear search where the first match wins. " ppDomainAppSvr" is trimmed and upper-cased to
    // PPDOMAINAPPSVR and so finds its row.
    for (const auto& c : kClasses)
        if (QString::fromLatin1(c.name).toUpper() == name)
            return c.make(entity, code, param);
    // Raises instead of returning null when no row matches. The text names the ERI, so an unknown
    // class name also shows up as an ERI error.
    throw PCException(etError, e, QString::fromLatin1(metaObject()->className()), QStringLiteral("错误ERI") + e);
}

// Opens the editor for the IDs by sending edtOpen through the global command service, with the
// enterprise's current sheet as the source. Each precondition tested here ends the call silently
// when it fails.
void PPMarketplace::openEntityEditor(const QString& eri, const QString& ids) {
    if (qv::trimStr(eri).isEmpty() || qv::trimStr(ids).isEmpty())
        return;
    if (!PPMDIForm || PPMDIForm->MDIChildCount() == 0)
        return;
    // The source has to be a sheet of the enterprise this ERI belongs to; a child window of
    // another enterprise is not enough.
    PPMetaDataMngrCOMP* manager = GetMetaDataMngrCOMP(eri);
    if (!manager || !manager->getSheetSvr())
        return;
    // Without the global command service there is nothing to run the command.
    if (!presentationMngr_ || !presentationMngr_->GlobleCommandSvr)
        return;
    // Lives on the stack, so its address is valid only until this method returns.
    PPDataPack packet(dptCommand);
    packet.SetSource(manager->getSheetSvr(), eri, QString());
    // The IDs are filed under the same ERI the command is sent for, so that the two agree.
    packet.SetIDsOfERI(eri, ids);
    presentationMngr_->GlobleCommandSvr->ExeCommand(eri, QStringLiteral("edtOpen"), QString(), &packet);
}
