/*
 * Carries out a posting command as a fixed sequence over one temporary ID table. GenerateIDTable
 * fills the table, the requirements delete from it, and the booking and the status update work on
 * what is left, so the steps cannot change places. Process and UnProcess send the same run through
 * a private command built in memory. The services, adapters, data service and ID table name belong
 * to one run and are dropped when it ends, well or badly, while the list of kept IDs stays for the
 * caller to read.
 */
#include "appserver/posting/ASTranMngrJZSvr.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/data/ASDataSvr.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASIDList.h"
#include "appserver/db/ASLog.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/posting/ASTranJZSLSvr.h"
#include "appserver/sn/ASSNSvr.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/base/PCStringList.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/PCVariant.h"
#include "platform/QVDateTime.h"
#include "platform/QVText.h"

#include <QDate>

#include <cmath>

namespace {

const ASServiceRegistration registration(QStringLiteral("TRANJZ"), ASServiceFactoryOf<ASTranMngrJZSvr>());

// A date parameter as whole days; "" is 0, a text that is no number fails with the platform's error.
double wholeDays(const QString& text) {
    if (text.isEmpty())
        return 0;
    // Drops the time of day: "45000.75" becomes 45000, so the range check and the bounds work on
    // whole days.
    return std::trunc(PCVariant(text).toDouble());
}

// The day as the range's bound: "convert(datetime,'yyyy.mm.dd',102)".
QString dayBound(double days) {
    // Style 102 fixes the yyyy.mm.dd order, so the server reads the bound the same way under any
    // language or date format setting.
    return QStringLiteral("convert(datetime,'") + qv::fromSerial(days).date().toString(QStringLiteral("yyyy.MM.dd")) +
           QStringLiteral("',102)");
}

} // namespace

// The list starts empty rather than null, so GetBookableIDList can be read before the first run.
ASTranMngrJZSvr::ASTranMngrJZSvr(ASDBConnection* connection, const QString& eri)
    : ASService(connection, eri), bookableIDs_(std::make_unique<PCStringList>()) {
    bookableIDs_->Separator = QStringLiteral("~");
}

ASTranMngrJZSvr::~ASTranMngrJZSvr() = default;

void ASTranMngrJZSvr::DoCommand(PCCommand* command, PCResult* result) {
    RunAsCurrent(command, result, [this] { ExeCommand(); });
}

// Leaves bookableIDs_ alone on purpose: runPrivate reads it after the run has been cleared.
void ASTranMngrJZSvr::clearRun() {
    bookDirection_ = true;
    bookStep_ = true;
    idTable_.clear();
    idValues_.clear();
    beginDate_ = 0;
    endDate_ = 0;
    services_.clear();
    adapters_.clear();
    dataSvr_.reset();
}

