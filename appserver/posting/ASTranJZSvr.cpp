/*
 * Links a ledger-side posting service with its document-side requirement, and builds the SQL that
 * cuts down the run's ID table and turns the remaining documents into ledger keys and detail rows.
 * The requirement reads table names, direction and ID table through the service's manager, so the
 * manager must be set, with its data service and ID table ready, before the SQL methods run. The
 * key and detail steps share joinedSQL, which ties a query of the definition to the run's
 * documents.
 */
#include "appserver/posting/ASTranJZSvr.h"

#include "appserver/data/ASDataSvr.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/posting/ASTranMngrJZSvr.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"

ASTranJZSvr::ASTranJZSvr(ASDBConnection* connection, const QString& eri)
    : ASService(connection, eri), dataSvr_(std::make_unique<ASDataSvr>(connection, eri)) {}

ASTranJZSvr::~ASTranJZSvr() = default;

// The requirement ERI is read on the first call only; a later SetReqERI does not reach a
// requirement that already exists.
ASTranJZReq* ASTranJZSvr::GetReq() {
    if (!req_) {
        auto req = std::make_unique<ASTranJZReq>(dbConnection_, reqERI_, this);
        // The plain pointer is taken before the move, since the unique_ptr is empty once
        // AddRequirement has taken ownership.
        req_ = req.get();
        AddRequirement(std::move(req));
    }
    return req_;
}

void ASTranJZSvr::GetBookableIDs() {
    GetReq()->GetBookableIDs();
}

// ---------------------------------------------------------------------------------------------

ASTranJZReq::ASTranJZReq(ASDBConnection* connection, const QString& eri, ASTranJZSvr* service)
    : ASRequirement(connection, eri, service), serviceJZ_(service) {}

ASTranMngrJZSvr* ASTranJZReq::manager() const {
    ASTranMngrJZSvr* m = serviceJZ_->GetManager();
    if (!m)
        throw Exception(QStringLiteral("过账服务没有过账管理器:") + serviceJZ_->GetERI());
    return m;
}

QString ASTranJZReq::GetMainTableName() const {
    return manager()->GetDataSvr()->GetTableName(0);
}

QString ASTranJZReq::GetMainTableID() const {
    return manager()->GetDataSvr()->GetIDName(0);
}

void ASTranJZReq::GetBookableIDs() {
    const ASTranMngrJZSvr* m = manager();
    const QString t = m->GetIDTableName();
    const QString main = GetMainTableName();
    const QString id = GetMainTableID();
    // Un-posting accepts only status '2'. Posting accepts only '7' when the definition requires an
    // audit, otherwise anything but '2', so a posted document is not posted again.
    QString status;
    if (!m->GetBookDirection())
        status = QStringLiteral(" estatus = '2' ");
    else if (m->GetReqAudit())
        status = QStringLiteral(" estatus = '7' ");
    else
        status = QStringLiteral(" estatus <> '2' ");
    // Each call deletes from the same ID table, so several requirements leave only documents they
    // all accept. Dropping #temp at the end lets the next requirement on this connection create it
    // again.
    dbConnection_->ExeSQL(QStringLiteral(" select * into #temp from ") + t + QStringLiteral(" ; delete from ") + t +
                          QStringLiteral(" where id not in ( select ") + id + QStringLiteral(" from ") + main +
                          QStringLiteral(" where ") + id + QStringLiteral(" in ( select id from #temp ) and ") +
                          status + QStringLiteral(" and lockstatus = '0' and closestatus = '0' ) ; drop table #temp "));
}

// The ID table joins by comma, so the condition put in place of IDCON is what limits the result:
// with an ID table #T the list becomes "#T AS TEMPTABLEOFTITLE , ..." and, without IDCON in the
// text, each row would pair with every ID of the run.
QString ASTranJZReq::joinedSQL(const QString& path, const QString& condition, const QString& gap) const {
    const XMLNode node = GetAttributeDef()->getSubDefNode(path);
    if (!node)
        throw Exception(QStringLiteral("{错误元数据定义}") + FERI + QStringLiteral(" ") + path);
    const QString text = PCTools::ReplaceParam(node.Text(), QStringLiteral("IDCON"), condition);
    QString left, right;
    PCTools::SeparateStringByWord(text, QStringLiteral("FROM"), left, right, false);
    if (right.trimmed().isEmpty())
        throw Exception(QStringLiteral("没有发现SQL中  FROM  的位置"));
    return left + gap + manager()->GetIDTableName() + QStringLiteral(" AS TEMPTABLEOFTITLE ,") + QStringLiteral(" ") +
           right;
}

void ASTranJZReq::BookMain() {
    const QString rebuilt = joinedSQL(QStringLiteral("PROCESS.SQLMAIN"),
                                      QStringLiteral(" (") + GetMainTableName() + QStringLiteral(".") +
                                          GetMainTableID() + QStringLiteral(" = TEMPTABLEOFTITLE.id ) "),
                                      QStringLiteral("  "));
    // The outer select picks columns by name: SQLMAIN must yield every key column and trantime
    // under those names, in any order.
    const QString cols = serviceJZ_->GetIDCols();
    dbConnection_->ExeSQL(QStringLiteral(" insert into ") + serviceJZ_->GetTitleTableName() + QStringLiteral("(") +
                          cols + QStringLiteral(",trantime) ") + QStringLiteral(" select ") + cols +
                          QStringLiteral(",trantime from (") + rebuilt + QStringLiteral(")  as ttt "));
}

void ASTranJZReq::BookSub() {
    ASTranMngrJZSvr* m = manager();
    // Un-posting writes no detail rows, so SQLSUB is not even read.
    if (!m->GetBookDirection())
        return;
    const QString rebuilt = joinedSQL(QStringLiteral("PROCESS.SQLSUB"),
                                      QStringLiteral(" ( ") + GetMainTableName() + QStringLiteral(".") +
                                          GetMainTableID() + QStringLiteral(" = TEMPTABLEOFTITLE.id)"),
                                      QStringLiteral(" "));
    // GO separates statements; nothing is committed before the run ends, so a later failure takes
    // these details back with the rest of the run.
    dbConnection_->ExeSQLInBatches(rebuilt, qint64(m->GetDataSvr()->GetEntityID()));
}
