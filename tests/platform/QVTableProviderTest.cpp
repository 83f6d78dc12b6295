/*
 * Checks how the change log of a table becomes parameterised SQL, without a database. The fixture
 * loads three rows as retrieved, a test then edits, deletes or appends, and applyUpdates turns the
 * logged changes into statements for an executor that only records them. The tests compare the
 * recorded text and parameters, the returned error count and what is left in the log. The executor
 * keeps its record across calls, so a test that applies twice has to clear it or look at the last
 * statement.
 */
#include "platform/QVTableProvider.h"

#include <gtest/gtest.h>

// It has to stand in the global namespace beside QString, since GoogleTest finds PrintTo by
// argument-dependent lookup.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Records what it is asked to run; rows affected and failures are scripted.
struct FakeExecutor : QVStatementExecutor {
    // Grows in step with params: entry i of both belongs to statement i, counted from 0 over the
    // executor's life.
    QStringList sql;
    QList<QList<PCVariant>> params;
    int failAt = -1;  // statement number that raises
    int noRowAt = -1; // statement number that affects no row
    qint64 nextId = 1000;
    qint64 execute(const QVStatement& st) override {
        // Taken before the statement is recorded, so the first is number 0, and one that raises
        // still shows up in sql.
        int n = int(sql.size());
        sql << st.sql;
        params << st.params;
        if (n == failAt)
            throw Exception("constraint violated");
        // A count of 0 raises nothing here; the provider itself has to turn it into an error.
        return n == noRowAt ? 0 : 1;
    }
    PCVariant lastIdentity() override { return PCVariant(nextId++); }
};

QString show(const QList<PCVariant>& ps) {
    QStringList out;
    for (const PCVariant& p : ps)
        out << (p.isNull() ? QStringLiteral("NULL") : p.toString());
    return out.join(',');
}

struct ProviderTest : ::testing::Test {
    QVTable t;
    QVTableProvider p;
    FakeExecutor ex;
    void SetUp() override {
        t.addFieldDef("ID", QVFieldType::Integer);
        t.addFieldDef("NAME", QVFieldType::String, 20);
        t.addFieldDef("NOTE", QVFieldType::String, 20);
        t.addFieldDef("PIC", QVFieldType::Blob);
        t.addFieldDef("CALC", QVFieldType::Float);
        t.createTable();
        // Loaded rows are not changes, so the log is empty when a test starts. PIC has a value in
        // this row, yet the expected WHERE clauses leave the blob out.
        t.appendLoaded({1, "a", PCVariant::null(), "xx", 1.0});
        t.appendLoaded({2, "b", "n", PCVariant::null(), 2.0});
        t.appendLoaded({3, "c", "m", PCVariant::null(), 3.0});
        // Without any flag CALC appears in neither SET nor WHERE.
        t.fieldByName(u"CALC").setProviderFlags(0);
        t.fieldByName(u"ID").setProviderFlags(QVInWhere | QVInKey); // generated: compared, never written
        p.tableName = "T_ITEM";
    }
    // Record numbers start at 1, and post() is what puts the change in the log.
    void edit(int recNo, const char* field, const PCVariant& v) {
        t.setRecNo(recNo);
        t.edit();
        t.fieldByName(QString::fromLatin1(field)).setValue(v);
        t.post();
    }
};

} // namespace

// Parameters follow the question marks: new values first, then the originals for WHERE, as in
// "a2,1,a". A null takes no parameter: it is written as "= NULL" in SET but as IS NULL in WHERE,
// because a comparison with NULL never holds in SQL. The appended ID of -1 is missing from the
// INSERT, as its flags lack QVInUpdate.
TEST_F(ProviderTest, StatementForEachStatus) {
    edit(1, "NAME", "a2");              // modified; NOTE null originally
    edit(2, "NOTE", PCVariant::null()); // modified to null
    t.setRecNo(3);
    t.deleteRecord();
    t.append();
    t.fieldByName(u"ID").setValue(-1);
    t.fieldByName(u"NAME").setValue("new");
    t.post();
    ASSERT_EQ(p.applyUpdates(t, ex), 0);
    ASSERT_EQ(ex.sql.size(), 4);
    struct {
        const char* sql;
        const char* params;
    } want[] = {
        {"UPDATE \"T_ITEM\" SET \"NAME\" = ? WHERE \"ID\" = ? AND \"NAME\" = ? AND \"NOTE\" IS NULL", "a2,1,a"},
        {"UPDATE \"T_ITEM\" SET \"NOTE\" = NULL WHERE \"ID\" = ? AND \"NAME\" = ? AND \"NOTE\" = ?", "2,b,n"},
        {"DELETE FROM \"T_ITEM\" WHERE \"ID\" = ? AND \"NAME\" = ? AND \"NOTE\" = ?", "3,c,m"},
        {"INSERT INTO \"T_ITEM\" (\"NAME\") VALUES (?)", "new"},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ex.sql[i], QString::fromLatin1(want[i].sql));
        EXPECT_EQ(show(ex.params[i]), QString::fromLatin1(want[i].params));
    }
    EXPECT_EQ(t.changeCount(), 0); // written records leave the log
}

