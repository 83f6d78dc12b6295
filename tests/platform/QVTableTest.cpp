#include "platform/QVTable.h"

#include <gtest/gtest.h>

// Readable texts in failure messages.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// ID, NAME, DEPT, AMOUNT: the shape most cases need.
void makeTable(QVTable& t) {
    t.clearFieldDefs();
    t.addFieldDef("ID", QVFieldType::Integer);
    t.addFieldDef("NAME", QVFieldType::String, 20);
    t.addFieldDef("DEPT", QVFieldType::String, 10);
    t.addFieldDef("AMOUNT", QVFieldType::Float);
    t.createTable();
}

void addRow(QVTable& t, int id, const QString& name, const QString& dept, const PCVariant& amount) {
    t.append();
    t.fieldByName(u"ID").setValue(id);
    t.fieldByName(u"NAME").setValue(name);
    t.fieldByName(u"DEPT").setValue(dept);
    t.fieldByName(u"AMOUNT").setValue(amount);
    t.post();
}

QStringList column(QVTable& t, const char* name) {
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t.fieldByName(QString::fromLatin1(name)).asString();
    return out;
}

struct Loaded : ::testing::Test {
    QVTable t;
    void SetUp() override {
        makeTable(t);
        addRow(t, 1, "b", "D1", 10.0);
        addRow(t, 2, "a", "D2", 5.0);
        addRow(t, 3, "C", "D1", 2.5);
        addRow(t, 4, "d", "D2", PCVariant::null());
        t.mergeChangeLog();
    }
};

} // namespace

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
    t.fieldByName(u"I").setAsString(" 42 ");
    t.fieldByName(u"L").setValue(qint64(1) << 40);
    t.fieldByName(u"B").setAsString("true");
    t.fieldByName(u"F").setValue("2.5");
    t.fieldByName(u"C").setValue(1.23456);
    t.fieldByName(u"D").setAsString("2024-03-01 10:20:30");
    t.fieldByName(u"DA").setAsString("2024-03-01");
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
    EXPECT_THROW(t.fieldByName(u"I").setValue("x1"), QVTableError);
    EXPECT_THROW(t.fieldByName(u"D").setValue("not a date"), QVTableError);
    t.fieldByName(u"S").setAsString("");
    t.fieldByName(u"I").setAsString("");
    t.post();
    EXPECT_FALSE(t.fieldByName(u"S").isNull()); // an empty text stays a text
    EXPECT_TRUE(t.fieldByName(u"I").isNull());
    EXPECT_THROW(t.fieldByName(u"NOPE"), QVTableError);
}

