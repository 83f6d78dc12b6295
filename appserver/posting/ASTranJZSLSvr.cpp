/*
 * Books into a ledger by way of temporary tables and a stored procedure named in the definition's
 * PROCESS element. Book runs the steps in a fixed order, alternating with those of the GetReq()
 * object. CreateTitleTable sets the fields that hold table names and key columns, and the later
 * steps build their SQL from them, so none of them works without it. When the procedure fails, its
 * error rows become messages of the manager before the exception is thrown.
 */
#include "appserver/posting/ASTranJZSLSvr.h"

#include "appserver/data/ASDataSvr.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/posting/ASTranMngrJZSvr.h"
#include "core/base/PCStringList.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

namespace {

bool isTrue(const QString& flag) {
    return qv::upTrim(flag) == QLatin1String("TRUE");
}

// An empty text gives one empty item, not an empty list.
QStringList trimmedItems(const QString& text, QChar separator) {
    QStringList items = text.split(separator);
    for (QString& item : items)
        item = item.trimmed();
    return items;
}

// A text as a literal of the statement: quoted, inner quotes doubled.
QString literal(const QString& text) {
    QString q = text;
    return QLatin1Char('\'') + q.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

} // namespace

ASTranJZSLSvr::ASTranJZSLSvr(ASDBConnection* connection, const QString& eri) : ASTranJZSvr(connection, eri) {}

// Throws when the element is missing, so callers read its attributes without a test.
XMLNode ASTranJZSLSvr::processNode() const {
    const XMLNode node = GetAttributeDef()->getSubDefNode(QStringLiteral("PROCESS"));
    if (!node)
        throw Exception(QStringLiteral("{错误元数据定义}") + FERI + QStringLiteral(" PROCESS"));
    return node;
}

// This class puts no rows into the title table itself: GetReq()->BookMain() is the only step
// between its creation and BookMain, which groups its rows. ClearEnv comes last because the
// procedure run in BookSub may still need the temporary tables.
void ASTranJZSLSvr::Book() {
    CreateTitleTable();
    GetReq()->BookMain();
    BookMain();
    GetReq()->BookSub();
    BookSub();
    GetReq()->ClearEnv();
    ClearEnv();
}

void ASTranJZSLSvr::CreateTitleTable() {
    // The object's id is part of the name: for id 42 the tables are #QVTempTitle42 and
    // #QVTempTitle42Result.
    titleTable_ = QStringLiteral("#QVTempTitle") + GetObjectIDStr().trimmed();
    titleResultTable_ = titleTable_ + QStringLiteral("Result");
    const XMLNode process = processNode();
    leaveCancel_ = isTrue(process.Attributes(QStringLiteral("LEAVECANCEL")));
    quantityCols_ = process.Attributes(QStringLiteral("YWSL")).trimmed();
    tranIDName_ = process.Attributes(QStringLiteral("TRANIDNAME")).trimmed();
    if (tranIDName_.isEmpty())
        tranIDName_ = QStringLiteral("ywid");
    const QStringList keys = trimmedItems(process.Attributes(QStringLiteral("IDCOLS")), QLatin1Char('~'));
    keyCols_ = keys.join(QLatin1Char(','));

    const XMLNode layout = process.FindNode(QStringLiteral("TITLETABLE"));
    QString sql;
    if (layout && !layout.Text().trimmed().isEmpty()) {
        // The text follows the table name directly, so it must bring its own parentheses. It also
        // has to declare the key columns and trantime, which BookMain selects.
        sql = QStringLiteral(" Create table ") + titleTable_ + layout.Text();
    } else {
        QStringList cols;
        for (const QString& key : keys)
            cols.append(key + QStringLiteral(" int  not null "));
        sql = QStringLiteral(" Create table ") + titleTable_ + QStringLiteral(" ( ") + cols.join(QLatin1Char(',')) +
              QStringLiteral(",trantime datetime not null ) ");
    }
    dbConnection_->ExeSQL(sql);

    QStringList parts;
    // Builds the SQL for a single text key. For the key columns a and b with the values 3 and 25
    // it yields "3-25". The dash keeps pairs such as 1, 23 and 12, 3 apart, which would otherwise
    // both read "123".
    for (const QString& c : keyCols_.split(QLatin1Char(',')))
        parts.append(QStringLiteral(" rtrim(cast(") + c + QStringLiteral(" as varchar(300)))"));
    keyExp_ = parts.join(QStringLiteral("+'-'+"));
}

void ASTranJZSLSvr::BookMain() {
    // Reduces the title rows to one per key combination with its earliest time: two rows for key
    // 3-25 at 8:00 and 9:00 leave one at 8:00.
    const QString header = GetDataSvr()->GetTableName(0);
    QString sql = QStringLiteral(" Select trantime = min(trantime) ,") + keyCols_ + QStringLiteral(",specinfo = ") +
                  keyExp_ + QStringLiteral("  Into ") + titleResultTable_ + QStringLiteral("  From ") + titleTable_ +
                  QStringLiteral(" group by ") + keyCols_;
    // Only posting creates headers, and only for keys the ledger does not have yet; a reversal
    // works on the headers that are there.
    if (GetManager()->GetBookDirection())
        sql += QStringLiteral(" ; Insert into ") + header + QStringLiteral(" ( specinfo,") + keyCols_ +
               QStringLiteral(") ") + QStringLiteral(" Select specinfo,") + keyCols_ + QStringLiteral(" From ") +
               titleResultTable_ + QStringLiteral(" as Title ") +
               QStringLiteral(" Where  Title.specinfo not in                       ( select specinfo from ") + header +
               QStringLiteral(" ) ");
    // Written so that both engines take it: the target unqualified, the source under its alias.
    sql += QStringLiteral(" ; Update ") + header + QStringLiteral(" set trantime = Title.trantime from ") +
           titleResultTable_ + QStringLiteral(" as Title where ") + header +
           QStringLiteral(".specinfo = Title.specinfo ");
    // The parts run as one batch in the order they were added: the result table has to exist
    // before the insert, and the update then reaches the newly inserted headers too.
    dbConnection_->ExeSQL(sql);
}

void ASTranJZSLSvr::BookSub() {
    ASTranMngrJZSvr* manager = GetManager();
    const bool posting = manager->GetBookDirection();
    // A reversal first takes back the detail rows of the documents concerned and then calls its
    // procedure; posting goes straight to the procedure.
    if (!posting) {
        const QString detail = GetDataSvr()->GetTableName(1);
        // Rows are matched by entity and document id together, so a document of another entity
        // with the same id is not touched.
        const QString where = QStringLiteral(" where entityid = ") +
                              QString::number(manager->GetDataSvr()->GetEntityID()) +
                              QStringLiteral(" and                         ") + tranIDName_ +
                              QStringLiteral(" in ( select id from ") + manager->GetIDTableName() + QStringLiteral(")");
        // Either the detail rows stay with their quantities set to zero, or they are deleted. For
        // the first, YWSL must name at least one column: "a~b" gives "a = 0 ,b = 0", and a blank
        // one would leave the set clause without a column.
        if (leaveCancel_) {
            if (quantityCols_.isEmpty())
                throw Exception(QStringLiteral("必须指定数量字段"));
            QStringList sets;
            for (const QString& c : quantityCols_.split(QLatin1Char('~')))
                sets.append(c + QStringLiteral(" = 0 "));
            dbConnection_->ExeSQL(QStringLiteral(" update ") + detail + QStringLiteral(" set ") +
                                  sets.join(QLatin1Char(',')) + where);
        } else {
            dbConnection_->ExeSQL(QStringLiteral(" delete from ") + detail + where);
        }
    }
    // Has to exist before the call, as the place where the procedure can leave its error rows;
    // DecodeMessage reads them and ClearEnv drops the table.
    dbConnection_->ExeSQL(QStringLiteral("CREATE TABLE #ERRORMESSAGE(titleid int not null,entityid int not null ,  "
                                         "               tranid int  not null ,msg varchar(255) null )"));
    const QString procName =
        processNode().Attributes(posting ? QStringLiteral("BOOKPROC") : QStringLiteral("UNBOOKPROC")).trimmed();
    // A procedure that does not exist yet is created from its text in the definition. One that
    // exists is called as it is, so a changed text alone does not replace it.
    if (!dbConnection_->StoreProcExists(procName))
        CreateStoreProc(procName);
    const int value = dbConnection_->CallStoreProc(procName, manager->GetMaxError());
    // Only a negative result counts as failure. The messages are fetched before the throw, since
    // nothing after it runs.
    if (value < 0) {
        DecodeMessage();
        throw Exception(QStringLiteral("存储过程执行错误!!"));
    }
    PCAttributeDef* reqDef = enterprise_->getAttDef(GetReqERI());
    manager->AddMessage(QStringLiteral("成功完成 ") + (reqDef ? reqDef->GetAttName() : QString()) +
                        QStringLiteral(" 处理。"));
}

void ASTranJZSLSvr::ClearEnv() {
    dbConnection_->ExeSQL(QStringLiteral(" drop table ") + titleTable_);
    dbConnection_->ExeSQL(QStringLiteral(" drop table ") + titleResultTable_);
    dbConnection_->ExeSQL(QStringLiteral(" drop table #ERRORMESSAGE"));
}

void ASTranJZSLSvr::DecodeMessage() {
    ASDataSvr* ledger = GetDataSvr();
    // Read before the loop, which points this same ledger object at other entities;
    // GetTableName(0) and GetIDName(0) then answer for those.
    const QString h0 = ledger->GetTableName(0);
    const QString k0 = ledger->GetIDName(0);
    QStringList eris = processNode().Attributes(QStringLiteral("IDERI")).split(QLatin1Char('~'));
    const QStringList keys = keyCols_.split(QLatin1Char(','));
    // Item j labels key column j, so more items than keys would index past the end of the list.
    // With fewer items the remaining keys are simply not shown.
    if (eris.size() > keys.size())
        throw Exception(QStringLiteral("{错误元数据定义}") + FERI + QStringLiteral(" IDERI"));
    QString select = QStringLiteral(" select msg = ' 错误:'");
    QString joins;
    QString order;
    for (qsizetype j = 0; j < eris.size(); ++j) {
        const QString item = eris[j].trimmed();
        // An item in brackets is a plain label and needs no join: "[Batch]" at key column c prints
        // Batch followed by the header's value of c.
        if (item.startsWith(QLatin1Char('['))) {
            select += QStringLiteral(" + '  ") +
                      item.mid(1, item.size() - 2).replace(QLatin1Char('\''), QLatin1String("''")) +
                      QStringLiteral(" ' +Rtrim(") + h0 + QStringLiteral(".") + keys[j] + QStringLiteral(") ");
            continue;
        }
        // Any other item is an ERI, completed from this definition's own; the line shows the
        // entity's name and the ecode of the row referred to.
        const QString eri = PCTools::GetFullERI(FERI, item);
        ledger->SetEntityCode(PCTools::ERIEntityCode(eri));
        const QString r = ledger->GetTableName(0);
        const QString rk = ledger->GetIDName(0);
        const QString name = literal(ledger->GetAttributeDef()->GetEntityName());
        select += QStringLiteral(" +' '+ ") + name + QStringLiteral("+' '+Rtrim(isnull(") + r +
                  QStringLiteral(".ecode,'')) ");
        order += QStringLiteral(",") + r + QStringLiteral(".ecode ");
        // The join uses the entity's ID column name on both sides, so the header needs a column of
        // that name. As an outer join it keeps the error line when no such row exists, and isnull
        // then shows a blank code.
        joins += QStringLiteral("   left outer join ") + r + QStringLiteral(" on ") + r + QStringLiteral(".") + rk +
                 QStringLiteral(" = ") + h0 + QStringLiteral(".") + rk;
    }
    // Without entity items the lines come in the order of the header rows.
    const QString orderBy = order.isEmpty() ? h0 + QStringLiteral(".") + k0 : order.mid(1);
    const QString sql = select + QStringLiteral(" + ' 消息: '+ errormsg.msg ") + QStringLiteral(" FROM ") + h0 +
                        QStringLiteral(" inner join #ERRORMESSAGE errormsg on ") + h0 + QStringLiteral(".") + k0 +
                        QStringLiteral(" = errormsg.titleid ") + joins + QStringLiteral(" order by ") + orderBy;
    // One row per error with the finished text in its first column, which goes to the manager as a
    // message.
    ASQuery q(dbConnection_);
    q.SQL = sql;
    q.CommandTimeout = dbConnection_->MaxTime();
    dbConnection_->openQuery(q);
    for (const QList<PCVariant>& row : q.Rows())
        GetManager()->AddMessage(row.value(0).toString());
}

// The definition must hold a PROCEDURE element whose CODE equals the name, apart from case and
// outer blanks; the first match is used and none is an error.
void ASTranJZSLSvr::CreateStoreProc(const QString& procName) {
    const XMLNode process = processNode();
    XMLNode found;
    for (XMLNode child = process.FirstChild(); child; child = child.NextSibling()) {
        if (child.IsElement() && qv::upTrim(child.NodeName()) == QLatin1String("PROCEDURE") &&
            qv::upTrim(child.Attributes(QStringLiteral("CODE"))) == qv::upTrim(procName)) {
            found = child;
            break;
        }
    }
    if (!found)
        throw Exception(QStringLiteral("属性定义错误，存储过程定义不存在"));
    const QString text = found.Text();
    // Such a dialect keeps the text under its name in the connection, so no statement is run
    // against the database.
    if (dbConnection_->Dialect().keepsProceduresInProcess()) {
        dbConnection_->RegisterStoreProc(procName, text);
        return;
    }
    // A side connection, committed at once: the procedure outlives the run's transaction.
    ASDBConnection side(dbConnection_->getEnterprise(), dbConnection_->ConnectionText(), 0, 0);
    side.BeginTrans();
    // A failed statement is rolled back on the side connection and thrown on, so BookSub does not
    // go on to call a procedure that was not created.
    try {
        side.ExeSQL(text);
        side.CommitTrans();
    } catch (...) {
        side.RollbackTrans();
        throw;
    }
}

// The items "a" and " b" become "@a,@b"; an empty list gives an empty text.
QString ASTranJZSLSvr::GetVarOfList(const PCStringList& list) {
    QStringList items;
    for (int i = 0; i < list.Count(); ++i)
        items.append(QStringLiteral("@") + list[i].trimmed());
    return items.join(QLatin1Char(','));
}
