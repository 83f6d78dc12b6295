#include "appserver/db/ASDialect.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASWriterQueue.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVDateTime.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlResult>
#include <QTimeZone>
#include <QVarLengthArray>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The engine counts every allocation of every connection under one process-wide lock, for
// statistics the server never reads; with many sessions at work that lock serializes them all,
// the writer among them. Counted off before the engine's first use (it is refused after that,
// which leaves the counting on and changes nothing else).
[[maybe_unused]] const bool engineAllocationsUncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

// The first line of an engine's message (a server adds position and state on further lines);
// the engine's interruption at a deadline reads "执行超时".
QString messageOf(QString t) {
    const qsizetype nl = t.indexOf(QLatin1Char('\n'));
    if (nl > 0)
        t = t.left(nl).trimmed();
    // SQLite's answer when its progress handler stops a statement.
    if (t == QLatin1String("interrupted"))
        t = QStringLiteral("执行超时");
    return t;
}

ASSQLTokens lex(const QString& text, const QString& leadSpace = QStringLiteral(" ")) {
    ASSQLTokens t = ASSQLSplitter::tokenize(text);
    for (ASSQLToken& x : t)
        x.paramIndex = -1; // fragments of our own never carry values
    if (!t.isEmpty())
        t.first().space = leadSpace;
    return t;
}

void append(ASSQLTokens& out, ASSQLTokens part, const QString& leadSpace) {
    if (!part.isEmpty())
        part.first().space = leadSpace;
    out.append(part);
}

qsizetype matchClose(const ASSQLTokens& t, qsizetype open) {
    int depth = 0;
    for (qsizetype i = open; i < t.size(); ++i) {
        if (t[i].isPunct("("))
            ++depth;
        else if (t[i].isPunct(")") && --depth == 0)
            return i;
    }
    return -1;
}

// Arguments between the parenthesis at open and its partner at close, split at commas of that level.
QList<ASSQLTokens> splitArgs(const ASSQLTokens& t, qsizetype open, qsizetype close) {
    QList<ASSQLTokens> args;
    ASSQLTokens cur;
    int depth = 0;
    for (qsizetype i = open + 1; i < close; ++i) {
        if (t[i].isPunct("("))
            ++depth;
        else if (t[i].isPunct(")"))
            --depth;
        if (depth == 0 && t[i].isPunct(",")) {
            args.append(cur);
            cur.clear();
            continue;
        }
        cur.append(t[i]);
    }
    if (!cur.isEmpty() || !args.isEmpty())
        args.append(cur);
    return args;
}

bool isClauseWord(const ASSQLToken& t) {
    static const char* const words[] = {"WHERE", "JOIN",  "INNER", "LEFT",   "RIGHT",     "FULL",  "CROSS", "ON",
                                        "ORDER", "GROUP", "UNION", "HAVING", "EXCEPT",    "LIMIT", "SET",   "OUTER",
                                        "INTO",  "FROM",  "AND",   "OR",     "INTERSECT", "WITH",  "VALUES"};
    return t.isAnyWord(words);
}

bool endsSelectList(const ASSQLToken& t) {
    static const char* const words[] = {"FROM",  "INTO",      "WHERE",  "GROUP", "ORDER", "HAVING",
                                        "UNION", "INTERSECT", "EXCEPT", "LIMIT", "FOR"};
    return t.isAnyWord(words);
}

struct StyleForm {
    int style;
    const char* sqlite;
    const char* pg;
};
// SQL Server date styles the system writes, as strftime and to_char patterns.
const StyleForm kStyles[] = {
    {120, "%Y-%m-%d %H:%M:%S", "YYYY-MM-DD HH24:MI:SS"},
    {20, "%Y-%m-%d %H:%M:%S", "YYYY-MM-DD HH24:MI:SS"},
    {121, "%Y-%m-%d %H:%M:%f", "YYYY-MM-DD HH24:MI:SS.MS"},
    {23, "%Y-%m-%d", "YYYY-MM-DD"},
    {102, "%Y.%m.%d", "YYYY.MM.DD"},
    {111, "%Y/%m/%d", "YYYY/MM/DD"},
    {112, "%Y%m%d", "YYYYMMDD"},
    {108, "%H:%M:%S", "HH24:MI:SS"},
    {8, "%H:%M:%S", "HH24:MI:SS"},
};

// Oracle to_char patterns as strftime patterns.
QString oracleToStrftime(const QString& fmt) {
    static const std::pair<const char*, const char*> map[] = {
        {"YYYY", "%Y"}, {"HH24", "%H"}, {"MM", "%m"}, {"DD", "%d"}, {"HH", "%H"}, {"MI", "%M"}, {"SS", "%S"}};
    QString out;
    qsizetype i = 0;
    while (i < fmt.size()) {
        bool hit = false;
        for (const auto& [from, to] : map) {
            const QLatin1String f(from);
            if (fmt.mid(i, f.size()).compare(f, Qt::CaseInsensitive) == 0) {
                out += QLatin1String(to);
                i += f.size();
                hit = true;
                break;
            }
        }
        if (!hit)
            out += fmt[i++];
    }
    return out;
}

QString stripLiteral(const QString& lit) {
    QString s = lit.mid(1, lit.size() - 2);
    return s.replace(QLatin1String("''"), QLatin1String("'"));
}

QString quoteLiteral(const QString& s) {
    QString q = s;
    return QLatin1Char('\'') + q.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

} // namespace

bool ASDialect::engineOfProvider(const QString& provider, Engine& engine) {
    const QString p = provider.trimmed().toUpper();
    if (p == QLatin1String("SQLITE") || p == QLatin1String("SQLITE3")) {
        engine = SQLite;
        return true;
    }
    if (p == QLatin1String("POSTGRESQL") || p == QLatin1String("POSTGRES") || p == QLatin1String("PSQL")) {
        engine = PostgreSQL;
        return true;
    }
    return false;
}

QString ASDialect::driverName() const {
    return engine_ == SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
}

QString ASDialect::form(const QString& key) const {
    const QString k = key.trimmed().toUpper();
    if (k == QLatin1String("NOW"))
        return ASSQLSplitter::render(nowTokens()).trimmed();
    if (k == QLatin1String("LASTID"))
        return engine_ == SQLite ? QStringLiteral("last_insert_rowid()") : QStringLiteral("lastval()");
    return QString();
}

bool ASDialect::isValidName(const QString& name) {
    // A letter or underscore, then letters, digits, underscores, "$" and "#" (ASCII only). Every
    // statement a save writes quotes its names through here: a plain scan, not a pattern match.
    // As the pattern's end anchor did, one line break may close the name.
    qsizetype size = name.size();
    if (size > 0 && name.at(size - 1) == QLatin1Char('\n'))
        --size;
    if (size == 0)
        return false;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        const bool other = (c >= u'0' && c <= u'9') || c == u'$' || c == u'#';
        if (!letter && !(i > 0 && other))
            return false;
    }
    return true;
}

QString ASDialect::quoteName(const QString& name) const {
    const QString n = name.trimmed();
    if (!isValidName(n))
        throw Exception(QStringLiteral("错误的数据库对象名称:") + n);
    return QLatin1Char('"') + storedName(n) + QLatin1Char('"');
}

bool ASDialect::isMemo(const QSqlField& field) const {
    return engine_ == PostgreSQL && field.typeID() == 25; // 25: PostgreSQL's text type
}

QString ASDialect::storedName(const QString& name) const {
    // PostgreSQL folds unquoted names to lower case, and the tables are created unquoted.
    return engine_ == PostgreSQL ? name.toLower() : name;
}

namespace {

// The SQLite handle behind a Qt Sql connection of the QSQLITE driver; null for any other.
sqlite3* sqliteHandle(const QSqlDatabase& db) {
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(h.data());
}

// The libpq connection behind a driver of the QPSQL kind; null for any other.
PGconn* postgresHandle(const QSqlDriver* driver) {
    const QVariant h = driver ? driver->handle() : QVariant();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(h.data());
}

// The UTF-16 of n bytes of UTF-8 into out (room for n units, at most what it takes); -1 when
// they are not valid UTF-8 (overlong forms, surrogates, beyond U+10FFFF, cut sequences).
qsizetype utf16Of(const unsigned char* s, qsizetype n, char16_t* out) {
    const unsigned char* const end = s + n;
    char16_t* o = out;
    while (s < end) {
#ifdef __SSE2__
        // Runs of ASCII (codes, dates, numbers, most names) eight bytes at a time.
        while (end - s >= 8) {
            const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
            if (_mm_movemask_epi8(b) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(b, _mm_setzero_si128()));
            s += 8;
            o += 8;
        }
        if (s == end)
            break;
#endif
        const unsigned c = *s;
        if (c < 0x80) {
            *o++ = char16_t(c);
            ++s;
        } else if (c < 0xC2) {
            return -1;
        } else if (c < 0xE0) {
            if (end - s < 2 || (s[1] & 0xC0) != 0x80)
                return -1;
            *o++ = char16_t(((c & 0x1F) << 6) | (s[1] & 0x3F));
            s += 2;
        } else if (c < 0xF0) {
            if (end - s < 3 || (s[1] & 0xC0) != 0x80 || (s[2] & 0xC0) != 0x80)
                return -1;
            const unsigned u = ((c & 0x0F) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))
                return -1;
            *o++ = char16_t(u);
            s += 3;
        } else if (c < 0xF5) {
            if (end - s < 4 || (s[1] & 0xC0) != 0x80 || (s[2] & 0xC0) != 0x80 || (s[3] & 0xC0) != 0x80)
                return -1;
            const unsigned u = ((c & 0x07) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu);
            if (u < 0x10000 || u > 0x10FFFF)
                return -1;
            *o++ = char16_t(0xD800 + ((u - 0x10000) >> 10));
            *o++ = char16_t(0xDC00 + ((u - 0x10000) & 0x3FF));
            s += 4;
        } else {
            return -1;
        }
    }
    return o - out;
}

class SQLiteRows final : public ASEngineRows {
public:
    explicit SQLiteRows(sqlite3_stmt* statement) : statement_(statement) {}

    bool next() override {
        stepped();
        const int rc = sqlite3_step(statement_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw Exception(messageOf(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(statement_))).trimmed()));
    }
    Kind kind(int column) const override {
        switch (sqlite3_value_type(valueOf(column))) {
        case SQLITE_NULL:
            return Null;
        case SQLITE_INTEGER:
            return Int;
        case SQLITE_FLOAT:
            return Double;
        case SQLITE_TEXT:
            return Text;
        default:
            return Other;
        }
    }
    qint64 intAt(int column) const override { return sqlite3_value_int64(valueOf(column)); }
    double doubleAt(int column) const override { return sqlite3_value_double(valueOf(column)); }
    QStringView textAt(int column) const override {
        // The engine keeps texts as UTF-8: decoded here into a buffer that is used again, rather
        // than converted by the engine into a block of its own for every value. A text that is
        // not valid UTF-8 is left to the engine's own conversion, as it always was.
        sqlite3_value* const value = valueOf(column);
        const auto* bytes = sqlite3_value_text(value);
        const int length = sqlite3_value_bytes(value);
        if (length == 0)
            return QStringView(u"", 0);
        if (bytes) {
            if (units_.size() < size_t(length))
                units_.resize(size_t(length));
            const qsizetype count = utf16Of(bytes, length, units_.data());
            if (count >= 0)
                return QStringView(units_.data(), count);
        }
        const void* units = sqlite3_column_text16(statement_, column);
        const int unitBytes = sqlite3_column_bytes16(statement_, column);
        return QStringView(static_cast<const QChar*>(units), unitBytes / qsizetype(sizeof(QChar)));
    }
    QVariant valueAt(int column) const override {
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement_, column)),
                          sqlite3_column_bytes(statement_, column));
    }
    // Told when the statement was stepped to its next row by someone else.
    void stepped() { column_ = -1; }

