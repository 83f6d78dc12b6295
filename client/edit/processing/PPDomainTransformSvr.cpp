/*
 * Turns the records of a source data set into one XML result and feeds that result to a list of
 * follow-up commands. The action's TRANSFORM element decides whether the rows come from the
 * packet's own data set or are retrieved by the packet's IDs. Transform then sorts them if
 * grouping is asked for, lets a PPDataSetGroup fill the RESULTS document, and keeps its text in
 * lastResults_. After that the EDITCOMMAND.COMMANDS entries run in document order, each with a
 * fresh packet carrying this text. Errors are thrown to the caller, so a failing step ends the run
 * and later commands are not started.
 */
#include "client/edit/processing/PPDomainTransformSvr.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPGlobleCommands.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/PPSheetHost.h"
#include "client/edit/processing/PPDataSetGroup.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QCoreApplication>

#include <memory>

PPDomainTransformSvr::PPDomainTransformSvr(PPEntity* entity, const QString& code, void* sheet)
    : PPService(entity, code, static_cast<PPSheetHost*>(sheet)) {
    // One service per sheet and service ERI.
    ServiceOption = 1;
}

bool PPDomainTransformSvr::EnvIDChanged(PPCommand*, PPDataPack*) {
    return true;
}

// Verbs other than these two are ignored without an error.
void PPDomainTransformSvr::ExeCommand(PPCommand* command, PPDataPack* packet) {
    if (command->IsSameVerb(QStringLiteral("TrnTransform")) || command->IsSameVerb(QStringLiteral("TrnTransformRPT")))
        Transform(command->DomainERI, command->ActionCode, packet);
}

void PPDomainTransformSvr::runEditCommand(PPCommand* command, PPDataPack* packet) {
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    if (!pp || !pp->GlobleCommandSvr)
        throw Exception(QStringLiteral("错误命令格式,没有指定的服务存在"));
    pp->GlobleCommandSvr->ExeCommand(command, packet);
}

namespace {

// A missing node reads as an empty string, so callers need no check of their own.
QString attributeOf(const XMLNode& node, const char* name) {
    return node ? node.Attributes(QString::fromLatin1(name)) : QString();
}

} // namespace

