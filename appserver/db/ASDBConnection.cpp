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
#include <tuple>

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
    : PCObject(nullptr), enterprise_(enterprise), maxRow_(maxRow), maxTime_(maxTime),
      deadline_(std::make_unique<Deadline>()) {
    // Scripts of the server see the platform's and the server's classes, and the process's date
    // forms are fixed, from the first connection on.
    if (!fScriptTypePrepared)
        PrepareScript();
    query_.Connection = this;
    query_.MaxRecords = maxRow;
    query_.CommandTimeout = maxTime;
    dbType_ = DialectOfConnectionText(connectionText);
    // The pool gives the thread's kept connection of the deployment, or a new one to open here.
    lease_ = ASDBLease(enterprise, connectionText, maxRow, maxTime);
    if (const std::optional<ASDialect>& dialect = lease_->Item().Dialect())
        dialect_ = *dialect;
    if (!lease_->Connected()) {
        try {
            lease_->Open();
        } catch (const Exception& e) {
            lease_.reset();
            throw Exception(e.message() + QString::fromUtf8(kConnectError));
        }
    }
    db_ = lease_->Connection();
    dialect_.installDeadline(db_, &deadline_->at);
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
    auto q = std::make_shared<QSqlQuery>(db_);
    q->setForwardOnly(true);
    q->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    ok = q->prepare(text);
    // Kept also when preparing failed, so the caller reads its error; it is forgotten then.
    return *queries.insert(text, std::move(q)).value();
}

ASDBConnection::~ASDBConnection() {
    // Services may still hold queries on the database; scripts may still reach services.
    services_.reset();
    query_.Close();
    prepared_.reset();
    // The pool resets the connection for the thread's next batch, or closes it.
    db_ = QSqlDatabase();
    lease_->InTransaction = transLevel_ > 0;
    lease_->MayHoldTemporary = mayHoldTemp_;
    lease_.reset();
}

// Temporary tables outlive the batch in a connection that is kept: a statement that may make
// one has the connection checked before it serves another batch.
void ASDBConnection::noteTemporaryObjects(const QString& sql) {
    if (!mayHoldTemp_ && ASDialect::mayMakeTemporary(sql))
        mayHoldTemp_ = true;
}

void ASDBConnection::runRaw(const QString& sql) {
    noteTemporaryObjects(sql);
    QSqlQuery q(db_);
    if (!q.exec(sql))
        raiseFrom(q);
}

void ASDBConnection::raiseFrom(const QSqlQuery& q) {
    throw Exception(ASDialect::errorText(q.lastError()));
}

void ASDBConnection::setDeadline(int seconds) {
    deadline_->at.store(seconds > 0 ? ASDialect::deadlineClock() + qint64(seconds) * 1000 : 0);
}

int ASDBConnection::execute(const QString& sql, const ASParams& params, ASQuery* rowsTo, int maxRows, int timeout) {
    const QList<EngineStatement> statements = engineStatements(dialect_, sql);
    int affected = 0;
    const bool guard = dialect_.failureDoomsTransaction() && transLevel_ > 0;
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
        QSqlQuery once(db_);
        // A statement whose origins are read runs once and not forward-only: the lookups of its
        // origins run further statements on the connection while it is open.
        const bool origins = rowsTo && rowsTo->WithOrigins && s == statements.size() - 1;
        const bool keep = !bound.isEmpty() && !origins;
        setDeadline(timeout);
        bool ok = true;
        QSqlQuery& q = keep ? preparedQuery(text, ok) : once;
        if (!keep) {
            q.setForwardOnly(!origins);
            q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
            if (bound.isEmpty()) {
                ok = q.exec(text);
            } else {
                ok = q.prepare(text);
                for (qsizetype i = 0; ok && i < bound.size(); ++i)
                    q.bindValue(int(i), toQt(bound[i], dialect_));
                ok = ok && q.exec();
            }
        } else if (ok) {
            for (qsizetype i = 0; i < bound.size(); ++i)
                q.bindValue(int(i), toQt(bound[i], dialect_));
            ok = q.exec();
        }
        if (!ok) {
            setDeadline(0);
            const QSqlError err = q.lastError();
            q.finish();
            if (guard) {
                QSqlQuery r(db_);
                r.exec(ASDialect::rollbackToSavepoint(kStatementSavepoint));
            }
            // A statement that failed is prepared afresh next time (freed once the transaction
            // is usable again).
            if (keep)
                prepared_->forget(text);
            throw Exception(ASDialect::errorText(err));
        }
        if (rowsTo && s == statements.size() - 1 && q.isSelect()) {
            QList<ASQueryField> fields;
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i) {
                const QSqlField f = rec.field(i);
                ASQueryField field;
                field.name = f.name();
                field.metaType = f.metaType().id();
                field.dataType = dataTypeOf(f, dialect_);
                field.length = f.length();
                field.precision = f.precision();
                fields.append(field);
            }
            if (origins) {
                const QList<ASDialect::ColumnOrigin> found = dialect_.columnOrigins(db_, q);
                for (qsizetype i = 0; i < found.size() && i < fields.size(); ++i) {
                    fields[i].baseTable = found[i].table;
                    fields[i].baseColumn = found[i].column;
                    fields[i].declaredType = found[i].declared;
                }
            }
            QList<QList<PCVariant>> rows;
            QList<std::tuple<int, int, QByteArray>> bytes;
            while ((maxRows <= 0 || rows.size() < maxRows) && q.next()) {
                QList<PCVariant> row;
                row.reserve(rec.count());
                for (int i = 0; i < rec.count(); ++i) {
                    const QVariant v = q.value(i);
                    if (rowsTo->KeepBytes && v.metaType().id() == QMetaType::QByteArray)
                        bytes.append({int(rows.size()), i, v.toByteArray()});
                    row.append(fromQt(v));
                }
                rows.append(std::move(row));
            }
            if (q.lastError().isValid()) {
                setDeadline(0);
                raiseFrom(q);
            }
            rowsTo->setResult(std::move(fields), std::move(rows));
            for (const auto& [row, field, value] : bytes)
                rowsTo->setBytes(row, field, value);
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
        query_.Close();
        query_.SQL = sql;
        query_.Params.clear();
        openQuery(query_);
        FillTable(query_, clientDS);
        for (int i = 0; i < update.Count(); ++i)
            clientDS.fieldByName(update[i]).setProviderFlags(clientDS.fieldByName(update[i]).providerFlags() |
                                                             QVInUpdate);
        for (int i = 0; i < where.Count(); ++i)
            clientDS.fieldByName(where[i]).setProviderFlags(clientDS.fieldByName(where[i]).providerFlags() | QVInWhere);
        query_.Close();
    } catch (const Exception& e) {
        query_.Close();
        throw Exception(e.message() + QStringLiteral(" sql 如下:") + sql);
    }
}

