#include "appserver/db/ASDBConnection.h"

#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "platform/Exception.h"
#include "platform/PCVariantQt.h"
#include "platform/QVDateTime.h"
#include "platform/QVTable.h"

#include <QHash>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace {

const char* const kConnectError = " 数据库连接错误，请检查连接参数设置，在服务器QV.xml文件中。";

// A failing statement inside a transaction that the engine would doom keeps its failure to itself.
const QString kStatementSavepoint = QStringLiteral("qv_stmt");

// The savepoint of a nested transaction level.
QString levelSavepoint(int level) {
    return QStringLiteral("qv_level%1").arg(level);
}

// One statement of a text in the engine's form, with the positions of its values.
struct EngineStatement {
    QString text;
    QList<int> paramIndexes;
};

// Splitting and rewriting a text gives the same statements every time: services run the same
// texts over and over, so each thread keeps the forms it made (a bounded number of texts). The
// list is handed out as a shared copy, which a later insertion cannot invalidate.
QList<EngineStatement> engineStatements(const ASDialect& dialect, const QString& sql) {
    static constexpr qsizetype kMaxTexts = 512;
    thread_local QHash<QString, QList<EngineStatement>> cache[2];
    QHash<QString, QList<EngineStatement>>& forms = cache[int(dialect.engine())];
    const auto found = forms.constFind(sql);
    if (found != forms.constEnd())
        return found.value();
    QList<EngineStatement> made;
    for (const ASSQLTokens& statement : ASSQLSplitter::splitStatements(ASSQLSplitter::tokenize(sql))) {
        const ASSQLTokens st = dialect.rewrite(statement);
        EngineStatement e;
        for (const ASSQLToken& t : st)
            if (t.kind == ASSQLToken::Param)
                e.paramIndexes.append(t.paramIndex);
        e.text = ASSQLSplitter::render(st).trimmed();
        made.append(std::move(e));
    }
    if (forms.size() >= kMaxTexts)
        forms.clear();
    return forms.insert(sql, std::move(made)).value();
}

PCVariant fromQt(const QVariant& v) {
    // SQL knows no empty value: a missing one reads as NULL.
    return v.isValid() ? qv::fromQVariant(v) : PCVariant::null();
}

