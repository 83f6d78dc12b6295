/*
 * Carries out menu verbs on the selected records of an entity, using the server facade for changes
 * and the entity's XML data definition for what to print, open or look up. ExeCommand is the entry
 * for commands: it takes the ERI from the command and the IDs from the packet, then picks the
 * method for the verb. Status, lock, close and delete requests go to the facade with repeated IDs
 * removed, and a broadcast packet passes the change on to the open sheets. The global Marketplace
 * is the shared way to entities, message boxes and the error log.
 */
#include "client/base/services/PPDomainDataSvr.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/kernel/PPClassRegistry.h"

#include "client/base/dataset/PPDomainDataAreaSvr.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPGlobleCommands.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/QVECTools.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/services/PPExpTkParserDataSvr.h"
#include "client/base/services/PPMessageMngr.h"
#include "client/base/services/TPPDomainDataSvrJZCL.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/formula/PCFormulaValues.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

namespace {

// Joins record IDs in one text, and also the changed items in a server answer and the print
// formats of an invoice.
const QString kSeparator = QStringLiteral("~");

// The ERI of the DATA attribute of the ERI's entity.
QString dataERIOf(const QString& eri) {
    return PCTools::EntityERI(eri) + QStringLiteral(".DATA");
}

// The data-area service the presentation manager keeps; none before a login.
PPDomainDataAreaSvr* dataAreaSvr() {
    // A null result, from a missing login or a service of another class, makes the callers skip
    // the client-side check and leave the decision to the server.
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    return pp ? qobject_cast<PPDomainDataAreaSvr*>(pp->DataAreaSvr) : nullptr;
}

ASAppServer* facadeOf(const QString& eri) {
    return PPEnterpriseServer::of(eri).GetFacade();
}

// The entity's data definition (the DATA attribute of the ERI's entity).
PCAttributeDef* dataDefOf(const QString& eri) {
    return Marketplace->GetEntityByERI(eri)->GetAttDefByCode(dataERIOf(eri));
}

// A missing definition and a missing path both end as an empty node, so callers have one case to
// test.
XMLNode dataNode(const QString& eri, const QString& path) {
    PCAttributeDef* def = dataDefOf(eri);
    return def ? def->getSubDefNode(path) : XMLNode();
}

// The first child element of the node with the name (compared trimmed, upper case).
XMLNode firstChildNamed(const XMLNode& node, const char* name) {
    // Text and comment nodes are passed over, and an empty parent gives an empty result. Only the
    // child's name is folded, so the name must be passed in upper case.
    for (XMLNode child = node ? node.FirstChild() : XMLNode(); child; child = child.NextSibling())
        if (child.IsElement() && qv::upTrim(child.NodeName()) == QLatin1String(name))
            return child;
    return XMLNode();
}

int ask(const QString& text, int flags) {
    return Marketplace->MessageBoxA(text, flags);
}

void showCount(int count) {
    // A count of 0 is shown as well, which tells the user that the server changed nothing.
    ask(QString::number(count) + QStringLiteral("条记录被更新"), 0);
}

void show(const std::exception& e) {
    // Called from catch blocks, so without Marketplace it returns quietly instead of raising a
    // second error.
    if (!Marketplace)
        return;
    Exception error(qv::messageOf(e));
    Marketplace->ShowSysMessage(error);
}

void logAndShow(const std::exception& e) {
    if (!Marketplace)
        return;
    Marketplace->LogException(Exception(qv::messageOf(e)));
    show(e);
}

// Empty and blank items are dropped, because the number of items becomes the count shown to the
// user: "12~ ~15~" gives 12 and 15, a count of 2.
QStringList changedItems(const QString& answer) {
    QStringList items;
    for (const QString& item : answer.split(kSeparator, Qt::SkipEmptyParts))
        if (const QString id = qv::trimStr(item); !id.isEmpty())
            items << id;
    return items;
}

} // namespace

PPDomainDataSvr::PPDomainDataSvr(PPEntity* entity, const QString& code) : PPRecordOperations(entity, code) {
    ServiceOption = 0;
}

