// The grid format over the orders of the sample enterprise QVDEMO (SQLite, in process), shown in a
// page of a sheet: texts of status and coded columns, selection answers, rows added and deleted
// with the keyboard, the view's own sorting, the events the service passes to its listeners, the
// cross-table format, and the key-code table both ways.
#include "DataSetTestWorld.h"

#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/base/formats/PPDataSetCFormatEQGrid.h"
#include "client/base/formats/PPDataSetCFormatEQGridCrossTable.h"
#include "client/base/kernel/PPException.h"
#include "client/base/shell/TPPSheet.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetCrossTableMngr.h"
#include "platform/QVTable.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace {

// Lists compared as one text, so that a failure shows them readably.
QString joined(const QStringList& list) {
    return list.join(QLatin1Char('|'));
}

// The key-down entries of a listener's log.
QStringList keyDowns(const QStringList& log) {
    return log.filter(QStringLiteral("keyDown:"));
}

// The order list: number, date, the customer (a coded column shown by its name), amount, status
// and a column the data set lacks.
const char* const orderFormat = "<FORMAT STYLE='STRINGGRID' CODE='ORDERLIST'>"
                                "<OBJECT TYPE='COL' CODE='ecode' LABEL='订单号' WIDTH='130'/>"
                                "<OBJECT TYPE='COL' CODE='orderdate' LABEL='订单日期' READONLY='TRUE'/>"
                                "<OBJECT TYPE='COL' CODE='customerid' LABEL='客户' WIDTH='150'/>"
                                "<OBJECT TYPE='COL' CODE='amount' LABEL='金额'/>"
                                "<OBJECT TYPE='COL' CODE='estatus' LABEL='状态' READONLY='TRUE'/>"
                                "<OBJECT TYPE='COL' CODE='nosuch' LABEL='无此列' READONLY='TRUE'/>"
                                "</FORMAT>";

// Notes the events of the list as "event:argument…".
class EventListener : public PPDataSetEventListener {
public:
    using PPDataSetEventListener::PPDataSetEventListener;
    void keyDown(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift, bool& handled) override {
        log << QStringLiteral("keyDown:%1:%2:%3").arg(column).arg(key).arg(int(shift));
        busyInside = getDataSetSvr()->getIsBusy();
        if (onKey)
            onKey(key, handled);
    }
    void keyUp(const QString& column, unsigned short& key, Qt::KeyboardModifiers, bool&) override {
        log << QStringLiteral("keyUp:%1:%2").arg(column).arg(key);
    }
    void dblClickTitle(QVField* field, QObject* title) override {
        log << QStringLiteral("dblClickTitle:") + name(field) + (title ? QStringLiteral(":title") : QString());
    }
    void dblClickRecord(QVField* field) override { log << QStringLiteral("dblClickRecord:") + name(field); }
    void ClickRecord(QVField* field) override {
        log << QStringLiteral("ClickRecord:") + name(field) + QLatin1Char(':') +
                   (field ? field->table().fieldByName(QStringLiteral("orderid")).asString() : QString());
    }
    void focusLost(bool forward, bool& goOn) override {
        log << QStringLiteral("focusLost:%1").arg(forward);
        goOn = keepGoing;
    }
    void selectionChanged(PPDataSetFormat*) override { ++selections; }
    void dataChange(QVField*) override { ++changes; }
    void fieldDataError(QVField* field, int number, const QString& message, bool& valid) override {
        log << QStringLiteral("fieldDataError:%1:%2:%3:%4").arg(name(field)).arg(number).arg(message).arg(valid);
        valid = leaveValid;
    }
    QStringList log;
    std::function<void(unsigned short&, bool&)> onKey;
    bool busyInside = false;
    bool keepGoing = true;
    bool leaveValid = true;
    int selections = 0;
    int changes = 0;

private:
    static QString name(QVField* field) { return field ? field->name() : QStringLiteral("-"); }
};

class GridWorld : public DataSetWorld {
protected:
    void TearDown() override {
        sheet.reset();
        DataSetWorld::TearDown();
    }
    // The orders, their customer shown by name, in a grid in a page of a sheet.
    void openOrders(const char* format = orderFormat, const char* className = "PPDataSetCFormatEQGrid") {
        exec(QStringLiteral("update s_attribute set attributedef = replace(attributedef, '<COL CODE=\"customerid\" "
                            "DBNAME=\"t_order.customerid\" DATATYPE=\"3\" NAME=\"客户\"', '<COL CODE=\"customerid\" "
                            "DBNAME=\"t_order.customerid\" DATATYPE=\"3\" NAME=\"客户\" EXPRESSION=\"customername\"') "
                            "where attributeid = 4"));
        login("admin", "admin");
        orders = service("DATA");
        orders->Retrieve();
        show(orders, format, className);
    }
    void show(PPDomainDataSetSvr* on, const char* format, const char* className) {
        grid = qobject_cast<PPDataSetCFormatEQGrid*>(
            dynamic_cast<PPDataSetCFormat*>(PPDataSetFormat::make(QString::fromLatin1(className), on)));
        ASSERT_NE(grid, nullptr);
        on->SetCurFormat(grid);
        grid->SetFormatStr(QString::fromUtf8(format));
        makePage();
        grid->SetControl(host);
        sheet->show();
        QCoreApplication::processEvents();
    }
    // The service makes the grid itself: from the format text's style, then bound to the host,
    // or from the host's kind, then given the text.
    void serviceShows(PPDomainDataSetSvr* on, const char* format, bool textFirst) {
        makePage();
        if (textFirst) {
            on->SetFormat(QString::fromUtf8(format));
            on->SetControl(host);
        } else {
            on->SetControl(host);
            on->SetFormat(QString::fromUtf8(format));
        }
        grid = qobject_cast<PPDataSetCFormatEQGrid*>(dynamic_cast<PPDataSetCFormat*>(on->GetFormat()));
        ASSERT_NE(grid, nullptr);
        sheet->show();
        QCoreApplication::processEvents();
    }
    // A page of a new sheet with the host of a grid.
    void makePage() {
        sheet = std::make_unique<TPPSheet>();
        sheet->resize(720, 300);
        auto* page = new QWidget;
        host = new QWidget(page);
        host->setProperty("qvHostKind", QStringLiteral("TcxGrid"));
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(host);
        sheet->PageControl1->addTab(page, QStringLiteral("订单列表"));
    }
    QTableView* view() { return grid->GetGridView(); }
    // The texts of a shown row (record order unless the view sorts), column by column.
    QStringList rowTexts(int row) {
        QStringList out;
        for (int c = 0; c < view()->model()->columnCount(); ++c)
            if (!view()->isColumnHidden(c))
                out << view()->model()->index(row, c).data().toString();
        return out;
    }
    QStringList titles() {
        QStringList out;
        QHeaderView* header = view()->horizontalHeader();
        for (int v = 0; v < header->count(); ++v)
            if (!header->isSectionHidden(header->logicalIndex(v)))
                out << view()->model()->headerData(header->logicalIndex(v), Qt::Horizontal).toString();
        return out;
    }
    void key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        view()->setFocus();
        QTest::keyClick(view(), Qt::Key(qtKey), modifiers);
    }
    void clickCell(int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QRect cell = view()->visualRect(view()->model()->index(row, column));
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, modifiers, cell.center());
    }
    int records() { return orders->GetDataSet()->GetDS()->recordCount(); }
    // The order IDs in record order.
    QStringList ids() {
        QStringList out;
        QVTable walker;
        walker.cloneCursor(*orders->GetDataSet()->GetDS(), false);
        for (walker.first(); !walker.eof(); walker.next())
            out << walker.fieldByName(QStringLiteral("orderid")).asString();
        return out;
    }

    WatchedDataSetSvr* orders = nullptr;
    PPDataSetCFormatEQGrid* grid = nullptr;
    QWidget* host = nullptr;
    std::unique_ptr<TPPSheet> sheet;
};

} // namespace

