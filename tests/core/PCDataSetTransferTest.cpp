/*
 * Exercises the ways a data set's rows travel: XML data with one packet per table, stream text,
 * the list of fields made null, record versions and JSON pages. A typical test fills tables with
 * retrieved rows, adds changes, sends the result into a fresh data set and compares text dumps or
 * saved bytes. Both the current rows and the change log have to arrive, which is why fullDump
 * shows the rows before and after undoing the changes. The dumps move the cursor, and fullDump
 * also empties the log, so the order of comparisons matters. The tests with large tables compare
 * the piecewise paths with a packet handled as a whole.
 */
#include "core/base/PCCompressor.h"
#include "core/base/PCSet.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"
#include "tests/core/TestDefinitionProvider.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>

namespace {

// Runs f and returns the text of what it threw, or an empty text if it returned normally. The
// "std:" prefix lets a test tell a library's exception from an Exception. The Exception handler
// stands first so that its message is used even if that type also derives from std::exception.
template <typename F> QString errorOf(F f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("std:") + QString::fromUtf8(e.what());
    }
    return QString();
}

// Every visible row: its update status and each field's text, nulls marked.
QString dump(QVTable& t) {
    if (!t.active())
        return QStringLiteral("<closed>");
    QStringList rows;
    // The walk leaves the table at its end, so a caller that reads fields afterwards has to place
    // the cursor again.
    for (t.first(); !t.eof(); t.next()) {
        // The status is part of the text, so two rows with equal cells but a different change
        // state do not compare equal.
        QStringList cells{QString::number(int(t.updateStatus()))};
        for (int i = 0; i < t.fieldCount(); ++i)
            cells << (t.field(i)->isNull() ? QStringLiteral("<null>") : t.field(i)->asString());
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n'));
}

// The table's rows as loaded and, after undoing the change log, as they were retrieved.
QString fullDump(QVTable& t) {
    if (!t.active())
        return QStringLiteral("<closed>");
    // Rows and change count must be taken before cancelUpdates, which undoes the changes. For the
    // same reason a second fullDump of the same table no longer shows them.
    QString now = dump(t) + QStringLiteral("\nchanges:") + QString::number(t.changeCount());
    t.cancelUpdates();
    return now + QStringLiteral("\n--\n") + dump(t);
}

// Gives each test a data set whose tables have no columns until one of the fill methods defines
// them. The sub data set at index 0 serves as lines and the one at index 1 as notes.
class PCDataSetTransferTest : public ::testing::Test {
protected:
    void SetUp() override { ds = make(); }

    static std::unique_ptr<PCDataSet> make() {
        return std::make_unique<PCDataSet>(globleVariableGetAttDef("DEMO.XFER.HEAD"));
    }
    PCDataSet& lines(PCDataSet& d) { return *d.SubDSs->Items(0); }
    PCDataSet& notes(PCDataSet& d) { return *d.SubDSs->Items(1); }

    // Head rows (id, code, note, pic, amount, ver, total) as retrieved, then changed.
    void fillHead(PCDataSet& d, int rows = 4) {
        QVTable& t = *d.DS;
        t.addFieldDef("id", QVFieldType::String, 10);
        t.addFieldDef("code", QVFieldType::String, 20);
        t.addFieldDef("note", QVFieldType::Memo);
        t.addFieldDef("pic", QVFieldType::Blob);
        t.addFieldDef("amount", QVFieldType::Float);
        t.addFieldDef("ver", QVFieldType::Integer);
        t.addFieldDef("total", QVFieldType::Float);
        t.createTable();
        // Row i gets ID i, an amount of i * 1.5 and version i, so row 3 holds 4.5 and 3. Row 1 has
        // a null version, which the version tests use as the record without one. The rows count as
        // retrieved, so the change log is still empty.
        for (int i = 1; i <= rows; ++i)
            t.appendLoaded({PCVariant(QString("ID%1").arg(i)), PCVariant(QString("编码%1").arg(i)),
                            PCVariant(QString("note %1").arg(i)), PCVariant::null(), PCVariant(i * 1.5),
                            i == 1 ? PCVariant::null() : PCVariant(i), PCVariant::null()});
    }
    // Defines two or three columns named by names, which must hold at least two entries, and loads
    // rows numbered from 1. Row 2 has a null in its second column so that nulls are carried along.
    // A column called text becomes a memo, and a third column holds i * 10.
    void fillSub(PCDataSet& d, const QStringList& names, int rows) {
        QVTable& t = *d.DS;
        t.addFieldDef(names[0], QVFieldType::Integer);
        t.addFieldDef(names[1], names[1] == "text" ? QVFieldType::Memo : QVFieldType::String, 20);
        if (names.size() > 2)
            t.addFieldDef(names[2], QVFieldType::Integer);
        t.createTable();
        for (int i = 1; i <= rows; ++i) {
            QList<PCVariant> v{PCVariant(i), i == 2 ? PCVariant::null() : PCVariant(QString("v%1").arg(i))};
            if (names.size() > 2)
                v << PCVariant(i * 10);
            t.appendLoaded(v);
        }
    }
    // Leaves all three kinds of change in the head's log: record 2 modified, record 3 deleted and
    // ID9 inserted, so 4 - 1 + 1 = 4 rows stay visible. Record 2 is edited before record 3 goes,
    // as a deletion renumbers the rows behind it. In lines, the qty of row 1 goes from 10 to 7;
    // notes keeps its rows as loaded.
    void fillAll(PCDataSet& d) {
        fillHead(d);
        QVTable& t = *d.DS;
        t.setRecNo(2); // modified, with its memo cleared
        t.edit();
        t.fieldByName(u"note").clear();
        t.fieldByName(u"amount").setValue(PCVariant(99.25));
        t.post();
        t.setRecNo(3); // deleted
        t.deleteRecord();
        t.append(); // inserted
        t.fieldByName(u"id").setAsString("ID9");
        t.fieldByName(u"code").setAsString("新");
        t.post();
        fillSub(lines(d), {"id", "item", "qty"}, 3);
        lines(d).DS->setRecNo(1);
        lines(d).DS->edit();
        lines(d).DS->fieldByName(u"qty").setValue(PCVariant(7));
        lines(d).DS->post();
        fillSub(notes(d), {"id", "text"}, 2);
    }

    // Stands before ds so that it is destroyed after it.
    TestDefinitionProvider defs;
    std::unique_ptr<PCDataSet> ds;
};

} // namespace

