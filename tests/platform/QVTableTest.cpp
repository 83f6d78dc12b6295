/*
 * Exercises QVTable, an in-memory table with a cursor, a change log, indexes, filters, aggregates,
 * clones and byte packets, through its public calls. Cases built on the fixture start from four
 * merged rows, so a change count above zero comes from the case itself. Writing follows a cycle:
 * append, insert or edit opens a record, the fields take values, and post or cancel closes it.
 * Results are mostly read by walking the view to its end, which moves the cursor, so a case that
 * goes on using the cursor places it again. Steps within a case build on one another and can't be
 * reordered freely.
 */
#include "platform/QVTable.h"

#include <gtest/gtest.h>

// Readable texts in failure messages.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// ID, NAME, DEPT, AMOUNT: the shape most cases need.
void makeTable(QVTable& t) {
    // Clearing first lets the helper run on a table that already has definitions. The order of the
    // definitions gives the column numbers: the bulk loader below writes ID as 0, NAME as 1, DEPT
    // as 2 and AMOUNT as 3, and appendLoaded takes its values in the same order.
    t.clearFieldDefs();
    t.addFieldDef("ID", QVFieldType::Integer);
    t.addFieldDef("NAME", QVFieldType::String, 20);
    t.addFieldDef("DEPT", QVFieldType::String, 10);
    t.addFieldDef("AMOUNT", QVFieldType::Float);
    t.createTable();
}

// Goes through append and post, so event handlers fire and, while changes are logged, the row
// counts as inserted. The cursor stays on the new row, wherever the current index puts it, and
// callers read its status or recNo straight afterwards. The amount is a variant so that a caller
// can pass null.
void addRow(QVTable& t, int id, const QString& name, const QString& dept, const PCVariant& amount) {
    t.append();
    t.fieldByName(u"ID").setValue(id);
    t.fieldByName(u"NAME").setValue(name);
    t.fieldByName(u"DEPT").setValue(dept);
    t.fieldByName(u"AMOUNT").setValue(amount);
    t.post();
}

// Reads one field down the current view, so the result shows the index and filter in force. The
// cursor is left at the end and isn't put back. Since moving posts an open record, calling this in
// the middle of an edit would also end that edit.
QStringList column(QVTable& t, const char* name) {
    QStringList out;
    // The name is taken as Latin-1, so a field with a Chinese name can't be read through this
    // helper.
    for (t.first(); !t.eof(); t.next())
        out << t.fieldByName(QString::fromLatin1(name)).asString();
    return out;
}

// The rows are picked so that orders can be told apart: b, a, C, d sort differently with and
// without case, amounts fall as the IDs rise, and row 4 has a null amount. Each department has two
// rows. GoogleTest builds a new fixture for each test, so edits don't carry over.
struct Loaded : ::testing::Test {
    QVTable t;
    void SetUp() override {
        makeTable(t);
        addRow(t, 1, "b", "D1", 10.0);
        addRow(t, 2, "a", "D2", 5.0);
        addRow(t, 3, "C", "D1", 2.5);
        addRow(t, 4, "d", "D2", PCVariant::null());
        // Makes the four rows the unchanged starting state. Without it they would still count as
        // inserts, changeCount() would start at 4 and cancelUpdates() would take them out again.
        t.mergeChangeLog();
    }
};

} // namespace

// Values go in as text, numbers or bytes, and each column turns them into its own type when they
// are set, so what is read back depends on the column and not on the setter used.
TEST(QVTable, FieldTypesStoreAndConvert) {
    QVTable t;
    t.addFieldDef("S", QVFieldType::String, 10);
    t.addFieldDef("I", QVFieldType::Integer);
    t.addFieldDef("L", QVFieldType::LargeInt);
    t.addFieldDef("B", QVFieldType::Boolean);
    t.addFieldDef("F", QVFieldType::Float);
    t.addFieldDef("C", QVFieldType::Currency);
    t.addFieldDef("D", QVFieldType::DateTime);
    t.addFieldDef("DA", QVFieldType::Date);
    t.addFieldDef("BL", QVFieldType::Blob);
    t.addFieldDef("M", QVFieldType::Memo);
    t.createTable();
    t.append();
    t.fieldByName(u"S").setValue("中文");
    // Blanks around a number are accepted, while "x1" further down is refused.
    t.fieldByName(u"I").setAsString(" 42 ");
    // 2 to the power 40 doesn't fit in 32 bits, so a column that kept this type as a plain integer
    // would lose the value.
    t.fieldByName(u"L").setValue(qint64(1) << 40);
    t.fieldByName(u"B").setAsString("true");
    t.fieldByName(u"F").setValue("2.5");
    // Currency keeps four decimals: 1.23456 is rounded to 1.2346 on the way in.
    t.fieldByName(u"C").setValue(1.23456);
    t.fieldByName(u"D").setAsString("2024-03-01 10:20:30");
    t.fieldByName(u"DA").setAsString("2024-03-01");
    // The length is given because the first byte is zero. Built from the bare literal, the array
    // would end there and be empty.
    t.fieldByName(u"BL").setAsBytes(QByteArray("\x00\xff\x10", 3));
    t.fieldByName(u"M").setValue("long text");
    t.post();
    EXPECT_EQ(t.fieldByName(u"S").asString(), QString::fromUtf8("中文"));
    EXPECT_EQ(t.fieldByName(u"I").value().type(), PCVariant::Type::Int32);
    EXPECT_EQ(t.fieldByName(u"I").asInteger(), 42);
    EXPECT_EQ(t.fieldByName(u"L").asInteger(), qint64(1) << 40);
    EXPECT_TRUE(t.fieldByName(u"B").asBoolean());
    EXPECT_DOUBLE_EQ(t.fieldByName(u"F").asFloat(), 2.5);
    EXPECT_EQ(t.fieldByName(u"C").asString(), "1.2346");
    EXPECT_EQ(t.fieldByName(u"D").asString(), "2024-03-01 10:20:30");
    EXPECT_EQ(t.fieldByName(u"D").value().type(), PCVariant::Type::DateTime);
    EXPECT_EQ(t.fieldByName(u"DA").asString(), "2024-03-01");
    EXPECT_EQ(t.fieldByName(u"BL").asBytes(), QByteArray("\x00\xff\x10", 3));
    EXPECT_TRUE(t.fieldByName(u"BL").isBlob());
    EXPECT_EQ(t.fieldByName(u"M").asString(), "long text");
    EXPECT_EQ(t.fieldByName(u"s").typeCode(), 1); // names compare without case

    t.edit();
    // Both refusals leave the record open for editing, so the two assignments after them and the
    // post still go through.
    EXPECT_THROW(t.fieldByName(u"I").setValue("x1"), QVTableError);
    EXPECT_THROW(t.fieldByName(u"D").setValue("not a date"), QVTableError);
    // An empty text means different things by type: the String column keeps it as a value, the
    // Integer column becomes null.
    t.fieldByName(u"S").setAsString("");
    t.fieldByName(u"I").setAsString("");
    t.post();
    EXPECT_FALSE(t.fieldByName(u"S").isNull()); // an empty text stays a text
    EXPECT_TRUE(t.fieldByName(u"I").isNull());
    EXPECT_THROW(t.fieldByName(u"NOPE"), QVTableError);
}

