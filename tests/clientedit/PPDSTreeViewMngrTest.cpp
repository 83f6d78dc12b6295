// The multi-record editor's tree over a tree data set of the test's own on the sample database
// (SQLite, in process): the definition's nodes, record nodes put under the definition node of
// their parent and refreshed wherever the record stands, and the rows that would loop refused.
#include "tests/client/DataSetTestWorld.h"

#include "client/edit/embedded/PPDSTreeNode.h"
#include "client/edit/embedded/PPDSTreeViewMngr.h"
#include "client/edit/embedded/PPTreeViewMngr.h"
#include "core/base/PCXML.h"
#include "platform/QVText.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Each node as label:kind with its children in brackets.
QString dump(QTreeWidgetItem* item) {
    // An item without a node shows as kind 9. The other kinds in the expected texts are 0 for a
    // node of the definition, 1 for a record placed under one, and 2 for a record loaded as the
    // descendant of another record.
    const PPDSTreeNode* node = PPTreeViewMngr::NodeOf(item);
    QString text = item->text(0) + QLatin1Char(':') + QString::number(node ? node->Kind : 9);
    if (item->childCount() == 0)
        return text;
    QStringList children;
    for (int i = 0; i < item->childCount(); ++i)
        children << dump(item->child(i));
    return text + QLatin1Char('[') + children.join(QLatin1Char(' ')) + QLatin1Char(']');
}

// Joins the top-level items with blanks, in the order the widget shows them.
QString dump(QTreeWidget& tree) {
    QStringList top;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        top << dump(tree.topLevelItem(i));
    return top.join(QLatin1Char(' '));
}

class PPDSTreeViewMngrTest : public DataSetWorld {
protected:
    // The table and the TRTREE attribute are both in the database before the login at the end.
    void SetUp() override {
        DataSetWorld::SetUp();
        if (IsSkipped())
            return;
        // The IDs are text because pid holds either another record's nid or the ID of a definition
        // node, such as A.
        exec(QStringLiteral("create table t_trtree (nid varchar(10), pid varchar(10), label varchar(40))"));
        // Records 1 and 5 belong under the definition nodes A and B. Retrieving 1 returns rows 1,
        // 2 and 3, and only retrieving 3 brings in 4. Row 6 is its own parent, and 7 and 8 are
        // each other's, for the loop test.
        const char* const rows[][3] = {
            {"1", "A", "一号"}, {"2", "1", "二号"}, {"3", "1", "三号"}, {"4", "3", "四号"},
            {"5", "B", "五号"}, {"6", "6", "自己"}, {"7", "8", "七号"}, {"8", "7", "八号"},
        };
        for (const auto& r : rows)
            exec(QStringLiteral("insert into t_trtree (nid, pid, label) values ('%1', '%2', '%3')")
                     .arg(QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2])));
        // A row with its direct children, by the record's ID.
        exec(QStringLiteral(
            "insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, estatus) values (9140, 2, "
            "'TRTREE', '树', '<ATTRIBUTE TYPE=\"DS\" PROGID=\"PPDOMAINDATASETSVR\"><RETRIEVE><SQL>select nid, pid, "
            "label from t_trtree where nid = :nid or pid = :nid order by nid</SQL><IDCOLS>nid</IDCOLS><COLUMNS>"
            "<COL CODE=\"nid\" DBNAME=\"nid\" DATATYPE=\"1\" NAME=\"ID\"/><COL CODE=\"pid\" DBNAME=\"pid\" "
            "DATATYPE=\"1\" NAME=\"上级\"/><COL CODE=\"label\" DBNAME=\"label\" DATATYPE=\"1\" NAME=\"名称\"/>"
            "</COLUMNS><PARAMS><PARAM CODE=\"nid\" DATATYPE=\"1\" NAME=\"ID\"/></PARAMS></RETRIEVE><ALIASES><ALIAS "
            "CODE=\"DEFAULT\" NAME=\"默认\"/></ALIASES></ATTRIBUTE>', 1)"));
        login("admin", "admin");
    }
    // The manager is released while the view and the definition it was given still exist.
    void TearDown() override {
        trees.reset();
        DataSetWorld::TearDown();
    }
    // Builds the manager over a DSTREE with the given TREE text and fills in the definition nodes;
    // no record is loaded until UpdateTree. The XML is kept in a member because the manager is
    // handed an element of it. Each test calls this once.
    PPDSTreeViewMngr* make(const QString& tree) {
        definition = std::make_unique<PCXML>(
            QStringLiteral("<DSTREE DSERI=\"..TRTREE\" ALIAS=\"DEFAULT\" IDPARAM=\"nid\" ID=\"nid\" LABEL=\"label\" "
                           "PARENTID=\"pid\">") +
            tree + QStringLiteral("</DSTREE>"));
        trees = std::make_unique<PPDSTreeViewMngr>(nullptr, QStringLiteral("QVDEMO.ORDER.MULTI"),
                                                   definition->DocumentElement(), &view);
        trees->Fill();
        return trees.get();
    }
    // Turns an exception into its message, so an empty result means that the update went through.
    QString update(const char* id) {
        try {
            trees->UpdateTree(QString::fromLatin1(id));
        } catch (const std::exception& e) {
            return qv::messageOf(e);
        }
        return QString();
    }

    QTreeWidget view;
    std::unique_ptr<PCXML> definition;
    std::unique_ptr<PPDSTreeViewMngr> trees;
};