TEST_F(PCDataSetTransferTest, XmlDataRoundTripsEveryTable) {
    fillAll(*ds);
    const QString xml = ds->GetXMLData();
    const PCValueList values(xml);
    // DATASET0 is the table of the data set itself, and DATASET1 and DATASET2 are its sub data
    // sets in order. Each sub data set is a value list of the same form, so its own table is again
    // called DATASET0.
    ASSERT_EQ(values.GetCount(), 3);
    EXPECT_EQ(values.GetValueNameByIndex(0), "DATASET0");
    EXPECT_EQ(values.GetValueNameByIndex(1), "DATASET1");
    EXPECT_EQ(values.GetValueNameByIndex(2), "DATASET2");
    EXPECT_TRUE(PCValueList(values.GetPropValue("DATASET1")).ExistName("DATASET0"));

    auto fresh = make();
    fresh->SetXMLData(xml);
    // Each table is dumped once in full, since the dump itself undoes the changes.
    EXPECT_EQ(fullDump(*fresh->DS), fullDump(*ds->DS));
    EXPECT_EQ(fullDump(*lines(*fresh).DS), fullDump(*lines(*ds).DS));
    EXPECT_EQ(fullDump(*notes(*fresh).DS), fullDump(*notes(*ds).DS));
    // Column types and sizes travel with the rows; the fresh data set defined none of them.
    EXPECT_EQ(fresh->DS->fieldByName(u"note").type(), QVFieldType::Memo);
    EXPECT_EQ(fresh->DS->fieldByName(u"code").size(), 20);
}

TEST_F(PCDataSetTransferTest, XmlDataOfClosedAndEmptyTables) {
    EXPECT_EQ(ds->GetXMLData(), "");
    fillAll(*ds);
    // A text of blanks counts as empty and closes the own table and both sub data sets.
    ds->SetXMLData("  ");
    EXPECT_FALSE(ds->DS->active());
    EXPECT_FALSE(lines(*ds).DS->active());
    EXPECT_FALSE(notes(*ds).DS->active());

    // A closed sub data set travels as an empty value and comes back closed.
    auto source = make();
    fillHead(*source);
    fillSub(notes(*source), {"id", "text"}, 1);
    const QString xml = source->GetXMLData();
    EXPECT_EQ(PCValueList(xml).GetPropValue("DATASET1"), "");
    ds->SetXMLData(xml);
    EXPECT_FALSE(lines(*ds).DS->active());
    EXPECT_EQ(dump(*notes(*ds).DS), dump(*notes(*source).DS));

    // An own table without rows leaves every sub data set closed, whatever their values hold.
    source->DS->emptyTable();
    // Only the head of source was emptied and notes was filled with a row before, yet notes in the
    // target has to end up closed.
    ds->SetXMLData(source->GetXMLData());
    EXPECT_TRUE(ds->DS->active());
    EXPECT_EQ(ds->DS->recordCount(), 0);
    EXPECT_FALSE(notes(*ds).DS->active());
}

TEST_F(PCDataSetTransferTest, GetXMLDataPostsAPendingEdit) {
    fillHead(*ds, 1);
    ds->DS->edit();
    ds->DS->fieldByName(u"code").setAsString("edited");
    auto fresh = make();
    // The edit is not posted beforehand, so GetXMLData has to post it; otherwise "edited" would be
    // absent from the packet.
    fresh->SetXMLData(ds->GetXMLData());
    EXPECT_FALSE(ds->DS->editing());
    EXPECT_EQ(fresh->DS->fieldByName(u"code").asString(), "edited");
}

TEST_F(PCDataSetTransferTest, StreamText) {
    fillAll(*ds);
    const QString text = ds->toStreamString();
    // The text is broken by CR LF after 76 characters, so it has to be longer than that for the
    // next check to find a break.
    ASSERT_GT(text.size(), 80);
    EXPECT_EQ(text.mid(76, 2), "\r\n");
    QVTable other, flat;
    PCDataSet::fromStreamString(text, &other);
    // The same text without its line breaks has to decode to the same table.
    PCDataSet::fromStreamString(QString(text).remove("\r\n"), &flat);
    EXPECT_EQ(dump(flat), dump(other));
    // This comes after the comparison of the plain dumps, because fullDump undoes the changes in
    // both tables it is given.
    EXPECT_EQ(fullDump(other), fullDump(*ds->DS));

    // A text that does not decode leaves the table as it was.
    const QString before = dump(flat);
    // Decoding has to fail before the target is touched; flat still holds the rows loaded above.
    EXPECT_NE(errorOf([&] { PCDataSet::fromStreamString("not a stream", &flat); }), "");
    EXPECT_EQ(dump(flat), before);
}

