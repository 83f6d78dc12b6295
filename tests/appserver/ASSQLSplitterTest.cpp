/*
 * Checks how SQL text is cut into statements and how it is then rewritten for SQLite and
 * PostgreSQL. The splitter yields statements, GO batches or tokens; a dialect object takes text or
 * tokens and returns the form its engine runs, while static checks classify names and whole
 * statements. The tests work on strings in memory and open no database. Results are compared
 * exactly, so blanks and letter case in the expected texts matter.
 */
#include "appserver/db/ASSQLSplitter.h"
#include "TestDatabases.h"
#include "appserver/db/ASDialect.h"

#include <gtest/gtest.h>

// A statement ends at a semicolon or where the next one plainly begins, since scripts may have no
// separator. A keyword alone is no boundary: the select of "insert ... select" or after "union",
// the delete of "on delete cascade", and the insert behind an "if not exists" guard stay with
// their statement. Semicolons in quotes, comments and a trigger's begin ... end body do not split
// either.
TEST(ASSQLSplitter, StatementsOfAText) {
    struct Case {
        const char* sql;
        // The statements in order, without the separating semicolons; text holding only blanks and
        // semicolons gives an empty list.
        QStringList expect;
    } cases[] = {
        {"select 1; select 2", {"select 1", "select 2"}},
        {"insert into t values ('a;b'); delete from t", {"insert into t values ('a;b')", "delete from t"}},
        {"delete from a where x in (select id from b) delete from b update c set d = 1",
         {"delete from a where x in (select id from b)", "delete from b", "update c set d = 1"}},
        {"insert into t (a) select a from u", {"insert into t (a) select a from u"}},
        {"insert into t values (1) insert into t values (2)", {"insert into t values (1)", "insert into t values (2)"}},
        {"create table #x (id bigint) insert into #x (id) values (3) select * from #x",
         {"create table #x (id bigint)", "insert into #x (id) values (3)", "select * from #x"}},
        {"if not exists (select 1 from t where k = 'a') insert into t (k) values ('a') select 1",
         {"if not exists (select 1 from t where k = 'a') insert into t (k) values ('a')", "select 1"}},
        {"create table t (id int references u (id) on delete cascade)",
         {"create table t (id int references u (id) on delete cascade)"}},
        {"select a from t union select b from u", {"select a from t union select b from u"}},
        {"drop table if exists t; create table if not exists t (a int)",
         {"drop table if exists t", "create table if not exists t (a int)"}},
        {"-- a comment; with a semicolon\nselect 'x' /* ; */", {"-- a comment; with a semicolon\nselect 'x'"}},
        {"create trigger tr after insert on t begin update u set n = 1; delete from v; end; select 1",
         {"create trigger tr after insert on t begin update u set n = 1; delete from v; end", "select 1"}},
        {" ; ;", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ASSQLSplitter::splitStatements(QString::fromUtf8(c.sql)), c.expect) << c.sql;
}

TEST(ASSQLSplitter, GoBatches) {
    // Flattens the steps into one list with "<GO>" for each separator, so a single comparison
    // checks both the texts and where the separators fall. Without an id, a null pointer goes to
    // the splitter.
    auto steps = [](const QString& script, const QString* id = nullptr) {
        QStringList out;
        for (const auto& s : ASSQLSplitter::splitGoBatches(script, id))
            out.append(s.isGo ? QStringLiteral("<GO>") : s.sql);
        return out;
    };
    // Runs of blanks and line breaks shrink to one blank, so "a  set\n x" becomes "a set x". The
    // line break after GO survives as the leading blank of the second batch, and the quoted 'GO'
    // stays plain text.
    EXPECT_EQ(steps(QStringLiteral("update a  set\n x = 1\nGO\nupdate b set y = 'GO'\n")),
              (QStringList{QStringLiteral("update a set x = 1"), QStringLiteral("<GO>"),
                           QStringLiteral(" update b set y = 'GO'")}));
    EXPECT_EQ(steps(QStringLiteral("go")), QStringList{QStringLiteral("<GO>")});
    // The backslash keeps the quote from closing the literal, so the first "go" is text; the
    // second separates even though it shares the line.
    EXPECT_EQ(steps(QStringLiteral("select 'it\\'s go' go")),
              (QStringList{QStringLiteral("select 'it\\'s go'"), QStringLiteral("<GO>")}));
    const QString id = QStringLiteral("12");
    // The id replaces the placeholder and the blank before the colon goes too, giving "=12".
    EXPECT_EQ(steps(QStringLiteral("select * from t where entityid = :ENTITYID"), &id),
              QStringList{QStringLiteral("select * from t where entityid =12")});
    EXPECT_EQ(steps(QStringLiteral("select * from t where entityid = :ENTITYID")),
              QStringList{QStringLiteral("select * from t where entityid = :ENTITYID")});
    // With an id given, another name is kept but still loses the blank before its colon; the null
    // id above leaves that blank alone.
    EXPECT_EQ(steps(QStringLiteral("select :other"), &id), QStringList{QStringLiteral("select:other")});
}

// Each input is rewritten for both engines. "n = count(*)" turns into an alias only in the select
// list, so the comparison in "where a = 1" stays. "top 5" moves to the end as LIMIT 5, and a
// guarded insert becomes an insert from a select whose WHERE carries the guard.
TEST(ASDialect, RewritesForEachEngine) {
    struct Case {
        const char* sql;
        // SQLite needs no identity clause here, because an integer primary key numbers its rows by
        // itself.
        const char* sqlite;
        // clock_timestamp() moves on within a transaction, where now() would stand still; it is
        // cut to whole seconds, as SQLite's datetime() gives them.
        const char* pg;
    } cases[] = {
        {"select isnull(a, 0) from t", "select ifnull(a, 0) from t", "select coalesce(a, 0) from t"},
        {"select nvl(a, 0) from dual", "select ifnull(a, 0)", "select coalesce(a, 0)"},
        {"select ecode = s.ecode, n = count(*) from s", "select s.ecode AS ecode, count(*) AS n from s",
         "select s.ecode AS ecode, count(*) AS n from s"},
        {"select a, b, n = count(*) from s where a = 1", "select a, b, count(*) AS n from s where a = 1",
         "select a, b, count(*) AS n from s where a = 1"},
        {"SELECT IsNull(a, 0), GETDATE() FROM T", "SELECT ifnull(a, 0), datetime('now','localtime') FROM T",
         "SELECT coalesce(a, 0), CAST(date_trunc('second', clock_timestamp()) AS timestamp(0)) FROM T"},
        {"select top 5 a from t order by a", "select a from t order by a LIMIT 5",
         "select a from t order by a LIMIT 5"},
        {"select a into #x from t", "CREATE TEMP TABLE \"#x\" AS select a from t",
         "CREATE TEMP TABLE \"#x\" AS select a from t"},
        {"create table #tmp_editlog(tranid bigint)", "create TEMP table \"#tmp_editlog\"(tranid bigint)",
         "create TEMP table \"#tmp_editlog\"(tranid bigint)"},
        {"if not exists (select 1 from s where k = 'a') insert into s (k, v) values ('a', 1)",
         "insert into s (k, v) SELECT 'a', 1 WHERE NOT EXISTS (select 1 from s where k = 'a')",
         "insert into s (k, v) SELECT 'a', 1 WHERE NOT EXISTS (select 1 from s where k = 'a')"},
        {"select INNERID.nextval from dual", "select INNERID.nextval", "select nextval('innerid')"},
        {"select N'x', len('ab')", "select 'x', length('ab')", "select 'x', length('ab')"},
        {"select [a b] from t with (nolock)", "select \"a b\" from t", "select \"a b\" from t"},
        {"create table t (id integer identity primary key, n int)", "create table t (id integer primary key, n int)",
         "create table t (id integer generated by default as identity primary key, n int)"},
        {"create table t (id int identity(1, 1) not null, n int)", "create table t (id int not null, n int)",
         "create table t (id int generated by default as identity not null, n int)"},
    };
    const ASDialect sqlite(ASDialect::SQLite), pg(ASDialect::PostgreSQL);
    for (const Case& c : cases) {
        EXPECT_EQ(sqlite.rewrite(QString::fromUtf8(c.sql)), QString::fromUtf8(c.sqlite)) << c.sql;
        EXPECT_EQ(pg.rewrite(QString::fromUtf8(c.sql)), QString::fromUtf8(c.pg)) << c.sql;
    }
}

TEST(ASDialect, ParametersFollowReorderedStatements) {
    const ASDialect d(ASDialect::SQLite);
    // The guard's parameter comes first in the source, but the rewrite moves the guard behind the
    // inserted values.
    const ASSQLTokens t = d.rewrite(ASSQLSplitter::tokenize(
        QStringLiteral("if not exists (select 1 from s where k = ?) insert into s (k, v) values (?, ?)")));
    QList<int> order;
    for (const ASSQLToken& x : t)
        if (x.kind == ASSQLToken::Param)
            order.append(x.paramIndex);
    // paramIndex keeps the position in the source text: the two values, 1 and 2, now precede the
    // guard's 0. Binding by output position instead would put the key of the guard into column k's
    // place.
    EXPECT_EQ(order, (QList<int>{1, 2, 0}));
}

// The names the server quotes: ASCII letters and "_" first, then also digits, "$" and "#"; one
// closing line break is let through, as by an end-of-text anchor.
TEST(ASDialect, ValidNames) {
    struct Case {
        const char* name;
        bool valid;
    };
    // A single final line feed passes, but two do not, nor does a line feed with no name before it
    // or a carriage return. Letters outside ASCII fail in any position.
    const Case cases[] = {
        {"t_order", true}, {"_a$#9", true}, {"Z", true},    {"9a", false},    {"", false},
        {"$a", false},     {"#a", false},   {"a-b", false}, {"a b", false},   {"a.b", false},
        {"名称", false},   {"aé", false},   {"a\n", true},  {"a\n\n", false}, {"\n", false},
        {"a\nb", false},   {"a\r", false},  {"a`", false},  {"a@", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ASDialect::isValidName(QString::fromUtf8(c.name)), c.valid) << c.name;
}

// What a statement may do to a kept connection: leave a temporary table (any "TEMP" in any case
// counts), or change the schema (anything but queries, row changes, and the transaction control
// that keeps what was done).
TEST(ASDialect, ClassifiesWhatAStatementMayDo) {
    struct Case {
        const char* sql;
        bool temporary;
        bool schema;
    };
    // Unrecognised text counts as a schema change, the cautious answer. The first word must match
    // whole, so "selectx" is not a query, nor is one starting with a full-width letter. ROLLBACK
    // counts because it can undo schema changes.
    const Case cases[] = {
        {"BEGIN IMMEDIATE", false, false},
        {"  \tselect v from t where id = ?", false, false},
        {"Commit", false, false},
        {"release savepoint qv_level1", false, false},
        {"with x as (select 1) select * from x", false, false},
        {"ROLLBACK", false, true},
        {"create temp table x (a int)", true, true},
        {"CREATE TEMPORARY TABLE x (a int)", true, true},
        {"select * from t where note = 'tEmP'", true, false},
        {"create table t (a int)", false, true},
        {"selectx", false, true},
        {"savepointsavepoint", false, true},
        {"Ｓelect 1", false, true},
        {"", false, true},
    };
    for (const Case& c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        // The two answers are independent: creating a temporary table sets both, while a query
        // with 'tEmP' in a literal sets only this one, as the text is searched without regard to
        // quotes.
        EXPECT_EQ(ASDialect::mayMakeTemporary(sql), c.temporary) << c.sql;
        EXPECT_EQ(ASDialect::mayChangeSchema(sql), c.schema) << c.sql;
    }
}
