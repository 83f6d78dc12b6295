#include "appserver/db/ASDBConnection.h"

#include "appserver/market/ASDBManager.h"

#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/PCVariantQt.h"
#include "platform/QVDateTime.h"
#include "platform/QVTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <vector>

namespace {

const char* const kConnectError = " 数据库连接错误，请检查连接参数设置，在服务器QV.xml文件中。";

std::atomic<quint64> gConnectionNo{0};

// Database connections stay open after their batch and serve the thread's next batch of the
// same deployment, so a batch does not pay for opening the database (files and schema, or the
// server's log-in). Qt Sql lets a connection be used only by the thread that opened it, so each
// thread keeps its own idle connections and closes them when it ends.
struct IdleConnection {
    QString key;
    QString name;
    QByteArray fileId;
};

// Device and inode of a database file: a file replaced under a kept connection (a database
// created anew) must not be served by the connection to the old one.
QByteArray fileIdentity(const QString& file) {
    struct stat st;
    if (file.isEmpty() || ::stat(QFile::encodeName(file).constData(), &st) != 0)
        return QByteArray();
    return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino));
}

void closeIdle(const QString& name) {
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

struct ThreadConnections {
    static constexpr size_t kMaxIdle = 8;
    std::vector<IdleConnection> idle;

    ~ThreadConnections() {
        for (const IdleConnection& c : idle)
            closeIdle(c.name);
    }

    // The name of an idle connection of the key to the same file, taken out of the list; empty
    // when none. Idle connections of the key to a replaced file are closed.
    QString take(const QString& key, const QByteArray& fileId) {
        for (auto it = idle.begin(); it != idle.end();) {
            if (it->key != key) {
                ++it;
            } else if (it->fileId != fileId) {
                closeIdle(it->name);
                it = idle.erase(it);
            } else {
                QString name = it->name;
                idle.erase(it);
                return name;
            }
        }
        return QString();
    }

    // The longest idle connection makes room for the newest.
    void giveBack(const QString& key, const QString& name, const QByteArray& fileId) {
        if (idle.size() >= kMaxIdle) {
            closeIdle(idle.front().name);
            idle.erase(idle.begin());
        }
        idle.push_back({key, name, fileId});
    }
};

thread_local ThreadConnections tConnections;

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
    QHash<QString, QList<EngineStatement>>& forms = cache[dialect.engine() == ASDialect::SQLite ? 0 : 1];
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

qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

PCVariant fromQt(const QVariant& v) {
    // SQL knows no empty value: a missing one reads as NULL.
    return v.isValid() ? qv::fromQVariant(v) : PCVariant::null();
}

// A bound value: no value binds as NULL and a flag as 1/0 (flag columns are integers).
QVariant toQt(const PCVariant& v, ASDialect::Engine engine) {
    switch (v.type()) {
    case PCVariant::Type::Empty:
    case PCVariant::Type::Null:
        return QVariant();
    case PCVariant::Type::Bool:
        return QVariant(v.toBool() ? 1 : 0);
    case PCVariant::Type::DateTime:
        // SQLite keeps date-times as text in the form the system writes.
        if (engine == ASDialect::SQLite)
            return QVariant(qv::fromSerial(v.toDateTime()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        break;
    default:
        break;
    }
    return qv::toQVariant(v);
}

int dataTypeOf(const QSqlField& f, bool postgres) {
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
        // A text without a declared size (PostgreSQL text) is a memo.
        return postgres && f.typeID() == 25 ? 16 : 1; // 25: the text type of PostgreSQL
    }
}

QString errorText(const QSqlError& e) {
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.driverText().trimmed();
    // PostgreSQL adds the statement position and the state code on further lines.
    const qsizetype nl = t.indexOf(QLatin1Char('\n'));
    if (nl > 0)
        t = t.left(nl).trimmed();
    return t;
}

} // namespace

struct ASDBConnection::Deadline {
    std::atomic<qint64> at{0};
};

namespace {
int sqliteProgress(void* p) {
    auto* d = static_cast<std::atomic<qint64>*>(p);
    const qint64 at = d->load();
    return at != 0 && steadyMs() > at ? 1 : 0;
}
} // namespace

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

QString ASDBConnection::DatabaseFileOf(const QString& connectionText) {
    QString file = ConnectionTextValue(connectionText, QStringLiteral("Data Source")).trimmed();
    if (file.isEmpty())
        file = ConnectionTextValue(connectionText, QStringLiteral("Database")).trimmed();
    if (!file.isEmpty() && file != QLatin1String(":memory:") && QFileInfo(file).isRelative())
        file = PCTools::GetPath() + file;
    return file;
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
    // A server connection of an enterprise comes from the process's pool, opened with the text
    // and time limit of the enterprise's first request, and goes back to it open.
    QString openText = connectionText;
    int openTime = maxTime;
    if (enterprise && m_dbType == QLatin1String("OR")) {
        m_pool = globleDBManager.load();
        m_pooled = m_pool->GetDBCon(enterprise, connectionText, maxRow, maxTime);
        m_name = m_pooled->ConnectionName();
        openText = m_pooled->ConnectionString();
        openTime = m_pooled->CommandTimeout();
        if (m_pooled->Connected()) {
            m_db = m_pooled->Connection();
            ASDialect::Engine engine = ASDialect::PostgreSQL;
            ASDialect::engineOfProvider(ConnectionTextValue(openText, QStringLiteral("Provider")).trimmed(), engine);
            m_dialect = ASDialect(engine);
            try {
                // A server may have dropped an idle connection: it is opened again below.
                runRaw(QStringLiteral("SELECT 1"));
                installDeadline();
                return;
            } catch (const Exception&) {
                dropPooledDatabase();
            }
        }
    } else {
        ASDialect::Engine engine;
        if (ASDialect::engineOfProvider(ConnectionTextValue(connectionText, QStringLiteral("Provider")).trimmed(),
                                        engine) &&
            !(engine == ASDialect::SQLite && DatabaseFileOf(connectionText) == QLatin1String(":memory:"))) {
            // An in-memory database lives only as long as its connection: it is never shared.
            m_poolKey = connectionText + QLatin1Char('\n') + QString::number(maxTime);
            if (engine == ASDialect::SQLite)
                m_fileId = fileIdentity(DatabaseFileOf(connectionText));
            m_name = tConnections.take(m_poolKey, m_fileId);
        }
        if (!m_name.isEmpty()) {
            m_dialect = ASDialect(engine);
            m_db = QSqlDatabase::database(m_name, false);
            try {
                // A server may have dropped an idle connection.
                if (engine != ASDialect::SQLite)
                    runRaw(QStringLiteral("SELECT 1"));
                installDeadline();
                return;
            } catch (const Exception&) {
                m_db.close();
                m_db = QSqlDatabase();
                QSqlDatabase::removeDatabase(m_name);
            }
        }
        m_name = QStringLiteral("qvdb_%1").arg(++gConnectionNo);
    }
    try {
        const QString provider = ConnectionTextValue(openText, QStringLiteral("Provider")).trimmed();
        ASDialect::Engine engine;
        if (!ASDialect::engineOfProvider(provider, engine))
            throw Exception(QStringLiteral("不支持的数据库提供者:") + provider);
        m_dialect = ASDialect(engine);
        m_db = QSqlDatabase::addDatabase(m_dialect.driverName(), m_name);
        auto value = [&](std::initializer_list<const char*> names) {
            for (const char* n : names) {
                const QString v = ConnectionTextValue(openText, QLatin1String(n)).trimmed();
                if (!v.isEmpty())
                    return v;
            }
            return QString();
        };
        if (engine == ASDialect::SQLite) {
            const QString file = DatabaseFileOf(openText);
            if (file.isEmpty())
                throw Exception(QStringLiteral("没有指定数据库文件"));
            if (file != QLatin1String(":memory:"))
                QDir().mkpath(QFileInfo(file).absolutePath());
            m_db.setDatabaseName(file);
        } else {
            m_db.setHostName(value({"Host", "Server", "Data Source"}));
            const QString port = value({"Port"});
            if (!port.isEmpty())
                m_db.setPort(port.toInt());
            m_db.setDatabaseName(value({"Database", "Initial Catalog"}));
            m_db.setUserName(value({"User ID", "UID", "User"}));
            QString password = ConnectionTextValue(openText, QStringLiteral("Password"));
            if (password.isEmpty())
                password = ConnectionTextValue(openText, QStringLiteral("PWD"));
            // "$NAME" keeps the password out of the deploy file: it is read from that environment variable.
            if (password.startsWith(QLatin1Char('$')))
                password = qEnvironmentVariable(password.mid(1).trimmed().toLocal8Bit().constData());
            m_db.setPassword(password);
            m_db.setConnectOptions(QStringLiteral("connect_timeout=15"));
        }
        if (!m_db.open())
            throw Exception(errorText(m_db.lastError()));
        for (const QString& s : m_dialect.sessionSetup())
            runRaw(s);
        if (engine != ASDialect::SQLite && openTime > 0)
            runRaw(QStringLiteral("SET statement_timeout = %1").arg(qint64(openTime) * 1000));
        installDeadline();
        if (engine == ASDialect::SQLite)
            m_fileId = fileIdentity(DatabaseFileOf(openText));
        if (m_pooled)
            m_pooled->SetConnection(m_db);
    } catch (const Exception& e) {
        if (m_pooled) {
            dropPooledDatabase();
            m_pool->FreeDBCon(m_pooled);
            m_pooled = nullptr;
            m_pool.reset();
        } else {
            if (m_db.isValid())
                m_db.close();
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
        }
        throw Exception(e.message() + QString::fromUtf8(kConnectError));
    }
}

// Closes the pooled connection's database; the next batch that takes the connection opens it again.
void ASDBConnection::dropPooledDatabase() {
    m_pooled->SetConnection(QSqlDatabase());
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

ASDBConnection::~ASDBConnection() {
    // Services may still hold queries on the database.
    freeServices();
    m_query.Close();
    if (m_pooled) {
        bool reusable = m_db.isValid() && m_db.isOpen();
        if (reusable && m_transLevel > 0) {
            QSqlQuery q(m_db);
            reusable = q.exec(QStringLiteral("ROLLBACK"));
        }
        if (!reusable || !resetForReuse())
            dropPooledDatabase();
        m_db = QSqlDatabase();
        m_pool->FreeDBCon(m_pooled);
        return;
    }
    if (m_db.isValid()) {
        bool reusable = !m_poolKey.isEmpty() && m_db.isOpen();
        if (m_transLevel > 0) {
            QSqlQuery q(m_db);
            reusable = q.exec(QStringLiteral("ROLLBACK")) && reusable;
        }
        if (reusable && resetForReuse()) {
            tConnections.giveBack(m_poolKey, m_name, m_fileId);
            m_db = QSqlDatabase();
            return;
        }
        m_db.close();
    }
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

// The time limit of this connection object: SQLite asks its progress handler.
void ASDBConnection::installDeadline() {
    if (m_dialect.engine() != ASDialect::SQLite)
        return;
    const QVariant h = m_db.driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
        sqlite3* handle = *static_cast<sqlite3* const*>(h.data());
        if (handle)
            sqlite3_progress_handler(handle, 1000, &sqliteProgress, &m_deadline->at);
    }
}

// Leaves nothing of this batch in a connection that serves the next one: no deadline of this
// object, no temporary tables. Never throws; false when the connection should rather close.
bool ASDBConnection::resetForReuse() {
    if (m_dialect.engine() == ASDialect::SQLite) {
        const QVariant h = m_db.driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
            sqlite3* handle = *static_cast<sqlite3* const*>(h.data());
            if (handle)
                sqlite3_progress_handler(handle, 0, nullptr, nullptr);
        }
    }
    if (!m_mayHoldTemp)
        return true;
    QSqlQuery q(m_db);
    if (m_dialect.engine() == ASDialect::SQLite)
        return q.exec(QStringLiteral("select count(*) from sqlite_temp_master")) && q.next() && q.value(0).toInt() == 0;
    return q.exec(QStringLiteral("DISCARD TEMP"));
}

// Temporary tables outlive the batch in a connection that is kept: a statement that may make
// one has the connection checked before it serves another batch.
void ASDBConnection::noteTemporaryObjects(const QString& sql) {
    if (!m_mayHoldTemp && sql.contains(QLatin1String("TEMP"), Qt::CaseInsensitive))
        m_mayHoldTemp = true;
}

void ASDBConnection::runRaw(const QString& sql) {
    noteTemporaryObjects(sql);
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        raiseFrom(q);
}

void ASDBConnection::raiseFrom(const QSqlQuery& q) {
    QString msg = errorText(q.lastError());
    if (msg == QLatin1String("interrupted"))
        msg = QStringLiteral("执行超时");
    throw Exception(msg);
}

void ASDBConnection::setDeadline(int seconds) {
    m_deadline->at.store(seconds > 0 ? steadyMs() + qint64(seconds) * 1000 : 0);
}

int ASDBConnection::execute(const QString& sql, const ASParams& params, ASQuery* rowsTo, int maxRows, int timeout) {
    const QList<EngineStatement> statements = engineStatements(m_dialect, sql);
    int affected = 0;
    const bool guard = m_dialect.engine() == ASDialect::PostgreSQL && m_transLevel > 0;
    if (rowsTo)
        rowsTo->setResult({}, {});
    for (qsizetype s = 0; s < statements.size(); ++s) {
        ASParams bound;
        for (const int index : statements[s].paramIndexes)
            bound.append(index >= 0 && index < params.size() ? params[index] : PCVariant());
        const QString& text = statements[s].text;
        noteTemporaryObjects(text);
        // A failing statement inside a PostgreSQL transaction would doom the whole transaction;
        // a savepoint keeps the failure to the statement, as the batches expect.
        if (guard)
            runRaw(QStringLiteral("SAVEPOINT qv_stmt"));
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        setDeadline(timeout);
        bool ok;
        if (bound.isEmpty()) {
            ok = q.exec(text);
        } else {
            ok = q.prepare(text);
            if (ok) {
                for (const PCVariant& v : bound)
                    q.addBindValue(toQt(v, m_dialect.engine()));
                ok = q.exec();
            }
        }
        if (!ok) {
            setDeadline(0);
            const QSqlError err = q.lastError();
            q.finish();
            if (guard) {
                QSqlQuery r(m_db);
                r.exec(QStringLiteral("ROLLBACK TO SAVEPOINT qv_stmt"));
            }
            QString msg = errorText(err);
            if (msg == QLatin1String("interrupted"))
                msg = QStringLiteral("执行超时");
            throw Exception(msg);
        }
        if (rowsTo && s == statements.size() - 1 && q.isSelect()) {
            QList<ASQueryField> fields;
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i) {
                const QSqlField f = rec.field(i);
                fields.append(ASQueryField{f.name(), f.metaType().id(),
                                           dataTypeOf(f, m_dialect.engine() == ASDialect::PostgreSQL), f.length(),
                                           f.precision()});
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
            runRaw(QStringLiteral("RELEASE SAVEPOINT qv_stmt"));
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
        runRaw(QStringLiteral("SAVEPOINT qv_level%1").arg(m_transLevel));
    return ++m_transLevel;
}

void ASDBConnection::CommitTrans() {
    if (m_transLevel == 0)
        throw Exception(QStringLiteral("没有活动的事务"));
    if (m_transLevel == 1)
        runRaw(QStringLiteral("COMMIT"));
    else
        runRaw(QStringLiteral("RELEASE SAVEPOINT qv_level%1").arg(m_transLevel - 1));
    --m_transLevel;
}

void ASDBConnection::RollbackTrans() {
    if (m_transLevel == 0)
        throw Exception(QStringLiteral("没有活动的事务"));
    if (m_transLevel == 1) {
        runRaw(QStringLiteral("ROLLBACK"));
    } else {
        runRaw(QStringLiteral("ROLLBACK TO SAVEPOINT qv_level%1").arg(m_transLevel - 1));
        runRaw(QStringLiteral("RELEASE SAVEPOINT qv_level%1").arg(m_transLevel - 1));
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