TEST_F(PCDataSetTransferTest, SetDSXMLDataLoadsTheOwnTableOnly) {
    fillAll(*ds);
    // The target starts with a different column, an index in use and an active aggregate on x. The
    // loaded table has no such column, so index and aggregate have to go together with the old
    // layout.
    QVTable target;
    target.addFieldDef("x", QVFieldType::Integer);
    target.createTable();
    target.addIndex("I", "x");
    target.setIndexName("I");
    target.setAggregatesActive(true);
    target.addAggregate("A", "SUM(x)").setActive(true);
    // The text holds three tables, and only DATASET0, the head, is read into the target.
    PCDataSet::SetDSXMLData(&target, ds->GetXMLData());
    EXPECT_EQ(dump(target), dump(*ds->DS));
    EXPECT_TRUE(target.indexDefs().empty());
    EXPECT_TRUE(target.aggregates().empty());
    // Here an empty text closes a table that was open.
    PCDataSet::SetDSXMLData(&target, "");
    EXPECT_FALSE(target.active());
}

TEST_F(PCDataSetTransferTest, NullFieldList) {
    // A closed table gives an empty text, while an open one without changes gives a root element
    // without children, although its rows already contain nulls.
    EXPECT_EQ(ds->getUpdatedNullField(), "");
    fillHead(*ds);
    QVTable& t = *ds->DS;
    // Clears one field and posts, which turns a retrieved record into a modified one.
    auto change = [&](int no, const char* field) {
        t.setRecNo(no);
        t.edit();
        t.fieldByName(QString::fromUtf8(field)).clear();
        t.post();
    };
    EXPECT_EQ(PCXML(ds->getUpdatedNullField()).DocumentElement().ChildCount(), 0);
    change(2, "note");   // modified, memo and blob null: listed
    change(3, "amount"); // modified, only a number made null (its blob was null already: listed)
    t.setRecNo(4);
    t.edit();
    t.fieldByName(u"note").setAsString("kept");
    t.fieldByName(u"pic").setAsBytes("xyz");
    t.fieldByName(u"amount").clear(); // modified, only a number null: not listed
    t.post();
    t.append(); // inserted: never listed
    t.fieldByName(u"id").setAsString("ID9");
    t.post();
    const PCXML doc(ds->getUpdatedNullField());
    const XMLNode root = doc.DocumentElement();
    EXPECT_EQ(root.NodeName(), "values");
    ASSERT_EQ(root.ChildCount(), 2);
    EXPECT_EQ(root.Child(0).NodeName(), "rec");
    EXPECT_EQ(root.Child(0).Attributes("no"), "2");
    // Record 2 lists its null memo and blob, joined by a tilde. Its total is null as well but is a
    // number, so it is left out.
    EXPECT_EQ(root.Child(0).Text(), "note~pic");
    EXPECT_EQ(root.Child(1).Attributes("no"), "3");
    EXPECT_EQ(root.Child(1).Text(), "pic");
    // Building the list walks the table and ends behind the last row; callers that go on reading
    // must move the cursor first.
    EXPECT_TRUE(t.eof());
}

TEST_F(PCDataSetTransferTest, SetUpdatedNullField) {
    ds->setUpdatedNullField("<values><rec no='1'>note</rec></values>"); // closed: nothing
    fillHead(*ds);
    QVTable& t = *ds->DS;
    // Element names match in either case, and blanks around the number and the field names are
    // ignored. A rec without a number and an element with another name change nothing, so only
    // record 2 loses fields.
    ds->setUpdatedNullField("<values><REC no=' 2 '>note ~ code</REC><rec>amount</rec><other no='1'>code</other>"
                            "</values>");
    t.setRecNo(2);
    EXPECT_TRUE(t.fieldByName(u"note").isNull());
    EXPECT_TRUE(t.fieldByName(u"code").isNull());
    t.setRecNo(1);
    EXPECT_FALSE(t.fieldByName(u"code").isNull());
    EXPECT_FALSE(t.fieldByName(u"amount").isNull());

    // The element without a number posts what is pending and changes nothing.
    t.edit();
    t.fieldByName(u"code").setAsString("pending");
    ds->setUpdatedNullField("<values><rec>code</rec></values>");
    EXPECT_FALSE(t.editing());
    EXPECT_EQ(t.fieldByName(u"code").asString(), "pending");

    // The three ways an element can fail: a number that does not parse, a field the table lacks,
    // and a record number beyond the four rows.
    const struct {
        const char* text;
        const char* error;
    } failing[] = {
        {"<values><rec no='x'>note</rec></values>", "'x' is not a valid integer value"},
        {"<values><rec no='3'>nosuch</rec></values>", "Field 'nosuch' not found"},
        {"<values><rec no='9'>note</rec></values>", "记录号错误,无法清空字段:9"},
    };
    for (const auto& f : failing)
        EXPECT_EQ(errorOf([&] { ds->setUpdatedNullField(f.text); }), QString::fromUtf8(f.error)) << f.text;
    // Record 4 is the last row, the one that number 9 would hit if it were clamped to the range.
    t.setRecNo(4);
    EXPECT_FALSE(t.fieldByName(u"note").isNull()); // the record out of range touched nothing
}