void PPDomainTransformSvr::Transform(const QString& eri, const QString& action, PPDataPack* pack) {
    PPEntity* entity = Marketplace ? Marketplace->GetEntityByERI(eri) : nullptr;
    if (!entity)
        throw Exception(QStringLiteral("实体对象不存在"));
    PCAttributeDef* attDef = entity->GetAttDefByCode(eri);
    PCActionDef* actionDef = attDef ? attDef->GetActionDef(action) : nullptr;
    if (!actionDef)
        throw Exception(QStringLiteral("错误属性定义"));
    const XMLNode transform = actionDef->GetOverideByPath(QStringLiteral("TRANSFORM"));
    const XMLNode top = actionDef->GetOverideByPath(QStringLiteral("TRANSFORM.DATASET"));
    if (!transform || !top)
        throw Exception(QStringLiteral("错误属性定义"));

    // With DSTYPE "DATASET", in any case and with blanks around it, the rows come from the packet
    // and its IDs may be empty. Any other value, or none, makes the IDs mandatory.
    const bool fromPacket = qv::upTrim(attributeOf(transform, "DSTYPE")) == QLatin1String("DATASET");
    const QString ids = pack ? qv::trimStr(pack->GetIDsOfERI(eri)) : QString();
    if (!fromPacket && ids.isEmpty())
        throw Exception(QStringLiteral("没有指定记录"));

    PCXML results(QStringLiteral("<RESULTS/>"));
    const QString groupBy = qv::trimStr(attributeOf(transform, "GROUPBY"));
    const QString sourceERI = PCTools::GetFullERI(eri, qv::trimStr(attributeOf(transform, "SOURCEDS")));

    // A source made here is the transform's own and goes at its end, on failure too.
    std::unique_ptr<PPDomainDataSetSvr> made;
    // Borrowed pointer to whichever data set is used: the packet's own, which must survive this
    // call, or the one held by made.
    PPDomainDataSetSvr* source = nullptr;
    if (fromPacket) {
        source = pack ? qobject_cast<PPDomainDataSetSvr*>(pack->DataSetSvr) : nullptr;
        if (!source)
            throw Exception(QStringLiteral("没有指定记录"));
    } else {
        if (!Marketplace->GetEntityByERI(sourceERI))
            throw Exception(QStringLiteral("实体对象不存在"));
        made = PPDomainDataSetSvr::CreateOf(sourceERI);
        source = made.get();
        source->SetCurAlias(attributeOf(transform, "ALIAS"));
        PCDataSet* data = source->GetDataSet();
        const QString idCols = data->GetIDCols();
        // A source that declares a parameter named after its ID columns gets the IDs through it,
        // and its own query does the filtering. Otherwise RetrieveByIDs selects the rows.
        if (data->GetParamsNode(idCols)) {
            // The IDs go as one parameter value; the server's parameter replacement quotes it.
            PCStringList list(ids);
            list.Separator = QStringLiteral(",");
            data->GetParams()->SetParams(idCols, list.GetSeparatorString());
            source->Retrieve();
        } else {
            source->RetrieveByIDs(ids);
        }
    }
    if (!source->GetHasData())
        throw Exception(QStringLiteral("没有数据可以操作，没有数据可转化"));

    PCDataSet* data = source->GetDataSet();
    QVTable* rows = data->GetDS();
    if (!groupBy.isEmpty()) {
        // Registers the count aggregate of the first field before the grouped sort.
        if (rows->fieldCount() > 0)
            source->GetValues(QStringLiteral("[COUNT(") + rows->field(0)->name() + QStringLiteral(")]"));
        // Sorting brings rows of one group together: keys B, A, B end up with both B rows
        // adjacent. For a packet source this reorders the caller's data set itself.
        data->Sort(groupBy, true);
    }
    {
        // The block ends the group's life before made is reset, because the group was given a
        // pointer to the source.
        PPDataSetGroup level(source, 0, top, results.DocumentElement());
        // The sort and the count may leave the cursor anywhere, so it goes back to the first row
        // before the group starts reading.
        rows->first();
        level.PrePareData();
    }
    // The rows are no longer needed once the XML is filled, so an own source is freed before the
    // commands run. For a packet source made is empty and nothing happens.
    made.reset();

    // Stored before the commands are looked up, so the result is kept even when the action defines
    // none. A run that failed earlier leaves the previous text in place.
    lastResults_ = results.GetXMLStringList()->Text();
    const XMLNode commands = actionDef->GetOverideByPath(QStringLiteral("EDITCOMMAND.COMMANDS"));
    if (!commands)
        return;
    for (int i = 0; i < commands.ChildCount(); ++i) {
        const XMLNode node = commands.Child(i);
        if (!node.IsElementNamed("CMD"))
            continue;
        auto command = std::make_unique<PPCommand>(nullptr, node);
        // The ERI in the definition is completed against the transformed one first, since the
        // packet's source below is set from the completed value.
        command->setDomainERI(PCTools::GetFullERI(eri, command->DomainERI));
        command->setEnvService(this);
        auto packet = std::make_unique<PPDataPack>(dptCommand);
        packet->SetSource(this, command->DomainERI, command->ActionCode);
        packet->Content = lastResults_;
        runEditCommand(command.get(), packet.get());
        // Lets pending events, such as repaints, be handled between commands. The command and its
        // packet are still alive here and go only at the end of the pass.
        QCoreApplication::processEvents();
    }
}

namespace {

const PPClassRegistration registration("PPDomainTransformSvr", PPMakeWithParam<PPDomainTransformSvr>);

} // namespace