PPDomainDataSvr::~PPDomainDataSvr() = default;

PCVariant PPDomainDataSvr::GetValueOfToken(const QString&, PCVariantArray&, bool&) {
    return PCVariant();
}

PPExpTkParserDataSvr* PPDomainDataSvr::GetTkParser() {
    // The service keeps ownership; the returned pointer is good for as long as the service lives.
    if (!tkParser_)
        tkParser_ = std::make_unique<PPExpTkParserDataSvr>();
    return tkParser_.get();
}

bool PPDomainDataSvr::EnvIDChanged(PPCommand* command, PPDataPack*) {
    if (!command->IsSameVerb(QStringLiteral("DatVersion")))
        return true;
    // An ERI without an attribute definition disables the verb just as a missing VERSION node
    // does.
    PCAttributeDef* def = Marketplace->GetAttDefByERI(qv::trimStr(command->DomainERI));
    return def && !def->getSubDefNode(QStringLiteral("VERSION")).isNull();
}

// SetStatusOfIDs and PrintInvoice catch their own errors, so those do not arrive at the catch here
// and are not reported twice. The other verbs rely on it.
void PPDomainDataSvr::ExeCommand(PPCommand* command, PPDataPack* packet) {
    try {
        const QString eri = qv::trimStr(command->DomainERI);
        // Without a packet the IDs are empty, and only the closing verb below can still run.
        const QString ids = packet ? packet->GetIDsOfERI(eri) : QString();
        const QString action = command->ActionCode;
        const auto is = [command](const char* verb) { return command->IsSameVerb(QString::fromLatin1(verb)); };
        // Tested before the check for empty IDs, since closing a period works on the ERI alone.
        if (is("DatJZ")) {
            FinlizeBook(eri, action);
            return;
        }
        if (ids.isEmpty())
            return;
        if (is("DatLock")) {
            SetLockStatusOfIDs(eri, ids, QStringLiteral("TRUE"), action);
        } else if (is("DatUnLock")) {
            SetLockStatusOfIDs(eri, ids, QStringLiteral("FALSE"), action);
        } else if (is("DatStop")) {
            SetCloseStatusOfIDs(eri, ids, QStringLiteral("TRUE"), action);
        } else if (is("DatUsing")) {
            SetCloseStatusOfIDs(eri, ids, QStringLiteral("FALSE"), action);
        } else if (is("DatAudit")) {
            SetStatusOfIDs(eri, ids, QStringLiteral("7"), action);
        } else if (is("DatUnAudit")) {
            SetStatusOfIDs(eri, ids, QStringLiteral("1"), action);
        } else if (is("DatDelete")) {
            // The question is asked here and not in DeleteRecByIDs, so code that calls that method
            // directly deletes without asking.
            if (ask(QStringLiteral("是否删除此记录?"), 1) == 1)
                DeleteRecByIDs(eri, action, ids);
        } else if (is("DatPringInvoice")) {
            PrintInvoice(eri, action, ids);
        } else if (is("DatMessageRead") || is("DatMessageUnRead") || is("DatMessageOpen")) {
            ExeMessageCommand(eri, action, ids, command->Verb, packet);
        } else if (is("DatTaskEntityOpen")) {
            taskEntityOpen(command, eri, action, ids, command->Verb, packet);
        } else if (is("DatVersion")) {
            saveAsNewVersion(eri, action, ids);
        }
    } catch (const std::exception& e) {
        logAndShow(e);
    }
}

void PPDomainDataSvr::saveAsNewVersion(const QString& eri, const QString& action, const QString& ids) {
    // One record is versioned per command: with "12~15" selected, just 12 is saved.
    const QString id = ids.section(kSeparator, 0, 0);
    const QString answer = facadeOf(eri)->SaveAsNewVersion(eri, action, id);
    // The answer's lines are name=value items: the first one's value is the old version's label.
    const QString first = answer.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r'));
    // Everything after the first equals sign is taken, so a label may hold one itself: "VER=A=2"
    // shows "A=2".
    ask(QStringLiteral("旧版本已经保存为") + first.section(QLatin1Char('='), 1), 0);
}

