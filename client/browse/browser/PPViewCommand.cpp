/*
 * Runs the CMD entries tied to a browser verb on the records selected in a list. Execute walks the
 * kept copy of the COMMANDS element and, for each match, pairs a command with a data pack of the
 * selection and hands both to the global command service. The item supplies the list's service,
 * and its requirement gives the ERI base and the browser.
 */
#include "client/browse/browser/PPViewCommand.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/shell/PPDomainGlobleCommandSvr.h"
#include "client/browse/browser/PPDomainBrowserReqRes.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemDataSet.h"
#include "client/browse/browser/PPDomainBrowserSvr.h"
#include "core/base/PCXML.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

PPViewCommand::PPViewCommand(PPDomainBrowserReqRes_ViewItemDataSet* item, const XMLNode& commands)
    : commands_(std::make_unique<PCXML>(commands.XML())), item_(item) {}

PPViewCommand::~PPViewCommand() = default;

void PPViewCommand::Execute(const QString& verb) {
    PPDomainDataSetSvr* service = item_ ? item_->GetService() : nullptr;
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    auto* global = pp ? qobject_cast<PPDomainGlobleCommandSvr*>(pp->GlobleCommandSvr) : nullptr;
    // The list's service and the global command service are both indispensable, so the call ends
    // quietly without them. A missing browser does not stop it: the command then gets no
    // environment service.
    if (!service || !global)
        return;
    PPDomainBrowserReqRes* requirement = item_->GetRequirement();
    PPDomainBrowserSvr* browser = requirement ? requirement->GetBrowserSvr() : nullptr;
    const QString wanted = qv::upTrim(verb);
    for (XMLNode node = commands_->DocumentElement().FirstChild(); node; node = node.NextSibling()) {
        if (!node.IsElement() || node.NodeName() != QLatin1String("CMD") ||
            qv::upTrim(node.Attributes(QStringLiteral("ORIGINAL"))) != wanted)
            continue;
        PPCommand command(nullptr, node);
        PPDataPack packet(dptCommand);
        // Completed before the IDs are stored, because the pack files them under this full ERI.
        command.setDomainERI(PCTools::GetFullERI(requirement ? requirement->GetERI() : QString(), command.DomainERI));
        if (browser)
            command.setEnvService(browser->GetSheetSvr());
        packet.SetSource(browser, QString(), QString());
        const QString field = qv::trimStr(node.Attributes(QStringLiteral("IDFIELD")));
        const QString ids = field.isEmpty() ? service->GetSelectedIDs() : service->GetSelectedValues(field);
        // Skips this command only: another CMD may name a different IDFIELD that does yield
        // values. The selection is read anew for each command.
        if (qv::trimStr(ids).isEmpty())
            continue;
        packet.SetIDsOfERI(command.DomainERI, ids);
        global->ExeCommand(&command, &packet);
    }
}