// Pins the number behind each enumerator. typeCode() hands these numbers out, as the 1 for a
// String field above shows, so enumerators may be added but the ones listed here must keep their
// values.
TEST(QVTable, TypeCodesAreTheSystemOrdinals) {
    struct {
        QVFieldType t;
        int code;
    } cases[] = {{QVFieldType::String, 1},    {QVFieldType::SmallInt, 2},   {QVFieldType::Integer, 3},
                 {QVFieldType::Boolean, 5},   {QVFieldType::Float, 6},      {QVFieldType::Currency, 7},
                 {QVFieldType::BCD, 8},       {QVFieldType::Date, 9},       {QVFieldType::Time, 10},
                 {QVFieldType::DateTime, 11}, {QVFieldType::Blob, 15},      {QVFieldType::Memo, 16},
                 {QVFieldType::Graphic, 17},  {QVFieldType::FixedChar, 23}, {QVFieldType::WideString, 24},
                 {QVFieldType::LargeInt, 25}, {QVFieldType::FMTBcd, 37}};
    for (auto c : cases)
        EXPECT_EQ(int(c.t), c.code);
    EXPECT_TRUE(qvft::isBlob(QVFieldType::Memo));
    EXPECT_FALSE(qvft::isBlob(QVFieldType::WideString));
    EXPECT_TRUE(qvft::isNumber(QVFieldType::BCD));
    EXPECT_FALSE(qvft::isNumber(QVFieldType::Boolean));
}

TEST_F(Loaded, Navigation) {
    EXPECT_EQ(t.recordCount(), 4);
    t.first();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recNo(), 1);
    t.next();
    t.next();
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_EQ(t.fieldByName(u"NAME").asString(), "C");
    // last() raises eof at once, but reaching the last row with next() must not: the loop in
    // column() stops at eof, so it would otherwise drop the final row. There eof comes with the
    // next() after it.
    t.last();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recNo(), 4);
    // Moving on from the last row keeps recNo at 4 and doesn't go to 5.
    t.next();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recNo(), 4);
    t.setRecNo(2);
    EXPECT_EQ(t.fieldByName(u"ID").asInteger(), 2);
    EXPECT_FALSE(t.bof());
    // From row 2 the first call reaches row 1 and the second has nowhere further to go. recNo
    // stays at 1, since 0 is what a table without rows gives.
    t.prior();
    t.prior();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(column(t, "ID"), QStringList({"1", "2", "3", "4"}));
}

// Follows one row through two edits, then adds an insert and a delete, and undoes the lot. The
// second half shows that merging makes a change final.
TEST_F(Loaded, ChangeLogStatusesAndOriginals) {
    t.setRecNo(2);
    t.edit();
    t.fieldByName(u"NAME").setValue("a2");
    t.post();
    EXPECT_EQ(t.updateStatus(), QVRecordStatus::Modified);
    EXPECT_EQ(t.fieldByName(u"NAME").oldValue().toString(), "a");
    t.edit();
    t.fieldByName(u"NAME").setValue("a3");
    t.post();
    EXPECT_EQ(t.fieldByName(u"NAME").oldValue().toString(), "a"); // the first original stays
    EXPECT_EQ(t.fieldByName(u"NAME").newValue().toString(), "a3");
    EXPECT_TRUE(t.fieldByName(u"DEPT").newValue().isEmpty()); // unchanged: unassigned

    addRow(t, 5, "e", "D3", 1.0);
    EXPECT_EQ(t.updateStatus(), QVRecordStatus::Inserted);
    // An inserted row has no original, so its old value is null even though the field itself holds
    // "e".
    EXPECT_TRUE(t.fieldByName(u"NAME").oldValue().isNull());
    t.setRecNo(1);
    t.deleteRecord();
    EXPECT_EQ(t.recordCount(), 4);
    EXPECT_EQ(t.fieldByName(u"ID").asInteger(), 2); // the next record takes its place
    // Changes are counted by row, not by post: row 2 was posted twice and counts once, and the
    // inserted row 5 and the deleted row 1 make three.
    EXPECT_EQ(t.changeCount(), 3);

    // Undoes all three kinds together: row 1 comes back at its old place, row 5 goes, and the name
    // of row 2 returns to "a", skipping the "a2" in between.
    t.cancelUpdates();
    EXPECT_EQ(t.changeCount(), 0);
    EXPECT_EQ(column(t, "ID"), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(column(t, "NAME"), QStringList({"b", "a", "C", "d"}));

    t.setRecNo(3);
    t.deleteRecord();
    // Once merged, the delete is part of the base state, so the cancelUpdates() that follows finds
    // nothing to undo and row 3 stays away.
    t.mergeChangeLog();
    EXPECT_EQ(t.changeCount(), 0);
    t.cancelUpdates();
    EXPECT_EQ(column(t, "ID"), QStringList({"1", "2", "4"}));
}

TEST_F(Loaded, WithoutChangeLogNothingIsLogged) {
    t.setLogChanges(false);
    t.first();
    t.edit();
    t.fieldByName(u"NAME").setValue("x");
    t.post();
    addRow(t, 9, "z", "D9", 1);
    t.first();
    t.deleteRecord();
    EXPECT_EQ(t.changeCount(), 0);
    EXPECT_EQ(column(t, "ID"), QStringList({"2", "3", "4", "9"}));
}

// Each round makes four edits, one insert and one delete. An edit keeps the originals in a row
// slot of their own and merging makes those slots free again, so later rounds must reuse them. If
// they didn't, the store would gain slots in each of the 50 rounds.
TEST_F(Loaded, EditHistoryDoesNotGrowTheRows) {
    quint32 slotsAfterWarmUp = 0;
    for (int round = 0; round < 50; ++round) {
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            t.fieldByName(u"NAME").setValue(QString::number(round));
            t.post();
        }
        addRow(t, 100 + round, "x", "D", 1);
        t.last();
        t.deleteRecord();
        t.mergeChangeLog();
        // The count is taken after the second round, when the store has had the chance to grow to
        // the slots a round needs. From there on it has to stay the same.
        if (round == 1)
            slotsAfterWarmUp = t.store().slotCount();
    }
    EXPECT_EQ(t.store().slotCount(), slotsAfterWarmUp);
    EXPECT_EQ(column(t, "NAME"), QStringList({"49", "49", "49", "49"}));
}

TEST_F(Loaded, RevertRecordUndoesOneRow) {
    t.first();
    t.edit();
    t.fieldByName(u"AMOUNT").setValue(99);
    t.post();
    t.next();
    t.edit();
    t.fieldByName(u"AMOUNT").setValue(98);
    t.post();
    // The cursor is on row 2, so its amount goes back to 5 while the edit of row 1 stays and
    // leaves one change. A second call on the same row has nothing to undo and returns false.
    EXPECT_TRUE(t.revertRecord());
    EXPECT_DOUBLE_EQ(t.fieldByName(u"AMOUNT").asFloat(), 5.0);
    EXPECT_EQ(t.changeCount(), 1);
    EXPECT_FALSE(t.revertRecord());
}

