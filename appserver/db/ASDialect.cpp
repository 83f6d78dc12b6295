/*
 * Turns statements written in the SQL Server and Oracle manner into ones that SQLite or PostgreSQL
 * accepts, and gives the session, transaction, lock and type forms in which the two engines
 * differ. The member engine_ chooses the form almost everywhere; work on a live connection or the
 * catalogue goes to the sqlite and postgresql helpers. Text is split into statements and tokens,
 * and each statement passes through four rewriting steps in a fixed order, the later ones relying
 * on what the earlier ones wrote. The tokens are then rendered back to text.
 */
#include "appserver/db/ASDialect.h"

#include "appserver/db/ASDialectEngines.h"
#include "platform/Exception.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QTime>

#include <algorithm>
#include <chrono>
#include <utility>

// The table of forms that both engines share: the rewrite of a statement into the engine's form,
// names, what a statement may do, and the statements of transactions, locks and savepoints, each
// engine's form beside the other's. What an engine does with a connection of its own, its handle,
// its files and its catalogue, is in ASDialectSQLite.cpp and ASDialectPostgreSQL.cpp.

using ASDialectEngines::messageOf;
namespace sqlite = ASDialectEngines::sqlite;
namespace postgresql = ASDialectEngines::postgresql;

// Shortens an engine's message to its first line and puts the time-out text in place of SQLite's
// own word for it. The comparison is exact, so a longer message that merely contains "interrupted"
// stays as it is.
QString ASDialectEngines::messageOf(QString t) {
    const qsizetype nl = t.indexOf(QLatin1Char('\n'));
    // Greater than zero, not at least zero: a message that starts with a line break is kept whole
    // instead of becoming empty.
    if (nl > 0)
        t = t.left(nl).trimmed();
    // SQLite's answer when its progress handler stops a statement.
    if (t == QLatin1String("interrupted"))
        t = QStringLiteral("执行超时");
    return t;
}

namespace {

// Makes tokens from text written in this file. The tokenizer's white space before the first token
// is replaced by leadSpace, so a fragment put after other tokens does not run into them; pass an
// empty string where it must follow directly, as a closing parenthesis does.
ASSQLTokens lex(const QString& text, const QString& leadSpace = QStringLiteral(" ")) {
    ASSQLTokens t = ASSQLSplitter::tokenize(text);
    for (ASSQLToken& x : t)
        x.paramIndex = -1; // fragments of our own never carry values
    if (!t.isEmpty())
        t.first().space = leadSpace;
    return t;
}

// Takes part by value: the first token's spacing is changed in the copy, and the caller's tokens
// keep theirs.
void append(ASSQLTokens& out, ASSQLTokens part, const QString& leadSpace) {
    if (!part.isEmpty())
        part.first().space = leadSpace;
    out.append(part);
}

// The index open must be that of a "(", since the depth counts from there. Returns -1 when the
// parenthesis is not closed within t; callers then leave the statement's form alone.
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
        // Only a comma outside inner parentheses separates arguments: in convert(decimal(10,2), x)
        // the one within (10,2) stays in the first argument, and two arguments result.
        if (depth == 0 && t[i].isPunct(",")) {
            args.append(cur);
            cur.clear();
            continue;
        }
        cur.append(t[i]);
    }
    // Empty parentheses give no argument at all, but "(a,)" gives two, the second one empty, so
    // the count follows the commas.
    if (!cur.isEmpty() || !args.isEmpty())
        args.append(cur);
    return args;
}

// Words that can stand where an alias, a function name or an operand is looked for and are none of
// these. The sysobjects alias, the "alias = expression" test and the search for the operands of
// "+" all depend on this list.
bool isClauseWord(const ASSQLToken& t) {
    static const char* const words[] = {"WHERE", "JOIN",  "INNER", "LEFT",   "RIGHT",     "FULL",  "CROSS", "ON",
                                        "ORDER", "GROUP", "UNION", "HAVING", "EXCEPT",    "LIMIT", "SET",   "OUTER",
                                        "INTO",  "FROM",  "AND",   "OR",     "INTERSECT", "WITH",  "VALUES"};
    return t.isAnyWord(words);
}

// These words end a select list only outside parentheses; rewriteSelectLists keeps the depth, so
// the FROM in extract(year from d) does not count.
bool endsSelectList(const ASSQLToken& t) {
    static const char* const words[] = {"FROM",  "INTO",      "WHERE",  "GROUP", "ORDER", "HAVING",
                                        "UNION", "INTERSECT", "EXCEPT", "LIMIT", "FOR"};
    return t.isAnyWord(words);
}

