/*
 * Changes the status of messages on the server and announces it, or follows a message to the
 * record behind it. For the second, the MANAGER node of the attribute at ERI drives the work: it
 * names the data set the message is read from, the expressions that give its kind and record ID,
 * and the TYPE child whose commands are run.
 */
#include "client/base/services/PPMessageMngr.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/QVECTools.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/services/PPDomainDataSvr.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

PPMessageMngr::PPMessageMngr(PPDomainDataSvr* dataSvr, const QString& eri) : DataSvr(dataSvr), ERI(eri) {}

void PPMessageMngr::SetMessageStatus(const QString& dataERI, const QString& ids, const QString& status) {
    // The server comes first: if it throws, nothing is broadcast and the sheets do not show a
    // status that was not stored.
    PPEnterpriseServer::of(ERI).GetFacade()->updateEmployeeMessageStatus(ERI, ids, status);
    PPDataPack packet(dptStatus);
    packet.SetSource(DataSvr, dataERI, QString());
    packet.SetIDsOfERI(dataERI, ids);
    // IDs are joined with "~", so "5~9" sets the status on 5 and on 9 in the one packet.
    for (const QString& id : ids.split(QLatin1Char('~')))
        packet.SetPropOfID(dataERI, id, QStringLiteral("estatus"), status);
    PPDomainDataSvr::Broadcast(&packet);
}

void PPMessageMngr::MessageRead(const QString& dataERI, const QString& ids) {
    SetMessageStatus(dataERI, ids, QStringLiteral("2"));
}

void PPMessageMngr::MessageUnRead(const QString& dataERI, const QString& ids) {
    SetMessageStatus(dataERI, ids, QStringLiteral("1"));
}

void PPMessageMngr::MessageOpen(const QString&, const QString& ids, PPDataPack* packet) {
    // Of "7~8~9" only "7" is opened.
    const QString id = ids.section(QLatin1Char('~'), 0, 0);
    PCAttributeDef* def = PPEnterpriseServer::of(ERI).GetAttDef(ERI);
    if (!def)
        return;
    const XMLNode manager = def->getSubDefNode(QStringLiteral("MANAGER"));
    const std::unique_ptr<PPDomainDataSetSvr> messages = manager ? CreateMessageDataSet(manager) : nullptr;
    if (!messages)
        return;
    // The parameter must be set before Retrieve, as it narrows the data set to this one message.
    messages->GetDataSet()->GetParams()->SetParams(QStringLiteral("messageemployeeid"), id);
    messages->Retrieve();
    if (!messages->GetHasData())
        return;
    const QString tranExp = qv::trimStr(manager.Attributes(QStringLiteral("TRANIDEXP")));
    const QString typeExp = qv::trimStr(manager.Attributes(QStringLiteral("TYPEIDEXP")));
    if (tranExp.isEmpty() || typeExp.isEmpty())
        return;
    // Upper-cased like the TYPE attribute below, so the kinds match whatever their case.
    const QString kind = qv::upTrim(VariantToStr(messages->GetValues(typeExp)));
    const QString recordID = VariantToStr(messages->GetValues(tranExp));
    XMLNode type;
    // The loop ends at the first TYPE child of this kind; later ones with the same kind are not
    // reached.
    for (XMLNode child = manager.FirstChild(); child && !type; child = child.NextSibling())
        if (child.IsElement() && qv::upTrim(child.NodeName()) == QLatin1String("TYPE") &&
            qv::upTrim(child.Attributes(QStringLiteral("TYPE"))) == kind)
            type = child;
    if (!type)
        return;
    const QString typeERI = qv::trimStr(type.Attributes(QStringLiteral("ERI")));
    if (typeERI.isEmpty())
        return;
    const QString recordERI = PCTools::GetFullERI(ERI, typeERI);
    PPDataPack open(dptEnvironment);
    // The commands get the caller's source, not this object. Without a packet they run with no
    // source and a null sheet.
    if (packet)
        open.SetSource(packet->SourceService, packet->SourceERI, packet->SourceAction);
    open.SetIDsOfERI(recordERI, recordID);
    const XMLNode commands = PCXML::getSubNodeByPath(type, QStringLiteral("COMMANDS"));
    PPSheetHost* sheet = packet && packet->SourceService ? packet->SourceService->Sheet : nullptr;
    Marketplace->ExeGlobleCommand(sheet, commands, &open);
}

std::unique_ptr<PPDomainDataSetSvr> PPMessageMngr::CreateMessageDataSet(const XMLNode& manager) {
    const QString browse = manager.Attributes(QStringLiteral("BROWSEDS"));
    const QString alias = manager.Attributes(QStringLiteral("BROWSEDSALIAS"));
    if (qv::trimStr(browse).isEmpty())
        return nullptr;
    const QString full = PCTools::GetFullERI(ERI, browse);
    std::unique_ptr<PPAttribute> made(Marketplace->GetEntityByERI(full)->CreateAtt(full, nullptr));
    std::unique_ptr<PPDomainDataSetSvr> messages(qobject_cast<PPDomainDataSetSvr*>(made.get()));
    if (!messages)
        return nullptr;
    // Until this line both pointers hold the same object. After a failed cast made still deletes
    // it; after a good one made must let go, or it would be deleted twice.
    made.release();
    messages->GetDataSet()->GetParams()->SetAliasCode(alias);
    return messages;
}