TEST_F(Loaded, AppendStaysInInsertUntilPostedOrMoved) {
    t.append();
    EXPECT_EQ(t.state(), QVTableState::Insert);
    // The open record already has a position, 5, though recordCount() still says 4. The two agree
    // again only after the post.
    EXPECT_EQ(t.recNo(), 5);
    t.fieldByName(u"ID").setValue(7);
    EXPECT_EQ(t.recordCount(), 4); // not there before it is posted
    t.first();                     // moving posts it
    EXPECT_EQ(t.state(), QVTableState::Browse);
    EXPECT_EQ(t.recordCount(), 5);
    t.append();
    t.fieldByName(u"ID").setValue(8);
    // Posts ID 8 and opens a third record, which cancel() then drops. That is why 7 and 8 are in
    // the final list and no empty row follows them.
    t.append(); // a second append posts the first
    t.cancel();
    EXPECT_EQ(column(t, "ID"), QStringList({"1", "2", "3", "4", "7", "8"}));
}

TEST_F(Loaded, InsertGoesBeforeTheCurrentRecord) {
    t.setRecNo(2);
    t.insert();
    // The new record takes position 2 and pushes the old row 2 down.
    EXPECT_EQ(t.recNo(), 2);
    t.fieldByName(u"ID").setValue(10);
    t.post();
    EXPECT_EQ(t.recNo(), 2);
    t.first();
    t.insert();
    t.fieldByName(u"ID").setValue(11);
    t.post();
    // Each insert goes before the one made just earlier, so the IDs end up falling from 159 at
    // index 1 to 100 at index 60, followed by the former row 2. Sixty rounds are a real strain:
    // the store takes order numbers as doubles, and halving one gap that often can use up their 53
    // bits of precision.
    for (int i = 0; i < 60; ++i) { // many inserts at one place keep their order
        t.setRecNo(2);
        t.insert();
        t.fieldByName(u"ID").setValue(100 + i);
        t.post();
    }
    QStringList ids = column(t, "ID");
    EXPECT_EQ(ids.mid(0, 2), QStringList({"11", "159"}));
    EXPECT_EQ(ids.mid(60, 6), QStringList({"100", "1", "10", "2", "3", "4"}));
}

TEST_F(Loaded, EventOrderOnAppendThenPost) {
    QStringList log;
    // Makes a handler that logs a fixed word. It copies n because a reference to the parameter
    // would dangle once rec returns, while log is held by reference so that all handlers add to
    // one list.
    auto rec = [&log](const char* n) { return [&log, n](QVTable&) { log << QString::fromLatin1(n); }; };
    t.beforeInsert = rec("beforeInsert");
    t.afterInsert = rec("afterInsert");
    t.beforeScroll = rec("beforeScroll");
    t.afterScroll = rec("afterScroll");
    // A value set here shows up as "change:ID" before the table's own "change" and before
    // afterInsert, so afterInsert handlers already see the defaults.
    t.onNewRecord = [&log](QVTable& tb) {
        log << "newRecord";
        tb.fieldByName(u"ID").setValue(99); // defaults go in here
    };
    t.beforePost = rec("beforePost");
    t.afterPost = rec("afterPost");
    // A null field means that the whole record changed, otherwise the change is to that one field.
    // The log tells them apart as "change" and "change:NAME".
    t.onDataChange = [&log](QVTable&, QVField* f) { log << (f ? "change:" + f->name() : QString("change")); };
    t.fieldByName(u"NAME").onValidate = [&log](QVField&, const PCVariant& v) { log << "validate:" + v.toString(); };
    t.fieldByName(u"NAME").onChange = [&log](QVField& f) { log << "fieldChange:" + f.asString(); };
    t.append();
    t.fieldByName(u"NAME").setValue("n");
    t.post();
    // The first seven entries come from append(), the next three from setValue() on NAME, and the
    // last three from post(). Validation comes before the change is announced, and the field's own
    // handler runs before the table's.
    EXPECT_EQ(log, QStringList({"beforeInsert", "beforeScroll", "newRecord", "change:ID", "change", "afterInsert",
                                "afterScroll", "validate:n", "fieldChange:n", "change:NAME", "beforePost", "afterPost",
                                "change"}))
        << log.join(",").toStdString();
    EXPECT_EQ(t.fieldByName(u"ID").asInteger(), 99);
}

TEST_F(Loaded, NewRecordHandlerMayPostOrRefuse) {
    t.onNewRecord = [](QVTable& tb) {
        tb.fieldByName(u"ID").setValue(50);
        tb.post(); // posts inside the insert that creates it
    };
    // The handler has already posted when append() returns, so the table must be in Browse and not
    // be put back into Insert.
    t.append();
    EXPECT_EQ(t.state(), QVTableState::Browse);
    EXPECT_EQ(t.recordCount(), 5);
    EXPECT_EQ(t.fieldByName(u"ID").asInteger(), 50);
    // An exception from the handler passes through append() to the caller. The half-made record is
    // dropped on the way, so neither state nor count changes.
    t.onNewRecord = [](QVTable&) { throw Exception("no key"); };
    EXPECT_THROW(t.append(), Exception);
    EXPECT_EQ(t.state(), QVTableState::Browse);
    EXPECT_EQ(t.recordCount(), 5);
}

TEST_F(Loaded, ValidateCanRefuseAValue) {
    // The handler runs before the value is stored, so throwing from it keeps the old 10.0. Null is
    // let through so that the field can still be cleared.
    t.fieldByName(u"AMOUNT").onValidate = [](QVField&, const PCVariant& v) {
        if (!v.isNull() && v.toDouble() < 0)
            throw Exception("negative");
    };
    t.first();
    t.edit();
    EXPECT_THROW(t.fieldByName(u"AMOUNT").setValue(-1), Exception);
    EXPECT_DOUBLE_EQ(t.fieldByName(u"AMOUNT").asFloat(), 10.0);
}

TEST_F(Loaded, StatesAndReadOnly) {
    t.first();
    // Assigning a value doesn't start an edit by itself; edit() has to come first.
    EXPECT_THROW(t.fieldByName(u"NAME").setValue("x"), QVTableError); // not editing
    t.setReadOnly(true);
    EXPECT_FALSE(t.fieldByName(u"NAME").canModify());
    EXPECT_THROW(t.edit(), QVTableError);
    EXPECT_THROW(t.append(), QVTableError);
    EXPECT_THROW(t.deleteRecord(), QVTableError);
    t.setReadOnly(false);
    // Locks one field only: the record can still be edited and AMOUNT still takes a value.
    t.fieldByName(u"NAME").setReadOnly(true);
    t.edit();
    EXPECT_THROW(t.fieldByName(u"NAME").setValue("x"), QVTableError);
    t.fieldByName(u"AMOUNT").setValue(1);
    t.cancel();
    // cancel() brings back 10.0, and a cancelled edit leaves no trace in the change log.
    EXPECT_DOUBLE_EQ(t.fieldByName(u"AMOUNT").asFloat(), 10.0);
    EXPECT_EQ(t.changeCount(), 0);

    t.fieldByName(u"DEPT").setRequired(true);
    t.append();
    // A refused post keeps the record open in Insert, so a caller can fill in DEPT and try again
    // or cancel.
    EXPECT_THROW(t.post(), QVTableError);
    EXPECT_EQ(t.state(), QVTableState::Insert);
    t.cancel();
    // Deleting while inserting only drops the new record.
    t.append();
    t.deleteRecord();
    EXPECT_EQ(t.recordCount(), 4);
}