void PPDomainDataSvr::SetStatusOfIDs(const QString& eri, const QString& ids, const QString& status,
                                     const QString& action) {
    try {
        const QString distinct = PCStringList::getDistinctList(ids, kSeparator);
        ASAppServer* facade = facadeOf(eri);
        // Editing is looked up for status 7 alone; other values go straight to the server.
        if (qv::upTrim(status) == QLatin1String("7")) {
            const QString editor = qv::trimStr(facade->isEditing(eri, distinct));
            // An answer other than 6 leaves before the facade is asked to change anything, so
            // neither a packet nor a count follows.
            if (!editor.isEmpty() &&
                ask(QStringLiteral("数据正在被 ") + editor + QStringLiteral(" 编辑,是否继续审核?"), 4) != 6)
                return;
        }
        // The answer lists the records that did change, which can be fewer than were sent.
        const QStringList changed =
            changedItems(facade->SetStatusOfIDs(eri, distinct, status, QStringLiteral("FALSE"), action));
        if (!changed.isEmpty()) {
            // The packet selects all the requested IDs but sets the new status on the changed ones
            // alone. If "1~2~3" is sent and "1~3" comes back, it selects three records, sets
            // estatus on two, and the count shown is 2. It lives on the stack, so its address is
            // valid only until this block ends.
            PPDataPack packet(dptStatus);
            packet.SetSource(this, eri, QString());
            packet.SetIDsOfERI(eri, distinct);
            packet.SetPropOfIDs(eri, changed, QStringLiteral("estatus"), status);
            Broadcast(&packet);
        }
        showCount(int(changed.size()));
    } catch (const std::exception& e) {
        show(e);
    }
}

// The changed items decide whether a packet goes out and what count is shown. The packet itself
// selects the whole distinct list, so unchanged records are reread along with the changed ones.
void PPDomainDataSvr::rereadChanged(const QString& eri, const QString& distinct, const QString& answer) {
    const QStringList changed = changedItems(answer);
    if (!changed.isEmpty()) {
        PPDataPack packet(dptReread);
        packet.SetSource(this, eri, QString());
        packet.SetIDsOfERI(eri, distinct);
        Broadcast(&packet);
    }
    showCount(int(changed.size()));
}

void PPDomainDataSvr::SetLockStatusOfIDs(const QString& eri, const QString& ids, const QString& status,
                                         const QString& action) {
    const QString distinct = PCStringList::getDistinctList(ids, kSeparator);
    // The facade call is an argument and so finishes first; if it throws, there is no broadcast
    // and no count.
    rereadChanged(eri, distinct,
                  facadeOf(eri)->SetLockStatusOfIDs(eri, distinct, status, QStringLiteral("FALSE"), action));
}

void PPDomainDataSvr::SetCloseStatusOfIDs(const QString& eri, const QString& ids, const QString& status,
                                          const QString& action) {
    const QString distinct = PCStringList::getDistinctList(ids, kSeparator);
    // Follows the same path as locking, with the close call of the facade in place of the lock
    // call.
    rereadChanged(eri, distinct,
                  facadeOf(eri)->SetCloseStatusOfIDs(eri, distinct, status, QStringLiteral("FALSE"), action));
}

bool PPDomainDataSvr::CanChangeRec(const QString& eri, const QString& ids) {
    // A refusal by the data area ends the check without a server call. Where there is no data-area
    // service, the server's answer alone decides.
    if (PPDomainDataAreaSvr* area = dataAreaSvr(); area && !area->CanChangeRec(eri, ids))
        return false;
    return ServerCanChangeRec(dataERIOf(eri), ids);
}

