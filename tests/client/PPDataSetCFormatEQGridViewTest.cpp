// The grid's stored view and menus over the sample orders (SQLite, in process): the GRID element
// written once and updated, a restore giving column order, widths and sorting back, blank and bad
// stored views, the format submenu and the edit menu following the service's flags, and a delete
// refused by the delete condition.
#include "DataSetTestWorld.h"
#include "tests/TestErrors.h"

#include "client/base/formats/PPDataSetCFormatEQGrid.h"
#include "core/base/PCXML.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The order of the columns fixes the section numbers used below: ecode is logical section 0,
// amount 1 and estatus 2, with widths 120, 90 and 60.
const char* const listFormat = "<FORMAT STYLE='STRINGGRID' CODE='LIST'>"
                               "<OBJECT TYPE='COL' CODE='ecode' LABEL='订单号' WIDTH='120'/>"
                               "<OBJECT TYPE='COL' CODE='amount' LABEL='金额' WIDTH='90'/>"
                               "<OBJECT TYPE='COL' CODE='estatus' LABEL='状态' WIDTH='60'/></FORMAT>";

class GridViewWorld : public DataSetWorld {
protected:
    // The page goes first, taking host with it, so the widgets are gone before the base class
    // tears down its part. Left to the fixture's destructor, they would outlive that teardown.
    void TearDown() override {
        page.reset();
        DataSetWorld::TearDown();
    }
    // The steps are ordered: the format path is set before the rows are fetched, and the grid
    // becomes the current format before it gets its layout and its host widget. With an empty
    // formatPath SetFormatPath is not called at all, which is the state
    // NoFormatPathNoFormatSubmenu needs.
    void open(const QString& formatPath = QString()) {
        login("admin", "admin");
        orders = service("DATA");
        if (!formatPath.isEmpty())
            orders->SetFormatPath(formatPath);
        orders->Retrieve();
        // The fixture never deletes the grid; it hands it to the service just below and keeps a
        // plain pointer.
        grid = new PPDataSetCFormatEQGrid(orders);
        orders->SetCurFormat(grid);
        page = std::make_unique<QWidget>();
        page->resize(600, 300);
        host = new QWidget(page.get());
        new QVBoxLayout(page.get());
        page->layout()->addWidget(host);
        grid->SetFormatStr(QString::fromUtf8(listFormat));
        grid->SetControl(host);
        page->show();
    }
    QTableView* view() { return grid->GetGridView(); }
    QHeaderView* titles() { return view()->horizontalHeader(); }
    // Codes in the order shown, each with its width.
    QString layout() { return grid->getVisibleColumns(); }
    // Counts opening tags only: a closing tag begins with "</" and does not match.
    static int gridElements(const QString& text) { return int(text.count(QStringLiteral("<GRID"))); }
    // COLFILTER is FALSE here so that a caller who set ColumnFiltering to true can tell whether
    // the attribute was applied.
    static QString withGrid(const QString& content) {
        return QStringLiteral("<FORMAT STYLE='STRINGGRID'><GRID COLFILTER='FALSE'>%1</GRID></FORMAT>").arg(content);
    }

    WatchedDataSetSvr* orders = nullptr;
    PPDataSetCFormatEQGrid* grid = nullptr;
    std::unique_ptr<QWidget> page;
    QWidget* host = nullptr;
};

TEST_F(GridViewWorld, AStoredViewGivesOrderWidthsAndSortingBack) {
    open();
    const QString before = layout();
    // moveSection takes visual positions, so estatus goes to the front and pushes ecode and amount
    // right. The two calls after it take logical numbers, so both still mean amount although it
    // now stands third.
    titles()->moveSection(2, 0);
    titles()->resizeSection(1, 150);
    view()->sortByColumn(1, Qt::DescendingOrder);
    const QVector<int> sortedRows = grid->GetViewRecordIndexes();
    // The first result is dropped on purpose: the second call then finds a GRID element already
    // there, and the count of 1 shows it is updated rather than added again.
    grid->GetFormatStr();
    const QString stored = grid->GetFormatStr();
    EXPECT_EQ(gridElements(stored), 1);
    const PCXML document(stored);
    const XMLNode element = document.GetSubNode(QStringLiteral("GRID"));
    ASSERT_FALSE(element.isNull());
    EXPECT_EQ(element.Attributes(QStringLiteral("COLFILTER")), QStringLiteral("TRUE"));
    EXPECT_EQ(element.Attributes(QStringLiteral("ALWAYSEXPAND")), QStringLiteral("FALSE"));
    EXPECT_EQ(element.Attributes(QStringLiteral("EXPENDALL")), QStringLiteral("FALSE"));
    const QString changed = layout();
    EXPECT_EQ(changed, QStringLiteral("estatus=60~ecode=120~amount=150"));
    // Back to the format's own layout, then the stored one again.
    grid->SetFormatStr(QString::fromUtf8(listFormat));
    // visualIndex finds where estatus stands now, so the move puts it last wherever it was and
    // does nothing if it is already there.
    titles()->moveSection(titles()->visualIndex(2), 2);
    grid->DataSetSort(QString());
    EXPECT_EQ(layout(), before);
    // Layout and sorting were both reset just above, so what matches afterwards must come from the
    // stored text.
    grid->RestoreView(stored);
    EXPECT_EQ(layout(), changed);
    EXPECT_EQ(grid->GetViewRecordIndexes(), sortedRows);
    EXPECT_TRUE(market.messages.isEmpty()) << s(market.messages.join(QLatin1Char('|')));
}