TEST(QVTable, EditOnEmptyTableInserts) {
    QVTable t;
    makeTable(t);
    EXPECT_EQ(t.recNo(), 0);
    EXPECT_TRUE(t.eof() && t.bof());
    // With no row to edit, edit() starts an insert. deleteRecord() has no such way out and throws.
    t.edit();
    EXPECT_EQ(t.state(), QVTableState::Insert);
    t.cancel();
    EXPECT_THROW(t.deleteRecord(), QVTableError);
    t.close();
    // A closed table throws here, whereas an empty open one gives a count. open() is refused after
    // close() as well, so it is no way back.
    EXPECT_THROW(t.recordCount(), QVTableError);
    EXPECT_THROW(t.open(), QVTableError);
}

TEST_F(Loaded, ControlsDisabledDefersChangeNotification) {
    int changes = 0;
    t.onDataChange = [&changes](QVTable&, QVField*) { ++changes; };
    // Calls to disable and enable are counted. After two disables the first enable changes
    // nothing, and the second sends one notification for all the moves and edits of the loop.
    t.disableControls();
    t.disableControls();
    for (t.first(); !t.eof(); t.next()) {
        t.edit();
        t.fieldByName(u"AMOUNT").setValue(1);
        t.post();
    }
    t.enableControls();
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(t.controlsDisabled());
    t.enableControls();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(t.controlsDisabled());
}

// Runs each mode with and without an exception. KeepRow remembers row 2 and returns to it;
// ControlsOnly reports 0 as its row and leaves the cursor where the walk ended, on row 4.
TEST_F(Loaded, WalkGuardPutsTheCursorBackAndTheControlsOnAlsoOnErrors) {
    int changes = 0;
    t.onDataChange = [&changes](QVTable&, QVField*) { ++changes; };
    struct Case {
        QVWalkGuard::Mode mode;
        bool fails;
        int rowAfter;
    } const cases[] = {
        {QVWalkGuard::KeepRow, false, 2},
        {QVWalkGuard::KeepRow, true, 2},
        {QVWalkGuard::ControlsOnly, false, 4},
        {QVWalkGuard::ControlsOnly, true, 4},
    };
    for (const Case& c : cases) {
        t.setRecNo(2);
        changes = 0;
        try {
            // The guard lives inside the try block so that its destructor has run, by normal exit
            // or by unwinding, before the checks below look at the cursor and the controls.
            QVWalkGuard walk(&t, c.mode);
            EXPECT_EQ(walk.recNo(), c.mode == QVWalkGuard::KeepRow ? 2 : 0);
            EXPECT_TRUE(t.controlsDisabled());
            t.last();
            if (c.fails)
                throw QVTableError(QStringLiteral("walk failed"));
        } catch (const QVTableError&) {
        }
        EXPECT_EQ(t.recNo(), c.rowAfter) << c.mode << c.fails;
        EXPECT_FALSE(t.controlsDisabled());
        EXPECT_EQ(changes, 1) << "one deferred change when the controls come back";
    }
    QVWalkGuard none(nullptr); // a walk over no table guards nothing
    EXPECT_EQ(none.recNo(), 0);
}

// ---------------------------------------------------------------------------------------
// Indexes, grouping, filters, aggregates, clones, search

TEST_F(Loaded, IndexWithDescendingAndCaseInsensitiveFields) {
    // After the index name and its fields come the descending fields, then the fields compared
    // without case, and last the grouping level. Index names are themselves found in any case, as
    // the next line shows.
    t.addIndex("BYNAME", "NAME", "", "NAME");
    t.setIndexName("byname");
    EXPECT_EQ(column(t, "NAME"), QStringList({"a", "b", "C", "d"}));
    t.addIndex("BYNAMECS", "NAME");
    t.setIndexName("BYNAMECS");
    // With case, capital letters sort before small ones, so "C" comes ahead of "a".
    EXPECT_EQ(column(t, "NAME"), QStringList({"C", "a", "b", "d"}));
    t.addIndex("DEPTAMT", "DEPT;AMOUNT", "AMOUNT");
    t.setIndexName("DEPTAMT");
    EXPECT_EQ(column(t, "ID"), QStringList({"1", "3", "2", "4"})); // null sorts lowest, so last when descending
    // Sorts by a field list without a named index, ascending: null, 2.5, 5, 10 gives IDs 4, 3, 2,
    // 1.
    t.setIndexFieldNames("AMOUNT");
    EXPECT_EQ(column(t, "ID"), QStringList({"4", "3", "2", "1"}));
    EXPECT_THROW(t.setIndexName("NOPE"), QVTableError);
    EXPECT_THROW(t.addIndex("BAD", "NOFIELD"), QVTableError);
    t.setIndexName("");
    EXPECT_EQ(column(t, "ID"), QStringList({"1", "2", "3", "4"}));
}

TEST_F(Loaded, IndexKeepsCurrentRecordAndFollowsEdits) {
    t.setRecNo(3); // ID 3, NAME C
    t.addIndex("BYNAME", "NAME", "", "NAME");
    t.setIndexName("BYNAME");
    EXPECT_EQ(t.fieldByName(u"ID").asInteger(), 3);
    EXPECT_EQ(t.recNo(), 3);
    t.edit();
    // "0" sorts before the letters, so posting moves the row from position 3 to 1. A cursor that
    // kept its number instead of its record would now stand on another row.
    t.fieldByName(u"NAME").setValue("0");
    t.post();
    EXPECT_EQ(t.recNo(), 1); // the record moved and the cursor with it
    EXPECT_EQ(t.fieldByName(u"ID").asInteger(), 3);
    addRow(t, 5, "bb", "D1", 1);
    EXPECT_EQ(t.recNo(), 4);
    EXPECT_EQ(column(t, "NAME"), QStringList({"0", "a", "b", "bb", "d"}));
    t.setRecNo(2);
    t.deleteRecord();
    EXPECT_EQ(t.fieldByName(u"NAME").asString(), "b");
}