private:
    // The engine's value of the current row's column, asked for once per value: each call for a
    // column takes the connection's lock and checks it again, about two of every three calls
    // for a text. The value is the statement's own, read on the one thread that runs it, and
    // read as the calls for the column read it.
    sqlite3_value* valueOf(int column) const {
        if (column != column_) {
            value_ = sqlite3_column_value(statement_, column);
            column_ = column;
        }
        return value_;
    }

    sqlite3_stmt* statement_;
    mutable std::vector<char16_t> units_;
    mutable sqlite3_value* value_ = nullptr;
    mutable int column_ = -1;
};

int sqliteProgress(void* deadline) {
    const qint64 at = static_cast<const std::atomic<qint64>*>(deadline)->load(std::memory_order_relaxed);
    return at != 0 && ASDialect::deadlineClock() > at ? 1 : 0;
}

bool isInMemory(const QString& file) {
    return file == QLatin1String(":memory:");
}

// The database file of a SQLite connection text: Data Source (or Database), a relative path
// taken under the installation folder.
QString databaseFileOf(const QString& connectionText) {
    QString file = ASDBConnection::ConnectionTextValue(connectionText, QStringLiteral("Data Source")).trimmed();
    if (file.isEmpty())
        file = ASDBConnection::ConnectionTextValue(connectionText, QStringLiteral("Database")).trimmed();
    if (!file.isEmpty() && !isInMemory(file) && QFileInfo(file).isRelative())
        file = PCTools::GetPath() + file;
    return file;
}

} // namespace

void ASDialect::configure(QSqlDatabase& db, const QString& connectionText) const {
    if (engine_ == SQLite) {
        const QString file = databaseFileOf(connectionText);
        if (file.isEmpty())
            throw Exception(QStringLiteral("没有指定数据库文件"));
        if (!isInMemory(file))
            QDir().mkpath(QFileInfo(file).absolutePath());
        db.setDatabaseName(file);
        return;
    }
    auto value = [&](std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const QString v = ASDBConnection::ConnectionTextValue(connectionText, QLatin1String(n)).trimmed();
            if (!v.isEmpty())
                return v;
        }
        return QString();
    };
    db.setHostName(value({"Host", "Server", "Data Source"}));
    const QString port = value({"Port"});
    if (!port.isEmpty())
        db.setPort(port.toInt());
    db.setDatabaseName(value({"Database", "Initial Catalog"}));
    db.setUserName(value({"User ID", "UID", "User"}));
    QString password = ASDBConnection::ConnectionTextValue(connectionText, QStringLiteral("Password"));
    if (password.isEmpty())
        password = ASDBConnection::ConnectionTextValue(connectionText, QStringLiteral("PWD"));
    // "$NAME" keeps the password out of the deploy file: it is read from that environment variable.
    if (password.startsWith(QLatin1Char('$')))
        password = qEnvironmentVariable(password.mid(1).trimmed().toLocal8Bit().constData());
    db.setPassword(password);
    db.setConnectOptions(QStringLiteral("connect_timeout=15"));
}

QStringList ASDialect::sessionSetup(int timeLimit) const {
    if (engine_ == SQLite)
        return {QStringLiteral("PRAGMA journal_mode=WAL"),
                QStringLiteral("PRAGMA busy_timeout=%1").arg(WriteLockWaitMs)};
    QStringList setup{QStringLiteral("SET client_encoding TO 'UTF8'")};
    if (timeLimit > 0)
        setup.append(QStringLiteral("SET statement_timeout = %1").arg(qint64(timeLimit) * 1000));
    return setup;
}

bool ASDialect::mayKeep(const QString& connectionText) const {
    return engine_ != SQLite || !isInMemory(databaseFileOf(connectionText));
}

bool ASDialect::probe(const QSqlDatabase& db, QString& error) const {
    // A server may drop a connection; a database file may be deleted or replaced under one,
    // which would then go on with the old file: the engine compares the file's name with what
    // it opened (one look at the file system).
    if (engine_ == SQLite) {
        int moved = 0;
        sqlite3* handle = sqliteHandle(db);
        if (handle && sqlite3_file_control(handle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved) {
            error = QStringLiteral("the database file was replaced");
            return false;
        }
        return true;
    }
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT 1")))
        return true;
    error = errorText(q.lastError());
    return false;
}

bool ASDialect::connectionLost(const QSqlDatabase& db) const {
    if (engine_ == SQLite)
        return false;
    const PGconn* connection = db.isValid() ? postgresHandle(db.driver()) : nullptr;
    return connection && PQstatus(connection) == CONNECTION_BAD;
}

QString ASDialect::errorText(const QSqlError& error) {
    QString t = error.databaseText().trimmed();
    if (t.isEmpty())
        t = error.driverText().trimmed();
    return messageOf(t);
}

bool ASDialect::mayMakeTemporary(const QString& sql) {
    return sql.contains(QLatin1String("TEMP"), Qt::CaseInsensitive);
}

bool ASDialect::resetTemporaries(const QSqlDatabase& db) const {
    QSqlQuery q(db);
    // A SQLite connection cannot drop its temporary schema at once: one that holds tables closes.
    if (engine_ == SQLite)
        return q.exec(QStringLiteral("select count(*) from sqlite_temp_master")) && q.next() && q.value(0).toInt() == 0;
    return q.exec(QStringLiteral("DISCARD TEMP"));
}

namespace {

// The engine's own handle of a statement (prepared or run), when its type name is the expected one.
template <typename T> T* resultHandle(const QSqlQuery& query, const char* typeName) {
    const QSqlResult* result = query.result();
    const QVariant h = result ? result->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<T* const*>(h.data());
}

sqlite3_stmt* sqliteStatement(const QSqlQuery& query) {
    return resultHandle<sqlite3_stmt>(query, "sqlite3_stmt*");
}

// PostgreSQL's type numbers of the values read straight from its result.
enum PostgreSQLType : Oid {
    PGName = 19,
    PGInt8 = 20,
    PGInt2 = 21,
    PGInt4 = 23,
    PGText = 25,
    PGFloat4 = 700,
    PGFloat8 = 701,
    PGBpChar = 1042,
    PGVarChar = 1043,
    PGTimestamp = 1114,
    PGNumeric = 1700,
};

// Whether the process's local time is UTC, now and at every date: a date-time the server gives
// without a zone then reads as its own wall-clock time, whatever zone the driver takes it in.
bool localTimeIsUtc() {
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime first(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    if (!zone.isValid() || zone.hasDaylightTime() || zone.offsetFromUtc(first) != 0 ||
        zone.offsetFromUtc(QDateTime::currentDateTimeUtc()) != 0)
        return false;
    if (!zone.hasTransitions())
        return true;
    const QTimeZone::OffsetDataList changes =
        zone.transitions(first, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC));
    return std::all_of(changes.begin(), changes.end(),
                       [](const QTimeZone::OffsetData& change) { return change.offsetFromUtc == 0; });
}

// The serial of a timestamp in the server's plain text form "YYYY-MM-DD HH:MM:SS"; false for any
// other form (fractions of a second, a zone, an era, infinity), which the driver reads.
bool serialOfTimestamp(const char* t, int length, double& serial) {
    if (length != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':')
        return false;
    auto number = [t](int at, int digits, int& out) {
        out = 0;
        for (int i = at; i < at + digits; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return false;
            out = out * 10 + (t[i] - '0');
        }
        return true;
    };
    int year, month, day, hour, minute, second;
    if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hour) ||
        !number(14, 2, minute) || !number(17, 2, second))
        return false;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (year == 0 || !date.isValid() || !time.isValid())
        return false;
    serial = qv::toSerial(QDateTime(date, time, Qt::UTC));
    return true;
}

// The rows of a PostgreSQL query read from the driver's result of each row, without the driver's
// value object, text block and conversion of every value. Integers, floating-point numbers,
// texts and (where local time is UTC) plain timestamps are read here, each as the driver would
// give it; every other value (and any of these in an unusual form) through the driver.
class PostgreSQLRows final : public ASEngineRows {
public:
    // The query stands on its first row.
    explicit PostgreSQLRows(QSqlQuery& query) : query_(query) {
        locate();
        const bool lowPrecision = query.numericalPrecisionPolicy() == QSql::LowPrecisionDouble;
        const int columns = result_ ? PQnfields(result_) : 0;
        kinds_.assign(size_t(columns), Other);
        for (int i = 0; i < columns; ++i) {
            switch (PQftype(result_, i)) {
            case PGInt2:
            case PGInt4:
            case PGInt8:
                kinds_[size_t(i)] = Int;
                break;
            case PGNumeric:
                // Kept as its text, or made an integer, under another precision policy.
                if (lowPrecision)
                    kinds_[size_t(i)] = Double;
                break;
            case PGFloat4:
            case PGFloat8:
                kinds_[size_t(i)] = Double;
                break;
            case PGText:
            case PGVarChar:
            case PGBpChar:
            case PGName:
                kinds_[size_t(i)] = Text;
                break;
            case PGTimestamp:
                // Decided on the second row: a single row costs no look at the zone's files.
                timestamps_.push_back(i);
                break;
            default:
                break;
            }
        }
    }

    bool next() override {
        // A failure ends the rows; the owner reads it from the query.
        if (!query_.next())
            return false;
        locate();
        if (!timestamps_.empty()) {
            const bool utc = localTimeIsUtc();
            for (int column : timestamps_)
                if (utc && agreesWithDriver(column))
                    kinds_[size_t(column)] = DateTime;
            timestamps_.clear();
        }
        return true;
    }
    Kind kind(int column) const override {
        if (!result_ || PQgetisnull(result_, row_, column))
            return result_ ? Null : Other;
        const Kind k = kinds_[size_t(column)];
        switch (k) {
        case Int: {
            qint64 v = 0;
            return parse(column, v) ? Int : Other;
        }
        case Double: {
            double v = 0;
            return parse(column, v) ? Double : Other;
        }
        case DateTime: {
            double v = 0;
            return serialOfTimestamp(PQgetvalue(result_, row_, column), PQgetlength(result_, row_, column), v)
                       ? DateTime
                       : Other;
        }
        default:
            return k;
        }
    }
    qint64 intAt(int column) const override {
        qint64 v = 0;
        parse(column, v);
        return v;
    }
    double doubleAt(int column) const override {
        double v = 0;
        parse(column, v);
        return v;
    }
    double dateTimeAt(int column) const override {
        double v = 0;
        serialOfTimestamp(PQgetvalue(result_, row_, column), PQgetlength(result_, row_, column), v);
        return v;
    }
    QStringView textAt(int column) const override {
        const auto* bytes = reinterpret_cast<const unsigned char*>(PQgetvalue(result_, row_, column));
        const int length = PQgetlength(result_, row_, column);
        if (length == 0)
            return QStringView(u"", 0);
        if (units_.size() < size_t(length))
            units_.resize(size_t(length));
        const qsizetype count = utf16Of(bytes, length, units_.data());
        if (count >= 0)
            return QStringView(units_.data(), count);
        // Not valid UTF-8: converted as the driver converts it.
        other_ = QString::fromUtf8(reinterpret_cast<const char*>(bytes), length);
        return other_;
    }
    QVariant valueAt(int column) const override { return query_.value(column); }

private:
    // The driver's result and its row for the query's current row: in the forward-only mode one
    // result for every row.
    void locate() {
        result_ = resultHandle<PGresult>(query_, "pg_result*");
        row_ = result_ && PQntuples(result_) != 1 ? query_.at() : 0;
        if (result_ && (row_ < 0 || row_ >= PQntuples(result_)))
            result_ = nullptr;
    }
    // A whole number or decimal text as the value, nothing else in it.
    template <typename T> bool parse(int column, T& v) const {
        const char* t = PQgetvalue(result_, row_, column);
        const char* const end = t + PQgetlength(result_, row_, column);
        if (t == end || (end[-1] < '0' || end[-1] > '9'))
            return false;
        const auto [at, error] = std::from_chars(t, end, v);
        return error == std::errc() && at == end;
    }
    // The current row's timestamp of the column read alike here and by the driver.
    bool agreesWithDriver(int column) const {
        if (!result_ || PQgetisnull(result_, row_, column))
            return true;
        double serial = 0;
        if (!serialOfTimestamp(PQgetvalue(result_, row_, column), PQgetlength(result_, row_, column), serial))
            return true;
        const QVariant v = query_.value(column);
        return v.typeId() == QMetaType::QDateTime && qv::toSerial(v.toDateTime()) == serial;
    }