TEST_F(GridViewWorld, BlankAndBadStoredViews) {
    open();
    const QString before = layout();
    struct Case {
        QString text;
        bool reported;
    };
    // Only content that decodes to something other than blanks and still cannot be read as a
    // layout is reported; a missing, empty or blank view is passed over silently.
    const Case cases[] = {
        {QStringLiteral("<FORMAT/>"), false},                                 // no GRID
        {withGrid(QString()), false},                                         // empty
        {withGrid(PCTools::EncodeStr(QStringLiteral("   "), 1)), false},      // blanks
        {withGrid(PCTools::EncodeStr(QStringLiteral("no layout"), 1)), true}, // unreadable
    };
    for (const Case& c : cases) {
        market.messages.clear();
        // The texts made by withGrid say COLFILTER='FALSE', so the flag would turn false if it
        // were applied before the layout proved readable.
        grid->ColumnFiltering = true;
        grid->RestoreView(c.text);
        EXPECT_EQ(layout(), before) << s(c.text);
        EXPECT_EQ(market.messages, c.reported ? QStringList{QStringLiteral("恢复格式错误")} : QStringList())
            << s(c.text);
        // Nothing is changed by a view that is not restored, not even the filtering flag.
        EXPECT_TRUE(grid->ColumnFiltering) << s(c.text);
    }
    // Text that is not XML raises an error to the caller, unlike an unreadable layout, which ends
    // as a message.
    EXPECT_FALSE(errorOf([&] { grid->RestoreView(QStringLiteral("no xml")); }).isEmpty());
}

TEST_F(GridViewWorld, TheMenusFollowTheServiceAndItsFlags) {
    open(QStringLiteral("ORDERS/F"));
    ASSERT_NE(grid->GridPopupMenu, nullptr);
    auto* formats = grid->GridPopupMenu->findChild<QMenu*>(QStringLiteral("FormatMenu"));
    ASSERT_NE(formats, nullptr);
    QStringList items;
    for (QAction* a : formats->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items.join(QLatin1Char(' ')), QStringLiteral("默认格式(&L) 存储默认(&S) - 恢复(&R) 存储(&X)"));
    ASSERT_NE(grid->EditMenu, nullptr);
    orders->SetReadOnly(false);
    struct Case {
        bool deleting;
        bool inserting;
    };
    // Setting one flag without the other shows which items hang on which: deleting drives
    // DeleteRowItem alone, inserting drives both AppendRowItem and InsertRowItem.
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        orders->setEnableDelete(c.deleting);
        orders->setEnableInsert(c.inserting);
        // The items are checked after the popup event, which must therefore bring them in line
        // with the flags just set.
        grid->EventEditMenuPopup(QPoint(10, 10));
        EXPECT_EQ(grid->DeleteRowItem->isEnabled(), c.deleting);
        EXPECT_EQ(grid->AppendRowItem->isEnabled(), c.inserting);
        EXPECT_EQ(grid->InsertRowItem->isEnabled(), c.inserting);
        grid->EditMenu->hide();
    }
    // A second binding leaves the edit menu to the edit package; it is wanted only while the
    // header's menu exists.
    grid->SetControl(host);
    EXPECT_EQ(grid->EditMenu, nullptr);
    // With the control taken away, asking for the edit menu must leave both the wish and the menu
    // unset.
    grid->SetControl(nullptr);
    grid->SetEditMenuStatus(true);
    EXPECT_FALSE(grid->EditMenuWanted);
    EXPECT_EQ(grid->EditMenu, nullptr);
}

TEST_F(GridViewWorld, NoFormatPathNoFormatSubmenu) {
    open();
    ASSERT_NE(grid->GridPopupMenu, nullptr);
    EXPECT_EQ(grid->GridPopupMenu->findChild<QMenu*>(QStringLiteral("FormatMenu")), nullptr);
}

TEST_F(GridViewWorld, TheDeleteConditionRefusesTheWholeDeletion) {
    open();
    orders->SetReadOnly(false);
    orders->setEnableDelete(true);
    const int records = orders->GetDataSet()->GetDS()->recordCount();
    view()->selectAll();
    // An amount of 600 gives 'FALSE' and one of 10 gives ' true ', blanks and lower case included.
    // All rows are selected, so a single order over 500 is enough to refuse the lot.
    grid->DeleteCondition = QStringLiteral("IF(amount > 500, 'FALSE', ' true ')");
    EXPECT_EQ(errorOf([&] { grid->EventDeleteRow(); }), QStringLiteral("记录不允许删除"));
    // The unchanged count shows that the orders which met the condition were not deleted before
    // the refusal.
    EXPECT_EQ(orders->GetDataSet()->GetDS()->recordCount(), records);
}

} // namespace