// Five rows in two departments, sorted and grouped on two levels: level 1 is DEPT, level 2 is DEPT
// with KIND. Aggregates tied to the index give the figure for the group of the current row, so
// moving the cursor changes their value.
TEST(QVTableGroups, GroupStateAndGroupAggregates) {
    QVTable t;
    t.addFieldDef("DEPT", QVFieldType::String, 10);
    t.addFieldDef("KIND", QVFieldType::String, 10);
    t.addFieldDef("QTY", QVFieldType::Integer);
    t.addFieldDef("PRICE", QVFieldType::Currency);
    t.createTable();
    struct Row {
        const char *dept, *kind;
        int qty;
        double price;
    } rows[] = {{"B", "x", 1, 2}, {"A", "y", 2, 1.5}, {"A", "x", 3, 1}, {"B", "x", 4, 1}, {"A", "x", 5, 2}};
    for (const Row& r : rows)
        t.appendLoaded({r.dept, r.kind, r.qty, r.price});
    t.addIndex("G", "DEPT;KIND", "", "", 2);
    t.setIndexName("G");
    EXPECT_EQ(t.groupingLevel(), 2);
    t.setAggregatesActive(true);
    // Named without an index, this one covers all rows in the view: 3 + 10 + 3 + 2 + 4 = 22 on
    // every row. The others are tied to "G" and a level. Each also has to be switched on by
    // itself, besides the table's own switch.
    QVAggregate& total = t.addAggregate("T", "SUM(QTY*PRICE)");
    QVAggregate& byDept = t.addAggregate("D", "SUM(QTY)", "G", 1);
    QVAggregate& byKind = t.addAggregate("K", "COUNT(*)", "G", 2);
    QVAggregate& stats = t.addAggregate("S", "MAX(QTY) - MIN(QTY) + AVG(QTY)", "G", 1);
    for (QVAggregate* a : {&total, &byDept, &byKind, &stats})
        a->setActive(true);
    // Order: A x 3, A x 5, A y 2, B x 1, B x 4.
    struct Expect {
        int recNo;
        // First and last are flags that can be joined: the single A y row is both first and last
        // at level 2, while at level 1 it only closes department A.
        int level1, level2;
        // Department A sums to 3 + 5 + 2 = 10 and B to 1 + 4 = 5. A x and B x have two rows each,
        // A y has one.
        int sumDept, countKind;
    } cases[] = {{1, QVGroupFirst, QVGroupFirst, 10, 2},
                 {2, QVGroupMiddle, QVGroupLast, 10, 2},
                 {3, QVGroupLast, QVGroupFirst | QVGroupLast, 10, 1},
                 {4, QVGroupFirst, QVGroupFirst, 5, 2},
                 {5, QVGroupLast, QVGroupLast, 5, 2}};
    for (const Expect& e : cases) {
        t.setRecNo(e.recNo);
        EXPECT_EQ(t.groupState(1), e.level1) << e.recNo;
        EXPECT_EQ(t.groupState(2), e.level2) << e.recNo;
        EXPECT_EQ(byDept.value().toInt(), e.sumDept) << e.recNo;
        EXPECT_EQ(byKind.value().toInt(), e.countKind) << e.recNo;
        EXPECT_DOUBLE_EQ(total.value().toDouble(), 2 + 3 + 3 + 4 + 10) << e.recNo;
    }
    t.setRecNo(1);
    // The expression is worked out from three aggregates of department A: 5 - 2 + 10 / 3, about
    // 6.33.
    EXPECT_DOUBLE_EQ(stats.value().toDouble(), 5 - 2 + 10.0 / 3);
    // Kept current as records change.
    t.edit();
    // Turns 3 into 13, so department A goes from 10 to 20. The row appended next brings it to 21
    // and starts the group A z, which counts one row.
    t.fieldByName(u"QTY").setValue(13);
    t.post();
    EXPECT_EQ(byDept.value().toInt(), 20);
    t.append();
    t.fieldByName(u"DEPT").setValue("A");
    t.fieldByName(u"KIND").setValue("z");
    t.fieldByName(u"QTY").setValue(1);
    t.post();
    EXPECT_EQ(byDept.value().toInt(), 21);
    EXPECT_EQ(byKind.value().toInt(), 1);
    // Not in use: aggregates off, or another index current.
    t.setAggregatesActive(false);
    EXPECT_TRUE(byDept.value().isNull());
    t.setAggregatesActive(true);
    t.setIndexName("");
    // Leaving index "G" makes the grouped aggregate null, as its groups no longer exist in the
    // view. The total isn't tied to an index and keeps its value.
    EXPECT_TRUE(byDept.value().isNull());
    EXPECT_FALSE(total.value().isNull());
    t.setFilter("DEPT = 'B'");
    t.setFiltered(true);
    // Aggregates follow the filter: the two B rows give 1 * 2 + 4 * 1.
    EXPECT_DOUBLE_EQ(total.value().toDouble(), 2 + 4);
    EXPECT_THROW(t.addAggregate("BAD", "QTY + 1"), QVTableError);
    EXPECT_THROW(t.addAggregate("T", "SUM(QTY)"), QVTableError);
}

// A sum over nothing is null and not 0, and a row whose value is null doesn't alter that. The
// first real number makes it a number.
TEST(QVTableGroups, AggregatesOverNoRowsAreNull) {
    QVTable t;
    t.addFieldDef("N", QVFieldType::Float);
    t.createTable();
    t.setAggregatesActive(true);
    QVAggregate& a = t.addAggregate("S", "SUM(N)");
    a.setActive(true);
    EXPECT_TRUE(a.value().isNull());
    t.appendLoaded({PCVariant::null()});
    EXPECT_TRUE(a.value().isNull());
    t.appendLoaded({2.5});
    EXPECT_DOUBLE_EQ(a.value().toDouble(), 2.5);
}

TEST_F(Loaded, FilterLanguage) {
    struct Case {
        // Worked example: "AMOUNT * 2 > ID * 5" gives 20 > 5 for row 1, 10 > 10 for row 2 and 5 >
        // 15 for row 3, so row 1 alone passes. "AMOUNT > '4.5'" compares as numbers; as texts,
        // "10" would sort below "4.5" and row 1 would be lost.
        const char* filter;
        // The null amount of row 4 fails comparisons with a number, even "<> 5", but "= NULL" and
        // "<> NULL" work like IS NULL and IS NOT NULL. A star at the end of a text compared with =
        // or <> matches by prefix, so 'D*' takes both departments.
        QStringList ids;
    } cases[] = {
        {"AMOUNT > 0", {"1", "2", "3"}},
        {"AMOUNT >= 5 AND DEPT = 'D1'", {"1"}},
        {"DEPT = 'D1' OR NAME = 'a'", {"1", "2", "3"}},
        {"NOT (DEPT = 'D1')", {"2", "4"}},
        {"AMOUNT IS NULL", {"4"}},
        {"AMOUNT IS NOT NULL AND AMOUNT < 10", {"2", "3"}},
        {"AMOUNT <> 5", {"1", "3"}},
        {"( DEPT = 'D2' )AND( AMOUNT > 1 )", {"2"}},
        {"NAME LIKE 'b%'", {"1"}},
        {"NAME NOT LIKE '_'", {}},
        {"ID IN (1, 4)", {"1", "4"}},
        {"AMOUNT * 2 > ID * 5", {"1"}},
        {"[NAME] = 'C'", {"3"}},
        {"AMOUNT > '4.5'", {"1", "2"}},
        {"UPPER(NAME) = 'C'", {"3"}},
        {"name = 'c'", {}},
        {"AMOUNT = NULL", {"4"}},
        {"AMOUNT <> NULL", {"1", "2", "3"}},
        {"DEPT = 'D*'", {"1", "2", "3", "4"}},
        {"NAME <> 'b*'", {"2", "3", "4"}},
    };
    t.setFiltered(true);
    for (const Case& c : cases) {
        t.setFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(column(t, "ID"), c.ids) << c.filter;
    }
    t.setFilterCaseInsensitive(true);
    t.setFilter("name = 'c'");
    EXPECT_EQ(column(t, "ID"), QStringList({"3"}));
    for (const char* bad : {"AMOUNT >", "NOPE = 1", "DEPT = 'x", "(A = 1", "SUM(AMOUNT) > 1", "A = 1 B"}) {
        // The text is checked when it is set, not when a row is first tested, so the exception
        // comes from here and the filter in force isn't touched.
        EXPECT_THROW(t.setFilter(QString::fromUtf8(bad)), QVTableError) << bad;
        EXPECT_EQ(t.filter(), "name = 'c'"); // a bad text leaves the old filter
    }
    // A blank text lets all rows through although filtering is still on.
    t.setFilter("   ");
    EXPECT_EQ(t.recordCount(), 4);
    t.setFilter("AMOUNT > 4");
    t.setFiltered(false);
    EXPECT_EQ(t.recordCount(), 4);
    t.setFiltered(true);
    EXPECT_EQ(t.recordCount(), 2);
    // A record edited out of the filter leaves the view.
    t.first();
    t.edit();
    // Row 1 stops matching "AMOUNT > 4" once it is posted, and the cursor goes to the next row
    // that does, ID 2.
    t.fieldByName(u"AMOUNT").setValue(0);
    t.post();
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.fieldByName(u"ID").asInteger(), 2);
}