TEST_F(GridWorld, TheOrderListShowsInAPageWithNamesForStatusAndCodedColumns) {
    openOrders();
    EXPECT_TRUE(host->isAncestorOf(view()));
    EXPECT_TRUE(sheet->isAncestorOf(host));
    EXPECT_EQ(grid->GetKindCode(), 3);
    // The column the data set lacks stays hidden; titles and widths come from the format.
    EXPECT_EQ(joined(titles()), joined(QStringList{"订单号", "订单日期", "客户", "金额", "状态"}));
    EXPECT_EQ(view()->model()->rowCount(), 3);
    struct Row {
        int row;
        QStringList texts;
    } rows[] = {
        {0, {"SO202401-0001", "2024-01-05", "华北贸易有限公司", "80", "审"}},
        {1, {"SO202401-0002", "2024-01-12", "江南电子厂", "850", "新"}},
        {2, {"SO202401-0003", "2024-01-20", "O'Neil Trading", "180", "新"}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(joined(rowTexts(r.row)), joined(r.texts)) << r.row;
    EXPECT_EQ(grid->getVisibleColumns(), QStringLiteral("ecode=130~orderdate=%1~customerid=150~amount=%1~estatus=%1")
                                             .arg(view()->horizontalHeader()->defaultSectionSize()));
    // Moving a title moves it in the visible columns; the rows come in record order.
    view()->horizontalHeader()->moveSection(4, 0);
    EXPECT_TRUE(grid->getVisibleColumns().startsWith(QLatin1String("estatus=")));
    view()->horizontalHeader()->moveSection(0, 4);
    EXPECT_EQ(grid->GetViewRecordIndexes(), (QVector<int>{0, 1, 2}));

    // The coded column's formula reads each row shown with the data set's cursor; a page of rows
    // is read in one visit, after which the cursor is back and the listeners hear of it once.
    orders->GetDataSet()->GetDS()->setRecNo(2);
    EventListener listener(orders, QString());
    grid->FreshData(true);
    sheet->grab();
    EXPECT_EQ(listener.changes, 1);
    EXPECT_EQ(orders->GetDataSet()->GetCurRecID(), QStringLiteral("2"));
}

TEST_F(GridWorld, NumbersShowByTheObjectsFormatElseByTheDefinitions) {
    // The amounts are 80, 850 and 180; the definition gives them the format #,##0.0. Without any
    // format they show as they are (the order list above).
    exec(QStringLiteral("update s_attribute set attributedef = replace(attributedef, 'DATATYPE=\"6\" NAME=\"金额\"', "
                        "'DATATYPE=\"6\" NAME=\"金额\" FORMAT=\"#,##0.0\"') where attributeid = 4"));
    openOrders();
    struct Case {
        const char* objectFormat; // FORMAT of the amount's OBJECT, none when empty
        QStringList amounts;
    } cases[] = {
        {"", {"80.0", "850.0", "180.0"}},
        {"0.00", {"80.00", "850.00", "180.00"}},
        {" 0.000 ", {"80.000", "850.000", "180.000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objectFormat);
        grid->SetFormatStr(QStringLiteral("<FORMAT STYLE='STRINGGRID'><OBJECT TYPE='COL' CODE='ecode' LABEL='订单号'/>"
                                          "<OBJECT TYPE='COL' CODE='amount' LABEL='金额'%1/>"
                                          "<OBJECT TYPE='COL' CODE='estatus' LABEL='状态'/></FORMAT>")
                               .arg(*c.objectFormat
                                        ? QStringLiteral(" FORMAT='%1'").arg(QString::fromLatin1(c.objectFormat))
                                        : QString()));
        EXPECT_EQ(joined(rowTexts(0)), joined(QStringList{"SO202401-0001", c.amounts[0], "审"}));
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(view()->model()->index(row, 1).data().toString(), c.amounts[row]) << row;
        // A retrieve keeps the format; sorting goes by the value, not by the text shown.
        orders->Retrieve();
        EXPECT_EQ(view()->model()->index(1, 1).data().toString(), c.amounts[1]);
        view()->sortByColumn(1, Qt::DescendingOrder);
        EXPECT_EQ(grid->GetViewRecordIndexes(), (QVector<int>{1, 2, 0}));
        view()->sortByColumn(-1, Qt::AscendingOrder);
    }
}

TEST_F(GridWorld, TheFooterSumsTheRowsShownUnderTheirColumns) {
    openOrders();
    const auto withAmount = [](const char* attributes) {
        return QStringLiteral("<FORMAT STYLE='STRINGGRID'><OBJECT TYPE='COL' CODE='ecode' LABEL='订单号'/>"
                              "<OBJECT TYPE='COL' CODE='amount' LABEL='金额' %1/>"
                              "<OBJECT TYPE='COL' CODE='estatus' LABEL='状态'/></FORMAT>")
            .arg(QString::fromUtf8(attributes));
    };
    // The amounts are 80, 850 and 180.
    struct Case {
        const char* attributes;
        const char* sum; // empty: no footer
    } cases[] = {
        {"SUMARY='SUM' SUMFORMAT='#,##0.00'", "1,110.00"},
        {"SUMARY=' 1 ' FORMAT='0.0'", "1110.0"},
        {"SUMARY='x'", "1110"},
        {"SUMARY='' SUMFORMAT='0.00'", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        grid->SetFormatStr(withAmount(c.attributes));
        EXPECT_EQ(grid->GetFooterText(QStringLiteral("amount")), QString::fromUtf8(c.sum));
        EXPECT_EQ(grid->GetFooterText(QStringLiteral("ecode")), QString());
        ASSERT_NE(grid->GetFooter(), nullptr);
        EXPECT_EQ(grid->GetFooter()->isVisible(), *c.sum != 0);
    }
    // A format given while the page is hidden shows its footer once the page shows.
    sheet->hide();
    grid->SetFormatStr(withAmount("SUMARY='SUM' SUMFORMAT='#,##0.00'"));
    sheet->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(grid->GetFooter()->isVisible());
    // The filter's hidden rows add nothing; an edited amount counts at once.
    grid->SetFilter(QStringLiteral("estatus=1"));
    EXPECT_EQ(grid->GetFooterText(QStringLiteral("amount")), QStringLiteral("1,030.00"));
    grid->SetFilter(QString());
    orders->SetReadOnly(false);
    grid->SetReadOnly(false);
    grid->SetEnableEdit(true);
    QAbstractItemModel* rows = view()->model();
    ASSERT_TRUE(rows->setData(rows->index(1, 1), QStringLiteral("1850")));
    EXPECT_EQ(grid->GetFooterText(QStringLiteral("amount")), QStringLiteral("2,110.00"));
    // Under its column, and it stays there as the column moves.
    QCoreApplication::processEvents();
    QHeaderView* header = view()->horizontalHeader();
    EXPECT_EQ(grid->GetFooter()->geometry().left(), view()->geometry().left());
    EXPECT_EQ(grid->GetFooter()->width(), view()->width());
    EXPECT_GT(grid->GetFooter()->y(), view()->geometry().bottom());
    header->moveSection(1, 0);
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(sheet->grab().save(QStringLiteral("screenshots/OrderListFooter.png")));
}

TEST_F(GridWorld, TheIndicatorNumbersTheRowsShownAndMarksTheFocusedOne) {
    openOrders();
    QHeaderView* indicator = view()->verticalHeader();
    EXPECT_EQ(indicator->objectName(), QStringLiteral("GridIndicator"));
    // Numbered by the position shown, whatever the order of the records.
    view()->sortByColumn(3, Qt::DescendingOrder); // amount: records 2, 3, 1
    QStringList numbers;
    for (int row = 0; row < 3; ++row)
        numbers << view()->model()->headerData(row, Qt::Vertical).toString();
    EXPECT_EQ(joined(numbers), QStringLiteral("1|2|3"));
    EXPECT_GE(indicator->width(), indicator->fontMetrics().horizontalAdvance(PPDataSetCFormatEQGrid::fXHCaption) + 5);
    // The focused row's cell in the indicator colour, the others not.
    view()->setCurrentIndex(view()->model()->index(1, 0));
    QCoreApplication::processEvents();
    const QImage painted = indicator->grab().toImage();
    const auto colourOf = [&](int row) {
        return painted.pixelColor(painted.width() / 2, indicator->sectionViewportPosition(row) + 1).rgb();
    };
    EXPECT_EQ(colourOf(1), QColor(255, 198, 100).rgb());
    EXPECT_NE(colourOf(0), QColor(255, 198, 100).rgb());
    EXPECT_NE(colourOf(2), QColor(255, 198, 100).rgb());
}

TEST_F(GridWorld, HeaderAutoHeightWrapsLongTitlesWithinTheirColumns) {
    openOrders();
    const auto withTitles = [](const char* autoHeight) {
        return QStringLiteral(
                   "<FORMAT STYLE='STRINGGRID'%1><OBJECT TYPE='COL' CODE='ecode' WIDTH='60' "
                   "LABEL='一个很长很长的订单号标题'/><OBJECT TYPE='COL' CODE='amount' LABEL='金额'/></FORMAT>")
            .arg(autoHeight ? QStringLiteral(" HEADERAUTOHEIGHT='%1'").arg(QString::fromLatin1(autoHeight))
                            : QString());
    };
    const auto height = [&](const char* autoHeight) {
        grid->SetFormatStr(withTitles(autoHeight));
        QCoreApplication::processEvents();
        return view()->horizontalHeader()->height();
    };
    const int oneLine = height(nullptr);
    struct Case {
        const char* autoHeight;
        bool taller;
    } cases[] = {{"TRUE", true}, {" true ", true}, {"", false}, {"NO", false}, {"FALSE", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.autoHeight);
        EXPECT_EQ(height(c.autoHeight) > oneLine, c.taller);
        EXPECT_EQ(grid->HeaderAutoHeight, c.taller);
    }
    // A wrapped title needs less height once its column is wider.
    const int wrapped = height("TRUE");
    view()->horizontalHeader()->resizeSection(0, 600);
    QCoreApplication::processEvents();
    EXPECT_LT(view()->horizontalHeader()->height(), wrapped);
}

TEST_F(GridWorld, GroupsByAColumnCollapseExpandAndAreNeverSelected) {
    openOrders();
    QAbstractItemModel* rows = view()->model();
    // The group rows' texts and the records under them, in the order shown.
    const auto shown = [&] {
        QStringList out;
        for (int row = 0; row < rows->rowCount(); ++row)
            out << (grid->IsGroupRow(row) ? grid->GetGroupText(row) : rows->index(row, 0).data().toString().right(1));
        return joined(out);
    };
    const auto groupRowOf = [&](const QString& text) {
        for (int row = 0; row < rows->rowCount(); ++row)
            if (grid->GetGroupText(row) == text)
                return row;
        return -1;
    };
    const QString audited = QStringLiteral("状态 : 审 (1)");
    const QString fresh = QStringLiteral("状态 : 新 (2)");
    // Through the header's menu, on the status's title: the groups start collapsed.
    QHeaderView* header = view()->horizontalHeader();
    emit header->customContextMenuRequested(QPoint(header->sectionViewportPosition(4) + 5, 5));
    auto* group = grid->GridPopupMenu->findChild<QAction*>(QStringLiteral("GroupItem"));
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->isEnabled());
    group->trigger();
    grid->GridPopupMenu->close();
    EXPECT_EQ(grid->GetGroupColumn(), QStringLiteral("estatus"));
    EXPECT_EQ(rows->rowCount(), 2);
    EXPECT_TRUE(grid->IsGroupRow(0) && grid->IsGroupRow(1));
    EXPECT_GE(groupRowOf(audited), 0);
    EXPECT_GE(groupRowOf(fresh), 0);

    struct Step {
        const char* what;
        std::function<void()> act;
        int rows;
    } steps[] = {
        {"every group expanded", [&] { grid->ChangeFullExpand(true); }, 5},
        {"the new orders' group collapsed by a click", [&] { clickCell(groupRowOf(fresh), 1); }, 3},
        {"expanded again", [&] { grid->ToggleGroup(groupRowOf(fresh)); }, 5},
        {"every group collapsed", [&] { grid->ChangeFullExpand(false); }, 2},
        {"kept expanded", [&] { grid->AlwaysExpandGroup(true); }, 5},
        {"a kept group does not collapse", [&] { grid->ToggleGroup(groupRowOf(fresh)); }, 5},
        {"nor do all", [&] { grid->ChangeFullExpand(false); }, 5},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(rows->rowCount(), step.rows) << step.what << ": " << s(shown());
    }
    // The group rows are no records: selecting everything selects the three orders.
    view()->selectAll();
    EXPECT_EQ(orders->GetSelectedRecNo().split(QLatin1Char('~')).size(), 3);
    EXPECT_FALSE(rows->flags(rows->index(groupRowOf(fresh), 0)) & Qt::ItemIsSelectable);
    orders->SetSelectedRecNo(QStringLiteral("3~1"));
    EXPECT_EQ(orders->GetSelectedRecNo(), QStringLiteral("3~1"));
    EXPECT_EQ(grid->GetViewRecordIndexes().size(), 3);
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(sheet->grab().save(QStringLiteral("screenshots/OrderListGroups.png")));

    // The stored view gives the groups and their expansion back.
    grid->AlwaysExpandGroup(false);
    grid->ChangeFullExpand(true);
    const QString stored = grid->GetFormatStr();
    grid->SetGroupColumn(QString());
    EXPECT_EQ(rows->rowCount(), 3);
    grid->RestoreView(stored);
    EXPECT_EQ(grid->GetGroupColumn(), QStringLiteral("estatus"));
    EXPECT_EQ(rows->rowCount(), 5);
    // Made editable the rows lose their groups, unless the view is kept on editing.
    grid->KeepViewOnEdit = true;
    grid->SetReadOnly(false);
    EXPECT_EQ(grid->GetGroupColumn(), QStringLiteral("estatus"));
    grid->SetReadOnly(true);
    grid->KeepViewOnEdit = false;
    grid->SetReadOnly(false);
    EXPECT_EQ(grid->GetGroupColumn(), QString());
    EXPECT_EQ(rows->rowCount(), 3);
    EXPECT_FALSE(grid->IsGroupRow(0));
}

TEST_F(GridWorld, SelectedRowsAnswerWithIDsValuesAndRecordNumbers) {
    openOrders();
    EventListener listener(orders, QString());
    // Chosen by record numbers through the service, or clicked.
    orders->SetSelectedRecNo(QStringLiteral("3~1"));
    EXPECT_EQ(orders->GetSelectedRecNo(), QStringLiteral("3~1"));
    EXPECT_EQ(orders->GetSelectedIDs(), QStringLiteral("3~1"));
    EXPECT_EQ(orders->GetSelectedValues(QStringLiteral("ecode")), QStringLiteral("SO202401-0003~SO202401-0001"));
    EXPECT_GT(listener.selections, 0);
    // The picture of the list with its selection.
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(sheet->grab().save(QStringLiteral("screenshots/OrderListGrid.png")));

    clickCell(1, 2);
    clickCell(2, 0, Qt::ControlModifier);
    EXPECT_EQ(orders->GetSelectedRecNo(), QStringLiteral("2~3"));
    EXPECT_EQ(orders->GetSelectedIDs(), QStringLiteral("2~3"));
    // Each click moved the data set to the clicked record before the listeners heard it.
    EXPECT_EQ(joined(listener.log), joined(QStringList{"ClickRecord:customerid:2", "ClickRecord:ecode:3"}));
    EXPECT_EQ(orders->GetDataSet()->GetCurRecID(), QStringLiteral("3"));

    // Numbers of no row are skipped, the empty text clears, a text that is no number fails.
    orders->SetSelectedRecNo(QStringLiteral("2~9"));
    EXPECT_EQ(orders->GetSelectedRecNo(), QStringLiteral("2"));
    orders->SetSelectedRecNo(QString());
    EXPECT_EQ(orders->GetSelectedIDs(), QString());
    EXPECT_EQ(errorText([&] { orders->SetSelectedRecNo(QStringLiteral("x")); }),
              QStringLiteral("'x' is not a valid integer value"));
}

TEST_F(GridWorld, TitlesSortTheViewAndPrintingFollowsTheOrderShown) {
    openOrders();
    view()->sortByColumn(3, Qt::DescendingOrder); // amount
    EXPECT_EQ(grid->GetViewRecordIndexes(), (QVector<int>{1, 2, 0}));
    EXPECT_EQ(rowTexts(0).first(), QStringLiteral("SO202401-0002"));
    // Record numbers stay those of the data set whatever the view's order.
    orders->SetSelectedRecNo(QStringLiteral("1"));
    EXPECT_TRUE(view()->selectionModel()->isRowSelected(2, QModelIndex()));
    EXPECT_EQ(orders->GetSelectedIDs(), QStringLiteral("1"));
    // The data set sorted by the service: the view drops its own order and shows the data set's.
    orders->GetDataSet()->Sort(QStringLiteral("ecode=D"), false);
    grid->FreshData(true);
    grid->DataSetSort(QStringLiteral("ecode=D"));
    EXPECT_EQ(grid->GetViewRecordIndexes(), (QVector<int>{0, 1, 2}));
    EXPECT_EQ(rowTexts(0).first(), QStringLiteral("SO202401-0003"));
    orders->SetSelectedRecNo(QStringLiteral("1"));
    EXPECT_EQ(orders->GetSelectedIDs(), QStringLiteral("3"));
    // SORTABLE="false" leaves the titles without sorting.
    grid->SetFormatStr(
        QString::fromUtf8(orderFormat)
            .replace(QLatin1String("CODE='ORDERLIST'"), QLatin1String("CODE='ORDERLIST' SORTABLE=' false '")));
    EXPECT_FALSE(view()->isSortingEnabled());
}

TEST_F(GridWorld, AFilterOfOneColumnsValueHidesTheOtherRows) {
    openOrders();
    // The filter compares the stored value: a status by its code, a coded column by its ID,
    // numbers as numbers. The empty text shows every row again; a wrong text leaves the filter.
    const struct {
        const char* filter;
        const char* error; // or nothing
        QVector<int> shown;
    } cases[] = {
        {"estatus=1", nullptr, {1, 2}},
        {" AMOUNT = 850.00 ", nullptr, {1}},
        {"ecode=SO202401-0003", nullptr, {2}},
        {"customerid=1", nullptr, {0}},
        {"customerid=华北贸易有限公司", nullptr, {}},
        {"nosuch=1", nullptr, {}}, // a column of the format the data set lacks
        {"", nullptr, {0, 1, 2}},
        {"estatus=7", nullptr, {0}},
        {"estatus", "(*错误条件*)estatus", {0}},
        {"estatus=1=2", "(*错误条件*)estatus=1=2", {0}},
        {" =1", "(*错误条件*) =1", {0}},
        {"status=1", "(*错误条件*)status=1", {0}},
    };
    for (const auto& c : cases) {
        const QString error = errorText([&] { orders->SetFormatFilter(QString::fromUtf8(c.filter)); });
        EXPECT_EQ(error, c.error ? QString::fromUtf8(c.error) : QStringLiteral("<no error>")) << c.filter;
        EXPECT_EQ(grid->GetViewRecordIndexes(), c.shown) << c.filter;
        EXPECT_EQ(view()->model()->rowCount(), c.shown.size()) << c.filter;
    }

    // Filtered and sorted: the rows shown, the selection and its answers count only the rows
    // that pass; the columns stay as they were.
    const QString columns = grid->getVisibleColumns();
    orders->SetFormatFilter(QStringLiteral("estatus=1"));
    view()->sortByColumn(3, Qt::AscendingOrder); // amount
    EXPECT_EQ(grid->GetViewRecordIndexes(), (QVector<int>{2, 1}));
    EXPECT_EQ(joined(rowTexts(0)), joined(QStringList{"SO202401-0003", "2024-01-20", "O'Neil Trading", "180", "新"}));
    orders->SetSelectedRecNo(QStringLiteral("1~2~3"));
    EXPECT_EQ(orders->GetSelectedRecNo(), QStringLiteral("2~3"));
    view()->clearSelection();
    clickCell(0, 0);
    EXPECT_EQ(orders->GetSelectedIDs(), QStringLiteral("3"));
    EXPECT_EQ(orders->GetDataSet()->GetCurRecID(), QStringLiteral("3"));
    view()->selectAll();
    EXPECT_EQ(orders->GetSelectedValues(QStringLiteral("ecode")), QStringLiteral("SO202401-0003~SO202401-0002"));
    EXPECT_EQ(grid->getVisibleColumns(), columns);
    // A changed value passes the filter again or leaves it; new rows are sifted too.
    orders->SetReadOnly(false);
    orders->GetDataSet()->GetDS()->setRecNo(1);
    orders->GetDataSet()->beginEdit();
    orders->GetDataSet()->setFieldValueStr(QStringLiteral("estatus"), QStringLiteral("1"));
    orders->GetDataSet()->endEdit();
    orders->SetReadOnly(true); // back to the titles' sorting, which an editable list drops
    view()->sortByColumn(3, Qt::AscendingOrder);
    EXPECT_EQ(grid->GetViewRecordIndexes(), (QVector<int>{0, 2, 1}));
    orders->Retrieve();
    EXPECT_EQ(grid->GetViewRecordIndexes(), (QVector<int>{2, 1}));
    // The filter holds over a new format text that keeps its column.
    grid->SetFormatStr(QString::fromUtf8(orderFormat));
    EXPECT_EQ(view()->model()->rowCount(), 2);
}

TEST_F(GridWorld, ASearchKeepsToTheRowsAsTheyChange) {
    openOrders();
    orders->SetReadOnly(false);
    PCDataSet* data = orders->GetDataSet();
    QVTable* t = data->GetDS();
    const auto setCode = [&](int recNo, const char* code) {
        t->setRecNo(recNo);
        data->beginEdit();
        data->setFieldValueStr(QStringLiteral("ecode"), QString::fromUtf8(code));
        data->endEdit();
    };
    // Each step changes the rows (or not) while the search of the step before acts, then
    // searches; the rows shown must be those that pass both right after the change and after
    // the search.
    const struct {
        const char* what;
        std::function<void()> change;
        const char* code;
        const char* text;
        QVector<int> shown;
    } steps[] = {
        {"any case", nullptr, "ecode", "so2024", {0, 1, 2}},
        {"a number equals", nullptr, "amount", "80", {0}},
        {"a number equals as a number", nullptr, "amount", "850.0", {1}},
        {"the same text on a text column", nullptr, "ecode", "850.0", {}},
        {"a text that is no number compares with 0", nullptr, "amount", "x", {}},
        {"a part", nullptr, "ECODE", "-0003", {2}},
        {"a value changed to pass", [&] { setCode(1, "SO-0003-B"); }, "ecode", "-0003", {0, 2}},
        {"a value changed to fail", [&] { setCode(3, "SO-0004"); }, "ecode", "-0003", {0}},
        {"changed while the list's controls are off",
         [&] {
             orders->DisableControls();
             setCode(2, "so-0003-c");
             orders->EnableControls();
         },
         "ecode",
         "-0003",
         {0, 1}},
        {"a new row", [&] { setCode(orders->AddRow(-1), "NEW-0003"); }, "ecode", "-0003", {0, 1, 3}},
        {"fetched again", [&] { orders->Retrieve(); }, "ecode", "-0003", {2}},
        {"the record being edited passes by what was typed",
         [&] {
             t->setRecNo(1);
             t->edit();
             t->fieldByName(QStringLiteral("ecode")).setAsString(QStringLiteral("X-0003"));
         },
         "ecode",
         "-0003",
         {0, 2}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change) {
            step.change();
            EXPECT_EQ(grid->GetViewRecordIndexes(), step.shown);
        }
        grid->SetSearch(QString::fromUtf8(step.code), QString::fromUtf8(step.text));
        EXPECT_EQ(grid->GetViewRecordIndexes(), step.shown);
        EXPECT_EQ(view()->model()->rowCount(), step.shown.size());
    }
    t->cancel();
    // Letters beyond ASCII match in any case too, folded as case-insensitive comparisons fold them.
    setCode(2, "Ölmühle-ΣΑΣ");
    grid->SetSearch(QStringLiteral("ecode"), QStringLiteral("ölMÜHLE-σας"));
    EXPECT_EQ(grid->GetViewRecordIndexes(), (QVector<int>{1}));
    grid->SetSearch(QString(), QString());
    EXPECT_EQ(grid->GetViewRecordIndexes(), (QVector<int>{0, 1, 2}));
}

TEST_F(GridWorld, FlagsSetOnTheServiceBeforeTheGridReachTheGridItMakes) {
    login("admin", "admin");
    const struct {
        bool textFirst; // the grid made from the format text's style, or from the host's kind
        bool deleting, inserting, editing;
    } cases[] = {
        {true, true, true, false},
        {true, false, false, true},
        {false, false, true, true},
        {false, true, false, false},
    };
    const auto retrieveEditable = [this] {
        orders->Retrieve();
        orders->SetReadOnly(false);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.textFirst << c.deleting << c.inserting << c.editing);
        orders = service("DATA");
        retrieveEditable();
        orders->setEnableDelete(c.deleting);
        orders->setEnableInsert(c.inserting);
        orders->setEnableEdit(c.editing);
        serviceShows(orders, orderFormat, c.textFirst);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(bool(view()->model()->flags(view()->model()->index(0, 0)) & Qt::ItemIsEditable), c.editing);
        orders->SetSelectedRecNo(QStringLiteral("1"));
        grid->SetActiveColName(QStringLiteral("ecode"));
        key(Qt::Key_Insert);
        EXPECT_EQ(records(), c.inserting ? 4 : 3);
        retrieveEditable();
        orders->SetSelectedRecNo(QStringLiteral("1"));
        grid->SetActiveColName(QStringLiteral("ecode"));
        key(Qt::Key_Delete);
        EXPECT_EQ(records(), c.deleting ? 2 : 3);
        // Set once the grid exists, the flags reach it as well.
        retrieveEditable();
        orders->setEnableEdit(!c.editing);
        orders->setEnableDelete(!c.deleting);
        EXPECT_EQ(bool(view()->model()->flags(view()->model()->index(0, 0)) & Qt::ItemIsEditable), !c.editing);
        orders->SetSelectedRecNo(QStringLiteral("1"));
        grid->SetActiveColName(QStringLiteral("ecode"));
        key(Qt::Key_Delete);
        EXPECT_EQ(records(), !c.deleting ? 2 : 3);
    }
}

TEST_F(GridWorld, KeysAddDeleteAndMoveRowsThroughTheService) {
    struct Case {
        const char* name;
        bool editable;
        int startRecord; // the current record before the key
        QString selection;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        QStringList heard;
        QStringList ids;      // the rows' IDs afterwards ("" for a new row)
        QString activeColumn; // after the key; "*" for any
    } cases[] = {
        {"Insert adds before the current row",
         true,
         2,
         "2",
         Qt::Key_Insert,
         Qt::NoModifier,
         {"keyDown:ecode:45:0"},
         {"1", "", "2", "3"},
         "ecode"},
        {"Down on the last row appends",
         true,
         3,
         "3",
         Qt::Key_Down,
         Qt::NoModifier,
         {"keyDown:ecode:40:0"},
         {"1", "2", "3", ""},
         "ecode"},
        {"Down above the last row only moves",
         true,
         1,
         "1",
         Qt::Key_Down,
         Qt::NoModifier,
         {"keyDown:ecode:40:0"},
         {"1", "2", "3"},
         "ecode"},
        {"Delete removes the selected rows",
         true,
         1,
         "1~3",
         Qt::Key_Delete,
         Qt::NoModifier,
         {"keyDown:ecode:46:0"},
         {"2"},
         "*"},
        {"Control+Delete too",
         true,
         2,
         "2",
         Qt::Key_Delete,
         Qt::ControlModifier,
         {"keyDown:ecode:17:67108864", "keyDown:ecode:46:67108864"},
         {"1", "3"},
         "*"},
        {"A browsed list adds nothing",
         false,
         3,
         "3",
         Qt::Key_Insert,
         Qt::NoModifier,
         {"keyDown:ecode:45:0"},
         {"1", "2", "3"},
         "ecode"},
        {"nor deletes",
         false,
         1,
         "1",
         Qt::Key_Delete,
         Qt::NoModifier,
         {"keyDown:ecode:46:0"},
         {"1", "2", "3"},
         "ecode"},
        {"Enter moves to the next editable column",
         true,
         1,
         "1",
         Qt::Key_Return,
         Qt::NoModifier,
         {"keyDown:ecode:13:0"},
         {"1", "2", "3"},
         "customerid"},
    };
    openOrders();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orders->Retrieve();
        orders->SetReadOnly(!c.editable);
        grid->SetReadOnly(!c.editable);
        orders->GetDataSet()->GetDS()->setRecNo(c.startRecord);
        orders->SetSelectedRecNo(c.selection);
        grid->SetActiveColName(QStringLiteral("ecode"));
        market.messages.clear();
        EventListener listener(orders, QString());
        key(c.qtKey, c.modifiers);
        EXPECT_EQ(joined(keyDowns(listener.log)), joined(c.heard));
        EXPECT_TRUE(listener.busyInside);
        EXPECT_FALSE(orders->getIsBusy());
        EXPECT_EQ(joined(ids()), joined(c.ids));
        EXPECT_EQ(view()->model()->rowCount(), c.ids.size());
        if (c.activeColumn != QLatin1String("*")) {
            EXPECT_EQ(grid->GetActiveColName(), c.activeColumn);
        }
        const bool deleting = c.editable && c.qtKey == Qt::Key_Delete;
        EXPECT_EQ(joined(market.messages), deleting ? QStringLiteral("是否删除此记录?") : QString());
    }

    // A listener may consume the key; a busy service consumes every key and tells no one.
    orders->Retrieve();
    orders->SetReadOnly(false);
    grid->SetReadOnly(false);
    EventListener consuming(orders, QString());
    consuming.onKey = [](unsigned short& key, bool&) { key = 0; };
    key(Qt::Key_Insert);
    EXPECT_EQ(records(), 3);
    consuming.onKey = nullptr;
    consuming.log.clear();
    orders->setIsBusy(true);
    key(Qt::Key_Insert);
    orders->setIsBusy(false);
    EXPECT_EQ(records(), 3);
    EXPECT_EQ(joined(keyDowns(consuming.log)), QString());

    // Enter past the last editable column shown, on the last row, appends a row and goes back to
    // the first editable column.
    orders->GetDataSet()->GetDS()->setRecNo(3);
    grid->SetActiveColName(QStringLiteral("amount"));
    key(Qt::Key_Return);
    EXPECT_EQ(records(), 4);
    EXPECT_EQ(grid->GetActiveColName(), QStringLiteral("ecode"));
}

TEST_F(GridWorld, TypedValuesReachTheRecordOrTheFieldErrorListeners) {
    openOrders();
    orders->SetReadOnly(false);
    grid->SetReadOnly(false);
    EventListener listener(orders, QString());
    listener.leaveValid = false;
    QAbstractItemModel* rows = view()->model();
    // Without editing allowed nothing can be typed; with it, only the editable columns.
    EXPECT_FALSE(rows->flags(rows->index(1, 0)) & Qt::ItemIsEditable);
    grid->SetEnableEdit(true);
    EXPECT_TRUE(rows->flags(rows->index(1, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(rows->flags(rows->index(1, 4)) & Qt::ItemIsEditable); // READONLY
    EXPECT_FALSE(rows->flags(rows->index(1, 2)) & Qt::ItemIsEditable); // shown by a formula
    struct Case {
        int column;
        QString typed;
        bool taken;
        QString shown;
        QString heard;
    } cases[] = {
        {3, QStringLiteral("99.5"), true, QStringLiteral("99.5"), QString()},
        {0, QStringLiteral("SO-改"), true, QStringLiteral("SO-改"), QString()},
        {3, QStringLiteral("不是数字"), false, QStringLiteral("99.5"), QStringLiteral("fieldDataError:amount:0:")},
    };
    for (const Case& c : cases) {
        listener.log.clear();
        orders->FieldDataValid = false;
        EXPECT_EQ(rows->setData(rows->index(1, c.column), c.typed), c.taken) << c.typed.toStdString();
        EXPECT_EQ(rows->index(1, c.column).data().toString(), c.shown) << c.typed.toStdString();
        // Taken input marks the field data valid; refused input leaves the listener's word.
        EXPECT_EQ(orders->FieldDataValid, c.taken) << c.typed.toStdString();
        if (c.heard.isEmpty())
            EXPECT_EQ(joined(listener.log), QString()) << c.typed.toStdString();
        else
            EXPECT_TRUE(joined(listener.log).startsWith(c.heard)) << joined(listener.log).toStdString();
    }
    EXPECT_EQ(orders->GetDataSet()->GetDS()->recNo(), 2);
    EXPECT_EQ(orders->GetDataSet()->getFieldValue(QStringLiteral("ecode")).toString(), QStringLiteral("SO-改"));
}

TEST_F(GridWorld, ClicksTitlesFocusAndKeysReachTheListeners) {
    openOrders();
    EventListener listener(orders, QString());
    const QRect cell = view()->visualRect(view()->model()->index(1, 3));
    // A double click follows a click, as the user's does.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_TRUE(listener.log.contains(QStringLiteral("dblClickRecord:amount")))
        << listener.log.join(QLatin1Char(' ')).toStdString();
    listener.log.clear();
    QHeaderView* header = view()->horizontalHeader();
    const QPoint title(header->sectionViewportPosition(0) + 20, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, title);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, title);
    EXPECT_EQ(joined(listener.log), joined(QStringList{"dblClickTitle:ecode:title"}));

    // Key up with the column of the current cell; Tab past the last cell lets the focus leave,
    // unless a listener keeps it.
    listener.log.clear();
    orders->GetDataSet()->GetDS()->setRecNo(3);
    grid->SetActiveColName(QStringLiteral("estatus"));
    listener.keepGoing = false;
    key(Qt::Key_Tab);
    EXPECT_EQ(joined(listener.log), joined(QStringList{"keyDown:estatus:9:0", "focusLost:1", "keyUp:estatus:9"}));
    EXPECT_EQ(grid->GetActiveColName(), QStringLiteral("estatus"));
    EXPECT_TRUE(grid->GetFocus());
    EXPECT_TRUE(orders->GetFocused());

    // Events switched off silence keys and clicks only.
    listener.log.clear();
    orders->setEventEnabled(false);
    key(Qt::Key_F2);
    clickCell(0, 0);
    bool goOn = true;
    orders->FocusLose(false, goOn);
    orders->setEventEnabled(true);
    EXPECT_EQ(joined(listener.log), joined(QStringList{"focusLost:0"}));

    // The service scrolls the list to a record and focuses its last editable column.
    orders->ScrollToRec(2);
    EXPECT_EQ(orders->GetDataSet()->GetCurRecID(), QStringLiteral("2"));
    EXPECT_EQ(view()->currentIndex().row(), 1);
    view()->clearFocus();
    orders->FocusLast();
    EXPECT_EQ(orders->GetActiveColName(), QStringLiteral("amount"));
    EXPECT_TRUE(grid->GetFocus());
}

TEST_F(DataSetWorld, TheServicePassesTheListsEventsToEnabledListeners) {
    login("admin", "admin");
    PPDomainDataSetSvr* orders = service("DATA");
    orders->Retrieve();
    EventListener first(orders, QString());
    EventListener second(orders, QString());
    EventListener off(orders, QString());
    off.setEnabled(false);
    QVField* amount = orders->GetDataSet()->GetDS()->findField(QStringLiteral("amount"));
    struct Case {
        const char* name;
        std::function<void()> call;
        QStringList heard; // by each enabled listener
    } cases[] = {
        {"KeyDown",
         [&] {
             unsigned short k = 13;
             bool h = true;
             orders->KeyDown(orders, "amount", k, Qt::ShiftModifier, h);
         },
         {"keyDown:amount:13:33554432"}},
        {"KeyUp",
         [&] {
             unsigned short k = 27;
             bool h = true;
             orders->KeyUp(orders, "", k, Qt::NoModifier, h);
         },
         {"keyUp::27"}},
        {"DblClickTitle", [&] { orders->DblClickTitle(orders, amount, nullptr); }, {"dblClickTitle:amount"}},
        {"DblClickRecord", [&] { orders->DblClickRecord(orders, nullptr); }, {"dblClickRecord:-"}},
        {"ClickRecord", [&] { orders->ClickRecord(orders, amount); }, {"ClickRecord:amount:1"}},
        {"FocusLose",
         [&] {
             bool goOn = true;
             orders->FocusLose(true, goOn);
         },
         {"focusLost:1"}},
        {"FieldDataError",
         [&] { orders->FieldDataError(amount, 7, QStringLiteral("不是数字")); },
         {"fieldDataError:amount:7:不是数字:1"}},
    };
    for (const Case& c : cases) {
        first.log.clear();
        second.log.clear();
        c.call();
        EXPECT_EQ(joined(first.log), joined(c.heard)) << c.name;
        EXPECT_EQ(joined(second.log), joined(c.heard)) << c.name;
        EXPECT_EQ(joined(off.log), joined(QStringList())) << c.name;
    }
    orders->SelectionChange(nullptr);
    EXPECT_EQ(first.selections + second.selections + off.selections, 2);

    // Field data valid: the last listener's word stands; success sets it again.
    second.leaveValid = false;
    orders->FieldDataError(amount, 0, QString());
    EXPECT_FALSE(orders->FieldDataValid);
    orders->FieldDataSuccess(amount);
    EXPECT_TRUE(orders->FieldDataValid);

    // The busy count is lowered when a listener's key handling fails.
    first.onKey = [](unsigned short&, bool&) { throw PPException(QStringLiteral("键出错"), nullptr); };
    unsigned short k = 13;
    bool handled = true;
    EXPECT_EQ(errorText([&] { orders->KeyDown(orders, "amount", k, Qt::NoModifier, handled); }),
              QStringLiteral("键出错"));
    EXPECT_FALSE(orders->getIsBusy());
    // A listener may change the key and the handled flag.
    first.onKey = [](unsigned short& key, bool& h) {
        key = 0;
        h = false;
    };
    orders->KeyDown(orders, "amount", k, Qt::NoModifier, handled);
    EXPECT_EQ(k, 0);
    EXPECT_FALSE(handled);
}

TEST_F(DataSetWorld, FieldTextsNameStatusesFlagsAndFormulas) {
    exec(QStringLiteral("update s_attribute set attributedef = replace(attributedef, 'NAME=\"备注\"', 'NAME=\"备注\" "
                        "EXPRESSION=\" ecode + &apos;/&apos; + customername \"') where attributeid = 4"));
    login("admin", "admin");
    PPDomainDataSetSvr* orders = service("DATA");
    orders->Retrieve();
    QVTable& t = *orders->GetDataSet()->GetDS();
    t.setRecNo(1);
    QVTable flags;
    flags.addFieldDef(QStringLiteral("XStatus"), QVFieldType::String, 4);
    flags.createTable();
    flags.appendLoaded({PCVariant(QStringLiteral("1"))});
    flags.appendLoaded({PCVariant(QStringLiteral("0"))});
    flags.first();
    struct Case {
        QVField* field;
        int record;
        QString text;
    } cases[] = {
        {t.findField(QStringLiteral("estatus")), 1, QStringLiteral("审")},
        {t.findField(QStringLiteral("estatus")), 2, QStringLiteral("新")},
        {t.findField(QStringLiteral("memo")), 1, QStringLiteral("SO202401-0001/华北贸易有限公司")},
        {t.findField(QStringLiteral("memo")), 3, QStringLiteral("SO202401-0003/O'Neil Trading")},
        {t.findField(QStringLiteral("amount")), 2, QStringLiteral("850")},
        {flags.field(0), 1, QStringLiteral("停")},
        {flags.field(0), 2, QStringLiteral("启")},
    };
    for (const Case& c : cases) {
        c.field->table().setRecNo(c.record);
        QString text = QStringLiteral("old");
        orders->OnFieldGetText(c.field, text, false);
        EXPECT_EQ(text, c.text) << c.field->name().toStdString() << c.record;
    }
}

TEST_F(GridWorld, ACrossTableShowsTheGeneratedColumns) {
    login("admin", "admin");
    WatchedDataSetSvr* source = service("DATA");
    source->Retrieve();
    orders = service("DATA");
    PCXML definition(QStringLiteral("<CROSS ROWIDFIELDS='customerid' COLIDFIELDS='estatus' VALUEFIELDS='amount' "
                                    "COLSORT='estatus' ROWSORT='customerid'/>"));
    PCDataSetCrossTableMngr* manager =
        orders->GetDataSet()->ConvertToCrossTable(source->GetDataSet(), definition.DocumentElement());
    ASSERT_NE(manager, nullptr);
    manager->UpdateDataFrom(QString());
    struct Case {
        const char* format;
        QStringList titles;
    } cases[] = {
        {"<FORMAT STYLE='CROSS'><OBJECT TYPE='COL' CODE='customerid' LABEL='客户'/>"
         "<OBJECT TYPE='COL' CROSS='TRUE' CODE='amount' CAPTION='estatus' LABEL='合计'/></FORMAT>",
         {"客户", "1", "7", "合计"}},
        {"<FORMAT STYLE='CROSS'><OBJECT TYPE='COL' CODE='customerid' LABEL='客户'/>"
         "<OBJECT TYPE='COL' CROSS='true' CODE='amount' CAPTION='estatus' SHOWSUM='false' LABEL='合计'/></FORMAT>",
         {"客户", "1", "7"}},
    };
    for (const Case& c : cases) {
        show(orders, c.format, "PPDataSetCFormatEQGridCrossTable");
        EXPECT_EQ(joined(titles()), joined(c.titles)) << c.format;
        EXPECT_EQ(view()->model()->rowCount(), 3) << c.format;
    }
    // The first customer's order is audited (7): its amount stands in the second column.
    EXPECT_EQ(joined(rowTexts(0)), joined(QStringList{"1", "", "80"}));
}
