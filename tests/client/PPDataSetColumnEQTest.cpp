// The grid's column objects over the sample orders (SQLite, in process): the class each OBJECT
// becomes, the value maps of value-list and check-box columns through the grid's cells, the
// lookup's field list, the status line, the per-record colours and hints, and the errors of
// binding and of definitions without a data type.
#include "DataSetTestWorld.h"
#include "tests/TestErrors.h"

#include "client/base/formats/PPDataSetCFormatEQGrid.h"
#include "client/base/formats/PPDataSetCFormatEQGridCrossTable.h"
#include "client/base/formats/PPDataSetColumnEQCheckBox.h"
#include "client/base/formats/PPDataSetColumnEQColorComboBox.h"
#include "client/base/formats/PPDataSetColumnEQComboBox.h"
#include "client/base/formats/PPDataSetColumnEQCross.h"
#include "client/base/formats/PPDataSetColumnEQDateEdit.h"
#include "client/base/formats/PPDataSetColumnEQEdit.h"
#include "client/base/formats/PPDataSetColumnEQImageEdit.h"
#include "client/base/formats/PPDataSetColumnEQLookupBox.h"
#include "client/base/formats/PPDataSetColumnEQMemo.h"
#include "client/base/formats/PPDataSetColumnEQRichEdit.h"
#include "client/base/kernel/PPFrame.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetCrossTableMngr.h"
#include "platform/QVTable.h"

#include <QTableView>
#include <QVBoxLayout>

#include <typeinfo>

namespace {

// The fixture holds one order service, the grid format over it and the page the grid is shown on.
// Of its pointers only the page is an owning one; the host widget belongs to the page through Qt's
// parent link, so resetting the page deletes both.
class ColumnWorld : public DataSetWorld {
protected:
    // The widgets are destroyed before the base class tears down the world beneath them.
    void TearDown() override {
        page.reset();
        DataSetWorld::TearDown();
    }
    // Shows the orders in a new grid built from the given format text. Login and retrieval run
    // only while no service is set, so a test can put its own prepared service in orders first and
    // have its rows left as they are. The format text is given before the control here; the
    // columns can be asked for once both are set.
    void open(const QString& format, bool cross = false) {
        if (!orders) {
            login("admin", "admin");
            orders = service("DATA");
            orders->Retrieve();
        }
        grid = cross ? new PPDataSetCFormatEQGridCrossTable(orders) : new PPDataSetCFormatEQGrid(orders);
        orders->SetCurFormat(grid);
        page = std::make_unique<QWidget>();
        page->resize(700, 300);
        host = new QWidget(page.get());
        new QVBoxLayout(page.get());
        // The layout makes the host fill the page, so the grid gets a real size to paint in.
        page->layout()->addWidget(host);
        grid->SetFormatStr(format);
        grid->SetControl(host);
        page->show();
    }
    QTableView* view() { return grid->GetGridView(); }
    // Searches the header texts, so the argument is the LABEL of an OBJECT and not its field code.
    // With the labels 号, 备 and 态 in that order, 备 gives 1. An unknown label gives -1, from which
    // the model can make no valid index.
    int columnOf(const char* code) {
        for (int c = 0; c < view()->model()->columnCount(); ++c)
            if (view()->model()->headerData(c, Qt::Horizontal).toString() == QString::fromUtf8(code))
                return c;
        return -1;
    }
    QVTable* table() { return orders->GetDataSet()->GetDS(); }
    // Record numbers start at 1 while model rows start at 0: record 1 here is the cell in row 0 of
    // the model.
    QString stored(int recNo, const char* field) { return storedText(orders->GetDataSet(), recNo, field); }
    // Writes to the data set directly and not through a grid cell, so no column maps the value on
    // its way in. Tests use it to set up a code exactly as it should be stored.
    void store(int recNo, const char* field, const QString& value) {
        storeText(orders->GetDataSet(), recNo, field, value);
    }
    // Called before a test edits through the model; it lifts the service's read-only state and
    // also turns its editing on.
    void editable() {
        orders->SetReadOnly(false);
        orders->setEnableEdit(true);
    }