TEST(QVTableFilter, DatesAndChineseNames) {
    QVTable t;
    t.addFieldDef(QString::fromUtf8("日期"), QVFieldType::DateTime);
    t.addFieldDef("B", QVFieldType::Boolean);
    t.createTable();
    t.appendLoaded({"2024-01-01", true});
    t.appendLoaded({"2024-02-01 12:00:00", false});
    // The quoted text is compared as a date with the DateTime column, so the row of 1 February at
    // noon passes and that of 1 January doesn't.
    t.setFilter(QString::fromUtf8("日期 >= '2024-01-15'"));
    t.setFiltered(true);
    EXPECT_EQ(t.recordCount(), 1);
    t.setFilter("B = TRUE");
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.fieldByName(QString::fromUtf8("日期")).asString(), "2024-01-01");
}

// The source gets an index, a filter and read-only on purpose, to show that a plain clone starts
// without them. Rows and change log are common to both tables, while cursor, order and filter
// belong to each.
TEST_F(Loaded, ClonesShareRowsButNotCursorIndexOrFilter) {
    t.addIndex("BYNAME", "NAME", "", "NAME");
    t.setIndexName("BYNAME");
    t.setFilter("AMOUNT > 3");
    t.setFiltered(true);
    t.setReadOnly(true);
    QVTable c;
    c.cloneCursor(t);
    EXPECT_TRUE(c.sharesRowsWith(t));
    EXPECT_EQ(c.recordCount(), 4);
    EXPECT_TRUE(c.indexName().isEmpty());
    EXPECT_FALSE(c.readOnly());
    c.last();
    c.edit();
    // The clone's last row is ID 4, whose amount was null. With 7 it passes the source's "AMOUNT >
    // 3" and appears there in name order: a, b, d, that is 2, 1, 4.
    c.fieldByName(u"AMOUNT").setValue(7);
    c.post();
    EXPECT_EQ(column(t, "ID"), QStringList({"2", "1", "4"})); // the original sees the change at once
    t.setRecNo(2);
    c.first();
    EXPECT_EQ(t.recNo(), 2); // cursors are independent
    c.setFilter("DEPT = 'D1'");
    c.setFiltered(true);
    EXPECT_EQ(c.recordCount(), 2);
    EXPECT_EQ(t.recordCount(), 3);
    c.first();
    c.deleteRecord();
    EXPECT_EQ(t.recordCount(), 2);
    // The edit of row 4 and the delete of row 1 were both made through the clone, yet the source
    // counts them too.
    EXPECT_EQ(t.changeCount(), 2);

    QVTable kept;
    // Passing false keeps the source's index and filter in the clone instead of starting plain.
    kept.cloneCursor(t, false);
    EXPECT_EQ(kept.indexName(), "BYNAME");
    EXPECT_TRUE(kept.filtered());
    EXPECT_EQ(kept.recordCount(), 2);
    t.close();
    EXPECT_EQ(kept.recordCount(), 2); // the rows live while a clone holds them
}

TEST_F(Loaded, LocateAndLookup) {
    struct Case {
        const char* fields;
        QList<PCVariant> values;
        int options;
        int id; // 0: not found
    } cases[] = {
        {"NAME", {"C"}, 0, 3},
        {"NAME", {"c"}, 0, 0},
        {"NAME", {"c"}, QVLocateCaseInsensitive, 3},
        {"DEPT;AMOUNT", {"D2", 5}, 0, 2},
        {"DEPT;AMOUNT", {"D2", "5"}, 0, 2},
        {"AMOUNT", {PCVariant::null()}, 0, 4},
        {"DEPT", {"D"}, QVLocatePartialKey, 1},
        {"DEPT", {"D"}, 0, 0},
        {"ID", {"x"}, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting on row 4 shows that the search covers earlier rows as well, and lets a failed
        // search prove that it left the cursor alone. A value that can't be converted, such as "x"
        // for ID, counts as not found and doesn't throw.
        t.setRecNo(4);
        bool found = t.locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.id != 0) << c.fields;
        if (found)
            EXPECT_EQ(t.fieldByName(u"ID").asInteger(), c.id) << c.fields;
        else
            EXPECT_EQ(t.recNo(), 4) << c.fields;
    }
    t.setRecNo(1);
    // Reads a field of the matching row without moving the cursor, which is still on row 1 two
    // lines later.
    EXPECT_EQ(t.lookup("NAME", {"a"}, "ID").toInt(), 2);
    EXPECT_TRUE(t.lookup("NAME", {"zz"}, "ID").isNull());
    EXPECT_EQ(t.recNo(), 1);
    // Two fields need two values; a shorter list is an error and not a partial match.
    EXPECT_THROW(t.locate("NAME;DEPT", {"a"}), QVTableError);
}

TEST_F(Loaded, FindKeyAndNearestOnTheCurrentIndex) {
    EXPECT_THROW(t.findKey({"a"}), QVTableError);
    t.addIndex("N", "NAME", "", "NAME");
    t.setIndexName("N");
    EXPECT_TRUE(t.findKey({"B"}));
    EXPECT_EQ(t.fieldByName(u"ID").asInteger(), 1);
    EXPECT_FALSE(t.findKey({"bb"}));
    // Lands on the first row not below the key in index order: of a, b, C, d, that is C for "bb".
    // For "zzz" there is none, so the cursor ends on the last row.
    t.findNearest({"bb"});
    EXPECT_EQ(t.fieldByName(u"NAME").asString(), "C");
    t.findNearest({"zzz"});
    EXPECT_EQ(t.recNo(), 4);
    t.addIndex("AD", "AMOUNT", "AMOUNT");
    t.setIndexName("AD");
    // In a descending index nearest follows that order: the amounts run 10, 5, 2.5, null, and the
    // first at or past 6 is 5.
    t.findNearest({6});
    EXPECT_DOUBLE_EQ(t.fieldByName(u"AMOUNT").asFloat(), 5.0);
}