void PPDomainDataSvr::DeleteRecByIDs(const QString& eri, const QString& action, const QString& ids) {
    const QString dataERI = dataERIOf(eri);
    const QString distinct = PCStringList::getDistinctList(ids, kSeparator);
    // The check comes before the server call, so a refused list deletes nothing. The list is
    // judged as a whole: one refusal stops all of it.
    if (PPDomainDataAreaSvr* area = dataAreaSvr(); area && !area->CanChangeRec(dataERI, distinct))
        throw PPException(QStringLiteral("记录不允许删除"), nullptr);
    // If the server throws, the broadcast below is skipped and the open sheets keep their records.
    ServerDeleteRec(dataERI, action, distinct);
    PPDataPack packet(dptDeleted);
    packet.SetSource(this, dataERI, QString());
    packet.SetIDsOfERI(dataERI, distinct);
    Broadcast(&packet);
}

void PPDomainDataSvr::PrintInvoice(const QString& eri, const QString&, const QString& ids) {
    try {
        const QString dataERI = dataERIOf(eri);
        // Unlike the status changes, this list is not made distinct, so an ID given twice is
        // printed twice.
        const QStringList list = ids.split(kSeparator, Qt::SkipEmptyParts);
        if (list.isEmpty())
            return;
        PCAttributeDef* def = Marketplace->GetAttDefByERI(dataERI);
        const XMLNode invoice = def ? def->getSubDefNode(QStringLiteral("INVOICE")) : XMLNode();
        // An entity without an INVOICE node prints nothing, and the user is not asked.
        if (!invoice)
            return;
        if (ask(QStringLiteral("是否打印单据?"), 1) != 1)
            return;
        PPEntity* dataEntity = Marketplace->GetEntityByERI(dataERI);
        const QString printERI = dataEntity->AttFullERI(invoice.Attributes(QStringLiteral("ERI")));
        const QString alias = invoice.Attributes(QStringLiteral("ALIAS"));
        PPEntity* printEntity = Marketplace->GetEntityByERI(printERI);
        // This temporary object does the printing for all the records and is destroyed on return.
        // The cast pointer below refers to the same object and must not outlive it.
        std::unique_ptr<PPAttribute> made(printEntity->CreateAtt(printERI, nullptr));
        auto* printing = qobject_cast<PPDomainDataSetSvr*>(made.get());
        if (!printing)
            throw PPException(QStringLiteral("没有发现指定的对象"), nullptr);
        // Set once ahead of the loop, because the same data set is filled again for each record.
        printing->GetDataSet()->GetParams()->SetAliasCode(alias);
        for (const QString& id : list) {
            // Must come before the conditions, which are evaluated on the record just retrieved.
            printing->RetrieveByIDs(id);
            XMLNode chosen;
            // Children are tried in document order until one fits. A PRINT without a CON fits
            // every record, so it serves as a fallback when it stands last and hides the ones
            // after it when it stands earlier.
            for (XMLNode child = invoice.FirstChild(); child && !chosen; child = child.NextSibling()) {
                if (!child.IsElement() || qv::upTrim(child.NodeName()) != QLatin1String("PRINT"))
                    continue;
                // The one truth test of conditions: a CON giving 1 or -1 holds alike.
                const QString condition = child.Attributes(QStringLiteral("CON"));
                if (qv::trimStr(condition).isEmpty() || pcformula::conditionHolds(printing->GetValues(condition)))
                    chosen = child;
            }
            // No PRINT fits this record; the following records are still tried.
            if (!chosen)
                continue;
            const QString formats = chosen.Attributes(QStringLiteral("FORMATS"));
            // The user is asked only when there is a choice: "A~B" opens the prompt, "A" is used
            // as it is.
            const QString format = formats.contains(kSeparator) ? printing->PromptForFormat(formats) : formats;
            // A blank format ends the whole run, including the records still to come, whereas a
            // record without a fitting PRINT is merely skipped.
            if (qv::trimStr(format).isEmpty())
                return;
            printing->Print(format, false);
        }
    } catch (const std::exception& e) {
        logAndShow(e);
    }
}

