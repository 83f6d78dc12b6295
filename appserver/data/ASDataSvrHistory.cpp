// History versions: a record frozen as a copy of its rows in every table of the data definition,
// under new negative IDs, the copies' references rewritten to the new IDs. The source record
// stays the working record.
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/data/ASDataSvr.h"
#include "appserver/data/ASDataSvrIDs.h"
#include "appserver/db/ASDBConnection.h"
#include "core/base/PCSet.h"
#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/PCVariant.h"
#include "platform/QVText.h"

ASTableIDMap::ASTableIDMap() : PCObject(nullptr), FValues(std::make_unique<PCValueList>()) {}

ASTableIDMap::~ASTableIDMap() {
    FValues.reset();
}

namespace {

const QString kNoVersionDefinition = QStringLiteral("不存在版本定义信息");

bool flagOn(const XMLNode& node, const char* name, const char* value) {
    return qv::upTrim(node.Attributes(QLatin1String(name))) == QLatin1String(value);
}

// The count of a "select count(*)" statement.
qint64 countOf(ASDBConnection* connection, const QString& sql, const ASParams& params) {
    const QString value = qv::trimStr(connection->GetValue(sql, params));
    return value.isEmpty() ? 0 : PCVariant(value).toInt64();
}

QString idKey(const PCVariant& id) {
    return QStringLiteral("id") + qv::trimStr(id.toString());
}

} // namespace

QString ASDataSvr::SaveAsNewVersion(const QString& asID) {
    const XMLNode version = GetAttributeDef()->getSubDefNode(QStringLiteral("VERSION"));
    if (version.isNull())
        throw Exception(kNoVersionDefinition);
    const QString eri = PCTools::GetFullERI(FERI, version.Attributes(QStringLiteral("ERI")));
    const QString versionExp = qv::upTrim(version.Attributes(QStringLiteral("VERSIONEXP")));
    const QString alias = version.Attributes(QStringLiteral("ALIAS"));
    const QString sourceIDField = version.Attributes(QStringLiteral("SOURCEIDFIELD"));
    const bool single = flagOn(version, "MULTIPLE", "FALSE");
    if (versionExp.isEmpty())
        throw Exception(kNoVersionDefinition);
    // The record's key, bound wherever it is compared; it is the main table's integer key.
    const ASParams source = ASDataSvrIDs::bind({qv::trimStr(asID)});
    const QString sourceID = source.first().toString();

    ASDataSetSvr dataSet(dbConnection_, eri);
    PCStringList reverse(qv::trimStr(version.Attributes(QStringLiteral("REVERSECOL"))), QStringLiteral("~"));
    if (!qv::trimStr(alias).isEmpty())
        dataSet.getDataSet()->GetParams()->SetAliasCode(alias);
    dataSet.RetrieveDSByID(sourceID);
    if (!dataSet.getDataSet()->GetHasData())
        throw Exception(QStringLiteral("没有数据可生成"));
    const PCVariant labelValue = dataSet.GetValues(versionExp);
    const QString label = labelValue.isNull() || labelValue.isEmpty() ? QString() : labelValue.toString();

    PCSet<ASTableIDMap> maps(true);
    for (int i = 0; i < GetTableCount(); ++i)
        GenerateHistoryVersion(sourceID, GetTableName(i), GetIDName(i), &maps, &reverse);
    ASTableIDMap* mainMap = maps.Find(GetIDName(0));
    const QString newID = mainMap ? mainMap->FValues->GetPropValue(QStringLiteral("id") + sourceID) : QString();
    if (newID.isEmpty())
        throw Exception(QStringLiteral("主表没有ID为") + sourceID + QStringLiteral("的记录，无法生成新版本"));

    const QString mainTable = GetTableName(0);
    const QString mainID = ASDataSvrIDs::plainColumn(GetIDName(0));
    QString link;
    if (!sourceIDField.isEmpty()) {
        link = ASDataSvrIDs::plainColumn(sourceIDField);
        // Both checks run after the copy: a raise rolls the copy back with the batch.
        if (countOf(dbConnection_,
                    QStringLiteral("select count(*) from ") + mainTable + QStringLiteral(" where ") + link +
                        QStringLiteral(" is not null and ") + mainID + QStringLiteral(" = ?"),
                    source) > 0)
            throw Exception(QStringLiteral("只能够对原始记录，生成新版本"));
        if (single && countOf(dbConnection_,
                              QStringLiteral("select count(*) from ") + mainTable + QStringLiteral(" where ") + link +
                                  QStringLiteral(" = ?"),
                              source) > 0)
            throw Exception(QStringLiteral("不允许多次生成新的版本"));
    }
    const PCVariant copyID(PCVariant(newID).toInt64());
    if (link.isEmpty())
        dbConnection_->ExeSQLInTran(QStringLiteral("update ") + mainTable + QStringLiteral(" set ecode = ? where ") +
                                        mainID + QStringLiteral(" = ?"),
                                    {PCVariant(label), copyID});
    else
        dbConnection_->ExeSQLInTran(QStringLiteral("update ") + mainTable + QStringLiteral(" set ecode = ?, ") + link +
                                        QStringLiteral(" = ? where ") + mainID + QStringLiteral(" = ?"),
                                    {PCVariant(label), source.first(), copyID});
    // Closing first: closing leaves locked records alone.
    if (flagOn(version, "CLOSE", "TRUE"))
        SetCloseStatusOfIDs(newID, true, false);
    if (flagOn(version, "LOCK", "TRUE"))
        SetLockStatusOfIDs(newID, true, false);
    return newID + QLatin1Char('=') + label;
}