// ---------------------------------------------------------------------------------------
// Packets and copies

TEST_F(Loaded, PacketKeepsStructureRowsAndChangeLog) {
    // Sets flags that aren't there by default in the definitions, so the check on inKey() below
    // can only pass if the packet carries them. The steps after it make one change of each kind:
    // modified, deleted and inserted.
    t.fieldByName(u"ID").setProviderFlags(QVInUpdate | QVInWhere | QVInKey);
    t.first();
    t.edit();
    t.fieldByName(u"NAME").setValue("b2");
    t.post();
    t.next();
    t.deleteRecord();
    addRow(t, 9, QString::fromUtf8("新"), "D9", 1.5);
    QByteArray p = t.saveToBytes();

    QVTable u;
    u.loadFromBytes(p);
    ASSERT_TRUE(u.active());
    EXPECT_EQ(u.fieldNames(), QStringList({"ID", "NAME", "DEPT", "AMOUNT"}));
    EXPECT_EQ(u.fieldByName(u"NAME").size(), 20);
    EXPECT_TRUE(u.fieldByName(u"ID").inKey());
    EXPECT_EQ(column(u, "ID"), QStringList({"1", "3", "4", "9"}));
    EXPECT_EQ(column(u, "NAME"), QStringList({"b2", "C", "d", QString::fromUtf8("新")}));
    EXPECT_EQ(u.changeCount(), 3);
    u.first();
    EXPECT_EQ(u.updateStatus(), QVRecordStatus::Modified);
    EXPECT_EQ(u.fieldByName(u"NAME").oldValue().toString(), "b");
    u.last();
    EXPECT_EQ(u.updateStatus(), QVRecordStatus::Inserted);
    // Can only give back "b" and the deleted "a" if the packet holds the originals and the deleted
    // row, not just the visible rows.
    u.cancelUpdates();
    EXPECT_EQ(column(u, "NAME"), QStringList({"b", "a", "C", "d"}));

    QVTable c;
    c.copyFrom(t);
    EXPECT_FALSE(c.sharesRowsWith(t));
    EXPECT_EQ(c.changeCount(), 3);
    // Merging the copy must not touch the source, which still counts three changes.
    c.mergeChangeLog();
    EXPECT_EQ(t.changeCount(), 3);

    QVTable bad;
    makeTable(bad);
    // A packet cut in half is refused, and the table ends up closed and without definitions. It
    // doesn't go back to the structure it had before the call.
    EXPECT_THROW(bad.loadFromBytes(p.left(p.size() / 2)), QVTableError);
    EXPECT_FALSE(bad.active());
    EXPECT_TRUE(bad.fieldDefs().empty());
    EXPECT_THROW(bad.loadFromBytes("junk"), QVTableError);
}

TEST(QVTablePacket, BlobsAndAllStorageKinds) {
    QVTable t;
    t.addFieldDef("B", QVFieldType::Boolean);
    t.addFieldDef("S", QVFieldType::SmallInt);
    t.addFieldDef("L", QVFieldType::LargeInt);
    t.addFieldDef("C", QVFieldType::Currency);
    t.addFieldDef("G", QVFieldType::Graphic);
    t.createTable();
    // 300 bytes run through all 256 byte values and start over, so a zero byte or a high one that
    // got lost on the way would show.
    QByteArray pic(300, '\0');
    for (int i = 0; i < pic.size(); ++i)
        pic[i] = char(i);
    t.append();
    t.fieldByName(u"B").setValue(false);
    t.fieldByName(u"S").setValue(-7);
    t.fieldByName(u"L").setValue(qint64(-1) << 50);
    t.fieldByName(u"C").setValue("12.3456");
    t.fieldByName(u"G").setAsBytes(pic);
    t.post();
    // An empty value list still makes a row, with all its fields null, which the loop at the end
    // checks after the round trip.
    t.appendLoaded({});
    QVTable u;
    u.loadFromBytes(t.saveToBytes());
    u.first();
    EXPECT_FALSE(u.fieldByName(u"B").asBoolean());
    EXPECT_FALSE(u.fieldByName(u"B").isNull());
    EXPECT_EQ(u.fieldByName(u"S").asInteger(), -7);
    EXPECT_EQ(u.fieldByName(u"L").asInteger(), qint64(-1) << 50);
    // The raw amount counts ten-thousandths, so 12.3456 must come back as exactly 123456.
    EXPECT_EQ(u.fieldByName(u"C").value().toCurrencyRaw(), 123456);
    EXPECT_EQ(u.fieldByName(u"G").asBytes(), pic);
    u.next();
    for (int i = 0; i < u.fieldCount(); ++i)
        EXPECT_TRUE(u.field(i)->isNull());
}

TEST_F(Loaded, EventOrderOfEditCancelDeleteAndClose) {
    QStringList log;
    auto rec = [&log](const char* n) { return [&log, n](QVTable&) { log << QString::fromLatin1(n); }; };
    t.beforeEdit = rec("beforeEdit");
    t.afterEdit = rec("afterEdit");
    t.beforeCancel = rec("beforeCancel");
    t.afterCancel = rec("afterCancel");
    t.beforeDelete = [&log](QVTable& tb) { log << "beforeDelete:" + tb.fieldByName(u"ID").asString(); };
    // The cursor has already moved when this runs: beforeDelete sees ID 1, afterDelete sees ID 2.
    // A handler that needs the deleted record has to read it beforehand.
    t.afterDelete = [&log](QVTable& tb) { log << "afterDelete:" + tb.fieldByName(u"ID").asString(); };
    t.beforeClose = rec("beforeClose");
    t.afterClose = rec("afterClose");
    t.first();
    t.edit();
    t.cancel();
    t.deleteRecord();
    t.close();
    EXPECT_EQ(log, QStringList({"beforeEdit", "afterEdit", "beforeCancel", "afterCancel", "beforeDelete:1",
                                "afterDelete:2", "beforeClose", "afterClose"}));
}

TEST_F(Loaded, BulkLoadingRefusesBadValuesWithoutLeavingARow) {
    // "x" doesn't convert for the Integer field, and the row begun for it must be gone, as the
    // count shows. A list shorter than the fields is fine and leaves the rest null.
    EXPECT_THROW(t.appendLoaded({"x"}), QVTableError);
    EXPECT_EQ(t.recordCount(), 4);
    t.appendLoaded({7, "g"});
    t.last();
    EXPECT_EQ(t.fieldByName(u"NAME").asString(), "g");
    EXPECT_TRUE(t.fieldByName(u"AMOUNT").isNull());
    EXPECT_EQ(t.updateStatus(), QVRecordStatus::Unmodified); // loaded rows are not changes
}