void PPDomainDataSvr::ExeMessageCommand(const QString& eri, const QString&, const QString& ids, const QString& verb,
                                        PPDataPack* packet) {
    const QString dataERI = dataERIOf(eri);
    const XMLNode node = dataNode(eri, QStringLiteral("MESSAGEMNGR"));
    if (!node)
        return;
    const QString manager = qv::trimStr(node.Attributes(QStringLiteral("ERI")));
    if (manager.isEmpty())
        return;
    // The manager's ERI is completed from the entity's data ERI, and the manager object lives just
    // for this one command.
    PPMessageMngr messages(this, PCTools::GetFullERI(dataERI, manager));
    // Folded to upper case because ExeCommand accepts the verb in any case and passes it on as
    // written. A verb outside the three below does nothing.
    const QString v = qv::upTrim(verb);
    if (v == QLatin1String("DATMESSAGEREAD"))
        messages.MessageRead(dataERI, ids);
    else if (v == QLatin1String("DATMESSAGEUNREAD"))
        messages.MessageUnRead(dataERI, ids);
    else if (v == QLatin1String("DATMESSAGEOPEN"))
        messages.MessageOpen(dataERI, ids, packet);
}

void PPDomainDataSvr::taskEntityOpen(PPCommand* command, const QString& eri, const QString&, const QString& ids,
                                     const QString&, PPDataPack*) {
    if (qv::trimStr(ids).isEmpty())
        return;
    // The path to the page has three steps: the task record is read from the TASKINST entity, its
    // fields give the ERI and ID of the business record, and a new open command is sent for that
    // record.
    const QString taskERI = PCTools::GetFullERI(eri, QStringLiteral(".TASKINST"));
    PPEntity* entity = Marketplace->GetEntityByERI(taskERI);
    std::unique_ptr<PPAttribute> made(entity->CreateAtt(QStringLiteral("TASKDS"), this));
    auto* tasks = qobject_cast<PPDomainDataSetSvr*>(made.get());
    if (!tasks)
        throw PPException(QStringLiteral("没有发现指定的对象"), nullptr);
    tasks->SetCurAlias(QStringLiteral("DEFAULT"));
    // Only the first selected task is followed, even when several are selected.
    tasks->RetrieveByIDs(ids.section(kSeparator, 0, 0));
    if (!tasks->GetHasData())
        return;
    // A task without a record ID has nothing to open and ends quietly, like a task that is not
    // found.
    const QString recordID = VariantToStr(tasks->GetValues(QStringLiteral("tranid")));
    if (qv::trimStr(recordID).isEmpty())
        return;
    // The entity code is put in upper case while the edit attribute stays as stored: "ord" and
    // "Edt" give ".ORD.Edt", which is then completed from the task's ERI.
    const QString recordERI = PCTools::GetFullERI(
        eri, QLatin1Char('.') + qv::upTrim(VariantToStr(tasks->GetValues(QStringLiteral("s_entity_ecode")))) +
                 QLatin1Char('.') + VariantToStr(tasks->GetValues(QStringLiteral("editatt"))));
    PPCommand open(recordERI, QString(), QStringLiteral("EdtOpen"));
    // The new command takes over the environment service of the command that started it.
    open.setEnvService(command->EnvService);
    PPDataPack packet(dptCommand);
    // The record ID is filed under the same ERI that the new command was made with, so the two
    // belong together.
    packet.SetIDsOfERI(recordERI, recordID);
    PPMetaDataMngrPP* pp = Marketplace->GetPresentationMngr();
    // This throw, like the one for a missing task object, is logged and shown by ExeCommand when
    // the verb came through it.
    if (!pp || !pp->GlobleCommandSvr)
        throw PPException(QStringLiteral("全局命令服务不存在"), nullptr);
    pp->GlobleCommandSvr->ExeCommand(&open, &packet);
}

void PPDomainDataSvr::FinlizeBook(const QString& eri, const QString& action) {
    TPPDomainDataSvrJZCL dialog(nullptr);
    // The ERI and action must be handed over first, since exec does not return until the dialog
    // closes.
    dialog.Init(eri, action);
    dialog.exec();
}

