/*
 * Reads the TABLES, FINALIZE and ADAPTER nodes of an entity's data definition into memory and
 * answers queries about tables, columns and records from them. Fresh does the loading. It runs in
 * the constructor and again whenever SetEntityCode moves the object to another entity, so the
 * other methods can rely on tables_ and adapters_. The first TABLE is the main one, and the record
 * lookups here build their SQL on it, with values bound as parameters and caller-given column
 * names passed through plainColumn first. At load time the service is also registered under DATA
 * and offered to scripts.
 */
#include "appserver/data/ASDataSvr.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/data/ASDataSvrIDs.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/script/QVASBaseScripTypeRegister.h"
#include "appserver/system/ASSysSvr.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/PCVariant.h"
#include "platform/QVText.h"

#include <QRegularExpression>

namespace {

const ASServiceRegistration dataRegistration(QStringLiteral("DATA"), ASServiceFactoryOf<ASDataSvr>());

// Scripts reach a record's states and fields by its ID: reading answers them, assigning changes
// them through the service's own command, so the definition's scripts run around the change.
const bool scriptClassAdded = [] {
    // The lambda runs once, while the program's static objects are being built. Its return value
    // only gives the constant something to hold, and the registration is the real effect.
    ASScriptServerClass c;
    c.name = QStringLiteral("ASDataSvr");
    c.ancestor = QStringLiteral("ASService");
    // FieldValue takes two index texts, the record ID and the field name, while the three states
    // take the ID alone. The call handler below relies on this argument order.
    c.declare = [](PCScriptGlobalUnit& unit, const QString& name, const PCScriptMethodCall& dispatcher) {
        for (const char* status : {"Status", "LockStatus", "CloseStatus"})
            unit.AddIndexProperty(name, QString::fromLatin1(status), QStringLiteral("String"),
                                  QStringLiteral("Integer"), dispatcher);
        unit.AddIndexProperty(name, QStringLiteral("FieldValue"), QStringLiteral("String,String"),
                              QStringLiteral("Variant"), dispatcher);
    };
    // A property arrives as its name plus .GET or .SET, with the index arguments first and the
    // assigned value last. For the states the value is therefore the second argument, but for
    // FieldValue the second is the field name and the value is the third.
    c.call = [](QObject* instance, const QString& methodName, const QList<PCVariant>& args) -> PCScriptResult {
        auto* service = qobject_cast<ASDataSvr*>(instance);
        auto is = [&](const char* name) { return PCScriptGlobalUnit::SameMember(methodName, name); };
        const QString id = PCScriptGlobalUnit::ArgText(args, 0);
        const PCVariant value = args.size() > 1 ? args.at(1) : PCVariant();
        if (is("STATUS.GET"))
            return PCVariant(service->GetStatus(id));
        // Setters fall through to the empty variant at the end. The lock and close states are
        // switched on by exactly 1, so assigning 0 or 2 switches them off.
        if (is("STATUS.SET"))
            service->DoCommandSetStatus(id, value.toInt());
        else if (is("LOCKSTATUS.GET"))
            return PCVariant(service->GetLockStatus(id) ? 1 : 0);
        else if (is("LOCKSTATUS.SET"))
            service->DoCommandSetLockStatus(id, value.toInt() == 1);
        else if (is("CLOSESTATUS.GET"))
            return PCVariant(service->GetCloseStatus(id) ? 1 : 0);
        else if (is("CLOSESTATUS.SET"))
            service->DoCommandSetCloseStatus(id, value.toInt() == 1);
        else if (is("FIELDVALUE.GET"))
            return PCVariant(service->GetFieldValue(PCVariant(id).toInt(), PCScriptGlobalUnit::ArgText(args, 1)));
        else if (is("FIELDVALUE.SET"))
            service->SetFieldValue(PCVariant(id).toInt(), PCScriptGlobalUnit::ArgText(args, 1),
                                   args.size() > 2 ? args.at(2).toString() : QString());
        return PCVariant();
    };
    QVASBaseScripTypeRegister::AddServerClass(c);
    return true;
}();

// Part of the key under which GetFDate and SetFDate keep their value. Changing it would make
// values already stored impossible to find.
const QString kClosingDateSuffix = QStringLiteral("__结帐日期");

// The node's name is upper-cased and trimmed before the comparison, so the name passed in must
// itself be in capitals.
bool named(const XMLNode& node, const char* name) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

// The result ends in .DATA whichever attribute of the entity the caller's ERI named.
QString dataERI(const QString& eri) {
    return PCTools::EntityERI(eri) + QStringLiteral(".DATA");
}

} // namespace