    QSqlQuery& query_;
    PGresult* result_ = nullptr;
    int row_ = 0;
    std::vector<Kind> kinds_;
    std::vector<int> timestamps_; // not decided yet
    mutable std::vector<char16_t> units_;
    mutable QString other_;
};

// Whether a PostgreSQL connection's texts come as UTF-8, as the driver reads them.
bool utf8Client(const QSqlQuery& query) {
    const PGconn* connection = postgresHandle(query.driver());
    return connection && qstrcmp(pg_encoding_to_char(PQclientEncoding(connection)), "UTF8") == 0;
}

} // namespace

namespace {

class SQLiteSchemaStamp final : public ASSchemaStamp {
public:
    explicit SQLiteSchemaStamp(sqlite3* handle) {
        if (sqlite3_prepare_v2(handle, "PRAGMA schema_version", -1, &statement_, nullptr) != SQLITE_OK)
            statement_ = nullptr;
    }
    ~SQLiteSchemaStamp() override { sqlite3_finalize(statement_); }
    qint64 read() override {
        if (!statement_)
            return -1;
        const qint64 stamp = sqlite3_step(statement_) == SQLITE_ROW ? sqlite3_column_int64(statement_, 0) : -1;
        sqlite3_reset(statement_);
        return stamp;
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

} // namespace

namespace {

class SQLiteControlStatements final : public ASControlStatements {
public:
    explicit SQLiteControlStatements(sqlite3* handle) : handle_(handle) {}
    ~SQLiteControlStatements() override { clear(); }

    bool run(const QString& text, QString& error) override {
        sqlite3_stmt* statement = statements_.value(text);
        if (!statement) {
            // A connection runs a handful of these (its transaction's and its savepoints'); a
            // name beyond them starts the set afresh.
            if (statements_.size() >= kMaxStatements)
                clear();
            if (sqlite3_prepare16_v2(handle_, text.utf16(), int(text.size() * qsizetype(sizeof(QChar))), &statement,
                                     nullptr) != SQLITE_OK) {
                sqlite3_finalize(statement);
                error = failure();
                return false;
            }
            statements_.insert(text, statement);
        }
        int rc = sqlite3_step(statement);
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        // Read after the reset, which names a failure raised once the statement had done its work
        // (a commit's flush) by its own code, as the driver reads it.
        if (rc != SQLITE_DONE)
            error = failure();
        return rc == SQLITE_DONE;
    }
    int count() const override { return int(statements_.size()); }

private:
    static constexpr qsizetype kMaxStatements = 16;

    QString failure() const { return messageOf(QString::fromUtf8(sqlite3_errmsg(handle_)).trimmed()); }
    void clear() {
        for (sqlite3_stmt* s : std::as_const(statements_))
            sqlite3_finalize(s);
        statements_.clear();
    }

    sqlite3* handle_;
    QHash<QString, sqlite3_stmt*> statements_;
};

} // namespace

namespace {

// The type the driver reports for a column of a declared type.
int driverTypeOfDeclared(const QString& declared) {
    const QString type = declared.toLower();
    if (type == QLatin1String("integer") || type == QLatin1String("int"))
        return QMetaType::Int;
    if (type == QLatin1String("double") || type == QLatin1String("float") || type == QLatin1String("real") ||
        type.startsWith(QLatin1String("numeric")))
        return QMetaType::Double;
    if (type == QLatin1String("blob"))
        return QMetaType::QByteArray;
    if (type == QLatin1String("boolean") || type == QLatin1String("bool"))
        return QMetaType::Bool;
    return QMetaType::QString;
}

// The type the driver reports for a column without a declared type: that of the first row's value,
// none for no row.
int driverTypeOfValue(int kind) {
    switch (kind) {
    case SQLITE_INTEGER:
        return QMetaType::Int;
    case SQLITE_FLOAT:
        return QMetaType::Double;
    case SQLITE_BLOB:
        return QMetaType::QByteArray;
    case SQLITE_TEXT:
        return QMetaType::QString;
    default:
        return QMetaType::UnknownType;
    }
}

QString textOf(const void* units) {
    return units ? QString(static_cast<const QChar*>(units)) : QString();
}

class SQLiteReads final : public ASEngineReads {
public:
    explicit SQLiteReads(sqlite3* handle) : handle_(handle) {}
    ~SQLiteReads() override {
        finalizeAll(statements_);
        finalizeAll(writeStatements_);
    }

    Outcome read(const QString& text, std::span<const QVariant> values, int maxRows, QList<Column>& columns,
                 ASCallRef<void(std::span<const QVariant>)> row, QString& error, bool& busy) override {
        QVarLengthArray<QVariant, 8> current;
        return run(text, values, maxRows, columns, error, busy, [&](sqlite3_stmt* statement, int count) {
            current.resize(count);
            for (int i = 0; i < count; ++i)
                current[i] = valueOf(statement, i);
            row(std::span<const QVariant>(current.constData(), size_t(count)));
        });
    }
    Outcome readRows(const QString& text, std::span<const QVariant> values, int maxRows, QList<Column>& columns,
                     ASCallRef<void(const ASEngineRows&)> row, QString& error, bool& busy) override {
        std::optional<SQLiteRows> current;
        return run(text, values, maxRows, columns, error, busy, [&](sqlite3_stmt* statement, int) {
            if (!current)
                current.emplace(statement);
            current->stepped();
            row(*current);
        });
    }
    Outcome write(const QString& text, std::span<const QVariant> values, int& affected, QString& error,
                  bool& busy) override {
        if (!allBindable(values))
            return NotTaken;
        Kept* kept = keptFor(writeStatements_, text);
        sqlite3_stmt* once = nullptr;
        if (!kept) {
            if (statements_.contains(text) || declinedWrites_.contains(text))
                return NotTaken;
            once = prepareWrite(text, kept);
            if (!once) {
                // Left to the driver from now on, rather than prepared here again at every run.
                if (declinedWrites_.size() >= kMaxStatements)
                    declinedWrites_.clear();
                declinedWrites_.insert(text);
                return NotTaken;
            }
            if (kept)
                once = nullptr;
        }
        return runBound(writeStatements_, text, kept, once, values, error, busy,
                        [&](sqlite3_stmt* statement, const auto& failed) {
                            const int rc = sqlite3_step(statement);
                            if (rc != SQLITE_DONE) {
                                // Read after the reset, which names a failure raised once the
                                // statement had done its work (the flush of a commit outside a
                                // transaction) by its own code, as the driver reads it.
                                sqlite3_reset(statement);
                                return failed(rc);
                            }
                            affected = sqlite3_changes(handle_);
                            return Read;
                        });
    }
    int count() const override { return int(statements_.size() + writeStatements_.size()); }
    bool prepare(const QString& text) override {
        if (statements_.contains(text) || writes_.contains(text) || writeStatements_.contains(text) ||
            statements_.size() >= kMaxStatements / 2 || writes_.size() >= kMaxStatements / 2)
            return false;
        Kept* kept = nullptr;
        sqlite3_stmt* statement = prepareNew(text, kept);
        if (statement && !kept)
            sqlite3_finalize(statement);
        if (kept || !writes_.contains(text))
            return kept;
        // A text that writes and gives no rows is kept for the write it comes for.
        if (writeStatements_.size() < kMaxStatements / 2 && (statement = prepareWrite(text, kept)) && !kept)
            sqlite3_finalize(statement);
        return true;
    }
    void releaseCache() override { sqlite3_db_release_memory(handle_); }

private:
    // Runs the statement and hands each row on to `each` (the statement on that row, and the
    // number of its columns).
    template <class Each>
    Outcome run(const QString& text, std::span<const QVariant> values, int maxRows, QList<Column>& columns,
                QString& error, bool& busy, Each&& each) {
        if (!allBindable(values))
            return NotTaken;
        // A statement that writes stays one: it is not prepared again only to be refused again.
        if (const auto write = writes_.find(text); write != writes_.end()) {
            if (!write.value())
                write.value() = usedAgain(text);
            return NotTaken;
        }
        Kept* kept = keptFor(statements_, text);
        sqlite3_stmt* once = nullptr;
        if (!kept) {
            sqlite3_stmt* statement = prepareNew(text, kept);
            // Left to the driver, which gives its own error for a text the engine refuses.
            if (!statement)
                return NotTaken;
            if (!kept)
                once = statement;
        }
        return runBound(statements_, text, kept, once, values, error, busy,
                        [&](sqlite3_stmt* statement, const auto& failed) {
                            int rc = sqlite3_step(statement);
                            // The driver names the columns as the first step leaves them (the
                            // engine prepares a kept statement anew there when the schema
                            // changed): a column without a declared type takes the type of the
                            // first row's value. Columns that all have a declared type stay as
                            // they are until the engine prepares the statement anew.
                            const int count = sqlite3_column_count(statement);
                            const int reprepared = sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_REPREPARE, 0);
                            if (kept && kept->reprepared == reprepared) {
                                columns = kept->columns;
                            } else {
                                bool declared = true;
                                columns = columnsOf(statement, count, rc == SQLITE_ROW, declared);
                                if (kept) {
                                    kept->columns = declared ? columns : QList<Column>();
                                    kept->reprepared = declared ? reprepared : -1;
                                }
                            }
                            for (int rows = 0; rc == SQLITE_ROW;) {
                                each(statement, count);
                                if (maxRows > 0 && ++rows >= maxRows)
                                    return Read;
                                rc = sqlite3_step(statement);
                            }
                            if (rc != SQLITE_DONE)
                                return failed(rc);
                            return Read;
                        });
    }

    struct Kept {
        sqlite3_stmt* statement = nullptr;
        // The columns, when every one has a declared type, as of the engine's preparation count.
        QList<Column> columns;
        int reprepared = -1;
        // Whether the reader's owner was told of its use again (ASEngineReads::usedAgain).
        bool told = false;
    };

