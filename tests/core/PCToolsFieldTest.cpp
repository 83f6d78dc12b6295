/*
 * Pins down the conversions between field values and text: state codes to names, date serials to
 * and from text, colours, GUIDs, typed values, emptiness and blob text. Many tests walk a local
 * table of cases and stream the input after the check, so a failure names its row. Dates are
 * compared as serials, doubles in which one day is 1.0, so times are fractions of a day. The tests
 * share no state. The last one needs a table that is created and given a row before its fields are
 * read or set.
 */
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVDateTime.h"
#include "platform/QVTable.h"

#include <QRegularExpression>

#include <cmath>
#include <gtest/gtest.h>

TEST(PCToolsField, StateNames) {
    EXPECT_EQ(PCTools::StatusName(esUnKnow), "未知");
    // A code outside the known states gives the name of the unknown state instead of an error.
    EXPECT_EQ(PCTools::StatusName(9), "未知");
    EXPECT_EQ(PCTools::StatusName(-1), "未知");
    EXPECT_EQ(PCTools::StatusName(esStopedLock), "停锁");
    EXPECT_EQ(PCTools::StatusName(esAudit), "审");
    // Pairs are code=name joined by "~"; the unknown state is left out of the list.
    EXPECT_EQ(PCTools::StatusNameList(), "1=新~2=记~3=停用~4=启锁~5=停锁~6=执停~7=审");
    EXPECT_EQ(PCTools::WfStatusName(wfsNone), "未知");
    EXPECT_EQ(PCTools::WfStatusName(wfsTerminate), "终止");
    EXPECT_EQ(PCTools::WfStatusName(5), "未知");
    EXPECT_EQ(PCTools::XStatusName(""), "启");
    EXPECT_EQ(PCTools::XStatusName("0"), "启");
    // The text is compared untrimmed: a leading space already makes "0" a different value, which
    // reads as stopped.
    EXPECT_EQ(PCTools::XStatusName(" 0"), "停");
    EXPECT_EQ(PCTools::XStatusName("1"), "停");
}

TEST(PCToolsField, PlatformDateText) {
    const double midnight = qv::toSerial(QDate(2024, 3, 15));
    EXPECT_EQ(PCTools::DateTimeToString(midnight), "2024-03-15");
    // One second is 1/86400 of a day. The time is written only when it is not midnight, as the
    // line before shows.
    EXPECT_EQ(PCTools::DateTimeToString(midnight + 1.0 / 86400), "2024-03-15 00:00:01");
    EXPECT_DOUBLE_EQ(PCTools::StringToDateTime("2024-03-15"), midnight);
    // A one-digit month and missing seconds are accepted; noon adds 0.5. The tolerance allows for
    // rounding in the day fraction.
    EXPECT_NEAR(PCTools::StringToDateTime("2024-3-15 12:00"), midnight + 0.5, 1e-9);

    struct Case {
        QString in, out;
    } cases[] = {
        {"2024-03-15 08:30", "2024-03-15 08:30:00"},
        {" 2024-3-5 ", "2024-03-05"},
        {"2024-03-15 00:00:00", "2024-03-15"},
        {"2024-12-31 23:59:59", "2024-12-31 23:59:59"},
    };
    // Reading and writing back normalises the text: outer blanks go, month and day are padded,
    // missing seconds become 00, and a midnight time disappears.
    for (const auto& c : cases)
        EXPECT_EQ(PCTools::FormatDatetime(c.in), c.out) << c.in.toStdString();

    // Slashes, trailing characters, a day the month lacks and hour 25 are all refused, not
    // corrected or partly read.
    for (const QString bad : {"", "2024/03/15", "15-03-2024x", "2024-02-30", "2024-03-15 25:00", "abc"}) {
        try {
            PCTools::StringToDateTime(bad);
            // This records a failure without leaving the loop, so the remaining texts are still
            // tried.
            ADD_FAILURE() << bad.toStdString();
        } catch (const VariantConversionError& e) {
            // The message must quote the refused text as given; for the empty text that is a bare
            // pair of quotes.
            EXPECT_TRUE(e.message().contains("'" + bad + "'")) << e.what();
        }
    }
}