TEST(QVTable, TypeCodesAreTheSystemOrdinals) {
    struct {
        QVFieldType t;
        int code;
    } cases[] = {{QVFieldType::String, 1},   {QVFieldType::SmallInt, 2},    {QVFieldType::Integer, 3},
                 {QVFieldType::Boolean, 5},  {QVFieldType::Float, 6},       {QVFieldType::Currency, 7},
                 {QVFieldType::BCD, 8},      {QVFieldType::Date, 9},        {QVFieldType::Time, 10},
                 {QVFieldType::DateTime, 11}, {QVFieldType::Blob, 15},      {QVFieldType::Memo, 16},
                 {QVFieldType::Graphic, 17}, {QVFieldType::FixedChar, 23},  {QVFieldType::WideString, 24},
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
    t.last();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recNo(), 4);
    t.next();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recNo(), 4);
    t.setRecNo(2);
    EXPECT_EQ(t.fieldByName(u"ID").asInteger(), 2);
    EXPECT_FALSE(t.bof());
    t.prior();
    t.prior();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(column(t, "ID"), QStringList({"1", "2", "3", "4"}));
}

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

    addRow(t, 5, "e", "D3", 1.0);
    EXPECT_EQ(t.updateStatus(), QVRecordStatus::Inserted);
    EXPECT_TRUE(t.fieldByName(u"NAME").oldValue().isNull());
    t.setRecNo(1);
    t.deleteRecord();
    EXPECT_EQ(t.recordCount(), 4);
    EXPECT_EQ(t.fieldByName(u"ID").asInteger(), 2); // the next record takes its place
    EXPECT_EQ(t.changeCount(), 3);

    t.cancelUpdates();
    EXPECT_EQ(t.changeCount(), 0);
    EXPECT_EQ(column(t, "ID"), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(column(t, "NAME"), QStringList({"b", "a", "C", "d"}));

    t.setRecNo(3);
    t.deleteRecord();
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

TEST_F(Loaded, RevertRecordUndoesOneRow) {
    t.first();
    t.edit();
    t.fieldByName(u"AMOUNT").setValue(99);
    t.post();
    t.next();
    t.edit();
    t.fieldByName(u"AMOUNT").setValue(98);
    t.post();
    EXPECT_TRUE(t.revertRecord());
    EXPECT_DOUBLE_EQ(t.fieldByName(u"AMOUNT").asFloat(), 5.0);
    EXPECT_EQ(t.changeCount(), 1);
    EXPECT_FALSE(t.revertRecord());
}

TEST_F(Loaded, AppendStaysInInsertUntilPostedOrMoved) {
    t.append();
    EXPECT_EQ(t.state(), QVTableState::Insert);
    EXPECT_EQ(t.recNo(), 5);
    t.fieldByName(u"ID").setValue(7);
    EXPECT_EQ(t.recordCount(), 4); // not there before it is posted
    t.first();                      // moving posts it
    EXPECT_EQ(t.state(), QVTableState::Browse);
    EXPECT_EQ(t.recordCount(), 5);
    t.append();
    t.fieldByName(u"ID").setValue(8);
    t.append(); // a second append posts the first
    t.cancel();
    EXPECT_EQ(column(t, "ID"), QStringList({"1", "2", "3", "4", "7", "8"}));
}

TEST_F(Loaded, InsertGoesBeforeTheCurrentRecord) {
    t.setRecNo(2);
    t.insert();
    EXPECT_EQ(t.recNo(), 2);
    t.fieldByName(u"ID").setValue(10);
    t.post();
    EXPECT_EQ(t.recNo(), 2);
    t.first();
    t.insert();
    t.fieldByName(u"ID").setValue(11);
    t.post();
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
    auto rec = [&log](const char* n) { return [&log, n](QVTable&) { log << QString::fromLatin1(n); }; };
    t.beforeInsert = rec("beforeInsert");
    t.afterInsert = rec("afterInsert");
    t.beforeScroll = rec("beforeScroll");
    t.afterScroll = rec("afterScroll");
    t.onNewRecord = [&log](QVTable& tb) {
        log << "newRecord";
        tb.fieldByName(u"ID").setValue(99); // defaults go in here
    };
    t.beforePost = rec("beforePost");
    t.afterPost = rec("afterPost");
    t.onDataChange = [&log](QVTable&, QVField* f) { log << (f ? "change:" + f->name() : QString("change")); };
    t.fieldByName(u"NAME").onValidate = [&log](QVField&, const PCVariant& v) { log << "validate:" + v.toString(); };
    t.fieldByName(u"NAME").onChange = [&log](QVField& f) { log << "fieldChange:" + f.asString(); };
    t.append();
    t.fieldByName(u"NAME").setValue("n");
    t.post();
    EXPECT_EQ(log, QStringList({"beforeInsert", "beforeScroll", "newRecord", "change:ID", "change", "afterInsert",
                                "afterScroll", "validate:n", "fieldChange:n", "change:NAME", "beforePost",
                                "afterPost", "change"}))
        << log.join(",").toStdString();
    EXPECT_EQ(t.fieldByName(u"ID").asInteger(), 99);
}

TEST_F(Loaded, NewRecordHandlerMayPostOrRefuse) {
    t.onNewRecord = [](QVTable& tb) {
        tb.fieldByName(u"ID").setValue(50);
        tb.post(); // posts inside the insert that creates it
    };
    t.append();
    EXPECT_EQ(t.state(), QVTableState::Browse);
    EXPECT_EQ(t.recordCount(), 5);
    EXPECT_EQ(t.fieldByName(u"ID").asInteger(), 50);
    t.onNewRecord = [](QVTable&) { throw Exception("no key"); };
    EXPECT_THROW(t.append(), Exception);
    EXPECT_EQ(t.state(), QVTableState::Browse);
    EXPECT_EQ(t.recordCount(), 5);
}

TEST_F(Loaded, ValidateCanRefuseAValue) {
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
    EXPECT_THROW(t.fieldByName(u"NAME").setValue("x"), QVTableError); // not editing
    t.setReadOnly(true);
    EXPECT_THROW(t.edit(), QVTableError);
    EXPECT_THROW(t.append(), QVTableError);
    EXPECT_THROW(t.deleteRecord(), QVTableError);
    t.setReadOnly(false);
    t.fieldByName(u"NAME").setReadOnly(true);
    t.edit();
    EXPECT_THROW(t.fieldByName(u"NAME").setValue("x"), QVTableError);
    t.fieldByName(u"AMOUNT").setValue(1);
    t.cancel();
    EXPECT_DOUBLE_EQ(t.fieldByName(u"AMOUNT").asFloat(), 10.0);
    EXPECT_EQ(t.changeCount(), 0);

    t.fieldByName(u"DEPT").setRequired(true);
    t.append();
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
    t.edit();
    EXPECT_EQ(t.state(), QVTableState::Insert);
    t.cancel();
    EXPECT_THROW(t.deleteRecord(), QVTableError);
    t.close();
    EXPECT_THROW(t.recordCount(), QVTableError);
    EXPECT_THROW(t.open(), QVTableError);
}

TEST_F(Loaded, ControlsDisabledDefersChangeNotification) {
    int changes = 0;
    t.onDataChange = [&changes](QVTable&, QVField*) { ++changes; };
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