// An insert names the columns given a value, in the table's order, and leaves the others to their
// defaults; with none given it inserts the defaults alone.
TEST_F(ProviderTest, AnInsertNamesTheColumnsGivenAValue) {
    const struct {
        const char* name; // null: not given
        const char* note;
        const char* sql;
        const char* params;
    } cases[] = {
        {"n1", "m1", "INSERT INTO \"T_ITEM\" (\"NAME\", \"NOTE\") VALUES (?, ?)", "n1,m1"},
        {nullptr, "m2", "INSERT INTO \"T_ITEM\" (\"NOTE\") VALUES (?)", "m2"},
        {nullptr, nullptr, "INSERT INTO \"T_ITEM\" DEFAULT VALUES", ""},
    };
    for (const auto& c : cases) {
        // Emptied so that entry 0 is this round's statement; the record of the round before has
        // already left the log.
        ex.sql.clear();
        ex.params.clear();
        t.append();
        if (c.name)
            t.fieldByName(u"NAME").setValue(c.name);
        if (c.note)
            t.fieldByName(u"NOTE").setValue(c.note);
        t.post();
        ASSERT_EQ(p.applyUpdates(t, ex), 0) << c.sql;
        ASSERT_EQ(ex.sql.size(), 1) << c.sql;
        EXPECT_EQ(ex.sql[0], QString::fromLatin1(c.sql));
        EXPECT_EQ(show(ex.params[0]), QString::fromLatin1(c.params));
    }
}

// The second edit restores the original "a", so no column differs and there is nothing to put in
// SET.
TEST_F(ProviderTest, UnchangedModifiedRecordWritesNothing) {
    edit(1, "NAME", "z");
    edit(1, "NAME", "a");
    EXPECT_EQ(p.applyUpdates(t, ex), 0);
    EXPECT_TRUE(ex.sql.isEmpty());
}