TEST(PCToolsField, ConvertDateAcceptsBothSeparators) {
    const double d = qv::toSerial(QDate(2024, 3, 15));
    EXPECT_DOUBLE_EQ(PCTools::ConvertDate("2024-03-15"), d);
    // Slashes are taken here although StringToDateTime refuses them.
    EXPECT_DOUBLE_EQ(PCTools::ConvertDate("2024/03/15"), d);
    EXPECT_NEAR(PCTools::ConvertDate("2024-03-15 06:00:00"), d + 0.25, 1e-9);
    EXPECT_THROW(PCTools::ConvertDate("not a date"), VariantConversionError);
}

TEST(PCToolsField, DateTimeAdd) {
    const double base = 45000.0;
    // An offset reads as days:hours:minutes:seconds, and each part may be missing or exceed its
    // usual range. ":12" is 12/24 = 0.5 day, "0:0:90" is 90/1440, and " 2 : 6 " is 2 + 6/24 =
    // 2.25. A part that is no number counts as zero, and a fifth part is ignored.
    struct Case {
        QString offset;
        double delta;
    } cases[] = {
        {"1", 1.0},
        {":12", 0.5},
        {"0:0:90", 90.0 / 1440},
        {"0:0:0:30", 30.0 / 86400},
        {"x", 0.0},
        {"", 0.0},
        {"-1.5", -1.5},
        {" 2 : 6 ", 2.25},
        {"1:2:3:4:5", 1 + 2.0 / 24 + 3.0 / 1440 + 4.0 / 86400},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(PCTools::DateTimeAdd(base, c.offset), base + c.delta, 1e-9) << c.offset.toStdString();
}

TEST(PCToolsField, ColorsAndGuids) {
    // The byte order is reversed from red-green-blue to blue-green-red: FF, 80, 00 becomes 00, 80,
    // FF after a leading 00. The digits keep their letter case.
    EXPECT_EQ(PCTools::ColorToHex("#FF8000"), "0x000080FF");
    EXPECT_EQ(PCTools::ColorToHex("#ff8000"), "0x000080ff");
    EXPECT_EQ(PCTools::ColorToHex(""), "");
    // A colour name passes through unchanged, as the empty text does.
    EXPECT_EQ(PCTools::ColorToHex("clRed"), "clRed");

    const QString g = PCTools::GetGUIDStr();
    EXPECT_TRUE(
        QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(g).hasMatch())
        << g.toStdString();
    // Two calls must differ, so the value cannot be a constant or cached one.
    EXPECT_NE(g, PCTools::GetGUIDStr());
    EXPECT_FALSE(PCTools::GetGUID().isNull());
}

TEST(PCToolsField, FieldTypesAndLiterals) {
    // The expected classes are not the obvious ones: Word and AutoInc do not count as numbers, and
    // LargeInt is a number but not a float.
    struct Case {
        QVFieldType type;
        bool number, isFloat, quoted;
    } cases[] = {
        {QVFieldType::SmallInt, true, false, false},  {QVFieldType::Integer, true, false, false},
        {QVFieldType::Float, true, true, false},      {QVFieldType::Currency, true, true, false},
        {QVFieldType::BCD, true, true, false},        {QVFieldType::LargeInt, true, false, false},
        {QVFieldType::FMTBcd, true, true, false},     {QVFieldType::Word, false, false, false},
        {QVFieldType::AutoInc, false, false, false},  {QVFieldType::String, false, false, true},
        {QVFieldType::FixedChar, false, false, true}, {QVFieldType::WideString, false, false, true},
        {QVFieldType::Memo, false, false, true},      {QVFieldType::Date, false, false, true},
        {QVFieldType::Time, false, false, true},      {QVFieldType::DateTime, false, false, true},
        {QVFieldType::Blob, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PCTools::IsNumberFieldType(c.type), c.number) << int(c.type);
        EXPECT_EQ(PCTools::IsFloatFieldType(c.type), c.isFloat) << int(c.type);
        // Quoted types get outer quotes and a doubled inner quote. For the other types, numbers
        // and blobs alike, the text comes back exactly as given.
        EXPECT_EQ(PCTools::FieldSQLStr("it's", c.type), c.quoted ? "'it''s'" : "it's") << int(c.type);
    }
}

TEST(PCToolsField, ToType) {
    // Empty text becomes an empty variant, neither zero nor an error.
    EXPECT_TRUE(PCTools::ToType("", QVFieldType::Integer).isEmpty());
    EXPECT_EQ(PCTools::ToType("42", QVFieldType::Integer).type(), PCVariant::Type::Int32);
    EXPECT_EQ(PCTools::ToType("42", QVFieldType::Integer).toInt(), 42);
    EXPECT_DOUBLE_EQ(PCTools::ToType("1.5", QVFieldType::Float).toDouble(), 1.5);
    EXPECT_EQ(PCTools::ToType("1.2345", QVFieldType::Currency).type(), PCVariant::Type::Currency);
    PCVariant d = PCTools::ToType("2024-03-15 12:00:00", QVFieldType::DateTime);
    EXPECT_TRUE(d.isDateTime());
    EXPECT_NEAR(d.toDateTime(), qv::toSerial(QDate(2024, 3, 15)) + 0.5, 1e-9);
    // LargeInt stays text here, although IsNumberFieldType counts it as a number.
    EXPECT_EQ(PCTools::ToType("123", QVFieldType::LargeInt).type(), PCVariant::Type::String);
    EXPECT_THROW(PCTools::ToType("x", QVFieldType::Integer), VariantConversionError);
    // The decimal sign must be a point; a comma is refused.
    EXPECT_THROW(PCTools::ToType("1,5", QVFieldType::Float), VariantConversionError);
    EXPECT_THROW(PCTools::ToType("someday", QVFieldType::Date), VariantConversionError);
}

TEST(PCToolsField, EmptyFieldsAndBlobs) {
    QVTable t;
    t.addFieldDef("S", QVFieldType::String, 10);
    t.addFieldDef("W", QVFieldType::WideString, 10);
    t.addFieldDef("N", QVFieldType::Integer);
    t.addFieldDef("F", QVFieldType::Float);
    t.addFieldDef("D", QVFieldType::Date);
    t.addFieldDef("L", QVFieldType::LargeInt);
    t.addFieldDef("B", QVFieldType::Blob);
    t.createTable();
    t.append();
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(PCTools::IsEmptyField(t.field(i))) << i; // all null
    t.fieldByName(u"S").setAsString("   ");
    t.fieldByName(u"W").setAsString("   ");
    t.fieldByName(u"N").setValue(PCVariant(0));
    t.fieldByName(u"F").setValue(PCVariant(0.5));
    t.fieldByName(u"D").setValue(PCVariant::dateTime(0));
    t.fieldByName(u"L").setValue(PCVariant(qint64(0)));
    // Emptiness depends on the type, not only on null. Blanks alone are empty in a String but not
    // in a WideString, and zero is empty in an Integer but not in a LargeInt. Date serial 0 is a
    // real value.
    EXPECT_TRUE(PCTools::IsEmptyField(&t.fieldByName(u"S")));
    EXPECT_FALSE(PCTools::IsEmptyField(&t.fieldByName(u"W")));
    EXPECT_TRUE(PCTools::IsEmptyField(&t.fieldByName(u"N")));
    EXPECT_FALSE(PCTools::IsEmptyField(&t.fieldByName(u"F")));
    EXPECT_FALSE(PCTools::IsEmptyField(&t.fieldByName(u"D")));
    EXPECT_FALSE(PCTools::IsEmptyField(&t.fieldByName(u"L")));

    // The values 0 to 199 include a zero byte and bytes above 127, which a plain text path would
    // damage.
    QByteArray bytes;
    for (int i = 0; i < 200; ++i)
        bytes.append(char(i));
    QVField& b = t.fieldByName(u"B");
    b.setAsBytes(bytes);
    const QString text = PCTools::BlobFieldContentToString(&b);
    EXPECT_TRUE(text.contains("\r\n"));
    // 200 bytes give 268 base64 characters, broken after every 76. Each break adds two characters,
    // so the insert positions are 76, 76 + 2 + 76 = 154 and 232. The last 40 characters have no
    // break after them.
    EXPECT_EQ(text, QString::fromLatin1(bytes.toBase64()).insert(76, "\r\n").insert(154, "\r\n").insert(232, "\r\n"));
    // Clearing first makes sure that the bytes compared below come from the text.
    b.clear();
    PCTools::BlobFieldStringToContent(&b, text);
    EXPECT_EQ(b.asBytes(), bytes);
    t.post();
}