// The version column is found through the definition, or by a fixed name if the definition gives
// none. A null version reads as 0, so raising it on record 1 gives 1, and on record 3 the version
// goes from 3 to 4. Raising also posts the record.
TEST_F(PCDataSetTransferTest, RecordVersions) {
    EXPECT_EQ(errorOf([&] { ds->version(); }), "数据集没有打开不能获得记录版本信息");
    fillHead(*ds);
    QVTable& t = *ds->DS;
    t.setRecNo(1);
    EXPECT_EQ(ds->version(), t.findField(u"ver"));
    EXPECT_EQ(ds->getVersion(), 0);
    EXPECT_EQ(ds->InCreaseVersion(), 1);
    EXPECT_EQ(t.fieldByName(u"ver").asInteger(), 1);
    EXPECT_FALSE(t.editing());
    t.setRecNo(3);
    EXPECT_EQ(ds->getVersion(), 3);
    EXPECT_EQ(ds->InCreaseVersion(), 4);

    // Without VERSION in the definition the column is "version".
    auto sub = &lines(*ds);
    fillSub(*sub, {"id", "item", "qty"}, 1);
    // Reading from a table without a version column gives -1, whereas raising the version there is
    // an error.
    EXPECT_EQ(sub->getVersion(), -1);
    EXPECT_EQ(errorOf([&] { sub->InCreaseVersion(); }), "记录不存在版本列");
    // The table is closed and its column definitions are cleared before the new layout is created.
    // The column is written "Version" here, so the fixed name is matched without regard to case.
    sub->DS->close();
    sub->DS->clearFieldDefs();
    sub->DS->addFieldDef("Version", QVFieldType::Integer);
    sub->DS->createTable();
    sub->DS->appendLoaded({PCVariant(5)});
    EXPECT_EQ(sub->getVersion(), 5);
}

// Blanks around the key and its case are ignored, so "  id3 " finds ID3. A failed search leaves
// the table at its end and not on the former record, so the result must be checked before fields
// are read.
TEST_F(PCDataSetTransferTest, FindRecByID) {
    fillHead(*ds);
    EXPECT_TRUE(ds->findRecByID("  id3 "));
    EXPECT_EQ(ds->DS->recNo(), 3);
    EXPECT_FALSE(ds->findRecByID("ID7"));
    EXPECT_TRUE(ds->DS->eof());
}

TEST_F(PCDataSetTransferTest, JsonPages) {
    fillHead(*ds, 10);
    Json::Value page;
    // The page starts at record 3, counted from 1, and takes two rows. Its figures are written as
    // strings.
    ds->toJSON(page, 3, 2);
    EXPECT_EQ(page["FROM"].asString(), "3");
    EXPECT_EQ(page["COUNT"].asString(), "2");
    EXPECT_EQ(page["TOTAL"].asString(), "10");
    ASSERT_EQ(page["DATA"].size(), 2u);
    EXPECT_EQ(page["DATA"][0]["id"].asString(), "ID3");
    EXPECT_EQ(page["DATA"][1]["id"].asString(), "ID4");
    EXPECT_EQ(page["DATA"][1]["ver"].asString(), "4");
    EXPECT_EQ(page["DATA"][0]["__OPERATION"].asString(), "none");
    EXPECT_FALSE(page["DATA"][0].isMember("pic")); // null fields have no member
    // After rows 3 and 4 the cursor rests on 5, the first row that was not sent.
    EXPECT_EQ(ds->DS->recNo(), 5);

    Json::Value all;
    // A start of 0 begins at the first row, and a count of 0 sets no limit.
    ds->toJSON(all, 0, 0);
    EXPECT_EQ(all["DATA"].size(), 10u);
    EXPECT_EQ(all["DATA"][0]["code"].asString(), "编码1");
    EXPECT_FALSE(all["DATA"][0].isMember("ver"));

    QVTable& t = *ds->DS;
    t.setRecNo(1);
    t.edit();
    t.fieldByName(u"code").setAsString("c");
    t.post();
    t.append();
    t.fieldByName(u"id").setAsString("N");
    t.post();
    Json::Value ops;
    ds->toJSON(ops, 1, 0);
    // The operation follows from the row's update status: a modified row is sent as "set" and an
    // inserted one as "add". The new row is the eleventh, hence index 10.
    EXPECT_EQ(ops["DATA"][0]["__OPERATION"].asString(), "set");
    EXPECT_EQ(ops["DATA"][10]["__OPERATION"].asString(), "add");

    QVTable empty;
    empty.addFieldDef("x", QVFieldType::Integer);
    empty.createTable();
    Json::Value none;
    // The fourth argument is written out in place of the data set's own table. Without rows DATA
    // is null and not an empty array, which readers of a page have to accept.
    ds->toJSON(none, 0, 0, &empty);
    EXPECT_TRUE(none["DATA"].isNull());
    EXPECT_EQ(none["TOTAL"].asString(), "0");
}