void ASDataSvr::GenerateHistoryVersion(const QString& asID, const QString& table, const QString& idCol,
                                       PCSet<ASTableIDMap>* maps, PCStringList* reverse) {
    const QString tableName = ASDataSvrIDs::plainColumn(table);
    const QString ownID = qv::upTrim(idCol);
    ASQuery rows;
    rows.Params = ASDataSvrIDs::bind({qv::trimStr(asID)});
    dbConnection_->RetrieveDS(QStringLiteral("select * from ") + tableName + QStringLiteral(" where ") +
                                  ASDataSvrIDs::plainColumn(GetIDName(0)) + QStringLiteral(" = ? order by ") +
                                  ASDataSvrIDs::plainColumn(idCol),
                              &rows);

    // Held to the end of the batch, so batches versioning at the same time cannot both start
    // below the same minimum; the table's key refuses whatever slips past.
    const QString lock = dbConnection_->Dialect().lockTableStatement(tableName);
    if (!lock.isEmpty())
        dbConnection_->ExeSQLInTran(lock);
    const QString idColumn = ASDataSvrIDs::plainColumn(idCol);
    const QString lowest = qv::trimStr(
        dbConnection_->GetValue(QStringLiteral("select min(") + idColumn + QStringLiteral(") from ") + tableName));
    const qint64 minimum = lowest.isEmpty() ? 0 : PCVariant(lowest).toInt64();
    // Copies go on below the lowest ID once that is negative; the first ones start at -20.
    qint64 counter = minimum - 1 < -1 ? minimum - 1 : -20;

    QStringList reversed;
    for (int i = 0; reverse && i < reverse->Count(); ++i)
        reversed.append(qv::upTrim(reverse->Strings(i)));
    const QString tablePrefix = qv::upTrim(table) + QLatin1Char('.');

    // Each copy is one INSERT … SELECT of the source row: columns that keep their value are
    // copied by the database with their exact type (pictures included); new IDs are numbers
    // made here, written into the statement as integers.
    const int sourceIDIndex = rows.FindField(idCol.trimmed());
    if (sourceIDIndex < 0)
        throw Exception(QStringLiteral("字段不存在:") + idCol);
    QStringList columns;
    for (const ASQueryField& field : rows.Fields())
        columns.append(ASDataSvrIDs::plainColumn(field.name));
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QStringList values;
        for (int c = 0; c < rows.FieldCount(); ++c) {
            const QString name = qv::upTrim(columns[c]);
            const PCVariant value = rows.Value(c);
            if (name == ownID) {
                ASTableIDMap* map = maps->Find(ownID);
                if (!map) {
                    map = new ASTableIDMap();
                    maps->Add(ownID, map);
                }
                map->FValues->SetValue(idKey(value), QString::number(counter));
                values.append(QString::number(counter));
                --counter;
            } else if (ASTableIDMap* map = maps->Find(name)) {
                const QString key = idKey(value);
                const QString mapped =
                    value.isNull() || !map->FValues->ExistName(key) ? QString() : map->FValues->GetPropValue(key);
                values.append(mapped.isEmpty() ? QStringLiteral("null") : QString::number(PCVariant(mapped).toInt64()));
            } else if (reversed.contains(tablePrefix + name)) {
                values.append(QStringLiteral("-") + columns[c]);
            } else {
                values.append(columns[c]);
            }
        }
        dbConnection_->ExeSQLInTran(QStringLiteral("insert into ") + tableName + QStringLiteral(" (") +
                                        columns.join(QStringLiteral(", ")) + QStringLiteral(") select ") +
                                        values.join(QStringLiteral(", ")) + QStringLiteral(" from ") + tableName +
                                        QStringLiteral(" where ") + idColumn + QStringLiteral(" = ?"),
                                    {rows.Value(sourceIDIndex)});
    }
}