TEST(QVTable, FieldNamesAreFoundTrimmedAndWithoutRegardToCase) {
    QVTable t;
    t.addFieldDef("OrderCode", QVFieldType::String, 20);
    // The blank and the tab are dropped from the definition's name, so a plain "QTY" finds it.
    t.addFieldDef(" qty\t", QVFieldType::Integer);
    t.addFieldDef("Größe", QVFieldType::String, 10);
    // Longer than the names looked up on the stack.
    t.addFieldDef(QString(70, QLatin1Char('l')) + QStringLiteral("Name"), QVFieldType::String, 10);
    t.createTable();
    const QString longName = QString(70, QLatin1Char('L')) + QStringLiteral("NAME");
    const struct {
        const char16_t* name;
        int index; // -1: no such field
    } cases[] = {
        {u"ORDERCODE", 0}, {u"ordercode", 0}, {u" OrderCode ", 0}, {u"\nordercode\r", 0}, {u"QTY", 1},
        {u"qty", 1},       {u"GRÖSSE", 2},    {u"größe", 2},       {u"ORDER", -1},        {u"", -1},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(t.findField(name) ? t.findField(name)->index() : -1, c.index) << name.toStdString();
    }
    // The long name has 70 + 4 = 74 characters. Both spellings of it, one with a blank in front,
    // must give field 3, and the first 69 characters must give none.
    for (const QString& name : {longName, QStringLiteral(" ") + longName.toLower(), longName.left(69)})
        EXPECT_EQ(t.findField(name) ? t.findField(name)->index() : -1, name.trimmed().size() == 74 ? 3 : -1)
            << name.toStdString();
}

// Rows appended one at a time make room ahead: twice as many up to 65,536 rows, then an eighth
// more each time (73,728, 82,944, ...), or at once to what a reserve made room for. A table loaded
// in bulk up to around such a size (as a retrieval fills it, squeezed or not), then edited (each edit's originals take
// new rows), with deletes, inserts and appends, keeps every value in its row, before and after its changes are
// cancelled.
TEST(QVTable, ValuesKeepTheirRowsWhereTheRoomGrows) {
    struct Row {
        qint64 id;
        QString name; // Latin-1 and UTF-16 texts alternate
        QString dept; // null when empty
        double amount;
        bool noAmount;
    };
    // Derives a row from its number alone, so expected values can be made again at will. Every
    // third name is UTF-16, every seventh department is null and every eleventh amount is null.
    // Quarters are exact in binary, which is why the amounts can be compared with ASSERT_EQ.
    const auto rowOf = [](qint64 i) {
        return Row{i, i % 3 ? QStringLiteral("N%1").arg(i) : QStringLiteral("名%1").arg(i),
                   i % 7 ? QStringLiteral("D%1").arg(i % 10) : QString(), i * 0.25, i % 11 == 0};
    };
    struct Case {
        int rows;
        bool squeezed; // room cut to the rows after loading, as a retrieval leaves it
        quint32 reserved = 0;
    };
    // The sizes sit just below, at and just above the points where the room grows, so that the
    // edits after loading are what crosses them. The reserve of 70,000 is less than the 73,729
    // rows loaded, so that table has to grow past its reserve.
    const Case cases[] = {{65535, false}, {65536, false}, {65537, false}, {73727, false},       {73728, false},
                          {73729, false}, {82943, false}, {70001, true},  {73729, false, 70000}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.rows << (k.squeezed ? " squeezed" : "") << " reserved " << k.reserved);
        QVTable t;
        makeTable(t);
        if (k.reserved)
            t.reserve(k.reserved);
        std::vector<Row> loaded;
        {
            // The block ends the loader's life before the table is edited through its fields.
            QVTableLoader load(t);
            for (int i = 0; i < k.rows; ++i) {
                const Row r = rowOf(i);
                load.setInt(0, r.id);
                load.setText(1, r.name);
                if (!r.dept.isEmpty()) // a value never set is null
                    load.setText(2, r.dept);
                if (r.noAmount)
                    load.setNull(3);
                else
                    load.setDouble(3, r.amount);
                load.commit();
                loaded.push_back(r);
            }
        }
        if (k.squeezed)
            t.store().squeeze();
        // The working copy takes each change next to the table, while loaded stays as it was and
        // serves as the expected state after cancelling.
        std::vector<Row> rows = loaded;
        const auto put = [&t](const Row& r) {
            t.fieldByName(u"ID").setValue(r.id);
            t.fieldByName(u"NAME").setValue(r.name);
            t.fieldByName(u"DEPT").setValue(r.dept.isEmpty() ? PCVariant::null() : PCVariant(r.dept));
            t.fieldByName(u"AMOUNT").setValue(r.noAmount ? PCVariant::null() : PCVariant(r.amount));
        };
        // Edits of the first, middle and last rows, a text made longer than any before.
        for (const int at : {0, k.rows / 2, k.rows - 1}) {
            // Positions in the vector count from 0 and recNo counts from 1.
            t.setRecNo(at + 1);
            t.edit();
            Row r = rowOf(1000000 + at);
            // 200 more characters make the text long and force it into UTF-16. It is expected back
            // whole although NAME is declared with size 20.
            r.name += QString(200, QChar(u'长'));
            put(r);
            t.post();
            rows[size_t(at)] = r;
        }
        // Deletes of the second and the last but one.
        for (const int at : {k.rows - 2, 1}) {
            // The later position goes first, because deleting row 1 before it would shift what
            // k.rows - 2 points to.
            t.setRecNo(at + 1);
            t.deleteRecord();
            rows.erase(rows.begin() + at);
        }
        // Inserts before the first and before the last, then appends past the end.
        for (const int at : {0, int(rows.size()) - 1}) {
            // Both positions are worked out before the loop starts, so the first insert doesn't
            // change the second one. Table and vector use the same number and stay in step.
            t.setRecNo(at + 1);
            t.insert();
            const Row r = rowOf(2000000 + at);
            put(r);
            t.post();
            rows.insert(rows.begin() + at, r);
        }
        for (int i = 0; i < 3; ++i) {
            t.append();
            const Row r = rowOf(3000000 + i);
            put(r);
            t.post();
            rows.push_back(r);
        }
        // Compares the whole view with the model, order included. ASSERT macros need a function
        // returning void and leave just that function, so a mismatch ends this lambda and not the
        // test.
        const auto expectRows = [&t](const std::vector<Row>& want) {
            ASSERT_EQ(t.recordCount(), int(want.size()));
            int n = 0;
            for (t.first(); !t.eof(); t.next(), ++n) {
                const Row& r = want[size_t(n)];
                ASSERT_EQ(t.fieldByName(u"ID").asInteger(), r.id) << n;
                ASSERT_EQ(t.fieldByName(u"NAME").asString(), r.name) << n;
                ASSERT_EQ(t.fieldByName(u"DEPT").isNull(), r.dept.isEmpty()) << n;
                ASSERT_EQ(t.fieldByName(u"DEPT").asString(), r.dept) << n;
                ASSERT_EQ(t.fieldByName(u"AMOUNT").isNull(), r.noAmount) << n;
                if (!r.noAmount) {
                    ASSERT_EQ(t.fieldByName(u"AMOUNT").asFloat(), r.amount) << n;
                }
            }
        };
        expectRows(rows);
        // Has to undo the edits, deletes, inserts and appends together and give back the loaded
        // rows in their first order.
        t.cancelUpdates();
        expectRows(loaded);
    }
}
