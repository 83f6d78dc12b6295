/*
 * Turns one key release into a series of commands that share a data pack. ExeKeyOp evaluates the
 * record IDs first, puts them in the pack, runs the listed verbs and then walks the child elements
 * in document order. Verbs pass through runVerb, which does nothing without an edit service,
 * whereas COMMANDS and CMDLINK do not need one.
 */
#include "client/edit/form/PPEditSvrEditDSEventKeyOpCommands.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPSheetHost.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDS.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "client/edit/form/PPEditLinkAddress.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

// The element's XML is parsed again into a document this object owns, and ExeKeyOp walks that copy
// at each key release.
PPEditSvrEditDSEventKeyOpCommands::PPEditSvrEditDSEventKeyOpCommands(PPEditDS* dataSet, const XMLNode& node)
    : PPEditSvrEditDSEventKeyOp(dataSet, node), verbs_(std::make_unique<PCStringList>()),
      idExpression_(qv::trimStr(node.Attributes(QStringLiteral("IDEXP")))),
      definition_(std::make_unique<PCXML>(node.XML())) {
    verbs_->SetSeparatorString(node.Attributes(QStringLiteral("VERBS")));
    const QString eri = dataSet->GetManager()->GetERI();
    const QString idERI = node.Attributes(QStringLiteral("IDERI"));
    // IDERI is resolved against the form's ERI; a blank one stands for the form's ERI itself.
    idERI_ = qv::trimStr(idERI).isEmpty() ? eri : PCTools::GetFullERI(eri, idERI);
}

PPEditSvrEditDSEventKeyOpCommands::~PPEditSvrEditDSEventKeyOpCommands() = default;

void PPEditSvrEditDSEventKeyOpCommands::ExeKeyOp() {
    PPEditDS* dataSet = GetEditDS();
    const QString eri = dataSet->GetManager()->GetERI();
    PPDomainEditSvr* editSvr = EditSvrOf(dataSet->GetManager());
    PPMetaDataMngrCOMP* metaData = Marketplace ? Marketplace->GetMetaDataMngrCOMP(eri) : nullptr;
    PPSheetHost* sheet = metaData ? metaData->getSheetSvr() : nullptr;
    PPDomainDataSetSvr* service = dataSet->GetDataSetSvr();

    auto packet = std::make_unique<PPDataPack>(dptCommand);
    packet->SetSource(sheet, eri, QString());
    QString ids;
    // Without a data set service or an IDEXP, ids stays empty and the pack carries no IDs. The
    // verbs below run all the same.
    if (service && !idExpression_.isEmpty()) {
        ids = qv::trimStr(service->GetValues(idExpression_).toString());
        packet->SetIDsOfERI(eri, ids);
    }
    // A verb goes the way of a menu command: the service's DoCommand with its rights check.
    const auto runVerb = [&](const QString& verb) {
        if (!editSvr)
            return;
        PPCommand command(QString(), QString(), verb);
        command.setEnvService(editSvr);
        editSvr->DoCommand(&command, packet.get());
    };
    for (int i = 0; i < verbs_->Count(); ++i)
        if (!qv::trimStr(verbs_->Strings(i)).isEmpty())
            runVerb(qv::trimStr(verbs_->Strings(i)));

    for (XMLNode child = definition_->DocumentElement().FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement())
            continue;
        const QString name = qv::upTrim(child.NodeName());
        if (name == QLatin1String("COMMANDS")) {
            // This leaves the whole method, not just the element: with the children CMDLOCAL,
            // COMMANDS, CMDLINK and no IDs, only CMDLOCAL runs.
            if (!service || ids.isEmpty())
                return;
            // Each COMMANDS element gets a fresh pack with the same source and IDs. runVerb holds
            // packet by reference, so a CMDLOCAL further on sends this new pack and not the first
            // one.
            packet = std::make_unique<PPDataPack>(dptCommand);
            packet->SetSource(sheet, eri, QString());
            packet->SetIDsOfERI(eri, ids);
            Marketplace->ExeGlobleCommand(sheet, child, packet.get());
        } else if (name == QLatin1String("CMDLOCAL")) {
            const QString verb = qv::trimStr(child.Attributes(QStringLiteral("VERB")));
            if (!verb.isEmpty())
                runVerb(verb);
        } else if (name == QLatin1String("CMDLINK")) {
            // A missing or non-numeric size becomes 0.
            const int width = qv::trimStr(child.Attributes(QStringLiteral("WIDTH"))).toInt();
            const int height = qv::trimStr(child.Attributes(QStringLiteral("HEIGHT"))).toInt();
            const QString url = child.Attributes(QStringLiteral("URL"));
            // An address with a brace is taken to need the service's values and is skipped without
            // a service; a plain address opens either way.
            if (url.contains(QLatin1Char('{')) && !service)
                continue;
            PPEditLinkAddress::Show(Marketplace, child.Attributes(QStringLiteral("TITLE")), url, height, width,
                                    service);
        }
    }
}