// A bound value: no value binds as NULL and a flag as 1/0 (flag columns are integers).
QVariant toQt(const PCVariant& v, const ASDialect& dialect) {
    switch (v.type()) {
    case PCVariant::Type::Empty:
    case PCVariant::Type::Null:
        return QVariant();
    case PCVariant::Type::Bool:
        return QVariant(v.toBool() ? 1 : 0);
    case PCVariant::Type::DateTime:
        if (dialect.keepsDateTimesAsText())
            return QVariant(qv::fromSerial(v.toDateTime()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        break;
    default:
        break;
    }
    return qv::toQVariant(v);
}

int dataTypeOf(const QSqlField& f, const ASDialect& dialect) {
    switch (f.metaType().id()) {
    case QMetaType::Bool:
        return 5;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
        return 3;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return 25;
    case QMetaType::Double:
    case QMetaType::Float:
        return 6;
    case QMetaType::QDate:
        return 9;
    case QMetaType::QTime:
        return 10;
    case QMetaType::QDateTime:
        return 11;
    case QMetaType::QByteArray:
        return 15;
    default:
        return dialect.isMemo(f) ? 16 : 1;
    }
}

} // namespace

struct ASDBConnection::Deadline {
    std::atomic<qint64> at{0};
};

QString ASDBConnection::ConnectionTextValue(const QString& connectionText, const QString& name) {
    const QStringList items = connectionText.split(QLatin1Char(';'));
    for (const QString& raw : items) {
        const QString item = raw.trimmed();
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (item.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return item.mid(eq + 1);
    }
    return QString();
}

QString ASDBConnection::DialectOfConnectionText(const QString& connectionText) {
    return ConnectionTextValue(connectionText, QStringLiteral("Provider")).left(3) == QLatin1String("SQL")
               ? QStringLiteral("MS")
               : QStringLiteral("OR");
}

ASDBConnection::ASDBConnection(ASEnterprise* enterprise, const QString& connectionText, int maxRow, int maxTime)
    : PCObject(nullptr), m_enterprise(enterprise), m_maxRow(maxRow), m_maxTime(maxTime),
      m_deadline(std::make_unique<Deadline>()) {
    // Scripts of the server see the platform's and the server's classes, and the process's date
    // forms are fixed, from the first connection on.
    if (!fScriptTypePrepared)
        PrepareScript();
    m_query.Connection = this;
    m_query.MaxRecords = maxRow;
    m_query.CommandTimeout = maxTime;
    m_dbType = DialectOfConnectionText(connectionText);
    // The pool gives the thread's kept connection of the deployment, or a new one to open here.
    m_lease = ASDBLease(enterprise, connectionText, maxRow, maxTime);
    if (const std::optional<ASDialect>& dialect = m_lease->Item().Dialect())
        m_dialect = *dialect;
    if (!m_lease->Connected()) {
        try {
            m_lease->Open();
        } catch (const Exception& e) {
            m_lease.reset();
            throw Exception(e.message() + QString::fromUtf8(kConnectError));
        }
    }
    m_db = m_lease->Connection();
    m_dialect.installDeadline(m_db, &m_deadline->at);
}

// At most kMax statements stay prepared; a batch runs few texts over and over.
struct ASDBConnection::PreparedStatements {
    static constexpr qsizetype kMax = 64;
    QHash<QString, std::shared_ptr<QSqlQuery>> queries;
    void forget(const QString& text) { queries.remove(text); }
};

QSqlQuery& ASDBConnection::preparedQuery(const QString& text, bool& ok) {
    if (!prepared_)
        prepared_ = std::make_unique<PreparedStatements>();
    auto& queries = prepared_->queries;
    const auto found = queries.constFind(text);
    if (found != queries.constEnd()) {
        ok = true;
        return *found.value();
    }
    if (queries.size() >= PreparedStatements::kMax)
        queries.clear();
    auto q = std::make_shared<QSqlQuery>(m_db);
    q->setForwardOnly(true);
    q->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    ok = q->prepare(text);
    // Kept also when preparing failed, so the caller reads its error; it is forgotten then.
    return *queries.insert(text, std::move(q)).value();
}

ASDBConnection::~ASDBConnection() {
    // Services may still hold queries on the database.
    freeServices();
    m_query.Close();
    prepared_.reset();
    // The pool resets the connection for the thread's next batch, or closes it.
    m_db = QSqlDatabase();
    m_lease->InTransaction = m_transLevel > 0;
    m_lease->MayHoldTemporary = m_mayHoldTemp;
    m_lease.reset();
}

// Temporary tables outlive the batch in a connection that is kept: a statement that may make
// one has the connection checked before it serves another batch.
void ASDBConnection::noteTemporaryObjects(const QString& sql) {
    if (!m_mayHoldTemp && ASDialect::mayMakeTemporary(sql))
        m_mayHoldTemp = true;
}

void ASDBConnection::runRaw(const QString& sql) {
    noteTemporaryObjects(sql);
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        raiseFrom(q);
}

void ASDBConnection::raiseFrom(const QSqlQuery& q) {
    throw Exception(ASDialect::errorText(q.lastError()));
}

void ASDBConnection::setDeadline(int seconds) {
    m_deadline->at.store(seconds > 0 ? ASDialect::deadlineClock() + qint64(seconds) * 1000 : 0);
}

int ASDBConnection::execute(const QString& sql, const ASParams& params, ASQuery* rowsTo, int maxRows, int timeout) {
    const QList<EngineStatement> statements = engineStatements(m_dialect, sql);
    int affected = 0;
    const bool guard = m_dialect.failureDoomsTransaction() && m_transLevel > 0;
    if (rowsTo)
        rowsTo->setResult({}, {});
    for (qsizetype s = 0; s < statements.size(); ++s) {
        ASParams bound;
        for (const int index : statements[s].paramIndexes)
            bound.append(index >= 0 && index < params.size() ? params[index] : PCVariant());
        const QString& text = statements[s].text;
        noteTemporaryObjects(text);
        if (guard)
            runRaw(ASDialect::savepoint(kStatementSavepoint));
        QSqlQuery once(m_db);
        setDeadline(timeout);
        bool ok = true;
        QSqlQuery& q = bound.isEmpty() ? once : preparedQuery(text, ok);
        if (bound.isEmpty()) {
            q.setForwardOnly(true);
            q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
            ok = q.exec(text);
        } else if (ok) {
            for (qsizetype i = 0; i < bound.size(); ++i)
                q.bindValue(int(i), toQt(bound[i], m_dialect));
            ok = q.exec();
        }
        if (!ok) {
            setDeadline(0);
            const QSqlError err = q.lastError();
            q.finish();
            if (guard) {
                QSqlQuery r(m_db);
                r.exec(ASDialect::rollbackToSavepoint(kStatementSavepoint));
            }
            // A statement that failed is prepared afresh next time (freed once the transaction
            // is usable again).
            if (!bound.isEmpty())
                prepared_->forget(text);
            throw Exception(ASDialect::errorText(err));
        }
        if (rowsTo && s == statements.size() - 1 && q.isSelect()) {
            QList<ASQueryField> fields;
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i) {
                const QSqlField f = rec.field(i);
                fields.append(
                    ASQueryField{f.name(), f.metaType().id(), dataTypeOf(f, m_dialect), f.length(), f.precision()});
            }
            QList<QList<PCVariant>> rows;
            while ((maxRows <= 0 || rows.size() < maxRows) && q.next()) {
                QList<PCVariant> row;
                row.reserve(rec.count());
                for (int i = 0; i < rec.count(); ++i)
                    row.append(fromQt(q.value(i)));
                rows.append(std::move(row));
            }
            if (q.lastError().isValid()) {
                setDeadline(0);
                raiseFrom(q);
            }
            rowsTo->setResult(std::move(fields), std::move(rows));
        } else if (q.numRowsAffected() > 0) {
            affected += q.numRowsAffected();
        }
        setDeadline(0);
        q.finish();
        if (guard)
            runRaw(ASDialect::releaseSavepoint(kStatementSavepoint));
    }
    return affected;
}

void ASDBConnection::openQuery(ASQuery& query) {
    query.Close();
    execute(query.SQL, query.Params, &query, query.MaxRecords, query.CommandTimeout);
}

void ASDBConnection::FillTable(const ASQuery& query, QVTable& table) {
    table.close();
    table.clearFieldDefs();
    for (const ASQueryField& f : query.Fields()) {
        QVFieldDef& d = table.addFieldDef(f.name, QVFieldType(f.dataType),
                                          f.dataType == int(QVFieldType::String) && f.length > 0 ? f.length : 0);
        d.providerFlags = 0;
        d.readOnly = false;
    }
    table.createTable();
    for (const QList<PCVariant>& row : query.Rows())
        table.appendLoaded(row);
    table.first();
}

void ASDBConnection::GetRS(const QString& sql, const QString& updateFields, const QString& whereFields,
                           QVTable& clientDS) {
    try {
        PCStringList update(updateFields), where(whereFields);
        clientDS.close();
        m_query.Close();
        m_query.SQL = sql;
        m_query.Params.clear();
        openQuery(m_query);
        FillTable(m_query, clientDS);
        for (int i = 0; i < update.Count(); ++i)
            clientDS.fieldByName(update[i]).setProviderFlags(clientDS.fieldByName(update[i]).providerFlags() |
                                                             QVInUpdate);
        for (int i = 0; i < where.Count(); ++i)
            clientDS.fieldByName(where[i]).setProviderFlags(clientDS.fieldByName(where[i]).providerFlags() | QVInWhere);
        m_query.Close();
    } catch (const Exception& e) {
        m_query.Close();
        throw Exception(e.message() + QStringLiteral(" sql 如下:") + sql);
    }
}

void ASDBConnection::RetrieveDS(const QString& sql, QVTable& table, const ASParams& params) {
    ASQuery q(this);
    q.SQL = sql;
    q.Params = params;
    q.MaxRecords = m_maxRow;
    q.CommandTimeout = m_maxTime;
    openQuery(q);
    FillTable(q, table);
}

void ASDBConnection::GetRS(const QString& sql, ASQuery* query) {
    query->Close();
    query->SQL = sql;
    if (!query->Connection)
        query->Connection = this;
    query->Open();
}

QString ASDBConnection::GetValue(const QString& sql, const ASParams& params) {
    m_query.Close();
    m_query.SQL = sql;
    m_query.Params = params;
    openQuery(m_query);
    m_query.First();
    if (m_query.Eof() || m_query.FieldCount() == 0)
        return QString();
    return m_query.Value(0).toString();
}

QString ASDBConnection::GetValues(const QString& asSQL, const QString& asRecMark, const QString& asContentMark) {
    QString rec = asRecMark.trimmed();
    QString content = asContentMark.trimmed();
    if (content.isEmpty())
        content = QStringLiteral("DATA");
    if (rec.isEmpty())
        rec = QStringLiteral("REC");
    m_query.Close();
    m_query.SQL = asSQL;
    m_query.Params.clear();
    openQuery(m_query);
    PCXML doc(QStringLiteral("<") + content + QStringLiteral("/>"));
    const XMLNode root = doc.DocumentElement();
    for (m_query.First(); !m_query.Eof(); m_query.Next()) {
        const XMLNode r = root.AddChild(rec);
        for (int i = 0; i < m_query.FieldCount(); ++i)
            r.AddChild(m_query.Field(i).name).SetText(m_query.Value(i).toString());
    }
    m_query.First();
    return doc.documentText();
}

void ASDBConnection::RetrieveDS(const QString& sql, ASQuery* query) {
    query->Connection = this;
    query->CommandTimeout = m_maxTime;
    query->MaxRecords = m_maxRow;
    try {
        query->Close();
        query->SQL = sql;
        openQuery(*query);
    } catch (const Exception& e) {
        throw Exception(IsDebug ? e.message() + QStringLiteral(" ") + sql : e.message());
    }
}

void ASDBConnection::RetrieveDS(const QString& sql, const ASParams& params) {
    m_query.Close();
    m_query.SQL = sql;
    m_query.Params = params;
    openQuery(m_query);
}

int ASDBConnection::ExeSQL(const QString& sql, const ASParams& params) {
    try {
        return execute(sql, params, nullptr, 0, m_maxTime);
    } catch (const Exception& e) {
        throw Exception(IsDebug ? e.message() + QStringLiteral(" sql 为") + sql : e.message());
    }
}

int ASDBConnection::ExeSQLInTran(const QString& sql, const ASParams& params) {
    return execute(sql, params, nullptr, 0, m_maxTime);
}

void ASDBConnection::ExeSQLWidthSyntaxAnalysis(const QString& script, std::optional<qint64> entityID) {
    const QString id = entityID ? QString::number(*entityID) : QString();
    for (const ASSQLSplitter::GoStep& step : ASSQLSplitter::splitGoBatches(script, entityID ? &id : nullptr)) {
        if (step.isGo) {
            CommitTrans();
            BeginTrans();
        } else {
            ExeSQL(step.sql);
        }
    }
}

int ASDBConnection::BeginTrans() {
    if (m_transLevel == 0)
        runRaw(m_dialect.beginStatement());
    else
        runRaw(ASDialect::savepoint(levelSavepoint(m_transLevel)));
    return ++m_transLevel;
}

void ASDBConnection::CommitTrans() {
    if (m_transLevel == 0)
        throw Exception(QStringLiteral("没有活动的事务"));
    if (m_transLevel == 1)
        runRaw(QStringLiteral("COMMIT"));
    else
        runRaw(ASDialect::releaseSavepoint(levelSavepoint(m_transLevel - 1)));
    --m_transLevel;
}

void ASDBConnection::RollbackTrans() {
    if (m_transLevel == 0)
        throw Exception(QStringLiteral("没有活动的事务"));
    if (m_transLevel == 1) {
        runRaw(QStringLiteral("ROLLBACK"));
    } else {
        runRaw(ASDialect::rollbackToSavepoint(levelSavepoint(m_transLevel - 1)));
        runRaw(ASDialect::releaseSavepoint(levelSavepoint(m_transLevel - 1)));
    }
    --m_transLevel;
}

QDateTime ASDBConnection::GetNow() {
    const QString t =
        GetValue(getIsOracle() ? QStringLiteral("select to_char(sysdate,'yyyy-mm-dd hh24:mi:ss') from dual")
                               : QStringLiteral(" select rtrim(convert(char(200),getdate(),120))"));
    auto num = [&](int from, int len) {
        bool ok = false;
        const int v = t.mid(from - 1, len).toInt(&ok);
        if (!ok)
            throw VariantConversionError(QStringLiteral("'%1' 不是有效的整数").arg(t.mid(from - 1, len)));
        return v;
    };
    const QDate d(num(1, 4), num(6, 2), num(9, 2));
    const QTime tm(num(12, 2), num(15, 2), num(18, 2));
    return QDateTime(d, tm);
}

QString ASDBConnection::GetNowStr() {
    return qv::formatSerial(qv::toSerial(GetNow()));
}