void ASDBConnection::RetrieveDS(const QString& sql, QVTable& table, const ASParams& params) {
    ASQuery q(this);
    q.SQL = sql;
    q.Params = params;
    q.MaxRecords = maxRow_;
    q.CommandTimeout = maxTime_;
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
    query_.Close();
    query_.SQL = sql;
    query_.Params = params;
    openQuery(query_);
    query_.First();
    if (query_.Eof() || query_.FieldCount() == 0)
        return QString();
    return query_.Value(0).toString();
}

QString ASDBConnection::GetValues(const QString& asSQL, const QString& asRecMark, const QString& asContentMark) {
    QString rec = asRecMark.trimmed();
    QString content = asContentMark.trimmed();
    if (content.isEmpty())
        content = QStringLiteral("DATA");
    if (rec.isEmpty())
        rec = QStringLiteral("REC");
    query_.Close();
    query_.SQL = asSQL;
    query_.Params.clear();
    openQuery(query_);
    PCXML doc(QStringLiteral("<") + content + QStringLiteral("/>"));
    const XMLNode root = doc.DocumentElement();
    for (query_.First(); !query_.Eof(); query_.Next()) {
        const XMLNode r = root.AddChild(rec);
        for (int i = 0; i < query_.FieldCount(); ++i)
            r.AddChild(query_.Field(i).name).SetText(query_.Value(i).toString());
    }
    query_.First();
    return doc.documentText();
}

void ASDBConnection::RetrieveDS(const QString& sql, ASQuery* query) {
    query->Connection = this;
    query->CommandTimeout = maxTime_;
    query->MaxRecords = maxRow_;
    try {
        query->Close();
        query->SQL = sql;
        openQuery(*query);
    } catch (const Exception& e) {
        throw Exception(IsDebug ? e.message() + QStringLiteral(" ") + sql : e.message());
    }
}

void ASDBConnection::RetrieveDS(const QString& sql, const ASParams& params) {
    query_.Close();
    query_.SQL = sql;
    query_.Params = params;
    openQuery(query_);
}

int ASDBConnection::ExeSQL(const QString& sql, const ASParams& params) {
    try {
        return execute(sql, params, nullptr, 0, maxTime_);
    } catch (const Exception& e) {
        throw Exception(IsDebug ? e.message() + QStringLiteral(" sql 为") + sql : e.message());
    }
}

int ASDBConnection::ExeSQLInTran(const QString& sql, const ASParams& params) {
    return execute(sql, params, nullptr, 0, maxTime_);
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
    if (transLevel_ == 0)
        runRaw(dialect_.beginStatement());
    else
        runRaw(ASDialect::savepoint(levelSavepoint(transLevel_)));
    return ++transLevel_;
}

void ASDBConnection::CommitTrans() {
    if (transLevel_ == 0)
        throw Exception(QStringLiteral("没有活动的事务"));
    if (transLevel_ == 1)
        runRaw(QStringLiteral("COMMIT"));
    else
        runRaw(ASDialect::releaseSavepoint(levelSavepoint(transLevel_ - 1)));
    --transLevel_;
}

void ASDBConnection::RollbackTrans() {
    if (transLevel_ == 0)
        throw Exception(QStringLiteral("没有活动的事务"));
    if (transLevel_ == 1) {
        runRaw(QStringLiteral("ROLLBACK"));
    } else {
        runRaw(ASDialect::rollbackToSavepoint(levelSavepoint(transLevel_ - 1)));
        runRaw(ASDialect::releaseSavepoint(levelSavepoint(transLevel_ - 1)));
    }
    --transLevel_;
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