namespace {

Json::Value parse(const char* text) {
    Json::Value v;
    // A text that does not parse is reported as a test failure, but the function still returns, so
    // the calling test goes on with whatever value was read.
    Json::CharReaderBuilder b;
    std::string errors;
    // newCharReader hands over ownership of the reader, so the pointer has to free it.
    std::unique_ptr<Json::CharReader> reader(b.newCharReader());
    const std::string s(text);
    EXPECT_TRUE(reader->parse(s.data(), s.data() + s.size(), &v, &errors)) << errors;
    return v;
}

} // namespace

TEST_F(PCDataSetTransferTest, FromJsonAppliesOperations) {
    // Applying rows to a closed table is an error even when there are no rows to apply.
    EXPECT_EQ(errorOf([&] { ds->fromJSON(parse("{}"), false, false); }), "没有打开更新数据集");
    fillHead(*ds);
    QVTable& t = *ds->DS;
    // The operations run in the order of the array on the four head rows: one added and one
    // deleted leave four. Operation and key are matched without regard to blanks and case, so "
    // SET " with "id2" changes ID2. A row marked "none" is skipped, and ID3 keeps its code
    // although the row brings another.
    ds->fromJSON(parse(R"({"DATA":[
        {"__OPERATION":"add","id":"ID5","code":"new","amount":"2.5","total":"100","note":null},
        {"__OPERATION":" SET ","id":"id2","code":"changed","note":null,"amount":"7","total":"100","ver":"99"},
        {"__OPERATION":"del","id":"ID1"},
        {"__OPERATION":"none","id":"ID3","code":"ignored"}
    ]})"),
                 false, false);
    EXPECT_FALSE(t.editing());
    EXPECT_EQ(t.recordCount(), 4);
    ASSERT_TRUE(ds->findRecByID("ID5"));
    EXPECT_EQ(t.fieldByName(u"code").asString(), "new");
    EXPECT_EQ(t.fieldByName(u"amount").asFloat(), 2.5);
    EXPECT_TRUE(t.fieldByName(u"total").isNull()); // not an update column: never set from outside
    EXPECT_EQ(t.updateStatus(), QVRecordStatus::Inserted);
    ASSERT_TRUE(ds->findRecByID("ID2"));
    EXPECT_EQ(t.fieldByName(u"id").asString(), "ID2"); // the key is never overwritten
    EXPECT_EQ(t.fieldByName(u"code").asString(), "changed");
    EXPECT_TRUE(t.fieldByName(u"note").isNull());
    EXPECT_EQ(t.fieldByName(u"ver").asInteger(), 2); // nor the version column
    EXPECT_TRUE(t.fieldByName(u"total").isNull());
    EXPECT_FALSE(ds->findRecByID("ID1"));
    ASSERT_TRUE(ds->findRecByID("ID3"));
    EXPECT_EQ(t.fieldByName(u"code").asString(), "编码3");
}

TEST_F(PCDataSetTransferTest, FromJsonChecksVersions) {
    fillHead(*ds);
    QVTable& t = *ds->DS;
    // Record ID3 has version 3: the integer and our own text form pass, and each raises it.
    ds->fromJSON(parse(R"({"DATA":[{"__OPERATION":"set","id":"ID3","ver":3,"code":"a"}]})"), false, true);
    ASSERT_TRUE(ds->findRecByID("ID3"));
    EXPECT_EQ(t.fieldByName(u"ver").asInteger(), 4);
    ds->fromJSON(parse(R"({"DATA":[{"__OPERATION":"set","id":"ID3","ver":" 4 ","code":"b"}]})"), false, true);
    ASSERT_TRUE(ds->findRecByID("ID3"));
    EXPECT_EQ(t.fieldByName(u"ver").asInteger(), 5);
    EXPECT_EQ(t.fieldByName(u"code").asString(), "b");
    // Version 0 (null) is not checked and becomes 1.
    ds->fromJSON(parse(R"({"DATA":[{"__OPERATION":"set","id":"ID1","ver":"77"}]})"), false, true);
    ASSERT_TRUE(ds->findRecByID("ID1"));
    EXPECT_EQ(t.fieldByName(u"ver").asInteger(), 1);
    // Without the flag nothing is checked or raised.
    ds->fromJSON(parse(R"({"DATA":[{"__OPERATION":"set","id":"ID3","ver":1}]})"), false, false);
    ASSERT_TRUE(ds->findRecByID("ID3"));
    EXPECT_EQ(t.fieldByName(u"ver").asInteger(), 5);

    // The record stands at version 5. A lower number fails both as integer and as text, 5.5 is not
    // cut down to 5, and a row without a version is refused as well.
    const char* stale[] = {
        R"({"DATA":[{"__OPERATION":"set","id":"ID3","ver":4}]})",
        R"({"DATA":[{"__OPERATION":"set","id":"ID3","ver":"4"}]})",
        R"({"DATA":[{"__OPERATION":"set","id":"ID3","ver":5.5}]})",
        R"({"DATA":[{"__OPERATION":"set","id":"ID3"}]})",
    };
    for (const char* text : stale) {
        const Json::Value rows = parse(text);
        const QString error = errorOf([&] { ds->fromJSON(rows, false, true); });
        // The message carries the refused row as JSON after its fixed beginning, hence the check
        // on the start and the search for the operation.
        EXPECT_TRUE(error.startsWith("数据记录版本错误,已经被其他人更新{")) << error.toStdString();
        EXPECT_TRUE(error.contains("\"__OPERATION\" : \"set\"")) << error.toStdString();
    }
    ASSERT_TRUE(ds->findRecByID("ID3"));
    // Refused rows leave the stored version as it was.
    EXPECT_EQ(t.fieldByName(u"ver").asInteger(), 5);
}