void ASTranMngrJZSvr::ExeCommand() {
    PCCommand* command = curCommand_;
    if (!command)
        throw Exception(QStringLiteral("过账服务没有当前命令"));
    try {
        adapters_.clear();
        services_.clear();
        // Posting changes records: a blank action still needs some right on the entity.
        CheckRecordChangeRight();
        dataSvr_ = std::make_unique<ASDataSvr>(dbConnection_, command->ERI);
        dataSvr_->setBatchContext(findBatchContext());
        idTable_ = QStringLiteral("#QVTempJZ") + GetObjectIDStr().trimmed();

        // The verb sets two independent flags: PROCESS posts and books, PROCESSINFO takes the
        // posting direction but skips Book, and UNPROCESS un-posts and books. Any other verb
        // counts as un-posting without Book. Case and surrounding blanks do not matter.
        const QString verb = qv::upTrim(command->Verb);
        bookDirection_ = verb == QLatin1String("PROCESSINFO") || verb == QLatin1String("PROCESS");
        bookStep_ = verb == QLatin1String("PROCESS") || verb == QLatin1String("UNPROCESS");

        beginDate_ = wholeDays(command->GetParams(QStringLiteral("asBeginDate")));
        endDate_ = wholeDays(command->GetParams(QStringLiteral("asEndDate")).trimmed());
        const QString maxError = command->GetParams(QStringLiteral("asMaxError")).trimmed();
        maxError_ = maxError.isEmpty() ? 0 : PCVariant(maxError).toInt();

        // The filter is emptied first, so an action without a FILTER node does not inherit the one
        // of an earlier run.
        filter_.clear();
        if (PCAttributeDef* def = enterprise_->getAttDef(command->ERI))
            if (PCActionDef* action = def->GetActionDef(command->Action))
                if (const XMLNode node = action->GetNodeByPath(QStringLiteral("FILTER")))
                    filter_ = node.Text().trimmed();

        // Without IDs an end date is required, and it may not lie before the begin date. A missing
        // begin date is 0 and passes: begin 0 with end 45000 is accepted, begin 45001 with end
        // 45000 is refused.
        const bool noIDs = command->IDs->Count() == 0;
        if (noIDs && (endDate_ == 0 || endDate_ < beginDate_))
            throw Exception(QStringLiteral("错误处理条件"));
        QStringList given;
        for (int i = 0; i < command->IDs->Count(); ++i)
            given.append(command->IDs->Strings(i));
        idValues_ = ASIDList::bind(given);

        // Serializable isolation keeps other transactions from changing the documents this run has
        // read until its transaction ends, so the status tested during selection still holds when
        // the booking runs.
        if (!callService_)
            dbConnection_->SetSerializable();

        // The number is drawn and not used: every run takes the counter row of "TRANJZ" in its
        // transaction.
        ASSNSvr(dbConnection_, FERI).GetCurSN(QString(), QStringLiteral("TRANJZ"));

        BeforeInstCommand();
        CreateServices();
        GenerateIDTable();
        // Selection has to come before Book: UpdateBookStatus sets estatus to '2', and the posting
        // test would then reject the very documents just posted. The adapters work from this list,
        // taken before the status changes.
        const QString ids = GetBookableIDs();
        if (bookStep_)
            Book();
        OperationAdapter(ids, bookDirection_ ? QStringLiteral("jz1") : QStringLiteral("jz0"));
        AfterInstCommandSuc();
    } catch (...) {
        clearRun();
        throw;
    }
    clearRun();
}

// Resolves ERIs in two steps: a TRANREQ's ERI against the command's entity, then the service ERI
// from that requirement's definition against the requirement itself. The order of the TRANREQ
// elements is the order in which the services select and book.
void ASTranMngrJZSvr::CreateServices() {
    PCAttributeDef* def = enterprise_->getAttDef(curCommand_->ERI);
    const XMLNode reqs = def->getSubDefNode(QStringLiteral("TRANREQS"));
    if (!reqs)
        throw Exception(QStringLiteral("{错误元数据定义}") + curCommand_->ERI + QStringLiteral(" TRANREQS"));
    // Read by the requirements when they choose the status to accept; anything but TRUE, in any
    // case, means no audit is needed.
    reqAudit_ = qv::upTrim(reqs.Attributes(QStringLiteral("REQAUDIT"))) == QLatin1String("TRUE");
    for (XMLNode child = reqs.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement() || qv::upTrim(child.NodeName()) != QLatin1String("TRANREQ"))
            continue;
        const QString reqERI = PCTools::GetFullERI(curCommand_->ERI, child.Attributes(QStringLiteral("ERI")));
        const QString svrERI = PCTools::GetFullERI(reqERI, enterprise_->getAttDef(reqERI)->GetServiceERI());
        auto service = std::make_unique<ASTranJZSLSvr>(dbConnection_, svrERI);
        service->setBatchContext(findBatchContext());
        // Must be set before anything calls GetReq, which creates the requirement with the ERI it
        // finds at that moment.
        service->SetReqERI(reqERI);
        service->SetManager(this);
        services_.push_back(std::move(service));
    }
    for (XMLNode child = def->GetDefNode().FirstChild(); child; child = child.NextSibling())
        if (child.IsElement() && qv::upTrim(child.NodeName()) == QLatin1String("ADAPTER"))
            adapters_.push_back(
                std::make_unique<ASMessageAdapterData>(dbConnection_, curCommand_->ERI, child, findBatchContext()));
}