    WatchedDataSetSvr* orders = nullptr;
    PPDataSetCFormatEQGrid* grid = nullptr;
    std::unique_ptr<QWidget> page;
    QWidget* host = nullptr;
};

TEST_F(ColumnWorld, EachObjectBecomesTheColumnOfItsTypeAndDataType) {
    // The type is matched without regard to case or to blanks around it, as 'lookup' and ' dl '
    // show. The data type counts as well: MEMO over the date field orderdate gives a date column,
    // and over memo a memo column. An empty TYPE gives a plain edit column, and so does COL over a
    // field that does not exist.
    open(QStringLiteral("<FORMAT STYLE='STRINGGRID'>"
                        "<OBJECT TYPE='lookup' CODE='orderdate' LABEL='A'/>"
                        "<OBJECT TYPE='MEMO' CODE='orderdate' LABEL='B'/>"
                        "<OBJECT TYPE='' CODE='ecode' LABEL='C'/>"
                        "<OBJECT TYPE=' dl ' CODE='memo' LABEL='D'/>"
                        "<OBJECT TYPE='CBX' CODE='estatus' LABEL='E'/>"
                        "<OBJECT TYPE='COLOR' CODE='memo' LABEL='F'/>"
                        "<OBJECT TYPE='IMG' CODE='memo' LABEL='G'/>"
                        "<OBJECT TYPE='RICH' CODE='memo' LABEL='H'/>"
                        "<OBJECT TYPE='MEMO' CODE='memo' LABEL='I'/>"
                        "<OBJECT TYPE='DT' CODE='memo' LABEL='J'/>"
                        "<OBJECT TYPE='COL' CODE='nosuch' LABEL='K'/>"
                        "</FORMAT>"));
    // One entry per OBJECT, in the order of the format text. A new OBJECT above needs its class at
    // the same position here.
    const std::vector<const std::type_info*> expected = {
        &typeid(PPDataSetColumnEQLookupBox), &typeid(PPDataSetColumnEQDateEdit),
        &typeid(PPDataSetColumnEQEdit),      &typeid(PPDataSetColumnEQComboBox),
        &typeid(PPDataSetColumnEQCheckBox),  &typeid(PPDataSetColumnEQColorComboBox),
        &typeid(PPDataSetColumnEQImageEdit), &typeid(PPDataSetColumnEQRichEdit),
        &typeid(PPDataSetColumnEQMemo),      &typeid(PPDataSetColumnEQDateEdit),
        &typeid(PPDataSetColumnEQEdit)};
    PCStringList* objects = grid->GetObjectList();
    // This has to stop the test on failure, because the loop uses the object's position as an
    // index into the expected list.
    ASSERT_EQ(objects->Count(), int(expected.size()));
    for (int i = 0; i < objects->Count(); ++i) {
        PPDataSetCObject* object = objects->ObjectAt<PPDataSetCObject>(i);
        // Comparing type ids demands the exact class; a dynamic cast would also accept a class
        // derived from it.
        EXPECT_EQ(typeid(*object), *expected[size_t(i)]) << "object " << i << " " << s(object->Label);
    }
    // A field the rows lack hides its column.
    EXPECT_TRUE(view()->isColumnHidden(columnOf("K")));
    EXPECT_FALSE(view()->isColumnHidden(columnOf("C")));
}

// The grid is set up by hand because open() would give it a control, and the first check needs a
// grid without one.
TEST_F(ColumnWorld, ColumnsNeedAHostAndADataType) {
    login("admin", "admin");
    orders = service("DATA");
    orders->Retrieve();
    grid = new PPDataSetCFormatEQGrid(orders);
    orders->SetCurFormat(grid);
    XMLNode none;
    EXPECT_EQ(errorOf([&] { grid->CreateObjectByType(QStringLiteral("COL"), none); }),
              QStringLiteral("必须首先设置控件才能创建列"));
    // The definition names the field but gives it no data type: the loading stops there.
    orders->GetDataSet()->GetColNode(QStringLiteral("memo")).SetAttribute(QStringLiteral("DATATYPE"), QString());
    page = std::make_unique<QWidget>();
    grid->SetControl(page.get());
    // The control is already set at this point, so the columns are made while the format text is
    // being read and the error comes out of this call.
    const QString error = errorOf([&] {
        grid->SetFormatStr(QStringLiteral("<FORMAT STYLE='STRINGGRID'><OBJECT TYPE='COL' CODE='ecode'/>"
                                          "<OBJECT TYPE='COL' CODE=' memo '/><OBJECT TYPE='COL' CODE='amount'/>"
                                          "</FORMAT>"));
    });
    EXPECT_TRUE(error.startsWith(QStringLiteral("(*必须指定列的数据类型*)QVDEMO.ORDER.DATA"))) << s(error);
    // The code was written with blanks around it and is reported without them.
    EXPECT_TRUE(error.endsWith(QStringLiteral(" : memo"))) << s(error);
    // Only ecode was made: memo raised the error, and amount after it was never reached.
    EXPECT_EQ(grid->GetColumnList()->Count(), 1);
}

TEST_F(ColumnWorld, AValueListShowsNamesAndStoresCodes) {
    open(QStringLiteral("<FORMAT STYLE='STRINGGRID'><OBJECT TYPE='COL' CODE='ecode' LABEL='号'/>"
                        "<OBJECT TYPE='DL' CODE='memo' LABEL='备' EXPRESSION='A=甲~B=乙'/>"
                        "<OBJECT TYPE='DL' CODE='estatus' LABEL='态'/></FORMAT>"));
    auto* list = dynamic_cast<PPDataSetColumnEQComboBox*>(grid->GetColByName(QStringLiteral("memo")));
    ASSERT_NE(list, nullptr);
    // The items are the names alone, in the order of the EXPRESSION; the codes A and B are not
    // offered.
    EXPECT_EQ(list->Items(), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
    auto* status = dynamic_cast<PPDataSetColumnEQComboBox*>(grid->GetColByName(QStringLiteral("estatus")));
    ASSERT_NE(status, nullptr);
    // This OBJECT has no EXPRESSION of its own, yet its column still has a list of names.
    EXPECT_EQ(status->Items().join(QLatin1Char(',')), QStringLiteral("新,记,停用,启锁,停锁,执停,审"));
    editable();
    const int column = columnOf("备");
    QAbstractItemModel* model = view()->model();
    struct Case {
        const char* typed;
        const char* before;
        const char* stored;
        const char* shown;
    };
    // A null typed text means that nothing is entered and only the display of the stored code is
    // checked. In the second case the field holds A, the blanks around 乙 are dropped, the name is
    // found under B, and so B is stored and 乙 shown.
    const Case cases[] = {
        {nullptr, "B", "B", "乙"}, // a code shows its name
        {" 乙 ", "A", "B", "乙"},  // a name typed, blanks around it, stores its code
        {"丙", "A", "A", "甲"},    // a text of no name changes nothing
        {"   ", "A", "", ""},      // blanks clear the field
        {nullptr, "C", "C", ""},   // a code of no item shows nothing
    };
    for (const Case& c : cases) {
        // Each case sets its own starting value, so none depends on what the one before it left
        // behind.
        store(1, "memo", QString::fromUtf8(c.before));
        const QModelIndex cell = model->index(0, column);
        if (c.typed)
            model->setData(cell, QString::fromUtf8(c.typed), Qt::EditRole);
        EXPECT_EQ(stored(1, "memo"), QString::fromUtf8(c.stored)) << c.before << " typed " << (c.typed ? c.typed : "-");
        // The index is fetched anew, since a model index should not be kept across a change of the
        // model.
        EXPECT_EQ(model->index(0, column).data().toString(), QString::fromUtf8(c.shown)) << c.before;
    }
    // Once the edit package gives a popup event, texts go unmapped both ways.
    list->setInitialPopupEvent([](QObject*) {}, nullptr, QString(), QString(), 0);
    store(1, "memo", QStringLiteral("B"));
    EXPECT_EQ(model->index(0, column).data().toString(), QStringLiteral("B"));
    // This is the same text the third case refused; now it is stored just as typed.
    model->setData(model->index(0, column), QStringLiteral("丙"), Qt::EditRole);
    EXPECT_EQ(stored(1, "memo"), QStringLiteral("丙"));
}

TEST_F(ColumnWorld, ACheckBoxTicksByItsValueMap) {
    open(QStringLiteral("<FORMAT STYLE='STRINGGRID'><OBJECT TYPE='CBX' CODE='estatus' LABEL='默认'/>"
                        "<OBJECT TYPE='CBX' CODE='memo' LABEL='映射' EXPRESSION='TRUE=Y~FALSE=N'/></FORMAT>"));
    auto* plain = dynamic_cast<PPDataSetColumnEQCheckBox*>(grid->GetColByName(QStringLiteral("estatus")));
    auto* mapped = dynamic_cast<PPDataSetColumnEQCheckBox*>(grid->GetColByName(QStringLiteral("memo")));
    ASSERT_TRUE(plain && mapped);
    struct Case {
        PPDataSetColumnEQCheckBox* box;
        const char* value;
        Qt::CheckState state;
    };
    // Without an EXPRESSION the values are 1 and 0; with one, the values given for TRUE and FALSE
    // take their place. An empty field is neither, so the box is shown partially checked.
    const Case cases[] = {{plain, "1", Qt::Checked},  {plain, "0", Qt::Unchecked},  {plain, "", Qt::PartiallyChecked},
                          {mapped, "Y", Qt::Checked}, {mapped, "N", Qt::Unchecked}, {mapped, "", Qt::PartiallyChecked}};
    for (const Case& c : cases)
        EXPECT_EQ(c.box->StateOf(QString::fromLatin1(c.value)), c.state) << c.value;
    // Through the cell: the box shows the stored value and ticking stores the mapped one.
    editable();
    store(1, "memo", QStringLiteral("N"));
    const QModelIndex cell = view()->model()->index(0, columnOf("映射"));
    EXPECT_EQ(cell.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    // The cell has no text, so the stored N does not appear beside the box.
    EXPECT_TRUE(cell.data().toString().isEmpty());
    EXPECT_TRUE(view()->model()->flags(cell) & Qt::ItemIsUserCheckable);
    // Ticking goes through the check-state role, not the edit role. Checked is looked up as TRUE
    // in the map, which gives Y.
    view()->model()->setData(cell, QVariant::fromValue(Qt::Checked), Qt::CheckStateRole);
    EXPECT_EQ(stored(1, "memo"), QStringLiteral("Y"));
}

TEST_F(ColumnWorld, APasswordColumnShowsStars) {
    open(QStringLiteral("<FORMAT STYLE='STRINGGRID'><OBJECT TYPE='COL' CODE='ecode' LABEL='号' PASSWORD=' true '/>"
                        "<OBJECT TYPE='COL' CODE='memo' LABEL='备'/></FORMAT>"));
    const QString number = stored(1, "ecode");
    // With an empty number the comparisons below would hold without any masking at all.
    ASSERT_FALSE(number.isEmpty());
    // There is one star for each character, so the length of the value remains visible.
    EXPECT_EQ(view()->model()->index(0, 0).data().toString(), QString(number.size(), QLatin1Char('*')));
    // The field's own text, as printing reads it, is masked too.
    auto* column = grid->GetColByName(QStringLiteral("ecode"));
    QString text;
    column->GetFieldText(&table()->fieldByName(QStringLiteral("ecode")), text, true);
    EXPECT_EQ(text, QString(number.size(), QLatin1Char('*')));
}

TEST_F(ColumnWorld, ALookupTakesItsFieldListWithWidths) {
    open(QStringLiteral("<FORMAT STYLE='STRINGGRID'><OBJECT TYPE='LOOKUP' CODE='customerid' LABEL='客户'/></FORMAT>"));
    auto* lookup = dynamic_cast<PPDataSetColumnEQLookupBox*>(grid->GetColByName(QStringLiteral("customerid")));
    ASSERT_NE(lookup, nullptr);
    int opened = 0;
    lookup->OnInitPopup(nullptr); // without an event nothing happens
    // The list is split at the tildes and each part at its colon. The names are joined with
    // semicolons, the first one becomes the key field, and MEMO, which has no width, gets 0.
    lookup->setInitialPopupEvent([&](QObject*) { ++opened; }, nullptr, QStringLiteral("CODE:80~NAME:120~MEMO"),
                                 QStringLiteral("ignored"), 1);
    EXPECT_EQ(lookup->ListFieldNames, QStringLiteral("CODE;NAME;MEMO"));
    EXPECT_EQ(lookup->KeyFieldNames, QStringLiteral("CODE"));
    EXPECT_EQ(lookup->ListColumnWidths, (QVector<int>{80, 120, 0}));
    EXPECT_EQ(lookup->ListFieldIndex, 1);
    // The same call that did nothing before now runs the handler, exactly once.
    lookup->OnInitPopup(nullptr);
    EXPECT_EQ(opened, 1);
    // An empty handler is refused with an error at the time it is set.
    EXPECT_FALSE(errorOf([&] { lookup->setInitialPopupEvent({}, nullptr, QString(), QString(), 0); }).isEmpty());
}

TEST_F(ColumnWorld, TheStatusLineCountsRowsAndSelection) {
    open(QStringLiteral("<FORMAT STYLE='STRINGGRID'><OBJECT TYPE='COL' CODE='ecode' LABEL='号'/></FORMAT>"));
    const int total = table()->recordCount();
    // The test moves to the second row, so there must be one.
    ASSERT_GE(total, 2);
    view()->setCurrentIndex(view()->model()->index(1, 0));
    // Selects exactly one whole row, whatever was selected before, so that the count in the
    // message is certain.
    view()->selectionModel()->select(view()->model()->index(1, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The first number is the current row counted from 1: model row 1 reads as 2. With five orders
    // the text would be 2行/共5行   选择1.
    EXPECT_EQ(grid->RecordMessage(), QStringLiteral("2行/共%1行   选择1").arg(total));
    // No order has this id, so the grid becomes empty and the current row reads 0, not 1.
    orders->RetrieveByIDs(QStringLiteral("999999"));
    EXPECT_EQ(grid->RecordMessage(), QStringLiteral("0行/共0行   选择0"));
}

TEST_F(ColumnWorld, ColoursAndHintsAreEvaluatedOncePerRecordNotWhilePainting) {
    open(QStringLiteral("<FORMAT STYLE='STRINGGRID'><OBJECT TYPE='COL' CODE='ecode' LABEL='号' "
                        "BCOLOREXP=\"IF(amount &gt; 500, '#FF0000', 'clWindow')\" HINTEXP=\"'金额' + ecode\"/>"
                        "<OBJECT TYPE='COL' CODE='amount' LABEL='额' READONLY='TRUE'/></FORMAT>"));
    auto* number = dynamic_cast<PPDataSetColumnEQ*>(grid->GetColByName(QStringLiteral("ecode")));
    ASSERT_NE(number, nullptr);
    const int records = table()->recordCount();
    // Each colour pass evaluates every record once; painting and hints only look entries up.
    const int before = number->ColorEvaluations;
    grid->updateCellColorByRetrieve();
    EXPECT_EQ(number->ColorEvaluations - before, records);
    const int afterPass = number->ColorEvaluations;
    QAbstractItemModel* model = view()->model();
    for (int row = 0; row < records; ++row) {
        const QModelIndex cell = model->index(row, 0);
        const bool large = model->index(row, 1).data().toString().remove(QLatin1Char(',')).toDouble() > 500;
        // Two truths are compared: the cell must be red when the amount is over 500 and must not
        // be red otherwise. Exactly 500 is not large, as in the expression.
        EXPECT_EQ(cell.data(Qt::BackgroundRole).value<QColor>() == QColor(Qt::red), large) << row;
        EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), QStringLiteral("金额") + cell.data().toString()) << row;
    }
    // Unlike update(), repaint() paints at once, so any evaluation made while painting would
    // already be counted in the next check.
    view()->viewport()->repaint();
    EXPECT_EQ(number->ColorEvaluations, afterPass);
    // A read-only column takes the read-only colour; a change rebuilds the current record's entry.
    EXPECT_EQ(model->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), PPFrame::styleReadOnlyCol().Color);
    number->updateColor();
    EXPECT_EQ(number->ColorEvaluations, afterPass + 1);
    // The rebuilt entry replaces the old one, so there is still one per record.
    EXPECT_EQ(number->RowColors->size(), records);
}

TEST_F(ColumnWorld, ACrossObjectMakesOneColumnPerGeneratedColumn) {
    // Without a cross-table manager the cross object makes no columns.
    open(QStringLiteral("<FORMAT STYLE='CROSS'><OBJECT CROSS='TRUE' CODE='amount' CAPTION='estatus'/></FORMAT>"), true);
    auto* lone = dynamic_cast<PPDataSetColumnEQCross*>(grid->GetObjByName(QStringLiteral("amount")));
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->SubColumns.Count(), 0);
    EXPECT_EQ(lone->GridColumn, nullptr);
    page.reset();
    // The first service lets go of its format before another service is set up and put in its
    // place.
    orders->SetCurFormat(nullptr);
    // Amounts by status, one column per status, and their sum.
    WatchedDataSetSvr* source = service("DATA");
    source->Retrieve();
    WatchedDataSetSvr* crossed = service("DATA");
    PCXML definition(QStringLiteral("<CROSS ROWIDFIELDS='customerid' COLIDFIELDS='estatus' VALUEFIELDS='amount' "
                                    "COLSORT='estatus' ROWSORT='customerid'/>"));
    // Two services are used: the source keeps the plain order rows, and the other one's data set
    // is turned into the cross table over them. The conversion comes first because the manager
    // asked to fill it on the next line belongs to the converted data set.
    ASSERT_NE(crossed->GetDataSet()->ConvertToCrossTable(source->GetDataSet(), definition.DocumentElement()), nullptr);
    crossed->GetDataSet()->getCrossTableMngr()->UpdateDataFrom(QString());
    // Since orders is now set, open() skips its own retrieval and shows the cross table's rows.
    orders = crossed;
    open(QStringLiteral("<FORMAT STYLE='CROSS'><OBJECT TYPE='COL' CODE='customerid' LABEL='客户'/>"
                        "<OBJECT TYPE='DL' CROSS='TRUE' CODE='amount' CAPTION='estatus' LABEL='合计'/></FORMAT>"),
         true);
    auto* cross = dynamic_cast<PPDataSetColumnEQCross*>(grid->GetObjByName(QStringLiteral("amount")));
    ASSERT_NE(cross, nullptr);
    QStringList made;
    for (int i = 0; i < cross->SubColumns.Count(); ++i) {
        PPDataSetColumnEQ* sub = cross->SubColumns.Items(i);
        // Each made column is written as code, caption and whether it can be edited, so that one
        // comparison covers number, order and properties.
        made << sub->Code + QLatin1Char(':') + sub->GridColumn->Caption + QLatin1Char(':') +
                    (sub->Editable ? QStringLiteral("edit") : QStringLiteral("sum"));
        // Every made column is of the class the OBJECT's TYPE chooses, and the format's column list finds it by its
        // code.
        EXPECT_NE(dynamic_cast<PPDataSetColumnEQComboBox*>(sub), nullptr) << s(sub->Code);
        EXPECT_EQ(grid->GetColumnList()->ObjectOf<PPDataSetCObject>(sub->Code), sub);
    }
    // The statuses 1 and 7 give the editable columns F0 and F1, with the status as caption. The
    // sum comes last, keeps the code and label of the OBJECT itself, and cannot be edited.
    EXPECT_EQ(made.join(QLatin1Char(' ')), QStringLiteral("F0:1:edit F1:7:edit amount:合计:sum"));
}

} // namespace