TEST_F(PCDataSetTransferTest, FromJsonAppendFlagAndErrors) {
    fillHead(*ds);
    QVTable& t = *ds->DS;
    // With the second argument true, rows are appended whatever their operation says, so a "set"
    // for an unknown ID7 is no error here, while the same operation fails below where the flag is
    // false.
    ds->fromJSON(parse(R"({"DATA":[{"__OPERATION":"set","id":"ID7","code":"x"},
                                   {"__OPERATION":"del","id":"ID8"}]})"),
                 true, false);
    // Both rows were appended; the second was then deleted again by its key.
    EXPECT_EQ(t.recordCount(), 5);
    EXPECT_TRUE(ds->findRecByID("ID7"));
    EXPECT_FALSE(ds->findRecByID("ID8"));

    // Covers a key that is unknown, absent or blank, a field the table lacks, a value that has no
    // text form, a row without a usable operation and a DATA that is no array. The array given as
    // code fails inside the JSON library, which shows as the "std:" prefix.
    const struct {
        const char* rows;
        const char* error;
    } failing[] = {
        {R"({"DATA":[{"__OPERATION":"set","id":"ID99"}]})", "错误更新记录的ID"},
        {R"({"DATA":[{"__OPERATION":"del","code":"x"}]})", "错误更新记录的ID"},
        {R"({"DATA":[{"__OPERATION":"set","id":" "}]})", "错误更新记录的ID"},
        {R"({"DATA":[{"__OPERATION":"set","id":"ID1","nosuch":"1"}]})", "Field 'nosuch' not found"},
        {R"({"DATA":[{"__OPERATION":"add","id":"A","code":["x"]}]})", "std:"},
        {R"({"DATA":[{"id":"ID1"}]})", "错误的更新记录"},
        {R"({"DATA":[{"__OPERATION":1}]})", "错误的更新记录"},
        {R"({"DATA":["x"]})", "错误的更新记录"},
        {R"({"DATA":{"a":1}})", "错误的更新数据"},
    };
    for (const auto& f : failing) {
        const Json::Value rows = parse(f.rows);
        // Only the beginning is compared, as some messages go on with details and the library's
        // own wording is left open.
        EXPECT_TRUE(errorOf([&] { ds->fromJSON(rows, false, false); }).startsWith(QString::fromUtf8(f.error)))
            << f.rows;
    }
    // Rows before a failing row stay applied, rows after it are not read.
    const Json::Value rows =
        parse(R"({"DATA":[{"__OPERATION":"set","id":"ID1","code":"one"},{"__OPERATION":"set","id":"nope"},
                          {"__OPERATION":"set","id":"ID2","code":"two"}]})");
    EXPECT_TRUE(errorOf([&] { ds->fromJSON(rows, false, false); }).startsWith("错误更新记录的ID"));
    ASSERT_TRUE(ds->findRecByID("ID1"));
    EXPECT_EQ(t.fieldByName(u"code").asString(), "one");
    ASSERT_TRUE(ds->findRecByID("ID2"));
    EXPECT_EQ(t.fieldByName(u"code").asString(), "编码2");
    // A missing DATA is an empty array.
    ds->fromJSON(parse("{}"), false, false);
    // The count is still the 5 reached after the appends, so the "add" row that failed over its
    // array value left no record behind.
    EXPECT_EQ(t.recordCount(), 5);
}

TEST_F(PCDataSetTransferTest, OwnJsonPageAppliesToACopy) {
    fillHead(*ds);
    auto copy = make();
    // The copy is taken before the edit, so both sides hold ID2 at version 2.
    copy->SetXMLData(ds->GetXMLData());
    QVTable& t = *ds->DS;
    t.setRecNo(2);
    t.edit();
    t.fieldByName(u"code").setAsString("edited");
    t.post();
    Json::Value page;
    ds->toJSON(page, 0, 0);
    // The page holds all four rows, but only ID2 is marked "set"; the others say "none" and are
    // skipped. Its version 2 matches the copy's, so the change is accepted and the version becomes
    // 3.
    copy->fromJSON(page, false, true);
    ASSERT_TRUE(copy->findRecByID("ID2"));
    EXPECT_EQ(copy->DS->fieldByName(u"code").asString(), "edited");
    EXPECT_EQ(copy->getVersion(), 3);
}

TEST_F(PCDataSetTransferTest, XmlDataWithoutSubDataSetsIsTheValueListOfItsStreamText) {
    PCDataSet& source = lines(*ds); // a data set without sub data sets
    fillSub(source, {"id", "item", "qty"}, 40);
    // The deletion puts one entry in the change log, which each reading below has to bring back.
    source.DS->setRecNo(3);
    source.DS->deleteRecord();
    PCValueList values;
    values.SetValue("DATASET0", source.toStreamString());
    const QString expected = values.GetValuesStr();
    EXPECT_EQ(source.GetXMLData(), expected);

    // The same data in the forms other writers may give it read alike.
    QString bare = expected;
    // The value list writes a carriage return as a character reference. Dropping it leaves plain
    // line feeds in the packet, and these must be skipped on reading just like full line breaks.
    bare.replace("&#13;\n", "\n");
    // Four forms of one text: as written, with white space around it, with bare line feeds, and
    // parsed and written again by the value list.
    const QString texts[] = {expected, QStringLiteral("\r\n  ") + expected + QStringLiteral(" \r\n"), bare,
                             PCValueList(expected).GetValuesStr()};
    for (const QString& text : texts) {
        auto fresh = make();
        lines(*fresh).SetXMLData(text);
        EXPECT_EQ(dump(*lines(*fresh).DS), dump(*source.DS));
        EXPECT_EQ(lines(*fresh).DS->changeCount(), 1);
        QVTable table;
        PCDataSet::SetDSXMLData(&table, text);
        EXPECT_EQ(dump(table), dump(*source.DS));
    }
}

