/*
 * Checks the conversions between Qt's QVariant and PCVariant in both directions. One test feeds a
 * table of QVariants to fromQVariant and compares the type and the text of the results with the
 * expected PCVariants. The other sends PCVariants through toQVariant and back, so the two
 * functions are held to agree with each other.
 */
#include "platform/PCVariantQt.h"

#include "platform/QVDateTime.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

TEST(PCVariantQt, FromQVariant) {
    // The serial counts days from 1899-12-30 with the time as a fraction: this noon is 45356.5,
    // and the 06:00 row below is 6/24 = 0.25.
    const QDateTime noon(QDate(2024, 3, 5), QTime(12, 0));
    struct Case {
        const char* what;
        QVariant in;
        PCVariant::Type type;
        PCVariant value;
    } const cases[] = {
        {"no value", QVariant(), PCVariant::Type::Empty, PCVariant()},
        {"NULL of a column", QVariant(QMetaType::fromType<qlonglong>()), PCVariant::Type::Null, PCVariant::null()},
        {"null pointer", QVariant::fromValue(nullptr), PCVariant::Type::Null, PCVariant::null()},
        {"flag", QVariant(true), PCVariant::Type::Bool, PCVariant(true)},
        {"int", QVariant(7), PCVariant::Type::Int32, PCVariant(7)},
        {"64-bit", QVariant(qlonglong(7)), PCVariant::Type::Int64, PCVariant(qint64(7))},
        {"unsigned", QVariant(4000000000u), PCVariant::Type::Int64, PCVariant(qint64(4000000000LL))},
        {"float", QVariant(1.5), PCVariant::Type::Double, PCVariant(1.5)},
        {"date-time", QVariant(noon), PCVariant::Type::DateTime, PCVariant::dateTime(qv::toSerial(noon))},
        {"date", QVariant(noon.date()), PCVariant::Type::DateTime, PCVariant::dateTime(qv::toSerial(noon.date()))},
        {"time", QVariant(QTime(6, 0)), PCVariant::Type::DateTime, PCVariant::dateTime(0.25)},
        {"bytes", QVariant(QByteArray("\xe5\x90\x8d")), PCVariant::Type::String, PCVariant(QStringLiteral("名"))},
        {"text", QVariant(QStringLiteral("a")), PCVariant::Type::String, PCVariant("a")},
    };
    for (const Case& c : cases) {
        const PCVariant v = qv::fromQVariant(c.in);
        EXPECT_EQ(v.type(), c.type) << c.what;
        // An unassigned result is judged by its type alone; the text is compared for the others.
        if (!v.isUnassigned()) {
            EXPECT_EQ(v.toString().toStdString(), c.value.toString().toStdString()) << c.what;
        }
    }
}

TEST(PCVariantQt, RoundTrip) {
    const PCVariant values[] = {PCVariant(),    PCVariant::null(),           PCVariant(false),
                                PCVariant(-3),  PCVariant(qint64(1) << 40),  PCVariant(2.25),
                                PCVariant("x"), PCVariant::dateTime(45356.5)};
    for (const PCVariant& v : values) {
        const PCVariant back = qv::fromQVariant(qv::toQVariant(v));
        EXPECT_EQ(back.type(), v.type()) << v.toString().toStdString();
        EXPECT_EQ(back.toString().toStdString(), v.toString().toStdString());
    }
    // Currency stands outside the table because only its number, 1.25, is required to survive the
    // trip; the type that comes back is not compared.
    EXPECT_EQ(qv::fromQVariant(qv::toQVariant(PCVariant::currency(1.25))).toDouble(), 1.25);
}

} // namespace