    // The statement kept in `cache` for the text, its owner told of its use again; null for none.
    Kept* keptFor(QHash<QString, Kept>& cache, const QString& text) {
        const auto found = cache.find(text);
        if (found == cache.end())
            return nullptr;
        if (!found.value().told)
            found.value().told = usedAgain(text);
        return &found.value();
    }
    static bool allBindable(std::span<const QVariant> values) {
        for (const QVariant& v : values)
            if (v.isValid() && !bindable(v.typeId()))
                return false;
        return true;
    }

    // Runs the kept statement of the text in `cache` (or `once`, prepared for this run alone) with
    // its values bound: `body` steps it, given the statement and the way to fail, which drops a
    // kept statement (it is prepared afresh next time). The statement is reset however the run
    // ends, and every run binds all its values anew.
    template <class Body>
    Outcome runBound(QHash<QString, Kept>& cache, const QString& text, Kept*& kept, sqlite3_stmt* once,
                     std::span<const QVariant> values, QString& error, bool& busy, Body&& body) {
        sqlite3_stmt* const statement = kept ? kept->statement : once;
        if (sqlite3_bind_parameter_count(statement) != int(values.size())) {
            if (!kept)
                sqlite3_finalize(statement);
            return NotTaken;
        }
        struct Done {
            sqlite3_stmt* statement;
            bool finalize;
            ~Done() {
                sqlite3_reset(statement);
                if (finalize)
                    sqlite3_finalize(statement);
            }
        } done{statement, !kept};
        auto failed = [&](int rc) {
            error = messageOf(QString::fromUtf8(sqlite3_errmsg(handle_)).trimmed());
            busy = (rc & 0xff) == SQLITE_BUSY;
            if (kept) {
                cache.remove(text);
                kept = nullptr;
                done.finalize = true;
            }
            return Failed;
        };
        for (qsizetype i = 0; i < qsizetype(values.size()); ++i)
            if (const int rc = bind(statement, int(i) + 1, values[size_t(i)]); rc != SQLITE_OK)
                return failed(rc);
        return body(statement, failed);
    }

    // The statement of a text not prepared yet, kept in `kept` unless the text is long (then it
    // serves one run); null for a text that is not a read of rows, and one that writes is noted
    // as such.
    sqlite3_stmt* prepareNew(const QString& text, Kept*& kept) {
        const void* tail = nullptr;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare16_v2(handle_, text.utf16(), int(text.size() * qsizetype(sizeof(QChar))), &statement,
                                 &tail) != SQLITE_OK ||
            !statement || !onlyBlanks(tail, text) || !sqlite3_stmt_readonly(statement) ||
            sqlite3_column_count(statement) <= 0) {
            if (statement && onlyBlanks(tail, text) && !sqlite3_stmt_readonly(statement) && text.size() <= kLongText) {
                if (writes_.size() >= kMaxStatements)
                    writes_.clear();
                writes_.insert(text, false);
            }
            sqlite3_finalize(statement);
            return nullptr;
        }
        kept = keep(statements_, text, statement);
        return statement;
    }

    // The statement of a text that writes and gives no rows, kept in `kept` unless the text is long
    // (then it serves one run); null for any other text.
    sqlite3_stmt* prepareWrite(const QString& text, Kept*& kept) {
        const void* tail = nullptr;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare16_v2(handle_, text.utf16(), int(text.size() * qsizetype(sizeof(QChar))), &statement,
                                 &tail) != SQLITE_OK ||
            !statement || !onlyBlanks(tail, text) || sqlite3_stmt_readonly(statement) ||
            sqlite3_column_count(statement) != 0) {
            sqlite3_finalize(statement);
            return nullptr;
        }
        kept = keep(writeStatements_, text, statement);
        return statement;
    }

    // The statement kept in `cache` for the text, none for a long text (the statement then serves
    // one run); a full cache starts afresh.
    static Kept* keep(QHash<QString, Kept>& cache, const QString& text, sqlite3_stmt* statement) {
        if (text.size() > kLongText)
            return nullptr;
        if (cache.size() >= kMaxStatements)
            finalizeAll(cache);
        return &cache.insert(text, Kept{statement, {}, -1}).value();
    }
    static void finalizeAll(QHash<QString, Kept>& cache) {
        for (const Kept& k : std::as_const(cache))
            sqlite3_finalize(k.statement);
        cache.clear();
    }

    static constexpr qsizetype kMaxStatements = 64;
    // A text this long (a generated list) is rarely run twice: prepared for its run alone.
    static constexpr qsizetype kLongText = 4096;

    static QList<Column> columnsOf(sqlite3_stmt* statement, int count, bool row, bool& declared) {
        QList<Column> columns;
        columns.reserve(count);
        for (int i = 0; i < count; ++i) {
            const QString type = textOf(sqlite3_column_decltype16(statement, i));
            declared = declared && !type.isEmpty();
            Column column;
            column.name = textOf(sqlite3_column_name16(statement, i)).remove(QLatin1Char('"'));
            column.metaType = !type.isEmpty() ? driverTypeOfDeclared(type)
                                              : driverTypeOfValue(row ? sqlite3_column_type(statement, i) : -1);
            columns.append(std::move(column));
        }
        return columns;
    }
    static bool onlyBlanks(const void* tail, const QString& text) {
        if (!tail)
            return true;
        const auto* from = static_cast<const QChar*>(tail);
        const QChar* end = text.constData() + text.size();
        for (; from < end; ++from)
            if (!from->isSpace())
                return false;
        return true;
    }
    // The kinds of value the driver binds as one of the engine's own (a null text or none as NULL).
    static bool bindable(int type) {
        switch (type) {
        case QMetaType::Int:
        case QMetaType::Bool:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Double:
        case QMetaType::QString:
            return true;
        default:
            return false;
        }
    }
    static int bind(sqlite3_stmt* statement, int at, const QVariant& v) {
        if (!v.isValid() || v.isNull())
            return sqlite3_bind_null(statement, at);
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::Bool:
            return sqlite3_bind_int(statement, at, v.toInt());
        case QMetaType::Double:
            return sqlite3_bind_double(statement, at, v.toDouble());
        case QMetaType::UInt:
        case QMetaType::LongLong:
            return sqlite3_bind_int64(statement, at, v.toLongLong());
        default: {
            const QString* s = static_cast<const QString*>(v.constData());
            if (s->isNull())
                return sqlite3_bind_null(statement, at);
            // The value outlives the run, which binds every value anew.
            return sqlite3_bind_text16(statement, at, s->utf16(), int(s->size() * qsizetype(sizeof(QChar))),
                                       SQLITE_STATIC);
        }
        }
    }
    static QVariant valueOf(sqlite3_stmt* statement, int i) {
        switch (sqlite3_column_type(statement, i)) {
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, i)),
                              sqlite3_column_bytes(statement, i));
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(statement, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(statement, i));
        case SQLITE_NULL:
            return QVariant(QMetaType::fromType<QString>());
        default: {
            // The engine keeps texts as UTF-8: decoded here, rather than converted by the engine
            // into a block of its own first. A text that is not valid UTF-8 is left to the engine's
            // conversion, as the driver has it.
            const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_text(statement, i));
            const int length = sqlite3_column_bytes(statement, i);
            if (bytes && length > 0) {
                QString text(length, Qt::Uninitialized);
                const qsizetype units = utf16Of(bytes, length, reinterpret_cast<char16_t*>(text.data()));
                if (units >= 0) {
                    text.truncate(units);
                    return text;
                }
            }
            return QString(static_cast<const QChar*>(sqlite3_column_text16(statement, i)),
                           sqlite3_column_bytes16(statement, i) / qsizetype(sizeof(QChar)));
        }
        }
    }

    sqlite3* handle_;
    QHash<QString, Kept> statements_;
    // Statements that write and give no rows, kept for write().
    QHash<QString, Kept> writeStatements_;
    // Texts write() found to be no such statement for the handle (one that gives rows, or one the
    // engine refused): the driver runs them.
    QSet<QString> declinedWrites_;
    // Texts the engine prepared as statements that write (an update that gives rows back).
    // Each with whether the owner was told of its use again.
    QHash<QString, bool> writes_;
};

} // namespace

namespace {

// The commits of a connection in WAL mode, each flushed with the file's other commits of the
// process before the statement that made it returns.
class SQLiteCommitFlush final : public ASCommitFlush {
public:
    SQLiteCommitFlush(sqlite3* handle, std::shared_ptr<ASFlushGroup> group, int checkpointPages,
                      std::function<void()> committed)
        : handle_(handle), group_(std::move(group)), checkpointPages_(checkpointPages),
          committed_(std::move(committed)) {
        sqlite3_wal_hook(handle_, &SQLiteCommitFlush::onCommit, this);
        sqlite3_commit_hook(handle_, &SQLiteCommitFlush::beforeCommit, this);
    }
    // The engine's own checkpoints again, and no call into this object once it is gone.
    ~SQLiteCommitFlush() override {
        sqlite3_commit_hook(handle_, nullptr, nullptr);
        sqlite3_wal_autocheckpoint(handle_, checkpointPages_);
    }
    ASFlushGroup& group() const override { return *group_; }
    bool takeUnflushed() override { return std::exchange(unflushed_, false); }

private:
    // Called by the engine before every commit of the connection, holding the write lock: a
    // non-zero answer turns the commit into a roll-back. Once a flush of the group failed nothing
    // more is committed, so that what the log holds beyond the last good flush stays as it is.
    static int beforeCommit(void* self) { return static_cast<SQLiteCommitFlush*>(self)->group_->stopped() ? 1 : 0; }

    // The engine starts its log again from the beginning only in a writer whose transaction
    // begins after a checkpoint has copied the whole log back (and while no reader still uses an
    // older part of it). A commit passes the writer's turn on before its checkpoint, so under a
    // queue of writers the next one has always begun by then, and the log would grow for as long
    // as the queue lasts. A log this many times the engine's checkpoint size is copied back by the
    // committing writer before it passes the turn on, so that the next writer starts the log
    // again: often enough to keep the log, and the reads that search it, within a few times the
    // engine's own size; seldom enough that most commits still pass the turn on at once.
    static constexpr qint64 kLogLimitTimes = 4;