// Its nodes A and B are the parents named by the pid of the sample records.
const QString kRoot = QStringLiteral("<TREE><NODE ID=\"ROOT\" LABEL=\"目录\"><NODE ID=\"A\" LABEL=\"甲\"/>"
                                     "<NODE ID=\"B\" LABEL=\"乙\"/></NODE></TREE>");

} // namespace

// Each node is inserted ahead of its earlier siblings, so A then B shows as 乙 甲, and B1 then B2 as
// 乙二 乙一. The OTHER element and the second TREE add nothing.
TEST_F(PPDSTreeViewMngrTest, TheFirstTreeGivesTheDefinitionNodesEachFirstAmongItsSiblings) {
    make(
        QStringLiteral("<TREE><NODE ID=\"A\" LABEL=\"甲\"/><NODE ID=\"B\" LABEL=\"乙\"><NODE ID=\"B1\" LABEL=\"乙一\"/>"
                       "<NODE ID=\"B2\" LABEL=\"乙二\"/></NODE><OTHER ID=\"O\" LABEL=\"别的\"/></TREE>"
                       "<TREE><NODE ID=\"X\" LABEL=\"不读\"/></TREE>"));
    EXPECT_EQ(dump(view), QStringLiteral("乙:0[乙二:0 乙一:0] 甲:0"));
    EXPECT_TRUE(view.topLevelItem(0)->isExpanded());
    // The relative "..TRTREE" is completed from the service's own ERI, QVDEMO.ORDER.MULTI.
    EXPECT_EQ(trees->DataSetERI(), QStringLiteral("QVDEMO.ORDER.TRTREE"));
}

