// Named values of workflow events: found, replaced and read by name in any case and with blanks
// around it, while each item keeps the name as it was first given.
#include "core/base/PCVariantList.h"

#include <gtest/gtest.h>

TEST(PCVariantList, NamesMatchTrimmedWithoutCase) {
    PCVariantList list;
    list.setValue(QStringLiteral(" Order "), PCVariant(QStringLiteral("3")));
    list.setValue(QStringLiteral("amount"), PCVariant(12.5));
    for (const char* name : {"ORDER", "order", "  Order"})
        EXPECT_TRUE(list.hasValue(QLatin1String(name))) << name;
    list.setValue(QStringLiteral("ORDER"), PCVariant(4));
    ASSERT_EQ(list.values().Count(), 2);
    EXPECT_EQ(list.values().Items(0)->Name, QStringLiteral(" Order "));
    EXPECT_EQ(list.getValue(QStringLiteral("order")).toInt(), 4);
    EXPECT_DOUBLE_EQ(list.getValue(QStringLiteral("AMOUNT")).toDouble(), 12.5);
    EXPECT_FALSE(list.hasValue(QStringLiteral("missing")));
    EXPECT_TRUE(list.getValue(QStringLiteral("missing")).isNull());
}