TEST_F(ProviderTest, FirstFailureStopsAndKeepsTheLog) {
    struct Case {
        int failAt, noRowAt;
        const char* message;
    } cases[] = {{0, -1, "constraint violated"}, {-1, 1, "Record not found or changed by another user"}};
    for (const Case& c : cases) {
        QVTable u;
        // Each round works on its own copy, so t stays unchanged for the next case.
        u.copyFrom(t);
        u.setRecNo(1);
        u.edit();
        u.fieldByName(u"NAME").setValue("x");
        u.post();
        u.setRecNo(2);
        u.deleteRecord();
        // The former third row has moved up to number 2, so this deletes another record and brings
        // the log to three changes.
        u.setRecNo(2);
        u.deleteRecord();
        FakeExecutor e;
        e.failAt = c.failAt;
        e.noRowAt = c.noRowAt;
        int reported = 0;
        p.onUpdateError = [&](QVChangeRecord&, const Exception& err, QVUpdateKind) {
            ++reported;
            EXPECT_EQ(err.message(), QString::fromUtf8(c.message));
        };
        EXPECT_EQ(p.applyUpdates(u, e), 1);
        EXPECT_EQ(p.errorMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(reported, 1);
        EXPECT_EQ(e.sql.size(), c.failAt >= 0 ? 1 : 2); // nothing after the failure
        // In the second case the first statement had succeeded, yet its record stays in the log
        // too: a failed run drops none.
        EXPECT_EQ(u.changeCount(), 3);
    }
    // The handler holds references to locals of the loop, which are gone by now.
    p.onUpdateError = nullptr;
}

TEST_F(ProviderTest, HandlersSkipRecordsAndReadBackIdentity) {
    edit(1, "NAME", "a2");
    t.setRecNo(3);
    t.deleteRecord();
    t.append();
    t.fieldByName(u"ID").setValue(-5);
    t.fieldByName(u"NAME").setValue("n");
    t.post();
    QString oldId;
    QStringList after;
    // After an insert, lastIdentity() is stored in this field: the handler before it sees the
    // temporary -5, the one after it sees 1000.
    p.identityField = "ID";
    // First pass: inserts and changes; deletes are skipped and stay for the second pass.
    p.beforeUpdateRecord = [&](QVChangeRecord& r, QVUpdateKind k, bool& applied) {
        // Setting applied keeps the provider from sending a statement, but the record is not taken
        // out of the log.
        if (k == QVUpdateKind::Delete)
            applied = true;
        if (k == QVUpdateKind::Insert)
            oldId = r.value("ID").toString();
    };
    p.afterUpdateRecord = [&](QVChangeRecord& r, QVUpdateKind k) {
        if (k == QVUpdateKind::Insert)
            after << r.value("ID").toString();
    };
    EXPECT_EQ(p.applyUpdates(t, ex), 0);
    EXPECT_EQ(ex.sql.size(), 2);
    EXPECT_EQ(oldId, "-5");
    EXPECT_EQ(after, QStringList({"1000"}));
    EXPECT_TRUE(t.locate("ID", {1000}));
    EXPECT_EQ(t.changeCount(), 1);
    p.beforeUpdateRecord = nullptr;
    // Only the skipped delete is left to send, now that no handler holds it back.
    EXPECT_EQ(p.applyUpdates(t, ex), 0);
    EXPECT_TRUE(ex.sql.last().startsWith("DELETE"));
    EXPECT_EQ(t.changeCount(), 0);
}

TEST_F(ProviderTest, IdentifiersAreCheckedAndQuoted) {
    // Outer spaces are dropped and each part between dots is quoted by itself; an empty part, as
    // in "a..b", is refused.
    EXPECT_EQ(p.quoteIdentifier(" dbo.T_1$ "), "\"dbo\".\"T_1$\"");
    for (const char* bad : {"", "1T", "T;DROP", "T X", "a..b", "\"T\"", "T-1"})
        EXPECT_THROW(p.quoteIdentifier(QString::fromLatin1(bad)), QVTableError) << bad;
    edit(1, "NAME", "x");
    p.tableName = "T; DROP TABLE X";
    // The bad name counts as one error before anything reaches the executor, and the edit stays
    // logged for the next call.
    EXPECT_EQ(p.applyUpdates(t, ex), 1);
    EXPECT_TRUE(ex.sql.isEmpty());
    p.tableName = "";
    // Supplies the name when tableName is empty.
    p.onGetTableName = [](QString& n) { n = "T_OTHER"; };
    EXPECT_EQ(p.applyUpdates(t, ex), 0);
    EXPECT_TRUE(ex.sql.last().startsWith("UPDATE \"T_OTHER\""));
}

TEST_F(ProviderTest, NoWhereFieldsRefusesToWrite) {
    // Replaces the flags from SetUp, so no field is left to identify a record by.
    for (int i = 0; i < t.fieldCount(); ++i)
        t.field(i)->setProviderFlags(QVInUpdate);
    edit(1, "NAME", "x");
    EXPECT_EQ(p.applyUpdates(t, ex), 1);
    EXPECT_TRUE(ex.sql.isEmpty()); // never an UPDATE without WHERE
}

TEST_F(ProviderTest, ChangeRecordValues) {
    edit(2, "NAME", "b2");
    // The record is addressed by its slot, not by its record number; after post() the table still
    // stands on the edited row.
    QVChangeRecord r(t, quint32(t.currentSlot()));
    EXPECT_EQ(r.kind(), QVUpdateKind::Modify);
    EXPECT_EQ(r.oldValue("NAME").toString(), "b");
    EXPECT_EQ(r.newValue("NAME").toString(), "b2");
    // NOTE holds "n" in this row, so an unassigned new value means no change, not null.
    EXPECT_TRUE(r.newValue("NOTE").isEmpty()); // unchanged: unassigned
    EXPECT_THROW(r.value("NOPE"), QVTableError);
}