void PPDomainDataSvr::GetJZRQField(const QString& eri, QString& table, QString& field) {
    // The table is filled in even where there is no FINALIZE node, so callers must test the field
    // to learn whether a closing date is defined.
    table = qv::trimStr(dataNode(eri, QStringLiteral("TABLES")).Attributes(QStringLiteral("MAINTABLE")));
    const XMLNode finalize = dataNode(eri, QStringLiteral("FINALIZE"));
    if (!finalize) {
        field.clear();
        return;
    }
    field = finalize.Attributes(QStringLiteral("FIELD"));
    // A table named in the field wins over the main table. With MAINTABLE "T1", a FIELD of "T2.DT"
    // gives T2 and DT, while "DT" alone gives T1 and DT.
    if (field.contains(QLatin1Char('.'))) {
        QString left, right;
        PCTools::SeparateStr(field, QLatin1Char('.'), left, right);
        table = left;
        field = right;
    }
}

double PPDomainDataSvr::GetFinalizeDate(const QString& eri) {
    // The data ERI both picks the server and names what the date belongs to; SetFinalizeDate forms
    // it the same way, so a date is read back from where it was stored.
    const QString dataERI = dataERIOf(eri);
    return facadeOf(dataERI)->GetJZRQ(dataERI);
}

void PPDomainDataSvr::SetFinalizeDate(const QString& eri, double date) {
    const QString dataERI = dataERIOf(eri);
    facadeOf(dataERI)->SetJZRQ(dataERI, date);
}

QString PPDomainDataSvr::GetIDNameOfEntity(const QString& eri) {
    // Reads the same first TABLE element as GetTableNameOfEntity, so the ID column and the table
    // name belong together.
    return firstChildNamed(dataNode(eri, QStringLiteral("TABLES")), "TABLE").Attributes(QStringLiteral("IDCOL"));
}

QString PPDomainDataSvr::GetTableNameOfEntity(const QString& eri) {
    // An entity without a DATA attribute has no table, and the empty name tells the caller so.
    if (!Marketplace->AttDefExists(dataERIOf(eri)))
        return QString();
    return firstChildNamed(dataNode(eri, QStringLiteral("TABLES")), "TABLE").Attributes(QStringLiteral("CODE"));
}

QString PPDomainDataSvr::GetFieldExpression(const QString& eri, const QString& fieldCode) {
    // The code is folded before the lookup: " amt" looks for FIELDSEXP.AMT. A field without such a
    // node gives an empty text.
    const XMLNode node = dataNode(eri, QStringLiteral("FIELDSEXP.") + qv::upTrim(fieldCode));
    return node ? qv::trimStr(node.Attributes(QStringLiteral("EXPRESSION"))) : QString();
}

void PPDomainDataSvr::Broadcast(PPDataPack* packet) {
    // The manager is found through the packet's source ERI, so SetSource must be called before
    // this. Without a manager for that ERI the packet is dropped.
    if (PPMetaDataMngrCOMP* manager = Marketplace ? Marketplace->GetMetaDataMngrCOMP(packet->SourceERI) : nullptr)
        manager->BroadcastMsg(packet);
}

// CanChangeRec and DeleteRecByIDs reach the server through this method and the next, so a subclass
// can replace the server's part and keep the data-area check and the broadcast.
bool PPDomainDataSvr::ServerCanChangeRec(const QString& dataERI, const QString& ids) {
    return facadeOf(dataERI)->CanChangeRec(dataERI, ids);
}

void PPDomainDataSvr::ServerDeleteRec(const QString& dataERI, const QString& action, const QString& ids) {
    facadeOf(dataERI)->DeleteRec(dataERI, action, ids);
}

namespace {

// Constructed during static initialization, which enters the class in the registry under this
// text; the text is the key, so it must stay as it is for lookups by name to succeed.
const PPClassRegistration registration("PPDomainDataSvr", PPMakeWithCode<PPDomainDataSvr>);

} // namespace
