// The server's half of the dialect: its connection text, the probe and the lost connection, rows
// read straight from the driver's result, the catalogue, and the maintenance database through
// which databases are created.
#include "appserver/db/ASDialect.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASDialectEngines.h"
#include "platform/QVDateTime.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <QTimeZone>
#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <vector>

using ASDialectEngines::resultHandle;
using ASDialectEngines::utf16Of;

namespace {

// The libpq connection behind a driver of the QPSQL kind; null for any other.
PGconn* postgresHandle(const QSqlDriver* driver) {
    const QVariant h = driver ? driver->handle() : QVariant();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(h.data());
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

namespace ASDialectEngines::postgresql {

void configure(QSqlDatabase& db, const QString& connectionText) {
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

bool probe(const QSqlDatabase& db, QString& error) {
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT 1")))
        return true;
    error = ASDialect::errorText(q.lastError());
    return false;
}

std::unique_ptr<ASEngineRows> engineRows(QSqlQuery& query) {
    if (!utf8Client(query) || !resultHandle<PGresult>(query, "pg_result*"))
        return nullptr;
    return std::make_unique<PostgreSQLRows>(query);
}

QString catalogueStatement(Catalogue which) {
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

QString tableListStatement() {
    return QStringLiteral("select upper(table_name) from information_schema.tables where table_schema = "
                          "current_schema() and table_type = 'BASE TABLE' order by 1");
}

QList<ColumnOrigin> columnOrigins(const QSqlDatabase& db, const QSqlQuery& query) {
    QList<ColumnOrigin> origins;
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

} // namespace ASDialectEngines::postgresql

bool ASDialect::connectionLost(const QSqlDatabase& db) const {
    if (engine_ == SQLite)
        return false;
    const PGconn* connection = db.isValid() ? postgresHandle(db.driver()) : nullptr;
    return connection && PQstatus(connection) == CONNECTION_BAD;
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