// One date style in both engines' patterns. The pg pattern also serves as the measure of the
// text's length for SQLite, because "%Y" is two characters long but writes four.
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
    // The order matters: HH24 has to be tried before HH, or "HH24" would become "%H24". Letter
    // case is ignored.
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
        // Characters that start no known pattern, such as separators, are copied: "YYYY-MM-DD
        // HH24:MI" gives "%Y-%m-%d %H:%M".
        if (!hit)
            out += fmt[i++];
    }
    return out;
}

// Expects a whole literal with both its quotes, as the first and last characters are dropped
// unseen. Doubled quotes become single: 'it''s' gives it's.
QString stripLiteral(const QString& lit) {
    QString s = lit.mid(1, lit.size() - 2);
    return s.replace(QLatin1String("''"), QLatin1String("'"));
}

// The reverse of stripLiteral: doubles the quotes within the value and puts one at each end.
QString quoteLiteral(const QString& s) {
    QString q = s;
    return QLatin1Char('\'') + q.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

} // namespace

// Accepts the provider's name in any letter case and with white space around it. For an unknown
// name it returns false and leaves engine as the caller set it, so the result must be checked
// first.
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

// Gives the engine's expression for a key, and an empty string for a key it does not know. Both
// forms of LASTID speak of the current connection, so they must run on the one that made the
// insert; lastval() fails when that session has not yet drawn from a sequence.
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
        // A digit, "$" or "#" may follow but not begin a name: "a1" passes and "1a" does not.
        if (!letter && !(i > 0 && other))
            return false;
    }
    return true;
}

// Throws when the trimmed name is not valid. A valid name holds no double quote, so none needs
// doubling here, and no dot, so a qualified name like a.b is refused and its parts must be quoted
// one by one.
QString ASDialect::quoteName(const QString& name) const {
    const QString n = name.trimmed();
    if (!isValidName(n))
        throw Exception(QStringLiteral("错误的数据库对象名称:") + n);
    return QLatin1Char('"') + storedName(n) + QLatin1Char('"');
}

bool ASDialect::isMemo(const QSqlField& field) const {
    return engine_ == PostgreSQL && field.typeID() == 25; // 25: PostgreSQL's text type
}

// Needed because a quoted name is compared exactly on PostgreSQL: a table created as Orders is
// stored as orders, and "Orders" in quotes would not find it.
QString ASDialect::storedName(const QString& name) const {
    // PostgreSQL folds unquoted names to lower case, and the tables are created unquoted.
    return engine_ == PostgreSQL ? name.toLower() : name;
}

void ASDialect::configure(QSqlDatabase& db, const QString& connectionText) const {
    if (engine_ == SQLite)
        sqlite::configure(db, connectionText);
    else
        postgresql::configure(db, connectionText);
}

// The statements to run on a newly opened connection. WAL lets readers go on while another
// connection writes, and the busy timeout makes a blocked statement wait for the lock instead of
// failing at once. A time limit has an effect here only for PostgreSQL.
QStringList ASDialect::sessionSetup(int timeLimit) const {
    if (engine_ == SQLite)
        return {QStringLiteral("PRAGMA journal_mode=WAL"),
                QStringLiteral("PRAGMA busy_timeout=%1").arg(WriteLockWaitMs)};
    QStringList setup{QStringLiteral("SET client_encoding TO 'UTF8'")};
    // The limit is in seconds and the server counts milliseconds: 30 becomes 30000. The widening
    // comes before the multiplication, as an int would overflow beyond 2147483 seconds. Zero or
    // less leaves the server's own setting in force.
    if (timeLimit > 0)
        setup.append(QStringLiteral("SET statement_timeout = %1").arg(qint64(timeLimit) * 1000));
    return setup;
}

bool ASDialect::probe(const QSqlDatabase& db, QString& error) const {
    // A server may drop a connection; a database file may be deleted or replaced under one,
    // which would then go on with the old file: the engine compares the file's name with what
    // it opened (one look at the file system).
    return engine_ == SQLite ? sqlite::probe(db, error) : postgresql::probe(db, error);
}

// The database's own text comes first; the driver's is used only when that is blank, for instance
// when no server has answered.
QString ASDialect::errorText(const QSqlError& error) {
    QString t = error.databaseText().trimmed();
    if (t.isEmpty())
        t = error.driverText().trimmed();
    return messageOf(t);
}

// A plain search of the text, so it may say yes too often, as for a column named temperature, but
// it finds both TEMP and TEMPORARY. A table written as #x is found only after rewrite has made it
// CREATE TEMP TABLE.
bool ASDialect::mayMakeTemporary(const QString& sql) {
    return sql.contains(QLatin1String("TEMP"), Qt::CaseInsensitive);
}

