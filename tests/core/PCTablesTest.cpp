/*
 * Checks how a description in XML becomes a PCTables object holding PCTable objects, each with its
 * columns. The constructor reads everything at once and raises XMLError for text that is not
 * well-formed, so the tests afterwards just query by index or code. Lookups that find nothing
 * return null instead of raising. The tables are freed along with the owner passed to the
 * constructor.
 */
#include "core/meta/PCTables.h"

#include "core/base/XMLNode.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace {

// Holds the awkward cases together: a repeated STATUS, a lower-case col, a lower-case table, a
// foreign VIEW element, and a second table whose code differs from the first in case alone.
const char* kDescription = "<DESC MAINTABLE='ORDERS'>"
                           "<TABLE CODE='ORDERS' NAME='订单' IDCOL='ORDERID'>"
                           "<STATUS>draft</STATUS><COL CODE='ORDERID' NAME='编号' DATATYPE='3'/>"
                           "<NOTE/><col CODE='DUE' NAME='到期' DATATYPE='9'/><STATUS>open</STATUS>"
                           "</TABLE>"
                           "<table CODE='IGNORED'/><VIEW CODE='V'/>"
                           "<TABLE CODE='LINES' NAME='明细' IDCOL='LINEID'/>"
                           "<TABLE CODE='orders' NAME='twin'/>"
                           "</DESC>";

TEST(PCTablesTest, ReadsTablesAndColumnsInOrder) {
    PCTables tables(nullptr, kDescription);
    EXPECT_EQ(tables.MainTable, "ORDERS");
    // ORDERS, LINES and orders are counted; element names at this level are compared with case.
    ASSERT_EQ(tables.GetTableCount(), 3); // lower-case "table" and other elements are passed over

    PCTable* orders = tables.GetTableByIndex(0);
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->Code, "ORDERS");
    EXPECT_EQ(orders->Name, "订单");
    EXPECT_EQ(orders->IDCol, "ORDERID");
    EXPECT_EQ(orders->Status, "open");   // the last STATUS counts
    ASSERT_EQ(orders->GetColCount(), 2); // child names of a table ignore case
    EXPECT_EQ(orders->GetColByIndex(1)->Code, "DUE");
    EXPECT_EQ(orders->GetColByIndex(1)->DataType, "9");
    EXPECT_EQ(orders->GetColByCode("orderid")->Name, "编号");
    EXPECT_EQ(orders->GetColByCode("NONE"), nullptr);
    EXPECT_EQ(orders->GetColByIndex(2), nullptr);
    EXPECT_EQ(orders->GetColByIndex(-1), nullptr);

    EXPECT_EQ(tables.GetTableByIndex(1)->Code, "LINES");
    EXPECT_EQ(tables.GetTableByIndex(3), nullptr);
    EXPECT_EQ(tables.GetTableByIndex(-1), nullptr);
    EXPECT_EQ(tables.GetTableByCode("Lines")->Name, "明细");
    // The search ignores case and goes in document order, so it stops at ORDERS although the third
    // table's code matches "orders" exactly.
    EXPECT_EQ(tables.GetTableByCode("orders"), orders); // with two of a code the first is found
    EXPECT_EQ(tables.GetTableByCode("IGNORED"), nullptr);
}

TEST(PCTablesTest, WithoutMainTable) {
    PCTables tables(nullptr, "<X><TABLE CODE='A'/></X>");
    EXPECT_EQ(tables.MainTable, "");
    EXPECT_EQ(tables.GetTableCount(), 1);
}

TEST(PCTablesTest, TextThatIsNoXmlRaises) {
    // The first text leaves TABLE unclosed and the second is empty; neither yields an object
    // without tables.
    EXPECT_THROW(PCTables(nullptr, "<DESC><TABLE CODE='A'></DESC>"), XMLError);
    EXPECT_THROW(PCTables(nullptr, ""), XMLError);
}

TEST(PCTablesTest, UnreadableColumnsLeaveTheTableWithoutColumns) {
    // A STATUS holding elements has no text: reading the children fails part-way.
    PCTables tables(nullptr, "<D><TABLE CODE='A' NAME='n'><COL CODE='C1'/><STATUS><B/></STATUS><COL CODE='C2'/>"
                             "</TABLE><TABLE CODE='B'/></D>");
    ASSERT_EQ(tables.GetTableCount(), 2);
    // C1 was read before the failing STATUS, yet it does not stay behind: the columns are kept
    // completely or not at all. The name survives because it does not depend on the children, and
    // table B is still read.
    EXPECT_EQ(tables.GetTableByIndex(0)->GetColCount(), 0);
    EXPECT_EQ(tables.GetTableByIndex(0)->Name, "n");
}

TEST(PCTablesTest, OwnerFreesTheTables) {
    // A QPointer becomes null when its object is destroyed, so it can be checked after the block
    // without touching freed memory.
    QPointer<PCTable> table;
    {
        QObject owner;
        // No delete follows, because Qt destroys children with their parent: when owner leaves the
        // block, tables goes with it.
        auto* tables = new PCTables(&owner, kDescription);
        table = tables->GetTableByIndex(0);
        ASSERT_FALSE(table.isNull());
    }
    EXPECT_TRUE(table.isNull());
}

} // namespace
