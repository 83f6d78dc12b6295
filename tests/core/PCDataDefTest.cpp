/*
 * Checks how PCDataDef reads the TABLE elements below an attribute definition's TABLES node: their
 * count, their codes by position, and the identifier column found by code. The tests share one
 * parsed document and the PCAttributeDef built on its root, so doc has to be declared before def.
 */
#include "core/meta/PCDataDef.h"

#include "core/base/PCXML.h"
#include "core/meta/PCAttributeDef.h"

#include <gtest/gtest.h>

namespace {

class PCDataDefTest : public ::testing::Test {
protected:
    // TABLES mixes other elements with TABLE ones; one name carries blanks and lower case.
    PCXML doc{"<ATTRIBUTE CODE='DS1' TYPE='DS'><TABLES>"
              "<NOTE/><TABLE CODE='ORDERS' IDCOL='ORDERID'/>"
              "<OTHER CODE='X' IDCOL='XID'/>"
              "<TABLE CODE=' Lines ' IDCOL='LINEID'/><TABLE CODE='LINES' IDCOL='SECOND'/>"
              "</TABLES></ATTRIBUTE>"};
    PCAttributeDef def{nullptr, "DEMO.ORDER.DS1", doc.DocumentElement()};
};

TEST_F(PCDataDefTest, CountsAndNamesOnlyTableElements) {
    PCDataDef d(&def);
    EXPECT_EQ(d.GetTableCount(), 3);
    const QString names[] = {"ORDERS", " Lines ", "LINES"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(d.GetTableNames(i), names[i]);
    // Positions run from 0 to 2 here; one outside that range gives an empty string, not an error.
    EXPECT_EQ(d.GetTableNames(3), "");
    EXPECT_EQ(d.GetTableNames(-1), "");
}

TEST_F(PCDataDefTest, IdentifierColumnByCode) {
    PCDataDef d(&def);
    EXPECT_EQ(d.GetIDNames("orders"), "ORDERID");
    EXPECT_EQ(d.GetIDNames(" LINES"), "LINEID"); // the first match, both sides trimmed
    EXPECT_EQ(d.GetIDNames("X"), "");            // not a TABLE element
    EXPECT_EQ(d.GetIDNames("NONE"), "");
}

TEST_F(PCDataDefTest, WithoutDefinitionOrTables) {
    PCDataDef none;
    EXPECT_EQ(none.GetTableCount(), 0);
    EXPECT_EQ(none.GetTableNames(0), "");
    EXPECT_EQ(none.GetIDNames("ORDERS"), "");

    PCXML bare("<ATTRIBUTE CODE='DS2'/>");
    PCAttributeDef noTables(nullptr, "DEMO.ORDER.DS2", bare.DocumentElement());
    none.SetDef(&noTables);
    EXPECT_EQ(none.GetTableCount(), 0);
    // The count follows the definition set last: 0 for the one without TABLES, then 3.
    none.SetDef(&def);
    EXPECT_EQ(none.GetTableCount(), 3);
}

} // namespace