namespace ASDataSvrIDs {

// Column names cannot be bound as SQL parameters and are joined into the statement text, so only
// letters, digits and underscores pass. With qualified set, one table prefix is allowed too:
// "t.ecode" passes then and throws otherwise, while "ecode" passes both ways. The trimmed name is
// returned and should be used instead of the input.
QString plainColumn(const QString& name, bool qualified) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    static const QRegularExpression withTable(QStringLiteral("^([A-Za-z0-9_]+\\.)?[A-Za-z0-9_]+$"));
    const QString column = qv::trimStr(name);
    if (!(qualified ? withTable : plain).match(column).hasMatch())
        throw Exception(QStringLiteral("错误的字段名称:") + name);
    return column;
}

} // namespace ASDataSvrIDs

ASDataSvrTable::ASDataSvrTable(const QString& tableName, const QString& idCol, const QString& mainIDCol,
                               const QString& con)
    : FTableName(tableName), FIDCol(idCol), FMainIDCol(mainIDCol), FCon(con) {}

// OPERATION lists the operations separated by tildes, so "add~ delete" is kept as ADD and DELETE.
// RequireAdapter normalises its argument the same way, which makes the match independent of case
// and outer blanks.
ASMessageAdapterData::ASMessageAdapterData(ASDBConnection* connection, const QString& eri, const XMLNode& node,
                                           ASBatchContext* context)
    : ASMessageAdapter(connection, eri, node, context) {
    for (const QString& item : qv::upTrim(node.Attributes(QStringLiteral("OPERATION"))).split(QLatin1Char('~')))
        operations_.append(qv::upTrim(item));
}

ASMessageAdapterData::~ASMessageAdapterData() = default;

bool ASMessageAdapterData::RequireAdapter(const QString& operation) const {
    return operations_.contains(qv::upTrim(operation));
}

// Fresh throws when the definition has no TABLES node, so a service for such an entity cannot be
// constructed.
ASDataSvr::ASDataSvr(ASDBConnection* connection, const QString& eri) : ASService(connection, dataERI(eri)) {
    Fresh();
}

ASDataSvr::~ASDataSvr() {
    // Last to first, as they were made.
    while (!adapters_.empty())
        adapters_.pop_back();
    while (!tables_.empty())
        tables_.pop_back();
}

XMLNode ASDataSvr::tablesNode() const {
    return GetAttributeDef()->getSubDefNode(QStringLiteral("TABLES"));
}

// Rebuilds everything taken from the definition. The lists are emptied first, because the loops
// below only append and a second call would otherwise double the entries. If the definition then
// proves to lack TABLES, the object is left without tables and adapters.
void ASDataSvr::Fresh() {
    while (!adapters_.empty())
        adapters_.pop_back();
    while (!tables_.empty())
        tables_.pop_back();
    PCAttributeDef* def = GetAttributeDef();
    const XMLNode tables = def->getSubDefNode(QStringLiteral("TABLES"));
    if (tables.isNull())
        throw Exception(QStringLiteral("数据定义缺少TABLES:") + FERI);
    // Checking is on by default: a missing attribute or any value other than FALSE keeps it on.
    checkStatus_ = qv::upTrim(tables.Attributes(QStringLiteral("CHECKSTATUS"))) != QLatin1String("FALSE");
    editLogField_ = qv::trimStr(tables.Attributes(QStringLiteral("EDITLOGFIELD")));
    if (editLogField_.isEmpty())
        editLogField_ = QStringLiteral("ecode");
    maxCon_ = tables.Attributes(QStringLiteral("MAXCON"));
    for (XMLNode child = tables.FirstChild(); child; child = child.NextSibling()) {
        if (!named(child, "TABLE"))
            continue;
        const QString idCol = child.Attributes(QStringLiteral("IDCOL"));
        // A table without MAINIDCOL gets the first table's ID column, and the first table gets its
        // own. With IDCOL "billid" on the first table and "lineid" on the second, both default to
        // "billid".
        QString mainIDCol = child.Attributes(QStringLiteral("MAINIDCOL"));
        if (qv::trimStr(mainIDCol).isEmpty())
            mainIDCol = tables_.empty() ? idCol : tables_.front()->FIDCol;
        QString code = child.Attributes(QStringLiteral("CODE"));
        // System values are replaced only where a brace asks for one: a definition of plain names
        // needs no session.
        if (code.contains(QLatin1Char('{')))
            code = batchContext().replaceSysValue(code);
        // Document order is kept, and index 0 is what the other methods treat as the main table.
        // Reordering the TABLE nodes would change which table they read.
        tables_.push_back(
            std::make_unique<ASDataSvrTable>(code, idCol, mainIDCol, child.Attributes(QStringLiteral("CON"))));
    }
    // Cleared first so that a reload for an entity without FINALIZE does not keep the previous
    // entity's field.
    finalizeField_.clear();
    const XMLNode finalize = def->getSubDefNode(QStringLiteral("FINALIZE"));
    if (!finalize.isNull())
        finalizeField_ = finalize.Attributes(QStringLiteral("FIELD"));
    // ADAPTER nodes are direct children of the definition's root, beside TABLES and not inside it.
    for (XMLNode child = def->GetDefNode().FirstChild(); child; child = child.NextSibling())
        if (named(child, "ADAPTER"))
            adapters_.push_back(std::make_unique<ASMessageAdapterData>(dbConnection_, FERI, child, findBatchContext()));
}