    // Called by the engine after every commit of the connection on a database in WAL mode, once
    // the commit is written and its write lock released; an error it answers becomes the error of
    // the statement that committed (the commit stays made). `pages` is the length of the log.
    static int onCommit(void* self, sqlite3* handle, const char* name, int pages) {
        auto* me = static_cast<SQLiteCommitFlush*>(self);
        const bool due = me->checkpointPages_ > 0 && pages >= me->checkpointPages_;
        const bool beforeTurn = due && qint64(pages) >= kLogLimitTimes * me->checkpointPages_;
        bool ok = false;
        // Nothing may be thrown through the engine.
        try {
            // Passive, it waits for no reader, and what it answers is not the commit's: a log it
            // could not copy back whole is copied again at the next commit.
            if (beforeTurn) {
                std::lock_guard<std::mutex> guard(me->group_->checkpointLock());
                sqlite3_wal_checkpoint_v2(handle, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            }
            if (me->committed_)
                me->committed_();
            // An attached database is a file of its own: flushed alone.
            ok = qstrcmp(name, "main") == 0 ? me->group_->awaitFlush([&] { return syncLog(handle, name); })
                                            : syncLog(handle, name);
            // What the engine's own hook, replaced by this one, does at every commit; left out while
            // another connection of the process is at it, as the engine would refuse it then.
            if (ok && due && !beforeTurn) {
                std::unique_lock<std::mutex> guard(me->group_->checkpointLock(), std::try_to_lock);
                if (guard.owns_lock())
                    sqlite3_wal_checkpoint_v2(handle, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            }
        } catch (...) {
            ok = false;
        }
        me->unflushed_ = !ok;
        return ok ? SQLITE_OK : SQLITE_IOERR_FSYNC;
    }
    // The sync the engine runs at a commit when it flushes the log itself, through the
    // connection's own handle on the log: it reaches every write of every connection to the file.
    static bool syncLog(sqlite3* handle, const char* name) {
        sqlite3_file* log = nullptr;
        if (sqlite3_file_control(handle, name, SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log ||
            !log->pMethods)
            return false;
        return log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) == SQLITE_OK;
    }

    sqlite3* handle_;
    std::shared_ptr<ASFlushGroup> group_;
    int checkpointPages_;
    std::function<void()> committed_;
    bool unflushed_ = false;
};

// The first column of the first row of a statement without values, as text; empty when it fails.
QByteArray sqliteAnswer(sqlite3* handle, const char* text) {
    sqlite3_stmt* statement = nullptr;
    QByteArray answer;
    if (sqlite3_prepare_v2(handle, text, -1, &statement, nullptr) == SQLITE_OK && statement &&
        sqlite3_step(statement) == SQLITE_ROW)
        answer = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return answer;
}

} // namespace

std::unique_ptr<ASCommitFlush> ASDialect::commitFlush(const QSqlDatabase& db, std::function<void()> committed) const {
    sqlite3* handle = engine_ == SQLite ? sqliteHandle(db) : nullptr;
    if (!handle || sqliteAnswer(handle, "PRAGMA journal_mode").toLower() != "wal")
        return nullptr;
    // Synced alone, a commit pads its log to a whole sector where a later write could damage the
    // bytes beside it at a power loss; without its own sync there is no such padding.
    int powerSafe = -1;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_POWERSAFE_OVERWRITE, &powerSafe) != SQLITE_OK ||
        powerSafe != 1)
        return nullptr;
    // The group is the file's: its device and node, looked up by the name the engine opened and
    // checked to be the file the connection holds (a file replaced under that name is another).
    const char* name = sqlite3_db_filename(handle, "main");
    struct stat file {};
    int moved = 1;
    if (!name || !*name || ::stat(name, &file) != 0 ||
        sqlite3_file_control(handle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved)
        return nullptr;
    // Read before the hook is replaced, which then reads 0.
    const int checkpointPages = sqliteAnswer(handle, "PRAGMA wal_autocheckpoint").toInt();
    if (sqlite3_exec(handle, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK)
        return nullptr;
    const QString key = QStringLiteral("%1:%2").arg(quint64(file.st_dev)).arg(quint64(file.st_ino));
    return std::make_unique<SQLiteCommitFlush>(handle, ASFlushGroup::of(key), checkpointPages, std::move(committed));
}

bool ASDialect::transactionOpen(const QSqlDatabase& db) const {
    sqlite3* handle = engine_ == SQLite ? sqliteHandle(db) : nullptr;
    return !handle || sqlite3_get_autocommit(handle) == 0;
}

std::unique_ptr<ASEngineReads> ASDialect::engineReads(const QSqlDatabase& db) const {
    sqlite3* handle = engine_ == SQLite ? sqliteHandle(db) : nullptr;
    if (!handle)
        return nullptr;
    return std::make_unique<SQLiteReads>(handle);
}

std::unique_ptr<ASControlStatements> ASDialect::controlStatements(const QSqlDatabase& db) const {
    sqlite3* handle = engine_ == SQLite ? sqliteHandle(db) : nullptr;
    if (!handle)
        return nullptr;
    return std::make_unique<SQLiteControlStatements>(handle);
}

std::unique_ptr<ASSchemaStamp> ASDialect::schemaStamp(const QSqlDatabase& db) const {
    sqlite3* handle = engine_ == SQLite ? sqliteHandle(db) : nullptr;
    if (!handle)
        return nullptr;
    return std::make_unique<SQLiteSchemaStamp>(handle);
}

bool ASDialect::mayChangeSchema(const QString& sql) {
    static const char* const plain[] = {"SELECT", "INSERT", "UPDATE", "DELETE",    "WITH",
                                        "VALUES", "BEGIN",  "COMMIT", "SAVEPOINT", "RELEASE"};
    const QStringView text = QStringView(sql).trimmed();
    qsizetype n = 0;
    while (n < text.size() && text[n].isLetter())
        ++n;
    const QStringView first = text.left(n);
    for (const char* word : plain)
        if (first.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

bool ASDialect::givesRows(const QSqlQuery& prepared) const {
    if (engine_ != SQLite)
        return false;
    sqlite3_stmt* statement = sqliteStatement(prepared);
    // Unknown: as if it gave rows, so that it is checked.
    return !statement || sqlite3_column_count(statement) > 0;
}

std::unique_ptr<ASEngineRows> ASDialect::engineRows(QSqlQuery& query) const {
    if (engine_ == PostgreSQL) {
        if (!utf8Client(query) || !resultHandle<PGresult>(query, "pg_result*"))
            return nullptr;
        return std::make_unique<PostgreSQLRows>(query);
    }
    // The driver has stepped the statement to the query's current row, and reads no further
    // until the query moves: from here the statement steps on under this reader.
    sqlite3_stmt* statement = sqliteStatement(query);
    if (!statement)
        return nullptr;
    return std::make_unique<SQLiteRows>(statement);
}

void ASDialect::installDeadline(const QSqlDatabase& db, const std::atomic<qint64>* deadline) const {
    // PostgreSQL has the deployment's statement_timeout of the session set-up.
    if (sqlite3* handle = engine_ == SQLite ? sqliteHandle(db) : nullptr)
        sqlite3_progress_handler(handle, 1000, &sqliteProgress, const_cast<void*>(static_cast<const void*>(deadline)));
}

qint64 ASDialect::deadlineClock() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString ASDialect::beginStatement(bool serializable) const {
    // Concurrent batches on one SQLite file queue for the write lock at their start
    // instead of failing half-way when a read lock cannot be upgraded.
    if (engine_ == SQLite)
        return QStringLiteral("BEGIN IMMEDIATE");
    return serializable ? QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE") : QStringLiteral("BEGIN");
}

QString ASDialect::beginReadStatement(bool serializable) const {
    return engine_ == SQLite ? QStringLiteral("BEGIN DEFERRED") : beginStatement(serializable);
}

bool ASDialect::isLostWriteRace(const QSqlError& error) const {
    if (engine_ != SQLite)
        return false;
    // SQLITE_BUSY and its extended forms (the snapshot one among them).
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok && (code & 0xff) == SQLITE_BUSY;
}

QString ASDialect::writerQueueKey(const QString& connectionText) const {
    if (engine_ != SQLite)
        return QString();
    const QString file = databaseFileOf(connectionText);
    // Each connection to memory has a database of its own.
    if (file.isEmpty() || isInMemory(file))
        return QString();
    const QFileInfo info(file);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

QString ASDialect::procedureCallStatement(const QString& name) const {
    if (!isValidName(name.trimmed()))
        throw Exception(QStringLiteral("错误的数据库对象名称:") + name.trimmed());
    // Unquoted, as the creating statement names it: the server folds it the same way.
    return QStringLiteral("select ") + name.trimmed() + QStringLiteral("(?)");
}

QString ASDialect::lockTableStatement(const QString& table) const {
    // SQLite batches begin IMMEDIATE: no other writer until this transaction ends.
    return engine_ == SQLite ? QString() : QStringLiteral("lock table %1 in exclusive mode").arg(quoteName(table));
}

QString ASDialect::insertUnlessKeyExistsStatement(const QString& table, const QStringList& columns) const {
    QStringList names;
    for (const QString& column : columns)
        names << quoteName(column);
    const QString into = quoteName(table) + QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
                         QStringLiteral(") values (") + QStringList(columns.size(), QStringLiteral("?")).join(", ") +
                         QLatin1Char(')');
    if (engine_ == SQLite)
        return QStringLiteral("insert or ignore into ") + into;
    return QStringLiteral("insert into ") + into + QStringLiteral(" on conflict do nothing");
}

bool ASDialect::onlyReads(const ASSQLTokens& statement) {
    if (statement.isEmpty() || !statement.front().isWord("select"))
        return false;
    // Words that stand before a parenthesis without calling anything.
    static const char* const keywords[] = {
        "select", "from",   "where",  "and",      "or",    "not",    "in",        "exists", "on",      "join",
        "as",     "any",    "all",    "some",     "union", "except", "intersect", "when",   "then",    "else",
        "case",   "by",     "having", "distinct", "over",  "filter", "is",        "like",   "between", "values",
        "limit",  "offset", "end",    "asc",      "desc",  "null",   "within"};
    // Functions of the engine that read their arguments and change nothing.
    static const char* const functions[] = {"count",        "sum",
                                            "min",          "max",
                                            "avg",          "coalesce",
                                            "nullif",       "cast",
                                            "upper",        "lower",
                                            "trim",         "ltrim",
                                            "rtrim",        "btrim",
                                            "substr",       "substring",
                                            "length",       "char_length",
                                            "replace",      "concat",
                                            "round",        "abs",
                                            "floor",        "ceil",
                                            "ceiling",      "trunc",
                                            "mod",          "power",
                                            "sign",         "greatest",
                                            "least",        "position",
                                            "strpos",       "lpad",
                                            "rpad",         "left",
                                            "right",        "to_char",
                                            "to_number",    "to_date",
                                            "to_timestamp", "date_trunc",
                                            "date_part",    "extract",
                                            "now",          "clock_timestamp",
                                            "timestamp",    "numeric",
                                            "decimal",      "varchar",
                                            "char",         "row_number",
                                            "rank",         "dense_rank",
                                            "string_agg",   "array_agg",
                                            "datetime",     "date",
                                            "time",         "ifnull",
                                            "instr",        "julianday",
                                            "strftime",     "typeof",
                                            "random"};
    static const char* const locksOrFills[] = {"into", "for"};
    for (qsizetype i = 0; i < statement.size(); ++i) {
        const ASSQLToken& t = statement[i];
        // INTO fills a table, FOR locks rows (or, in a substring, is taken as locking all the same).
        if (t.isAnyWord(locksOrFills))
            return false;
        const bool call = i + 1 < statement.size() && statement[i + 1].isPunct("(");
        if (!call)
            continue;
        if (t.kind == ASSQLToken::QuotedName)
            return false;
        if (t.kind == ASSQLToken::Word && !t.isAnyWord(keywords) && !t.isAnyWord(functions))
            return false;
    }
    return true;
}

bool ASDialect::isStalePlan(const QSqlError& error) const {
    // "cached plan must not change result type": a table of the statement changed its columns.
    return engine_ == PostgreSQL && error.nativeErrorCode() == QLatin1String("0A000");
}

bool ASDialect::failureDoomsTransaction() const {
    return engine_ == PostgreSQL;
}

QString ASDialect::savepoint(const QString& name) {
    return QStringLiteral("SAVEPOINT ") + name;
}

QString ASDialect::releaseSavepoint(const QString& name) {
    return QStringLiteral("RELEASE SAVEPOINT ") + name;
}

QString ASDialect::rollbackToSavepoint(const QString& name) {
    return QStringLiteral("ROLLBACK TO SAVEPOINT ") + name;
}

QString ASDialect::schemaScript() const {
    return engine_ == PostgreSQL ? QStringLiteral("postgresql.sql") : QStringLiteral("sqlite.sql");
}

QStringList ASDialect::databaseFiles(const QString& connectionText) const {
    if (engine_ != SQLite)
        return {};
    const QString file = databaseFileOf(connectionText);
    return {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")};
}

QString ASDialect::maintenanceConnectionText(const QString& connectionText) const {
    QStringList items;
    for (const QString& raw : connectionText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString item = raw.trimmed();
        if (item.section(QLatin1Char('='), 0, 0).compare(QLatin1String("Database"), Qt::CaseInsensitive) != 0)
            items.append(item);
    }
    items.append(QStringLiteral("Database=postgres"));
    return items.join(QLatin1Char(';'));
}

QString ASDialect::databaseCountStatement() const {
    return QStringLiteral("select count(*) from pg_database where datname = ?");
}

QString ASDialect::dropDatabaseStatement(const QString& name) const {
    return QStringLiteral("DROP DATABASE ") + quoteName(name) + QStringLiteral(" WITH (FORCE)");
}

QString ASDialect::createDatabaseStatement(const QString& name) const {
    return QStringLiteral("CREATE DATABASE ") + quoteName(name);
}

ASSQLTokens ASDialect::nowTokens() const {
    return lex(engine_ == SQLite ? QStringLiteral("datetime('now','localtime')")
                                 : QStringLiteral("CAST(date_trunc('second', clock_timestamp()) AS timestamp(0))"));
}

ASSQLTokens ASDialect::convertTokens(const QString& typeText, const ASSQLTokens& expr, const QString& style) const {
    const QString type = typeText.simplified().toLower();
    static const QRegularExpression typeRe(
        QStringLiteral("^([a-z ]+?)\\s*(?:\\(\\s*(\\d+|max)\\s*(?:,\\s*(\\d+)\\s*)?\\))?$"));
    const auto m = typeRe.match(type);
    const QString base = m.hasMatch() ? m.captured(1).trimmed() : type;
    const int len =
        m.hasMatch() && !m.captured(2).isEmpty() && m.captured(2) != QLatin1String("max") ? m.captured(2).toInt() : 0;
    const bool textType =
        base.contains(QLatin1String("char")) || base == QLatin1String("text") || base == QLatin1String("ntext");
    ASSQLTokens out;
    bool okStyle = false;
    const int styleNo = style.toInt(&okStyle);
    const StyleForm* sf = nullptr;
    if (okStyle)
        for (const StyleForm& f : kStyles)
            if (f.style == styleNo)
                sf = &f;
    if (sf && textType) {
        const QString pattern = QLatin1String(engine_ == SQLite ? sf->sqlite : sf->pg);
        const int natural = engine_ == SQLite ? QString::fromLatin1(sf->pg).size() : pattern.size();
        const bool cut = len > 0 && len < natural;
        if (engine_ == SQLite) {
            out = lex(QString(cut ? "substr(" : "") + "strftime(" + quoteLiteral(pattern) + ",");
            append(out, expr, QStringLiteral(" "));
            out.append(lex(QStringLiteral(")") + (cut ? QStringLiteral(",1,%1)").arg(len) : QString()), QString()));
        } else {
            out = lex(QString(cut ? "substr(" : "") + "to_char(CAST(");
            append(out, expr, QString());
            out.append(lex(QStringLiteral(" AS timestamp),") + quoteLiteral(pattern) + QStringLiteral(")") +
                               (cut ? QStringLiteral(",1,%1)").arg(len) : QString()),
                           QString()));
        }
        return out;
    }
    // A date written in a style (CONVERT(datetime, '2024.01.05', 102)) is read in that style and
    // given as the engines keep date-times.
    if (sf && !textType && (base.contains(QLatin1String("date")) || base.contains(QLatin1String("time"))) &&
        expr.size() == 1 && expr.first().kind == ASSQLToken::String) {
        QString qtPattern = QLatin1String(sf->sqlite);
        qtPattern.replace(QLatin1String("%Y"), QLatin1String("yyyy"))
            .replace(QLatin1String("%m"), QLatin1String("MM"))
            .replace(QLatin1String("%d"), QLatin1String("dd"))
            .replace(QLatin1String("%H"), QLatin1String("HH"))
            .replace(QLatin1String("%M"), QLatin1String("mm"))
            .replace(QLatin1String("%S"), QLatin1String("ss"))
            .replace(QLatin1String("%f"), QLatin1String("ss.zzz"));
        const QString value = stripLiteral(expr.first().text).trimmed();
        QDateTime at = QDateTime::fromString(value, qtPattern);
        if (!at.isValid())
            at = QDateTime(QDate::fromString(value, qtPattern), QTime(0, 0));
        if (at.isValid()) {
            const QString iso = quoteLiteral(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            return lex(engine_ == SQLite ? iso : QStringLiteral("CAST(") + iso + QStringLiteral(" AS timestamp(0))"));
        }
    }
    QString target;
    if (engine_ == SQLite) {
        if (textType || base.contains(QLatin1String("date")) || base.contains(QLatin1String("time")))
            target = QStringLiteral("TEXT");
        else if (base.contains(QLatin1String("int")) || base == QLatin1String("bit"))
            target = QStringLiteral("INTEGER");
        else
            target = QStringLiteral("REAL");
    } else {
        if (textType)
            target = len > 0 ? QStringLiteral("varchar(%1)").arg(len) : QStringLiteral("text");
        else if (base == QLatin1String("tinyint") || base == QLatin1String("smallint"))
            target = QStringLiteral("smallint");
        else if (base == QLatin1String("bigint"))
            target = QStringLiteral("bigint");
        else if (base.contains(QLatin1String("int")) || base == QLatin1String("bit"))
            target = QStringLiteral("integer");
        else if (base == QLatin1String("decimal") || base == QLatin1String("numeric"))
            target = m.hasMatch() && !m.captured(3).isEmpty()
                         ? QStringLiteral("numeric(%1,%2)").arg(m.captured(2), m.captured(3))
                         : QStringLiteral("numeric");
        else if (base == QLatin1String("money"))
            target = QStringLiteral("numeric(19,4)");
        else if (base == QLatin1String("float"))
            target = QStringLiteral("double precision");
        else if (base == QLatin1String("real"))
            target = QStringLiteral("real");
        else if (base == QLatin1String("date"))
            target = QStringLiteral("date");
        else if (base.contains(QLatin1String("date")) || base.contains(QLatin1String("time")))
            target = QStringLiteral("timestamp(0)");
        else
            target = QStringLiteral("text");
    }
    out = lex(QStringLiteral("CAST("));
    append(out, expr, QString());
    out.append(lex(QStringLiteral(" AS ") + target + QStringLiteral(")"), QString()));
    return out;
}

ASSQLTokens ASDialect::rewriteTokens(const ASSQLTokens& in) const {
    ASSQLTokens out;
    QString carry; // white space of tokens dropped, given to the next token written
    auto at = [&](qsizetype i) -> const ASSQLToken* { return i < in.size() ? &in[i] : nullptr; };
    auto put = [&](ASSQLToken t) {
        if (!carry.isEmpty() && t.space.isEmpty())
            t.space = carry;
        carry.clear();
        out.append(t);
    };
    auto putAll = [&](ASSQLTokens ts, const QString& space) {
        if (!ts.isEmpty()) {
            ts.first().space = space.isEmpty() ? carry : space;
            carry.clear();
        }
        out.append(ts);
    };
    for (qsizetype i = 0; i < in.size(); ++i) {
        const ASSQLToken& t = in[i];
        const ASSQLToken* n1 = at(i + 1);
        const ASSQLToken* n2 = at(i + 2);
        const bool call = n1 && n1->isPunct("(");
        if (t.kind == ASSQLToken::Word) {
            if (t.isWord("getdate") && call && n2 && n2->isPunct(")")) {
                putAll(nowTokens(), t.space);
                i += 2;
                continue;
            }
            if ((t.isWord("sysdate") || t.isWord("systimestamp")) && !call) {
                putAll(nowTokens(), t.space);
                continue;
            }
            if ((t.isWord("isnull") || t.isWord("nvl")) && call) {
                ASSQLToken r = t;
                r.text = engine_ == SQLite ? QStringLiteral("ifnull") : QStringLiteral("coalesce");
                put(r);
                continue;
            }
            // The server trims numbers too: the argument is given as text.
            if ((t.isWord("rtrim") || t.isWord("ltrim")) && call && engine_ == PostgreSQL) {
                const qsizetype close = matchClose(in, i + 1);
                const QList<ASSQLTokens> args = close > 0 ? splitArgs(in, i + 1, close) : QList<ASSQLTokens>();
                if (args.size() == 1) {
                    ASSQLTokens r = lex(t.text + QStringLiteral("(CAST("));
                    append(r, rewriteTokens(args[0]), QString());
                    r.append(lex(QStringLiteral("AS text))")));
                    putAll(r, t.space);
                    i = close;
                    continue;
                }
            }
            if (t.isWord("len") && call) {
                ASSQLToken r = t;
                r.text = QStringLiteral("length");
                put(r);
                continue;
            }
            if (t.isWord("N") && n1 && n1->kind == ASSQLToken::String && !n1->hasSpace()) {
                carry = t.space.isEmpty() ? carry : t.space;
                continue;
            }
            if (t.isWord("@@identity")) {
                putAll(lex(form(QStringLiteral("LASTID"))), t.space);
                continue;
            }
            if (t.isWord("scope_identity") && call && n2 && n2->isPunct(")")) {
                putAll(lex(form(QStringLiteral("LASTID"))), t.space);
                i += 2;
                continue;
            }
            if (t.text.startsWith(QLatin1Char('#'))) {
                ASSQLToken r = t;
                r.kind = ASSQLToken::QuotedName;
                r.text = QLatin1Char('"') + t.text.toLower() + QLatin1Char('"');
                put(r);
                continue;
            }
            if (n1 && n1->isPunct(".") && n2 && (n2->isWord("nextval") || n2->isWord("currval")) &&
                engine_ == PostgreSQL) {
                putAll(lex(n2->text.toLower() + QStringLiteral("(") + quoteLiteral(t.text.toLower()) +
                           QStringLiteral(")")),
                       t.space);
                i += 2;
                continue;
            }
            if (t.isWord("with") && call && n2 && n2->isWord("nolock") && at(i + 3) && at(i + 3)->isPunct(")")) {
                carry = t.space;
                i += 3;
                continue;
            }
            if (t.isWord("from") && n1 && n1->isWord("dual")) {
                carry = t.space;
                i += 1;
                continue;
            }
            if (t.isWord("convert") && call) {
                const qsizetype close = matchClose(in, i + 1);
                const QList<ASSQLTokens> args = close > 0 ? splitArgs(in, i + 1, close) : QList<ASSQLTokens>();
                if (args.size() == 2 || args.size() == 3) {
                    const QString type = ASSQLSplitter::render(args[0]).trimmed();
                    const QString style = args.size() == 3 ? ASSQLSplitter::render(args[2]).trimmed() : QString();
                    putAll(convertTokens(type, rewriteTokens(args[1]), style), t.space);
                    i = close;
                    continue;
                }
            }
            if (t.isWord("to_char") && call && engine_ == SQLite) {
                const qsizetype close = matchClose(in, i + 1);
                const QList<ASSQLTokens> args = close > 0 ? splitArgs(in, i + 1, close) : QList<ASSQLTokens>();
                if (args.size() == 2 && args[1].size() == 1 && args[1][0].kind == ASSQLToken::String) {
                    ASSQLTokens r =
                        lex(QStringLiteral("strftime(") +
                            quoteLiteral(oracleToStrftime(stripLiteral(args[1][0].text))) + QStringLiteral(","));
                    append(r, rewriteTokens(args[0]), QStringLiteral(" "));
                    r.append(lex(QStringLiteral(")"), QString()));
                    putAll(r, t.space);
                    i = close;
                    continue;
                }
            }
            if (t.isWord("sysobjects") && !(i > 0 && in[i - 1].isPunct("."))) {
                const QString sub =
                    engine_ == SQLite
                        ? QStringLiteral(
                              "(select name, case type when 'table' then 'U' when 'view' then 'V' when 'index' then "
                              "'I' when 'trigger' then 'TR' else type end as xtype, case type when 'table' then 'U' "
                              "when 'view' then 'V' when 'index' then 'I' when 'trigger' then 'TR' else type end as "
                              "type, rowid as id from sqlite_master union all select name, 'U', 'U', rowid from "
                              "sqlite_temp_master)")
                        : QStringLiteral(
                              "(select c.relname as name, case c.relkind when 'v' then 'V' when 'i' then 'I' when "
                              "'S' then 'SO' else 'U' end as xtype, case c.relkind when 'v' then 'V' when 'i' then "
                              "'I' when 'S' then 'SO' else 'U' end as type, cast(c.oid as bigint) as id from "
                              "pg_class c join pg_namespace ns on ns.oid = c.relnamespace where ns.nspname = any "
                              "(current_schemas(true)) union all select p.proname, 'P', 'P', cast(p.oid as bigint) "
                              "from pg_proc p join pg_namespace ns on ns.oid = p.pronamespace where ns.nspname = "
                              "any (current_schemas(false)))");
                putAll(lex(sub), t.space);
                if (!n1 || n1->kind != ASSQLToken::Word || isClauseWord(*n1))
                    out.append(lex(QStringLiteral("sysobjects")));
                continue;
            }
        }
        if (t.kind == ASSQLToken::QuotedName && t.text.startsWith(QLatin1Char('['))) {
            ASSQLToken r = t;
            r.text = QLatin1Char('"') +
                     t.text.mid(1, t.text.size() - 2).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                     QLatin1Char('"');
            put(r);
            continue;
        }
        put(t);
    }
    return out;
}

void ASDialect::rewriteSelectLists(ASSQLTokens& t) const {
    for (qsizetype s = 0; s < t.size(); ++s) {
        if (!t[s].isWord("select"))
            continue;
        qsizetype a = s + 1;
        while (a < t.size() && (t[a].isWord("distinct") || t[a].isWord("all")))
            ++a;
        if (a < t.size() && t[a].isWord("top") && a + 1 < t.size())
            a += 2;
        // Items of this list, up to the clause that ends it.
        QList<std::pair<qsizetype, qsizetype>> items;
        int depth = 0;
        qsizetype b = a, itemStart = a;
        for (; b < t.size(); ++b) {
            if (t[b].isPunct("("))
                ++depth;
            else if (t[b].isPunct(")")) {
                if (depth == 0)
                    break;
                --depth;
            }
            if (depth == 0 && (endsSelectList(t[b]) || t[b].isPunct(";")))
                break;
            if (depth == 0 && t[b].isPunct(",")) {
                items.append({itemStart, b});
                itemStart = b + 1;
            }
        }
        items.append({itemStart, b});
        auto aliasForm = [&](qsizetype from, qsizetype to) {
            return to - from >= 3 &&
                   ((t[from].kind == ASSQLToken::Word && !isClauseWord(t[from]) && !t[from].isWord("case") &&
                     !t[from].isWord("not")) ||
                    t[from].kind == ASSQLToken::QuotedName || t[from].kind == ASSQLToken::String) &&
                   t[from + 1].isPunct("=");
        };
        // As a rule no item is written "alias = expression": the list stays as it is.
        if (std::none_of(items.cbegin(), items.cend(),
                         [&](const auto& item) { return aliasForm(item.first, item.second); }))
            continue;
        ASSQLTokens rebuilt;
        bool changed = false;
        for (qsizetype k = 0; k < items.size(); ++k) {
            const auto [from, to] = items[k];
            if (k > 0)
                rebuilt.append(t[from - 1]); // the comma
            if (!aliasForm(from, to)) {
                rebuilt.append(t.mid(from, to - from));
                continue;
            }
            changed = true;
            ASSQLTokens expr = t.mid(from + 2, to - from - 2);
            expr.first().space = t[from].space.isEmpty() ? QStringLiteral(" ") : t[from].space;
            rebuilt.append(expr);
            QString alias = t[from].text;
            if (t[from].kind == ASSQLToken::String)
                alias = QLatin1Char('"') + stripLiteral(alias).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                        QLatin1Char('"');
            else if (t[from].kind == ASSQLToken::Word && engine_ == PostgreSQL)
                alias = alias.toLower();
            rebuilt.append(lex(QStringLiteral("AS ") + alias));
        }
        if (changed) {
            t.remove(a, b - a);
            for (qsizetype k = 0; k < rebuilt.size(); ++k)
                t.insert(a + k, rebuilt[k]);
        }
    }
}

void ASDialect::rewriteStatementForms(ASSQLTokens& t) const {
    if (t.isEmpty())
        return;
    // IF NOT EXISTS (q) INSERT INTO x [(cols)] VALUES (v)  ->  INSERT INTO x [(cols)] SELECT v WHERE NOT EXISTS (q)
    if (t.size() > 6 && t[0].isWord("if") && t[1].isWord("not") && t[2].isWord("exists") && t[3].isPunct("(")) {
        const qsizetype c = matchClose(t, 3);
        if (c > 0 && c + 1 < t.size() && t[c + 1].isWord("insert")) {
            qsizetype v = -1;
            int depth = 0;
            for (qsizetype i = c + 1; i < t.size(); ++i) {
                if (t[i].isPunct("("))
                    ++depth;
                else if (t[i].isPunct(")"))
                    --depth;
                else if (depth == 0 && t[i].isWord("values")) {
                    v = i;
                    break;
                }
            }
            if (v > 0 && v + 1 < t.size() && t[v + 1].isPunct("(") && matchClose(t, v + 1) == t.size() - 1) {
                ASSQLTokens r = t.mid(c + 1, v - c - 1);
                r.first().space.clear();
                r.append(lex(QStringLiteral("SELECT")));
                ASSQLTokens vals = t.mid(v + 2, t.size() - v - 3);
                append(r, vals, QStringLiteral(" "));
                r.append(lex(QStringLiteral("WHERE NOT EXISTS")));
                append(r, t.mid(3, c - 2), QStringLiteral(" "));
                t = r;
            }
        }
    }
    // CREATE TABLE #x  ->  CREATE TEMP TABLE "#x"
    if (t.size() > 2 && t[0].isWord("create") && t[1].isWord("table") && t[2].kind == ASSQLToken::QuotedName &&
        t[2].text.startsWith(QLatin1String("\"#")))
        t.insert(1, lex(QStringLiteral("TEMP")).first());
    // CREATE TABLE x (id integer identity[(seed, step)] primary key, ...): SQLite numbers an
    // "integer primary key" by itself; PostgreSQL takes its standard identity column.
    if (t.size() > 2 && t[0].isWord("create") && t[1].isWord("table")) {
        for (qsizetype i = 2; i < t.size(); ++i) {
            if (!t[i].isWord("identity") || t[i - 1].isWord("as"))
                continue;
            qsizetype end = i + 1;
            if (end < t.size() && t[end].isPunct("(")) {
                const qsizetype close = matchClose(t, end);
                if (close > 0)
                    end = close + 1;
            }
            const QString space = t[i].space;
            t.remove(i, end - i);
            if (engine_ == PostgreSQL) {
                ASSQLTokens form = lex(QStringLiteral("generated by default as identity"));
                form.first().space = space;
                for (qsizetype k = 0; k < form.size(); ++k)
                    t.insert(i + k, form[k]);
                i += form.size() - 1;
            } else {
                --i;
            }
        }
    }
    // The column type datetime is the server's timestamp to the second (the file engine takes
    // any type name).
    if (engine_ == PostgreSQL && t.size() > 2 && t[0].isWord("create") &&
        (t[1].isWord("table") || t[2].isWord("table")))
        for (ASSQLToken& c : t)
            if (c.isWord("datetime") || c.isWord("smalldatetime"))
                c.text = QStringLiteral("timestamp(0)");
    if (!t[0].isWord("select"))
        return;
    // SELECT TOP n ...  ->  SELECT ... LIMIT n
    qsizetype p = 1;
    while (p < t.size() && (t[p].isWord("distinct") || t[p].isWord("all")))
        ++p;
    if (p + 1 < t.size() && t[p].isWord("top") && t[p + 1].kind == ASSQLToken::Number) {
        const QString n = t[p + 1].text;
        t.remove(p, 2);
        t.append(lex(QStringLiteral("LIMIT ") + n));
    }
    // SELECT list INTO target FROM ...  ->  CREATE [TEMP] TABLE target AS SELECT list FROM ...
    int depth = 0;
    for (qsizetype i = 1; i < t.size(); ++i) {
        if (t[i].isPunct("("))
            ++depth;
        else if (t[i].isPunct(")"))
            --depth;
        if (depth != 0)
            continue;
        if (t[i].isWord("from"))
            break;
        if (t[i].isWord("into") && i + 1 < t.size()) {
            qsizetype e = i + 2;
            while (e + 1 < t.size() && t[e].isPunct("."))
                e += 2;
            ASSQLTokens target = t.mid(i + 1, e - i - 1);
            const bool temp =
                target.first().kind == ASSQLToken::QuotedName && target.first().text.startsWith(QLatin1String("\"#"));
            t.remove(i, e - i);
            ASSQLTokens head =
                lex(temp ? QStringLiteral("CREATE TEMP TABLE") : QStringLiteral("CREATE TABLE"), QString());
            append(head, target, QStringLiteral(" "));
            head.append(lex(QStringLiteral("AS")));
            t.first().space = QStringLiteral(" ");
            t = head + t;
            break;
        }
    }
}

namespace {

// Index of the "(" that the ")" at `close` ends; -1 when there is none.
qsizetype matchOpen(const ASSQLTokens& t, qsizetype close) {
    int depth = 0;
    for (qsizetype i = close; i >= 0; --i) {
        if (t[i].isPunct(")"))
            ++depth;
        else if (t[i].isPunct("(") && --depth == 0)
            return i;
    }
    return -1;
}

bool endsOperand(const ASSQLToken& t) {
    return t.isPunct(")") || t.kind == ASSQLToken::String || t.kind == ASSQLToken::Number ||
           t.kind == ASSQLToken::QuotedName || t.kind == ASSQLToken::Param ||
           (t.kind == ASSQLToken::Word && !isClauseWord(t) && !t.isWord("select") && !t.isWord("case") &&
            !t.isWord("when") && !t.isWord("then") && !t.isWord("else") && !t.isWord("not") && !t.isWord("is"));
}

// Whether the operand [from, to] is text for certain: a literal, a text function's value or a
// cast to a character type.
bool textOperand(const ASSQLTokens& t, qsizetype from, qsizetype to) {
    if (from == to)
        return t[from].kind == ASSQLToken::String;
    static const char* const textFunctions[] = {"rtrim",  "ltrim",     "trim",    "upper",    "lower",
                                                "substr", "substring", "replace", "strftime", "to_char"};
    if (t[from].isAnyWord(textFunctions) && from + 1 <= to && t[from + 1].isPunct("("))
        return true;
    if (t[from].isWord("cast") && to - from >= 4) {
        for (qsizetype i = to - 1; i > from; --i)
            if (t[i].isWord("as"))
                return i + 1 < to &&
                       (t[i + 1].text.contains(QLatin1String("char"), Qt::CaseInsensitive) || t[i + 1].isWord("text"));
    }
    return false;
}

} // namespace

// "a + b" joins texts on the server the statements were written for; the engines here add
// numbers with "+" and join texts with "||". A chain of "+" with an operand that is text for
// certain joins texts, so each of its "+" becomes "||".
void ASDialect::rewriteConcatenation(ASSQLTokens& t) {
    struct Plus {
        qsizetype at, leftStart, rightEnd;
        bool text;
    };
    QList<Plus> pluses;
    for (qsizetype i = 1; i + 1 < t.size(); ++i) {
        if (!t[i].isPunct("+") || !endsOperand(t[i - 1]))
            continue;
        qsizetype l = i - 1;
        if (t[l].isPunct(")")) {
            l = matchOpen(t, l);
            if (l < 0)
                continue;
            if (l > 0 && t[l - 1].kind == ASSQLToken::Word && !isClauseWord(t[l - 1]))
                --l;
        }
        while (l >= 2 && t[l - 1].isPunct(".") && t[l - 2].kind != ASSQLToken::Punct)
            l -= 2;
        qsizetype r = i + 1;
        if (t[r].kind == ASSQLToken::Word && r + 1 < t.size() && t[r + 1].isPunct("(")) {
            r = matchClose(t, r + 1);
        } else if (t[r].isPunct("(")) {
            r = matchClose(t, r);
        } else {
            while (r + 2 < t.size() && t[r + 1].isPunct(".") && t[r + 2].kind != ASSQLToken::Punct)
                r += 2;
        }
        if (r < 0)
            continue;
        pluses.append({i, l, r, textOperand(t, l, i - 1) || textOperand(t, i + 1, r)});
    }
    // A chain: the right operand of one "+" ends right before the next "+".
    for (qsizetype a = 0; a < pluses.size();) {
        qsizetype b = a;
        bool text = pluses[a].text;
        while (b + 1 < pluses.size() && pluses[b].rightEnd + 1 == pluses[b + 1].at) {
            ++b;
            text = text || pluses[b].text;
        }
        if (text)
            for (qsizetype k = a; k <= b; ++k)
                t[pluses[k].at].text = QStringLiteral("||");
        a = b + 1;
    }
}

ASSQLTokens ASDialect::rewrite(const ASSQLTokens& statement) const {
    ASSQLTokens t = rewriteTokens(statement);
    rewriteSelectLists(t);
    rewriteStatementForms(t);
    rewriteConcatenation(t);
    return t;
}

QString ASDialect::rewrite(const QString& sql) const {
    QStringList parts;
    for (const ASSQLTokens& st : ASSQLSplitter::splitStatements(ASSQLSplitter::tokenize(sql)))
        parts.append(ASSQLSplitter::render(rewrite(st)).trimmed());
    return parts.join(QStringLiteral(";\n"));
}

// ---- catalogue and write-back ----

QString ASDialect::catalogueStatement(Catalogue which) const {
    if (engine_ == SQLite) {
        if (which == Catalogue::Columns)
            return QStringLiteral(
                "select name, case when \"notnull\" <> 0 or pk > 0 then 1 else 0 end, type from pragma_table_info(?) "
                "order by cid");
        return QStringLiteral(
            "select upper(t.n) || '_' || (select group_concat(upper(g.\"from\"), '_') from "
            "pragma_foreign_key_list(t.n) g where g.id = f.id) || '_FKEY', f.\"from\", f.\"table\", "
            "coalesce(f.\"to\", (select r.name from pragma_table_info(f.\"table\") r where r.pk = f.seq + 1)), "
            "(select case when p.\"notnull\" <> 0 or p.pk > 0 then 1 else 0 end from pragma_table_info(t.n) p "
            "where p.name = f.\"from\") from (select ? as n) t, pragma_foreign_key_list(t.n) f order by 1, f.seq");
    }
    if (which == Catalogue::Columns)
        return QStringLiteral(
            "select upper(a.attname), case when a.attnotnull then 1 else 0 end, format_type(a.atttypid, a.atttypmod) "
            "from pg_attribute a join pg_class c on c.oid = a.attrelid where upper(rtrim(c.relname)) = upper(?) and "
            "pg_table_is_visible(c.oid) and a.attnum > 0 and not a.attisdropped order by a.attnum");
    return QStringLiteral(
        "select upper(con.conname), upper(a.attname), upper(rc.relname), upper(ra.attname), case when a.attnotnull "
        "then 1 else 0 end from pg_constraint con join pg_class c on c.oid = con.conrelid join pg_class rc on rc.oid "
        "= con.confrelid join lateral unnest(con.conkey, con.confkey) with ordinality as k(col, refcol, pos) on true "
        "join pg_attribute a on a.attrelid = con.conrelid and a.attnum = k.col join pg_attribute ra on ra.attrelid = "
        "con.confrelid and ra.attnum = k.refcol where con.contype = 'f' and upper(rtrim(c.relname)) = upper(?) and "
        "pg_table_is_visible(c.oid) order by 1, k.pos");
}

QString ASDialect::tableListStatement() const {
    if (engine_ == SQLite)
        return QStringLiteral("select name from sqlite_master where type = 'table' and name not like 'sqlite\\_%' "
                              "escape '\\' order by name");
    return QStringLiteral("select upper(table_name) from information_schema.tables where table_schema = "
                          "current_schema() and table_type = 'BASE TABLE' order by 1");
}

namespace {

QString fromC(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

QList<ASDialect::ColumnOrigin> ASDialect::columnOrigins(const QSqlDatabase& db, const QSqlQuery& query) const {
    QList<ColumnOrigin> origins;
    if (engine_ == SQLite) {
        // Needs a library built with column metadata (Debian's is).
        sqlite3_stmt* stmt = sqliteStatement(query);
        if (!stmt)
            return origins;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            ColumnOrigin o{fromC(sqlite3_column_table_name(stmt, i)), fromC(sqlite3_column_origin_name(stmt, i)),
                           fromC(sqlite3_column_decltype(stmt, i))};
            if (o.table.isEmpty() || o.column.isEmpty())
                o = ColumnOrigin();
            origins.append(o);
        }
        return origins;
    }
    PGresult* res = resultHandle<PGresult>(query, "pg_result*");
    if (!res)
        return origins;
    for (int i = 0; i < PQnfields(res); ++i) {
        ColumnOrigin o;
        const Oid table = PQftable(res, i);
        const int column = PQftablecol(res, i);
        if (table != InvalidOid && column > 0) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("select upper(c.relname), upper(a.attname), format_type(a.atttypid, a.atttypmod) "
                                     "from pg_attribute a join pg_class c on c.oid = a.attrelid "
                                     "where a.attrelid = ? and a.attnum = ?"));
            q.addBindValue(qlonglong(table));
            q.addBindValue(column);
            if (q.exec() && q.next())
                o = ColumnOrigin{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
        }
        origins.append(o);
    }
    return origins;
}

QVFieldType ASDialect::fieldTypeOfDeclared(const QString& declared) {
    QString t = declared.simplified().toLower();
    const qsizetype paren = t.indexOf(QLatin1Char('('));
    const qsizetype close = t.indexOf(QLatin1Char(')'));
    if (paren >= 0)
        t = (t.left(paren) + (close > paren ? t.mid(close + 1) : QString())).simplified();
    for (const char* zone : {" without time zone", " with time zone"})
        if (t.endsWith(QLatin1String(zone)))
            t.chop(qsizetype(qstrlen(zone)));
    if (t.isEmpty())
        return QVFieldType::Unknown;
    static const std::pair<const char*, QVFieldType> types[] = {
        {"varchar", QVFieldType::String},
        {"character varying", QVFieldType::String},
        {"varchar2", QVFieldType::String},
        {"nvarchar", QVFieldType::WideString},
        {"nvarchar2", QVFieldType::WideString},
        {"char", QVFieldType::FixedChar},
        {"character", QVFieldType::FixedChar},
        {"bpchar", QVFieldType::FixedChar},
        {"nchar", QVFieldType::WideString},
        {"text", QVFieldType::Memo},
        {"clob", QVFieldType::Memo},
        {"ntext", QVFieldType::Memo},
        {"int", QVFieldType::Integer},
        {"integer", QVFieldType::Integer},
        {"int4", QVFieldType::Integer},
        {"mediumint", QVFieldType::Integer},
        {"serial", QVFieldType::AutoInc},
        {"smallint", QVFieldType::SmallInt},
        {"int2", QVFieldType::SmallInt},
        {"tinyint", QVFieldType::SmallInt},
        {"bigint", QVFieldType::LargeInt},
        {"int8", QVFieldType::LargeInt},
        {"bigserial", QVFieldType::LargeInt},
        {"bit", QVFieldType::Boolean},
        {"boolean", QVFieldType::Boolean},
        {"bool", QVFieldType::Boolean},
        {"float", QVFieldType::Float},
        {"float4", QVFieldType::Float},
        {"float8", QVFieldType::Float},
        {"real", QVFieldType::Float},
        {"double", QVFieldType::Float},
        {"double precision", QVFieldType::Float},
        {"money", QVFieldType::Currency},
        {"numeric", QVFieldType::BCD},
        {"decimal", QVFieldType::BCD},
        {"number", QVFieldType::BCD},
        {"date", QVFieldType::Date},
        {"time", QVFieldType::Time},
        {"datetime", QVFieldType::DateTime},
        {"datetime2", QVFieldType::DateTime},
        {"smalldatetime", QVFieldType::DateTime},
        {"timestamp", QVFieldType::DateTime},
        {"timestamptz", QVFieldType::DateTime},
        {"blob", QVFieldType::Blob},
        {"bytea", QVFieldType::Blob},
        {"image", QVFieldType::Blob},
        {"binary", QVFieldType::Blob},
        {"varbinary", QVFieldType::Blob},
    };
    for (const auto& [name, type] : types)
        if (t == QLatin1String(name))
            return type;
    return QVFieldType::String;
}

QString ASDialect::serverName(const QString& host) const {
    return engine_ == SQLite ? QStringLiteral("(LOCAL)") : host;
}

QString ASDialect::returningClause(const QString& column) const {
    return engine_ == PostgreSQL ? QStringLiteral(" RETURNING ") + quoteName(column) : QString();
}