namespace {

// A text that does not repeat: deflate gets little out of it.
QString noisyText(quint32& seed, int length) {
    QString s(length, Qt::Uninitialized);
    for (QChar& c : s) {
        // The unsigned product wraps at 32 bits, which is defined behaviour, and the high half
        // picks one of 2000 CJK characters. Seed 7 becomes 1025555898; its high half is 15648, and
        // 15648 % 2000 = 1648 gives U+5470. As seed is a reference, the next call continues the
        // sequence, and a fixed start makes the rows the same on each run.
        seed = seed * 1664525u + 1013904223u;
        c = QChar(char16_t(0x4E00 + (seed >> 16) % 2000));
    }
    return s;
}

// The columns of the item rows of the packet tests: an ID, a text of any length, a quantity.
void defineItemRows(QVTable& t) {
    t.addFieldDef("id", QVFieldType::Integer);
    t.addFieldDef("item", QVFieldType::Memo);
    t.addFieldDef("qty", QVFieldType::Float);
    t.createTable();
}

} // namespace

// The XML data of a large table is written while its slices are still being deflated; it must be
// the very text of the whole packet compressed at once, whatever the rows' shapes and however well
// the first rows foretell the size of the rest.
TEST_F(PCDataSetTransferTest, XmlDataOfLargeTablesIsTheTextOfTheWholePacket) {
    // The shapes change how well the rows compress along the table. With "plain rows first" the
    // first 20000 rows shrink well and the rest hardly at all, so a size foretold from the start
    // is too small; "noisy rows first" turns this round.
    struct Shape {
        const char* name;
        int rows;
        // Rows in [noisyFrom, noisyTo) carry a text that does not repeat.
        int noisyFrom;
        int noisyTo;
        bool changed;
    } shapes[] = {
        {"one row", 1, 0, 0, false},
        {"alike rows", 60000, 0, 0, false},
        {"plain rows first", 40000, 20000, 40000, false},
        {"noisy rows first", 40000, 0, 20000, false},
        {"noise in the middle, with changes", 30000, 10000, 12000, true},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        auto d = make();
        PCDataSet& source = lines(*d);
        QVTable& t = *source.DS;
        t.addFieldDef("id", QVFieldType::Integer);
        t.addFieldDef("item", QVFieldType::String, 40);
        t.addFieldDef("qty", QVFieldType::Float);
        t.createTable();
        quint32 seed = 7;
        for (int i = 0; i < shape.rows; ++i) {
            // The range is half open, so 0 to 0 marks no row as noisy.
            const bool noisy = i >= shape.noisyFrom && i < shape.noisyTo;
            t.appendLoaded({PCVariant(i),
                            i % 9 == 4 ? PCVariant::null()
                                       : PCVariant(noisy ? noisyText(seed, 12) : QStringLiteral("物料 %1").arg(i % 50)),
                            PCVariant(i * 0.25)});
        }
        // The log travels in the packet too, so this shape has one modified and one deleted row
        // besides the loaded ones.
        if (shape.changed) {
            t.setRecNo(5);
            t.edit();
            t.fieldByName(u"item").setAsString(QStringLiteral("改过"));
            t.post();
            t.setRecNo(9);
            t.deleteRecord();
        }
        // The reference: the complete packet compressed in a single call. Both the XML data and
        // the stream text have to match it character for character, not merely decode to the same
        // rows.
        const QString whole = QString::fromLatin1(PCCompressor::compressBytes(t.saveToBytes()));
        PCValueList values;
        values.SetValue("DATASET0", whole);
        EXPECT_EQ(source.GetXMLData(), values.GetValuesStr());
        EXPECT_EQ(source.toStreamString(), whole);

        auto fresh = make();
        lines(*fresh).SetXMLData(source.GetXMLData());
        // The bytes are compared inside EXPECT_TRUE, so a mismatch does not print two large
        // packets.
        EXPECT_TRUE(lines(*fresh).DS->saveToBytes() == t.saveToBytes());
    }
}