int ASDataSvr::GetTableCount() const {
    return int(tables_.size());
}

// Index 0 throws as well when the definition has no TABLE node, which stops the lookups below
// before they build a statement without a table name.
QString ASDataSvr::GetTableName(int index) const {
    if (index < 0 || index >= GetTableCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return tables_[size_t(index)]->FTableName;
}

QString ASDataSvr::GetIDName(int index) const {
    if (index < 0 || index >= GetTableCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return tables_[size_t(index)]->FIDCol;
}

// The empty answer for an unknown table doubles as a membership test: GetTableMaxID and
// tableAndColumn refuse a table on it. A table defined with an empty IDCOL is refused in the same
// way.
QString ASDataSvr::GetTableIDName(const QString& table) const {
    const QString wanted = qv::upTrim(table);
    for (const auto& t : tables_)
        if (qv::upTrim(t->FTableName) == wanted)
            return t->FIDCol;
    return QString();
}

QString ASDataSvr::GetTableIDExp(const QString& table) const {
    return QStringLiteral("[_SN('") + GetTableIDName(table) + QStringLiteral("')]");
}

// Reads the highest ID without reserving anything, so two callers can get the same number. A blank
// result counts as 0.
int ASDataSvr::GetTableMaxID(const QString& table) {
    // The table must be one of the definition's: its name goes into the statement.
    const QString idColumn = GetTableIDName(table);
    if (idColumn.isEmpty())
        throw Exception(QStringLiteral("错误属性定义"));
    const QString value = qv::trimStr(
        dbConnection_->GetValue(QStringLiteral(" select max(") + idColumn + QStringLiteral(" ) from ") + table));
    return value.isEmpty() ? 0 : PCVariant(value).toInt();
}

// The field may carry a table prefix, but the row always comes from the main table, found by its
// ID column.
QString ASDataSvr::GetFieldValue(int id, const QString& field) {
    const QString column = ASDataSvrIDs::plainColumn(field, true);
    return dbConnection_->GetValue(QStringLiteral(" select ") + column + QStringLiteral(" from ") + GetTableName(0) +
                                       QStringLiteral(" where ") + GetIDName(0) + QStringLiteral(" = ?"),
                                   {PCVariant(qint64(id))});
}

bool ASDataSvr::CodeExist(const QString& code) {
    const QString value = qv::trimStr(dbConnection_->GetValue(QStringLiteral(" select count(*) from ") +
                                                                  GetTableName(0) + QStringLiteral(" where ecode = ?"),
                                                              {PCVariant(code)}));
    return !value.isEmpty() && PCVariant(value).toInt64() != 0;
}

// The codes come back in the order the database returns the rows, not in the order of the IDs, and
// an ID without a row adds nothing. Callers must not pair the two lists by position.
void ASDataSvr::GetCodeOfIDs(const QString& ids, QString& codes) {
    codes.clear();
    const QStringList list = ASDataSvrIDs::split(ids);
    // Leaving here avoids an "in ()" with no placeholders, which is not valid SQL.
    if (list.isEmpty())
        return;
    ASQuery q;
    q.Params = ASDataSvrIDs::bind(list);
    dbConnection_->RetrieveDS(QStringLiteral(" select ecode from ") + GetTableName(0) + QStringLiteral(" where ") +
                                  GetIDName(0) + QStringLiteral(" in (") + ASDataSvrIDs::placeholders(list.size()) +
                                  QStringLiteral(")"),
                              &q);
    QStringList out;
    for (q.First(); !q.Eof(); q.Next())
        out.append(q.AsString(0));
    codes = out.join(QLatin1Char(','));
}

// Serves two purposes in one walk. With an attribute name it returns that attribute of the REF at
// the zero-based index, or an empty text past the end. With a null attribute the early return is
// never taken, so the walk runs to the end and the number of REF nodes is returned as text.
QString ASDataSvr::refColAttribute(const QString& table, int index, const char* attribute) const {
    const XMLNode tables = tablesNode();
    if (tables.isNull())
        return QString();
    const QString wanted = qv::upTrim(table);
    int counter = 0;
    for (XMLNode t = tables.FirstChild(); t; t = t.NextSibling()) {
        if (!named(t, "TABLE") || qv::upTrim(t.Attributes(QStringLiteral("CODE"))) != wanted)
            continue;
        for (XMLNode ref = t.FirstChild(); ref; ref = ref.NextSibling()) {
            if (!named(ref, "REF"))
                continue;
            if (attribute && counter == index)
                return ref.Attributes(QString::fromLatin1(attribute));
            ++counter;
        }
    }
    return attribute ? QString() : QString::number(counter);
}

// The index is ignored when no attribute is asked for, so -1 is only a filler.
int ASDataSvr::GetTableRefColCount(const QString& table) const {
    return refColAttribute(table, -1, nullptr).toInt();
}

QString ASDataSvr::GetTableRefColERI(const QString& table, int index) const {
    return refColAttribute(table, index, "ERI");
}

QString ASDataSvr::GetTableRefColName(const QString& table, int index) const {
    return refColAttribute(table, index, "COL");
}

QString ASDataSvr::GetTableRefColIEAction(const QString& table, int index) const {
    return refColAttribute(table, index, "ACTION");
}

// The date is kept as a number in text form among the system parameters, under a key made from the
// entity's ERI. Each entity thus has its own, and 0 means none has been set.
double ASDataSvr::GetFDate() {
    const QString code = PCTools::GetRelativeEntityERI(FERI) + kClosingDateSuffix;
    const QString stored = ASSysSvr(dbConnection_, FERI).getSysParms(code);
    if (qv::trimStr(stored).isEmpty())
        return 0;
    return PCVariant(qv::trimStr(stored)).toDouble();
}

void ASDataSvr::SetFDate(double date) {
    const QString code = PCTools::GetRelativeEntityERI(FERI) + kClosingDateSuffix;
    ASSysSvr(dbConnection_, FERI).setSysParams(code, qv::floatToStr(date));
}

QString ASDataSvr::GetEntityCode() const {
    QString mdm, entity, att;
    PCTools::GetPartOfERI(FERI, mdm, entity, att);
    return entity;
}

// Swaps only the entity part of this service's ERI and keeps the other two, with the code trimmed
// and in capitals.
QString ASDataSvr::EntityDataERI(const QString& code) const {
    QString mdm, entity, att;
    PCTools::GetPartOfERI(FERI, mdm, entity, att);
    return PCTools::GetERIFromPart(mdm, qv::upTrim(code), att);
}

// The ERI must change before Fresh, which hands FERI to the adapters it builds. Without the
// reload, the tables and adapters would still be those of the previous entity.
void ASDataSvr::SetEntityCode(const QString& code) {
    SetERI(EntityDataERI(code));
    Fresh();
}

int ASDataSvr::GetEntityID() const {
    return PCVariant(GetAttributeDef()->GetEntityID()).toInt();
}

// An unknown ID throws before SetEntityCode is reached, so the service stays on its current
// entity.
void ASDataSvr::SetEntityID(int id) {
    const QString code = qv::trimStr(dbConnection_->GetValue(
        QStringLiteral(" select ecode from s_entity  where entityid = ?"), {PCVariant(qint64(id))}));
    if (code.isEmpty())
        throw Exception(QStringLiteral("不存在ID为") + QString::number(id) + QStringLiteral("的实体"));
    SetEntityCode(code);
}

// The IDs are separated by tildes. For "3~5", each adapter that wants the operation generates a
// message for 3 and then for 5 before the next adapter is asked.
void ASDataSvr::OperationAdapter(const QString& ids, const QString& operation) {
    if (adapters_.empty())
        return;
    const QStringList list = ids.split(QLatin1Char('~'));
    for (const auto& adapter : adapters_) {
        if (!adapter->RequireAdapter(operation))
            continue;
        for (const QString& id : list)
            adapter->GenerateMessage(id);
    }
}

// Resolves "table.column" or a bare column into the three parts a statement needs. A bare "amount"
// belongs to the main table; a prefixed one must name a table of the definition, otherwise it
// throws. The outputs may be partly filled when that happens, so they are usable only after a
// normal return.
void ASDataSvr::tableAndColumn(const QString& tableAndField, QString& table, QString& column, QString& idColumn) const {
    if (tableAndField.contains(QLatin1Char('.'))) {
        QString field;
        PCTools::SeparateStr(tableAndField, QLatin1Char('.'), table, field);
        column = ASDataSvrIDs::plainColumn(field);
        idColumn = GetTableIDName(table);
        if (idColumn.isEmpty())
            throw Exception(QStringLiteral("错误属性定义"));
        // The definition's own spelling of the table goes into statements.
        for (const auto& t : tables_)
            if (qv::upTrim(t->FTableName) == qv::upTrim(table))
                table = t->FTableName;
        return;
    }
    column = ASDataSvrIDs::plainColumn(tableAndField);
    table = GetTableName(0);
    idColumn = GetIDName(0);
}