void ASTranMngrJZSvr::GenerateIDTable() {
    const QString main = dataSvr_->GetTableName(0);
    const QString id = dataSvr_->GetIDName(0);
    // The end date decides the branch: when one is given, the date range selects the documents and
    // the command's IDs are not used.
    if (endDate_ != 0) {
        // The range is half open: with 2024.03.01 to 2024.03.31 it takes trantime from March 1 up
        // to but not including April 1, so documents of any hour on the last day are included.
        // "Select ... Into" creates the table itself, which is why only the other branch has a
        // create statement.
        QString sql = QStringLiteral(" Select id = ") + id + QStringLiteral("               Into ") + idTable_ +
                      QStringLiteral("               From ") + main +
                      QStringLiteral("                Where trantime  >= ") + dayBound(beginDate_) +
                      QStringLiteral(" and                      trantime  < ") + dayBound(endDate_ + 1);
        // FILTER narrows the date selection only. It goes into the statement as it stands, so it
        // must be a valid condition on the main table.
        if (!filter_.isEmpty())
            sql += QStringLiteral(" and ") + filter_;
        dbConnection_->ExeSQL(sql);
    } else {
        // The IDs checked at the start of the run, through one prepared statement.
        dbConnection_->ExeSQL(QStringLiteral(" create table ") + idTable_ + QStringLiteral(" ( id int not null ) "));
        const QString insert = QStringLiteral(" insert into ") + idTable_ + QStringLiteral(" values(?) ");
        // IDs that match no document are inserted as well; the requirements' delete removes them,
        // because it keeps only IDs found in the main table.
        for (const PCVariant& value : idValues_)
            dbConnection_->ExeSQL(insert, {value});
    }
    const QString count = dbConnection_->GetValue(QStringLiteral(" Select Count(*) From ") + idTable_).trimmed();
    AddMessage(QStringLiteral("范围内共有记录数 ") + count + QStringLiteral(" 条。"));
}

QString ASTranMngrJZSvr::GetBookableIDs() {
    // The services narrow one shared table in turn: of 5 documents, if the first service rejects 1
    // and the second 2 others, 2 remain for all of them.
    for (const auto& service : services_)
        service->GetBookableIDs();
    // Every kept ID, whatever the connection's row limit: the count, the list and the adapters
    // cover the documents that are posted.
    ASQuery q(dbConnection_);
    q.SQL = QStringLiteral(" select id from ") + idTable_;
    q.CommandTimeout = dbConnection_->MaxTime();
    dbConnection_->openQuery(q);
    auto list = std::make_unique<PCStringList>();
    list->Separator = QStringLiteral("~");
    for (const QList<PCVariant>& row : q.Rows())
        list->Add(row.value(0).toString());
    // The old list is replaced only after the query has been read to the end, so a failing query
    // leaves it as it was.
    bookableIDs_ = std::move(list);
    AddMessage(QStringLiteral("其中符合条件的记录数为 ") + QString::number(bookableIDs_->Count()) +
               QStringLiteral(" 条。"));
    return bookableIDs_->GetSeparatorString();
}

// The status changes only after every service has booked; an exception from one of them skips the
// remaining services and the update.
void ASTranMngrJZSvr::Book() {
    for (const auto& service : services_)
        service->Book();
    UpdateBookStatus();
}