// The steps share one tree and one table, so each expected text builds on the steps before it and
// their order matters.
TEST_F(PPDSTreeViewMngrTest, RecordsHangUnderTheirDefinitionNodeAndAreRefreshedWhereverTheyStand) {
    make(kRoot);
    const struct {
        const char* step;
        // Statements are separated by "; ", so that sequence must not occur inside one. Empty runs
        // nothing.
        const char* sql; // run before the update
        const char* id;
        const char* tree;
    } steps[] = {
        {"a record with its descendants, in row order", "", "1", "目录:0[乙:0 甲:0[一号:1[二号:2 三号:2[四号:2]]]]"},
        {"another under the other node", "", "5", "目录:0[乙:0[五号:1] 甲:0[一号:1[二号:2 三号:2[四号:2]]]]"},
        {"a new record goes first", "insert into t_trtree (nid, pid, label) values ('9', 'A', '九号')", "9",
         "目录:0[乙:0[五号:1] 甲:0[九号:1 一号:1[二号:2 三号:2[四号:2]]]]"},
        {"a refresh replaces the node in place, first again, children read anew",
         "update t_trtree set label = '一号改' where nid = '1'; delete from t_trtree where nid = '4'", "1",
         "目录:0[乙:0[五号:1] 甲:0[一号改:1[二号:2 三号:2] 九号:1]]"},
        {"a record loaded under another is replaced there, not added under its new parent",
         "update t_trtree set pid = 'B' where nid = '2'", "2",
         "目录:0[乙:0[五号:1] 甲:0[一号改:1[二号:2 三号:2] 九号:1]]"},
        {"no such record: nothing changes", "", "99", "目录:0[乙:0[五号:1] 甲:0[一号改:1[二号:2 三号:2] 九号:1]]"},
    };
    for (const auto& s : steps) {
        if (*s.sql)
            for (const QString& sql : QString::fromUtf8(s.sql).split(QStringLiteral("; ")))
                exec(sql);
        // An ID with no row, such as 99, also counts as success: it raises nothing.
        EXPECT_EQ(update(s.id), QString()) << s.step;
        EXPECT_EQ(dump(view), QString::fromUtf8(s.tree)) << s.step;
    }
}

// Loading order makes the duplicate. Record 2 is placed under B as kind 1, then moved to parent 1
// in the table, and loading record 1 adds it again as kind 2, while the first node stays.
TEST_F(PPDSTreeViewMngrTest, ARecordAlsoLoadedUnderAnotherIsReplacedInBothPlacesAndClearedOnlyAsARecord) {
    make(kRoot);
    // Record 2 under B first, then record 1 with its child 2 under A.
    exec(QStringLiteral("update t_trtree set pid = 'B' where nid = '2'"));
    ASSERT_EQ(update("2"), QString());
    exec(QStringLiteral("update t_trtree set pid = '1' where nid = '2'"));
    ASSERT_EQ(update("1"), QString());
    EXPECT_EQ(dump(view), QStringLiteral("目录:0[乙:0[二号:1] 甲:0[一号:1[二号:2 三号:2[四号:2]]]]"));
    exec(QStringLiteral("update t_trtree set label = '二号改' where nid = '2'"));
    // One update refreshes both nodes of record 2, and each keeps its place and kind.
    ASSERT_EQ(update("2"), QString());
    EXPECT_EQ(dump(view), QStringLiteral("目录:0[乙:0[二号改:1] 甲:0[一号:1[二号改:2 三号:2[四号:2]]]]"));
    // Clearing takes the record node only; a definition node's ID clears nothing.
    trees->ClearTree(QStringLiteral(" 2 "));
    trees->ClearTree(QStringLiteral("a"));
    // The ID " 2 " is matched without its blanks and removes the kind 1 node under 乙, while the
    // kind 2 node under 一号 stays.
    EXPECT_EQ(dump(view), QStringLiteral("目录:0[乙:0 甲:0[一号:1[二号改:2 三号:2[四号:2]]]]"));
}

// Record 5 is loaded first so that there is a record in the tree that a refused update could
// disturb. Row 6 comes back as its own child, and 7 leads to 8 and back to 7; both raise the error
// with the tree unchanged.
TEST_F(PPDSTreeViewMngrTest, RowsThatWouldLoopStopTheUpdateAndLeaveTheTree) {
    make(kRoot);
    ASSERT_EQ(update("5"), QString());
    const QString before = dump(view);
    // A row its own parent, and two records each under the other.
    for (const char* id : {"6", "7"}) {
        EXPECT_EQ(update(id), QStringLiteral("出现无限递归树结构")) << id;
        EXPECT_EQ(dump(view), before) << id;
    }
}