TEST_F(PCDataSetTransferTest, XmlDataInflatedAheadLoadsTheTableItsPacketLoads) {
    // Tables whose packets run over many parts of the inflated content: rows cut anywhere
    // between parts, a text longer than a part, and tables with no rows.
    struct Shape {
        const char* name;
        int rows;
        int longTextAt; // the row with a text of 100,000 characters, or -1
    } shapes[] = {
        {"no rows", 0, -1},
        {"many rows", 50000, -1},
        {"many rows, one text longer than a part", 30000, 12345},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        auto d = make();
        PCDataSet& source = lines(*d);
        QVTable& t = *source.DS;
        defineItemRows(t);
        quint32 seed = 11;
        // Text lengths run from 1 to 23 characters, so row boundaries fall at changing offsets.
        // The long text takes 200,000 bytes as UTF-16. Its test stands first, so no other rule can
        // replace that row.
        for (int i = 0; i < shape.rows; ++i)
            t.appendLoaded({PCVariant(i),
                            i == shape.longTextAt ? PCVariant(QString(100000, QChar(u'长')))
                            : i % 7 == 3          ? PCVariant::null()
                                                  : PCVariant(noisyText(seed, 1 + i % 23)),
                            PCVariant(i * 0.5)});
        const QByteArray packet = t.saveToBytes();
        // The reference table is loaded straight from the packet, without compression or text in
        // between.
        QVTable expected;
        expected.loadFromBytes(packet);

        auto fresh = make();
        lines(*fresh).SetXMLData(source.GetXMLData());
        EXPECT_TRUE(lines(*fresh).DS->saveToBytes() == packet);
        EXPECT_EQ(dump(*lines(*fresh).DS), dump(expected));
        QVTable streamed;
        // The stream text has to restore the same bytes as the XML data.
        PCDataSet::fromStreamString(source.toStreamString(), &streamed);
        EXPECT_TRUE(streamed.saveToBytes() == packet);
    }
}

TEST_F(PCDataSetTransferTest, XmlDataReleasedAndTakenIsTheSameAsGivenAndRead) {
    // The path that lets the rows go before the text is made, and the one that lets the text go
    // before the rows are loaded, against the paths that keep both: the same text, the same rows.
    struct Shape {
        const char* name;
        int rows;
        int longTextAt; // the row with a text of 100,000 characters, or -1
        bool closed;
        bool withSubs;
    } shapes[] = {
        {"closed", 0, -1, true, false},
        {"no rows", 0, -1, false, false},
        {"one row", 1, -1, false, false},
        {"nulls and CJK texts", 300, -1, false, false},
        {"many rows", 40000, -1, false, false},
        {"a text across the slices", 30000, 12345, false, false},
        {"with sub data sets", 0, -1, false, true},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        // Fills one data set by the rules of the shape. With sub data sets the whole head is used;
        // otherwise only lines, which has none of its own. A closed shape returns before any
        // column is defined. The seed starts anew in each call, so kept and released receive
        // identical rows.
        auto fill = [&shape, this](PCDataSet& d) {
            if (shape.withSubs) {
                fillAll(d);
                return;
            }
            PCDataSet& own = lines(d);
            if (shape.closed)
                return;
            QVTable& t = *own.DS;
            defineItemRows(t);
            quint32 seed = 5;
            // The conditions are tried from top to bottom: row 12 is null because 12 % 5 is 2,
            // although 12 % 3 is 0 and would give the repeating text. Row 0 gets the repeating
            // text, and row 1 a noisy one with a null quantity.
            for (int i = 0; i < shape.rows; ++i)
                t.appendLoaded({PCVariant(i),
                                i == shape.longTextAt ? PCVariant(QString(100000, QChar(u'长')))
                                : i % 5 == 2          ? PCVariant::null()
                                : i % 3 == 0          ? PCVariant(QStringLiteral("螺丝 M%1 规格").arg(i % 97))
                                                      : PCVariant(noisyText(seed, 1 + i % 17)),
                                i % 4 == 1 ? PCVariant::null() : PCVariant(i * 0.5)});
        };
        auto kept = make();
        auto released = make();
        fill(*kept);
        fill(*released);
        PCDataSet& keptSet = shape.withSubs ? *kept : lines(*kept);
        PCDataSet& releasedSet = shape.withSubs ? *released : lines(*released);
        // The text is taken from kept, because releasing closes the table it comes from and would
        // leave nothing to compare with.
        const QString text = keptSet.GetXMLData();
        EXPECT_EQ(releasedSet.ReleaseXMLData(), text);
        EXPECT_FALSE(releasedSet.DS->active());

        auto given = make();
        auto taken = make();
        auto shared = make();
        PCDataSet& givenSet = shape.withSubs ? *given : lines(*given);
        PCDataSet& takenSet = shape.withSubs ? *taken : lines(*taken);
        PCDataSet& sharedSet = shape.withSubs ? *shared : lines(*shared);
        givenSet.SetXMLData(text);
        // Building the string from the raw characters copies them, so own is the single holder of
        // its buffer when it is moved in and the buffer can be let go early.
        QString own = QString(text.constData(), text.size()); // a copy no one else holds
        takenSet.SetXMLData(std::move(own));
        // Plain assignment only shares the buffer, so after the move text still refers to it. The
        // taking path must then load the same rows without relying on being the last holder.
        QString copy = text; // still held by text
        sharedSet.SetXMLData(std::move(copy));
        // For the shape with sub data sets this comparison also covers the sub tables; the checks
        // below look at the own table alone.
        EXPECT_EQ(takenSet.GetXMLData(), givenSet.GetXMLData());
        EXPECT_EQ(sharedSet.GetXMLData(), givenSet.GetXMLData());
        if (givenSet.DS->active()) {
            // The bytes are compared first, since fullDump undoes the changes in both tables.
            EXPECT_TRUE(takenSet.DS->saveToBytes() == givenSet.DS->saveToBytes());
            EXPECT_EQ(fullDump(*takenSet.DS), fullDump(*givenSet.DS));
        } else {
            EXPECT_FALSE(takenSet.DS->active());
        }
    }
}