// True means that the connection holds no temporary tables any more and can be used again. False
// covers both a failed statement and, on SQLite, temporary objects that are still there.
bool ASDialect::resetTemporaries(const QSqlDatabase& db) const {
    QSqlQuery q(db);
    // A SQLite connection cannot drop its temporary schema at once: one that holds tables closes.
    if (engine_ == SQLite)
        return q.exec(QStringLiteral("select count(*) from sqlite_temp_master")) && q.next() && q.value(0).toInt() == 0;
    return q.exec(QStringLiteral("DISCARD TEMP"));
}

// Judges by the first word alone and says yes to whatever it does not know, including an empty
// text or one that starts with a comment. SELECT ... INTO therefore counts as a change only once
// rewrite has turned it into CREATE TABLE.
bool ASDialect::mayChangeSchema(const QString& sql) {
    static const char* const plain[] = {"SELECT", "INSERT", "UPDATE", "DELETE",    "WITH",
                                        "VALUES", "BEGIN",  "COMMIT", "SAVEPOINT", "RELEASE"};
    const QStringView text = QStringView(sql).trimmed();
    qsizetype n = 0;
    // Stops at the first character that is not a letter, so "select*" and "values(1)" are still
    // recognised.
    while (n < text.size() && text[n].isLetter())
        ++n;
    const QStringView first = text.left(n);
    for (const char* word : plain)
        if (first.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

std::unique_ptr<ASEngineRows> ASDialect::engineRows(QSqlQuery& query) const {
    return engine_ == PostgreSQL ? postgresql::engineRows(query) : sqlite::engineRows(query);
}

// Milliseconds of a steady clock, which does not jump when the system time is set. The value has
// no calendar meaning and may be compared only with others of the same process or machine run.
qint64 ASDialect::deadlineClock() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// SQLite needs no separate form for serializable, since its transactions between connections are
// isolated that way already.
QString ASDialect::beginStatement(bool serializable) const {
    // Concurrent batches on one SQLite file queue for the write lock at their start
    // instead of failing half-way when a read lock cannot be upgraded.
    if (engine_ == SQLite)
        return QStringLiteral("BEGIN IMMEDIATE");
    return serializable ? QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE") : QStringLiteral("BEGIN");
}

// DEFERRED takes no lock until the first statement needs one, so readers do not queue with the
// writers that begin IMMEDIATE. It suits work that only reads: a write started later in it can
// fail while another connection holds the write lock.
QString ASDialect::beginReadStatement(bool serializable) const {
    return engine_ == SQLite ? QStringLiteral("BEGIN DEFERRED") : beginStatement(serializable);
}

// The call has exactly one placeholder, so the caller binds one value. The name is checked because
// it goes into the text without quotes.
QString ASDialect::procedureCallStatement(const QString& name) const {
    if (!isValidName(name.trimmed()))
        throw Exception(QStringLiteral("错误的数据库对象名称:") + name.trimmed());
    // Unquoted, as the creating statement names it: the server folds it the same way.
    return QStringLiteral("select ") + name.trimmed() + QStringLiteral("(?)");
}

// An empty string means that there is nothing to execute, so the caller has to test for it. On
// PostgreSQL the lock lasts until the transaction ends, and plain reads of the table still go on
// beside it.
QString ASDialect::lockTableStatement(const QString& table) const {
    // SQLite batches begin IMMEDIATE: no other writer until this transaction ends.
    return engine_ == SQLite ? QString() : QStringLiteral("lock table %1 in exclusive mode").arg(quoteName(table));
}

// Inserts one row, with the placeholders in the order of columns. For table t with columns id and
// name, PostgreSQL gets insert into "t" ("id", "name") values (?, ?) on conflict do nothing.
// SQLite's "or ignore" reaches further than the key: it also skips a row that breaks a NOT NULL or
// CHECK rule.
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

// Says yes only when each call in the statement is one listed here, because an unknown function
// may write: select nextval('s') gives false, select count(*) from t where id in (1, 2) gives
// true. False therefore means "not certain". It expects a single statement, as only the first word
// is compared with SELECT. A function may be added to the list only if it changes nothing.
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
        // A name directly before "(" is taken as a call; the keywords list excuses the words for
        // which this is not so.
        const bool call = i + 1 < statement.size() && statement[i + 1].isPunct("(");
        if (!call)
            continue;
        // A quoted name before a parenthesis may be a function of the database's own, about which
        // nothing is known here.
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

// After an error PostgreSQL refuses further statements until the transaction, or a savepoint in
// it, is rolled back. SQLite as a rule undoes just the failed statement and lets the transaction
// go on.
bool ASDialect::failureDoomsTransaction() const {
    return engine_ == PostgreSQL;
}

// The name enters the text as given, so it must be a plain identifier, and the same one for the
// release or the rollback that belongs to it.
QString ASDialect::savepoint(const QString& name) {
    return QStringLiteral("SAVEPOINT ") + name;
}

// Gives up the savepoint but keeps the work done since; that becomes final only with the
// transaction around it.
QString ASDialect::releaseSavepoint(const QString& name) {
    return QStringLiteral("RELEASE SAVEPOINT ") + name;
}

// Undoes the work since the savepoint but leaves the savepoint itself in place, so it can be
// rolled back to again or has still to be released.
QString ASDialect::rollbackToSavepoint(const QString& name) {
    return QStringLiteral("ROLLBACK TO SAVEPOINT ") + name;
}

QString ASDialect::schemaScript() const {
    return engine_ == PostgreSQL ? QStringLiteral("postgresql.sql") : QStringLiteral("sqlite.sql");
}

// Local time to the second in both engines; without 'localtime' SQLite would give UTC. On
// PostgreSQL, clock_timestamp() moves on within a transaction where now() stands still, and
// date_trunc comes before the cast because timestamp(0) rounds: 12:00:00.7 would become 12:00:01.
ASSQLTokens ASDialect::nowTokens() const {
    return lex(engine_ == SQLite ? QStringLiteral("datetime('now','localtime')")
                                 : QStringLiteral("CAST(date_trunc('second', clock_timestamp()) AS timestamp(0))"));
}

// Builds the replacement for CONVERT(type, expr, style) in one of three ways: a known style with a
// text type formats a date, a known style with a literal and a date type becomes a constant, and
// the rest becomes a CAST in which the style plays no part. The caller passes expr already
// rewritten.
ASSQLTokens ASDialect::convertTokens(const QString& typeText, const ASSQLTokens& expr, const QString& style) const {
    const QString type = typeText.simplified().toLower();
    // Captures the base name, the length or precision, and the scale: "decimal(10, 2)" gives
    // decimal, 10 and 2. A name with a digit in it, such as datetime2(3), does not match; its
    // whole text then serves as the base, and the contains tests below still find "date" in it.
    static const QRegularExpression typeRe(
        QStringLiteral("^([a-z ]+?)\\s*(?:\\(\\s*(\\d+|max)\\s*(?:,\\s*(\\d+)\\s*)?\\))?$"));
    const auto m = typeRe.match(type);
    const QString base = m.hasMatch() ? m.captured(1).trimmed() : type;
    // Zero stands for no limit, which is what both varchar and varchar(max) give.
    const int len =
        m.hasMatch() && !m.captured(2).isEmpty() && m.captured(2) != QLatin1String("max") ? m.captured(2).toInt() : 0;
    const bool textType =
        base.contains(QLatin1String("char")) || base == QLatin1String("text") || base == QLatin1String("ntext");
    ASSQLTokens out;
    bool okStyle = false;
    const int styleNo = style.toInt(&okStyle);
    const StyleForm* sf = nullptr;
    // A style that is no number, or is not in the table, leaves sf null, and the conversion falls
    // through to the plain CAST.
    if (okStyle)
        for (const StyleForm& f : kStyles)
            if (f.style == styleNo)
                sf = &f;
    // CONVERT(varchar(10), d, 120) becomes substr(strftime('%Y-%m-%d %H:%M:%S', d),1,10) on
    // SQLite, and substr(to_char(CAST(d AS timestamp),'YYYY-MM-DD HH24:MI:SS'),1,10) on
    // PostgreSQL.
    if (sf && textType) {
        const QString pattern = QLatin1String(engine_ == SQLite ? sf->sqlite : sf->pg);
        // The pattern is at least as long as the text it writes: style 120 measures 21 characters
        // for a text of 19, because HH24 writes two digits. So no needed cut is missed, and
        // varchar(20) merely gets a substr that takes nothing off.
        const int natural = engine_ == SQLite ? QString::fromLatin1(sf->pg).size() : pattern.size();
        const bool cut = len > 0 && len < natural;
        if (engine_ == SQLite) {
            out = lex(QString(cut ? "substr(" : "") + "strftime(" + quoteLiteral(pattern) + ",");
            append(out, expr, QStringLiteral(" "));
            out.append(lex(QStringLiteral(")") + (cut ? QStringLiteral(",1,%1)").arg(len) : QString()), QString()));
        } else {
            // to_char has no form that takes text, so a date held or written as text needs the
            // CAST to a timestamp first.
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
        // Turns the strftime pattern into Qt's. The replacements heed letter case, which keeps %m,
        // the month, apart from %M, the minute; SQLite's %f holds seconds with their fraction,
        // hence "ss.zzz".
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
        // What cannot be read as a date-time is tried as a date alone and set to midnight. If that
        // fails too, the literal goes on to the CAST below.
        if (!at.isValid())
            at = QDateTime(QDate::fromString(value, qtPattern), QTime(0, 0));
        if (at.isValid()) {
            // '2024.01.05' in style 102 becomes '2024-01-05 00:00:00', which SQLite gets as plain
            // text and PostgreSQL inside a cast to timestamp(0).
            const QString iso = quoteLiteral(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            return lex(engine_ == SQLite ? iso : QStringLiteral("CAST(") + iso + QStringLiteral(" AS timestamp(0))"));
        }
    }
    QString target;
    if (engine_ == SQLite) {
        // Dates are cast to TEXT because SQLite has no date type and would turn the value into a
        // number: CAST('2024-01-05' AS date) gives 2024 there.
        if (textType || base.contains(QLatin1String("date")) || base.contains(QLatin1String("time")))
            target = QStringLiteral("TEXT");
        else if (base.contains(QLatin1String("int")) || base == QLatin1String("bit"))
            target = QStringLiteral("INTEGER");
        else
            target = QStringLiteral("REAL");
    } else {
        // The exact names stand before the contains tests, which would take them too: tinyint and
        // bigint also contain "int", and date would otherwise become a timestamp. A type that fits
        // nowhere becomes text.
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

// One pass from left to right. A branch that recognises a form writes its replacement, moves i to
// the last token it used up, and continues; a token that fits no branch is copied. Where only a
// function's name changes, the loop itself reaches the arguments; where a whole call is replaced,
// the arguments go through a recursive call.
ASSQLTokens ASDialect::rewriteTokens(const ASSQLTokens& in) const {
    ASSQLTokens out;
    QString carry; // white space of tokens dropped, given to the next token written
    auto at = [&](qsizetype i) -> const ASSQLToken* { return i < in.size() ? &in[i] : nullptr; };
    // The carried space is used only when the token has none of its own, and it is dropped after
    // one token in either case.
    auto put = [&](ASSQLToken t) {
        if (!carry.isEmpty() && t.space.isEmpty())
            t.space = carry;
        carry.clear();
        out.append(t);
    };
    // Writes a replacement fragment in the place of a token: the first token takes that token's
    // space, or the carried one if it had none.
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
            // Matches only the empty call, three tokens long; i moves over the two parentheses.
            if (t.isWord("getdate") && call && n2 && n2->isPunct(")")) {
                putAll(nowTokens(), t.space);
                i += 2;
                continue;
            }
            // These are written without parentheses, so a call of the same name is left alone.
            if ((t.isWord("sysdate") || t.isWord("systimestamp")) && !call) {
                putAll(nowTokens(), t.space);
                continue;
            }
            // Only the name is exchanged here. The parenthesis and the two arguments follow
            // unchanged in shape, since ifnull and coalesce take them in the same order.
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
                // With a second argument, the characters to trim, or without a closing
                // parenthesis, the call is left as written. Otherwise rtrim(x) becomes
                // rtrim(CAST(x AS text)), with x itself rewritten.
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
            // Drops the prefix of a literal such as N'abc'. It must touch the quote: an N with a
            // space after it may be a name. The space before the N goes to the literal.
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
            // Neither engine accepts "#" at the start of an unquoted name, so #Tmp becomes "#tmp",
            // in lower case so that differing spellings meet. rewriteStatementForms knows a
            // temporary table by exactly this opening quote and "#", so the two must change
            // together.
            if (t.text.startsWith(QLatin1Char('#'))) {
                ASSQLToken r = t;
                r.kind = ASSQLToken::QuotedName;
                r.text = QLatin1Char('"') + t.text.toLower() + QLatin1Char('"');
                put(r);
                continue;
            }
            // Oracle's SEQ_ID.NEXTVAL becomes nextval('seq_id'), three tokens replaced by one
            // call.
            if (n1 && n1->isPunct(".") && n2 && (n2->isWord("nextval") || n2->isWord("currval")) &&
                engine_ == PostgreSQL) {
                putAll(lex(n2->text.toLower() + QStringLiteral("(") + quoteLiteral(t.text.toLower()) +
                           QStringLiteral(")")),
                       t.space);
                i += 2;
                continue;
            }
            // The table hint WITH (NOLOCK) has no counterpart in either engine and is left out,
            // all four tokens of it. The space before it passes to the next token, so the words
            // around it do not join.
            if (t.isWord("with") && call && n2 && n2->isWord("nolock") && at(i + 3) && at(i + 3)->isPunct(")")) {
                carry = t.space;
                i += 3;
                continue;
            }
            // Both engines allow a SELECT without FROM, so the one-row table DUAL is not needed.
            if (t.isWord("from") && n1 && n1->isWord("dual")) {
                carry = t.space;
                i += 1;
                continue;
            }
            // The expression is rewritten before the conversion, so CONVERT(varchar(10),
            // getdate(), 120) formats the engine's own form of the current time. With any other
            // number of arguments the call is copied as it stands.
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
                // Only a literal pattern can be translated here. The arguments change places:
                // to_char(d, 'YYYY-MM') becomes strftime('%Y-%m', d).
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
            // After a dot the word is a column or part of a qualified name and is left alone.
            if (t.isWord("sysobjects") && !(i > 0 && in[i - 1].isPunct("."))) {
                // Stands in for the system table with the columns name, xtype, type and id. On
                // PostgreSQL, current_schemas(true) also takes in the schemas searched implicitly,
                // temporary ones among them, while false for the procedures keeps the built-in
                // functions out.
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
                // The subquery needs a name. If the statement gives an alias, as in "sysobjects
                // o", that one serves; if a clause word, a punctuation mark or the end follows,
                // the old name is added, so that sysobjects.name still resolves.
                if (!n1 || n1->kind != ASSQLToken::Word || isClauseWord(*n1))
                    out.append(lex(QStringLiteral("sysobjects")));
                continue;
            }
        }
        // Changes [name] to the standard quotes, doubling a double quote inside the name.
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
    // Looks at each SELECT, those in subqueries too, and turns "total = a + b" in its list into "a
    // + b AS total". The engines would read the first form as a comparison.
    for (qsizetype s = 0; s < t.size(); ++s) {
        if (!t[s].isWord("select"))
            continue;
        // DISTINCT, ALL and TOP with its number stand before the list; left in, they would be
        // taken for the beginning of the first item.
        qsizetype a = s + 1;
        while (a < t.size() && (t[a].isWord("distinct") || t[a].isWord("all")))
            ++a;
        if (a < t.size() && t[a].isWord("top") && a + 1 < t.size())
            a += 2;
        // Items of this list, up to the clause that ends it.
        QList<std::pair<qsizetype, qsizetype>> items;
        // The list ends at a clause word or ";" outside parentheses, or at a ")" that was not
        // opened within it, which closes the subquery around this SELECT.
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
        // An item counts as an alias form with at least three tokens: a name, "=", and an
        // expression. CASE and NOT are shut out because they begin an expression and name nothing.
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
            // Each item after the first begins right behind its comma, so the token before it is
            // that comma, kept with its own spacing.
            if (k > 0)
                rebuilt.append(t[from - 1]); // the comma
            if (!aliasForm(from, to)) {
                rebuilt.append(t.mid(from, to - from));
                continue;
            }
            changed = true;
            ASSQLTokens expr = t.mid(from + 2, to - from - 2);
            // The expression now comes first and takes over the alias's space, or gets one if
            // there was none, so that it does not join the word before it.
            expr.first().space = t[from].space.isEmpty() ? QStringLiteral(" ") : t[from].space;
            rebuilt.append(expr);
            // An alias given as a literal becomes a quoted name, so 'Total' turns into "Total". A
            // plain word goes to lower case on PostgreSQL, as the server would fold it.
            QString alias = t[from].text;
            if (t[from].kind == ASSQLToken::String)
                alias = QLatin1Char('"') + stripLiteral(alias).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                        QLatin1Char('"');
            else if (t[from].kind == ASSQLToken::Word && engine_ == PostgreSQL)
                alias = alias.toLower();
            rebuilt.append(lex(QStringLiteral("AS ") + alias));
        }
        // Only tokens after s are replaced, so the outer loop still meets the subqueries inside
        // the rebuilt list.
        if (changed) {
            t.remove(a, b - a);
            for (qsizetype k = 0; k < rebuilt.size(); ++k)
                t.insert(a + k, rebuilt[k]);
        }
    }
}

void ASDialect::rewriteStatementForms(ASSQLTokens& t) const {
    // The steps below recognise a statement by its first words and change t in place, each working
    // on what the one before left. Temporary names must already have the quoted form that
    // rewriteTokens gives them.
    if (t.isEmpty())
        return;
    // IF NOT EXISTS (q) INSERT INTO x [(cols)] VALUES (v)  ->  INSERT INTO x [(cols)] SELECT v WHERE NOT EXISTS (q)
    if (t.size() > 6 && t[0].isWord("if") && t[1].isWord("not") && t[2].isWord("exists") && t[3].isPunct("(")) {
        const qsizetype c = matchClose(t, 3);
        if (c > 0 && c + 1 < t.size() && t[c + 1].isWord("insert")) {
            // Searches for VALUES outside parentheses, so a word inside the column list cannot be
            // mistaken for it.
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
            // The list of values has to close at the very end of the statement. With several rows
            // or a further clause the statement is left unchanged, because a single SELECT could
            // not stand for it.
            if (v > 0 && v + 1 < t.size() && t[v + 1].isPunct("(") && matchClose(t, v + 1) == t.size() - 1) {
                ASSQLTokens r = t.mid(c + 1, v - c - 1);
                r.first().space.clear();
                r.append(lex(QStringLiteral("SELECT")));
                // The tokens between the parentheses of VALUES. They now stand before the
                // condition, which reverses the order of the two; the tokens are moved whole, so
                // each keeps its own paramIndex.
                ASSQLTokens vals = t.mid(v + 2, t.size() - v - 3);
                append(r, vals, QStringLiteral(" "));
                r.append(lex(QStringLiteral("WHERE NOT EXISTS")));
                // The condition from its "(" at 3 up to and including the ")" at c, which makes c
                // - 2 tokens.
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
            // After AS the word already belongs to "generated by default as identity" and must not
            // be replaced a second time.
            if (!t[i].isWord("identity") || t[i - 1].isWord("as"))
                continue;
            // The seed and step in parentheses go as well; they are not carried over to either
            // engine.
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
                // Moves to the last inserted token, so that the loop goes on with what follows the
                // new clause.
                i += form.size() - 1;
            } else {
                // The removal has drawn the next token into this place; stepping back lets the
                // loop see it.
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
    // Takes TOP only with a bare number. LIMIT belongs behind ORDER BY, so it goes to the end.
    // This must come before the INTO step, which can leave a statement that no longer starts with
    // SELECT: select top 5 a into #t from x ends as CREATE TEMP TABLE "#t" AS select a from x
    // LIMIT 5.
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
        // The target can stand only between the list and the FROM of the outer SELECT, so the
        // search ends here.
        if (t[i].isWord("from"))
            break;
        if (t[i].isWord("into") && i + 1 < t.size()) {
            // Runs past the parts of a qualified name, a dot and a part at a time, so that e is
            // the first token after the target.
            qsizetype e = i + 2;
            while (e + 1 < t.size() && t[e].isPunct("."))
                e += 2;
            ASSQLTokens target = t.mid(i + 1, e - i - 1);
            // A "#" name makes a temporary table, which goes away with the session.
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

// Tells a joining or adding "+" from a sign: after an operator, a comma, an opening parenthesis or
// a keyword like SELECT or THEN, "+" has no left operand.
bool endsOperand(const ASSQLToken& t) {
    return t.isPunct(")") || t.kind == ASSQLToken::String || t.kind == ASSQLToken::Number ||
           t.kind == ASSQLToken::QuotedName || t.kind == ASSQLToken::Param ||
           (t.kind == ASSQLToken::Word && !isClauseWord(t) && !t.isWord("select") && !t.isWord("case") &&
            !t.isWord("when") && !t.isWord("then") && !t.isWord("else") && !t.isWord("not") && !t.isWord("is"));
}

// Whether the operand [from, to] is text for certain: a literal, a text function's value or a
// cast to a character type.
bool textOperand(const ASSQLTokens& t, qsizetype from, qsizetype to) {
    // A single token is certain only as a literal; a column or parameter may hold a number and
    // gives false.
    if (from == to)
        return t[from].kind == ASSQLToken::String;
    static const char* const textFunctions[] = {"rtrim",  "ltrim",     "trim",    "upper",    "lower",
                                                "substr", "substring", "replace", "strftime", "to_char"};
    if (t[from].isAnyWord(textFunctions) && from + 1 <= to && t[from + 1].isPunct("("))
        return true;
    if (t[from].isWord("cast") && to - from >= 4) {
        // Searches from the end, so that the outer AS is found and not that of a nested cast. For
        // cast(n as varchar(10)) the next word contains "char" and the answer is yes; for cast(n
        // as int) it is no.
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
    // One "+" with the token span from the start of its left operand to the end of its right one;
    // text is set when either operand is text for certain.
    struct Plus {
        qsizetype at, leftStart, rightEnd;
        bool text;
    };
    QList<Plus> pluses;
    for (qsizetype i = 1; i + 1 < t.size(); ++i) {
        if (!t[i].isPunct("+") || !endsOperand(t[i - 1]))
            continue;
        qsizetype l = i - 1;
        // Walks back over the left operand: from ")" to its "(", then to the function's name if
        // one stands before it. Below, a qualified name like a.b is taken two tokens at a time.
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
        // Walks forward in the same way: a call or a parenthesis up to its end, otherwise a name
        // with its dotted parts or a single token.
        if (t[r].kind == ASSQLToken::Word && r + 1 < t.size() && t[r + 1].isPunct("(")) {
            r = matchClose(t, r + 1);
        } else if (t[r].isPunct("(")) {
            r = matchClose(t, r);
        } else {
            while (r + 2 < t.size() && t[r + 1].isPunct(".") && t[r + 2].kind != ASSQLToken::Punct)
                r += 2;
        }
        // A parenthesis that is not closed gives -1, and this "+" is left out.
        if (r < 0)
            continue;
        pluses.append({i, l, r, textOperand(t, l, i - 1) || textOperand(t, i + 1, r)});
    }
    // A chain: the right operand of one "+" ends right before the next "+".
    for (qsizetype a = 0; a < pluses.size();) {
        // In a + b + 'x' the first "+" has no certain text, but its right operand ends at token 2
        // and the next "+" is token 3, so both form one chain and the result is a || b || 'x'. In
        // a + b * c + 'x' the chain breaks at "*", and the first "+" still adds.
        qsizetype b = a;
        bool text = pluses[a].text;
        while (b + 1 < pluses.size() && pluses[b].rightEnd + 1 == pluses[b + 1].at) {
            ++b;
            text = text || pluses[b].text;
        }
        // Only the text of tokens changes, not their number, so the positions noted in pluses stay
        // valid.
        if (text)
            for (qsizetype k = a; k <= b; ++k)
                t[pluses[k].at].text = QStringLiteral("||");
        a = b + 1;
    }
}

// The order counts. rewriteTokens comes first because it produces the quoted "#" names and the
// casts the later steps look for. Joining comes last: convert(varchar(10), n) + x has by then
// become a CAST to a character type, which marks the operand as text.
ASSQLTokens ASDialect::rewrite(const ASSQLTokens& statement) const {
    ASSQLTokens t = rewriteTokens(statement);
    rewriteSelectLists(t);
    rewriteStatementForms(t);
    rewriteConcatenation(t);
    return t;
}

// Splits the text and rewrites the statements one by one, as the forms are recognised at a
// statement's beginning. The results are joined by ";" and a line break, with none after the last.
QString ASDialect::rewrite(const QString& sql) const {
    QStringList parts;
    for (const ASSQLTokens& st : ASSQLSplitter::splitStatements(ASSQLSplitter::tokenize(sql)))
        parts.append(ASSQLSplitter::render(rewrite(st)).trimmed());
    return parts.join(QStringLiteral(";\n"));
}

// ---- catalogue and write-back ----

QString ASDialect::catalogueStatement(Catalogue which) const {
    return engine_ == SQLite ? sqlite::catalogueStatement(which) : postgresql::catalogueStatement(which);
}

QString ASDialect::tableListStatement() const {
    return engine_ == SQLite ? sqlite::tableListStatement() : postgresql::tableListStatement();
}

QList<ASDialect::ColumnOrigin> ASDialect::columnOrigins(const QSqlDatabase& db, const QSqlQuery& query) const {
    return engine_ == SQLite ? sqlite::columnOrigins(query) : postgresql::columnOrigins(db, query);
}

// Reduces a declared type to its bare name and looks that up. An empty declaration, as SQLite
// gives for a computed column, yields Unknown, while a name not in the table counts as String.
QVFieldType ASDialect::fieldTypeOfDeclared(const QString& declared) {
    QString t = declared.simplified().toLower();
    const qsizetype paren = t.indexOf(QLatin1Char('('));
    const qsizetype close = t.indexOf(QLatin1Char(')'));
    // Cuts out the length but keeps the words behind it: "timestamp(0) without time zone" becomes
    // "timestamp without time zone", loses its ending in the next step, and is found as timestamp.
    // If the ")" is absent, the rest is dropped.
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
    // Whole names are compared, so the order of the table has no influence and a new type needs an
    // entry of its own.
    for (const auto& [name, type] : types)
        if (t == QLatin1String(name))
            return type;
    return QVFieldType::String;
}

QString ASDialect::serverName(const QString& host) const {
    return engine_ == SQLite ? QStringLiteral("(LOCAL)") : host;
}

// Begins with a space, so it can be put directly behind an INSERT. On SQLite it is empty, and a
// caller gets no row back from the insert through it.
QString ASDialect::returningClause(const QString& column) const {
    return engine_ == PostgreSQL ? QStringLiteral(" RETURNING ") + quoteName(column) : QString();
}