void ASTranMngrJZSvr::UpdateBookStatus() {
    const QString main = dataSvr_->GetTableName(0);
    const QString where = QStringLiteral(" where (") + dataSvr_->GetIDName(0) +
                          QStringLiteral(" in ( select id from ") + idTable_ + QStringLiteral(" ))");
    if (bookDirection_) {
        // Without a session, jzr receives an empty text.
        const PCLoginSession* session = batchSession().get();
        const QString user = session ? session->getUserName() : QString();
        // Converting the time to text in style 120 and back cuts the fraction of a second:
        // 10:15:30.457 is stored as 10:15:30.
        dbConnection_->ExeSQL(
            QStringLiteral(" Update ") + main + QStringLiteral(" Set estatus = '2' ") + QStringLiteral(" , jzr = ? ") +
                QStringLiteral(" , jzsj =  CONVERT(DATETIME,CONVERT( CHAR(255),GETDATE(),120),120) ") + where,
            {PCVariant(user)});
    } else {
        // Numbers, not texts: a server assigns them to a text or a number column alike, while a
        // text-valued case expression goes into a text column only.
        dbConnection_->ExeSQL(QStringLiteral(" Update ") + main +
                              QStringLiteral(" Set estatus = ( case  when auditby  is null  then 1  else 7 end ) ") +
                              QStringLiteral(" , jzr   = NULL ") + QStringLiteral(" , jzsj  = NULL") + where);
    }
}

void ASTranMngrJZSvr::OperationAdapter(const QString& ids, const QString& operation) {
    if (adapters_.empty())
        return;
    // A run that kept no document hands its adapters no key at all.
    const PCStringList list(ids, QStringLiteral("~"));
    // One adapter handles all documents before the next begins, and an adapter that does not ask
    // for this operation is skipped.
    for (const auto& adapter : adapters_) {
        if (!adapter->RequireAdapter(operation))
            continue;
        for (int i = 0; i < list.Count(); ++i)
            adapter->GenerateMessage(list.Strings(i));
    }
}

// Without a current result the line is dropped silently, so the steps need not check for one.
void ASTranMngrJZSvr::AddMessage(const QString& text) {
    if (curResult_)
        curResult_->MessageList->Add(text);
}

QString ASTranMngrJZSvr::Process(const QString& action, const QString& ids) {
    return runPrivate(action, ids, QStringLiteral("Process"));
}

QString ASTranMngrJZSvr::UnProcess(const QString& action, const QString& ids) {
    return runPrivate(action, ids, QStringLiteral("UnProcess"));
}

QString ASTranMngrJZSvr::runPrivate(const QString& action, const QString& ids, const QString& verb) {
    // The action name also selects the FILTER node in ExeCommand, so an empty one is replaced
    // before the command is built.
    const QString act = action.isEmpty() ? QStringLiteral("DEFAULT") : action;
    if (ids.isEmpty())
        throw Exception(QStringLiteral("必须提供ID参数"));
    QString lines;
    try {
        runCommand(act, ids, verb, lines);
    } catch (const std::exception& e) {
        // The lines so far, and the cause as the last line.
        const QString cause = qv::messageOf(e);
        // With the lines "A" and "B" and the cause "C" the new message is "A~B~C"; if the run
        // failed before its first line, it is "C" alone.
        throw Exception(lines.isEmpty() ? cause : lines + QLatin1Char('~') + cause);
    }
    return bookableIDs_->GetSeparatorString();
}

// The command and its result live only inside this call, so the message lines have to be copied
// into lines before it returns or throws.
void ASTranMngrJZSvr::runCommand(const QString& action, const QString& ids, const QString& verb, QString& lines) {
    PCCommands batch;
    PCCommand* command = batch.AddItem(-1, QStringLiteral("TRANJZ"), FERI, action, verb, ids, QString());
    PCResults results(&batch);
    PCResult* result = results.AddItem(-1, command);
    result->SetSucceed(true);
    const auto joined = [result] {
        QStringList all;
        for (int i = 0; i < result->MessageList->Count(); ++i)
            all.append(result->MessageList->Strings(i));
        return all.join(QLatin1Char('~'));
    };
    // Catching everything and rethrowing with a bare throw keeps the exception's type and text for
    // the caller, while lines already holds what the run had reported up to that point.
    try {
        DoCommand(command, result);
    } catch (...) {
        lines = joined();
        throw;
    }
    lines = joined();
}
