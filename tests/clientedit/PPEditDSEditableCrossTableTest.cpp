// An editable cross table over a small definition of the test's: the orders are the parameter
// rows (identifier orderid, parameter the customer), every order line is the sync source, and for
// each order the line numbers its customer's orders use become the columns of one row of line
// quantities. One source per order, switched with the current order, rebuilt when its customer
// changes, dropped with its order; edited cells reach the lines; the cross table itself is never
// saved.
#include "EditTestWorld.h"

#include "client/base/dataset/PPDataSetSyncCrossTable.h"
#include "client/edit/form/PPEditDSEditableCrossTable.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"

namespace {

QString attributeRow(int id, const char* code, const char* name, const char* sql, const char* params) {
    const QString def =
        QStringLiteral("<ATTRIBUTE TYPE=\"DS\" PROGID=\"PPDOMAINDATASETSVR\"><RETRIEVE><SQL>%1</SQL>"
                       "<IDCOLS>%2</IDCOLS><UPDATE TABLE=\"%3\" WHERECOL=\"%2\"/><COLUMNS>%4</COLUMNS>%5</RETRIEVE>"
                       "<ALIASES><ALIAS CODE=\"DEFAULT\" NAME=\"全部\"/></ALIASES><FORMATS><FORMAT CODE=\"LIST\" "
                       "NAME=\"列表\" STYLE=\"STRINGGRID\"/></FORMATS></ATTRIBUTE>");
    const bool orders = QByteArray(code) == "CROSSHEADS";
    const QString columns =
        orders
            ? QStringLiteral("<COL CODE=\"orderid\" DBNAME=\"t_order.orderid\" DATATYPE=\"3\" NAME=\"ID\"/>"
                             "<COL CODE=\"ecode\" DBNAME=\"t_order.ecode\" DATATYPE=\"1\" NAME=\"订单号\"/>"
                             "<COL CODE=\"customerid\" DBNAME=\"t_order.customerid\" DATATYPE=\"3\" NAME=\"客户\"/>"
                             "<COL CODE=\"memo\" DBNAME=\"t_order.memo\" DATATYPE=\"1\" NAME=\"备注\"/>")
            : QStringLiteral("<COL CODE=\"orderlineid\" DBNAME=\"t_orderline.orderlineid\" DATATYPE=\"3\" NAME=\"ID\"/>"
                             "<COL CODE=\"orderid\" DBNAME=\"t_orderline.orderid\" DATATYPE=\"3\" NAME=\"订单\"/>"
                             "<COL CODE=\"lineno\" DBNAME=\"t_orderline.lineno\" DATATYPE=\"3\" NAME=\"行号\"/>"
                             "<COL CODE=\"qty\" DBNAME=\"t_orderline.qty\" DATATYPE=\"6\" NAME=\"数量\"/>");
    QString text =
        def.arg(QString::fromUtf8(sql), orders ? QStringLiteral("orderid") : QStringLiteral("orderlineid"),
                orders ? QStringLiteral("t_order") : QStringLiteral("t_orderline"), columns, QString::fromUtf8(params));
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, "
                          "typecurver, createby, createtime, modifyby, modifytime, estatus) values (%1, 2, '%2', "
                          "'%3', '%4', '', '6.1', 'admin', '2024-01-02 09:00:00', 'admin', '2024-01-02 09:00:00', 1)")
        .arg(id)
        .arg(QString::fromLatin1(code), QString::fromUtf8(name), text);
}

// The parameter attributes of the definition's CROSSPARAM, and what follows it in the node.
QString
definition(const QString& crossParam,
           const QString& crossTable = QStringLiteral("<CROSSTABLE ROWIDFIELDS='orderid' COLIDFIELDS='lineno' "
                                                      "VALUEFIELDS='qty' ROWSORT='orderid' COLSORT='lineno'/>")) {
    return QStringLiteral("<DATASETS><IDPARAMCODE EDIT='orderid'/><EDITDS>"
                          "<DATASET CODE='HEADS' ERI='.ORDER.CROSSHEADS' ALIAS='DEFAULT' FORMAT='LIST'/>"
                          "<DATASET CODE='ALL' ERI='.ORDER.CROSSLINES' ALIAS='DEFAULT' FORMAT='LIST'/>"
                          "<DATASET CODE='CROSS' TYPE='CROSSTABLE' ERI='.ORDER.CUSTLINES' ALIAS='DEFAULT' "
                          "FORMAT='LIST'>%1%2</DATASET></EDITDS></DATASETS>")
        .arg(crossParam, crossTable);
}

// The record-ID parameter every editable data set is given when its columns are fetched.
const char* const kIdParam = "<PARAMS><PARAM CODE=\"orderid\" DATATYPE=\"3\" NAME=\"ID\"/></PARAMS>";

const char* const kGoodParam = "<CROSSPARAM PARAMNAME='customerid' PARAMEDITDSINDEX='1' PARAMEXP='customerid' "
                               "PARAMFIELDS='customerid~ memo' IDEXP='orderid=orderid' SYNCEDITDSINDEX='2' "
                               "DIRECTION='DOUBLE'/>";

class CrossTableWorld : public EditWorld {
protected:
    void SetUp() override {
        DataSetWorld::SetUp();
        if (IsSkipped())
            return;
        exec(QStringLiteral("update t_order set estatus = 1 where orderid = 1"));
        exec(attributeRow(1042, "CROSSHEADS", "交叉订单",
                          "select orderid, ecode, customerid, memo from t_order where :orderid > 0 order by orderid",
                          kIdParam));
        exec(attributeRow(
            1043, "CROSSLINES", "交叉明细",
            "select orderlineid, orderid, lineno, qty from t_orderline where :orderid > 0 order by orderlineid",
            kIdParam));
        exec(attributeRow(1044, "CUSTLINES", "客户明细",
                          "select t_orderline.orderlineid, t_orderline.orderid, t_orderline.lineno, t_orderline.qty "
                          "from t_orderline, t_order where t_order.orderid = t_orderline.orderid and "
                          "t_order.customerid = :customerid order by t_orderline.orderlineid",
                          "<PARAMS><PARAM CODE=\"customerid\" DATATYPE=\"3\" NAME=\"客户\"/></PARAMS>"));
        enter();
    }
    // The good definition, its columns fetched, then a record loaded as the edit service loads
    // one: with the controls off, every order and line retrieved while the manager is loading.
    DefinedMngr* loaded(const char* direction = "DOUBLE", const char* watched = "customerid~ memo") {
        DefinedMngr* m =
            defined(definition(QString::fromLatin1(kGoodParam)
                                   .replace(QStringLiteral("DOUBLE"), QString::fromLatin1(direction))
                                   .replace(QStringLiteral("customerid~ memo"), QString::fromLatin1(watched))));
        m->RetrieveFormat();
        m->SetControlsEnabled(false);
        m->BeforeLoad();
        m->loading = true;
        for (const char* code : {"HEADS", "ALL"}) {
            PPDomainDataSetSvr* s = m->getDSSet()->Find(QString::fromLatin1(code))->GetDataSetSvr();
            s->GetDataSet()->GetParams()->SetParams(QStringLiteral("orderid"), QStringLiteral("1"));
            s->Retrieve();
        }
        m->loading = false;
        m->AfterLoad();
        m->SetControlsEnabled(true);
        return m;
    }
    static PPEditDSEditableCrossTable* crossOf(PPEditDSMngr* m) {
        return qobject_cast<PPEditDSEditableCrossTable*>(m->getEditdsSet()->Items(2));
    }
    // The displayed cross table's rows, each "orderid:cell,cell,…" over its value columns.
    static QString shown(PPEditDSEditableCrossTable* cross) {
        QVTable* t = cross->GetDataSet();
        if (!t || !t->active())
            return QStringLiteral("<none>");
        QStringList rows;
        for (t->first(); !t->eof(); t->next()) {
            QStringList cells;
            for (int i = 0; i < t->fieldCount(); ++i)
                if (t->field(i)->name().startsWith(QLatin1Char('F')))
                    cells << t->field(i)->asString();
            rows << t->fieldByName(u"orderid").asString() + QLatin1Char(':') + cells.join(QLatin1Char(','));
        }
        return rows.join(QLatin1Char('|'));
    }
    static QStringList ids(PPEditDSEditableCrossTable* cross) {
        QStringList out;
        for (int i = 0; i < cross->GetCrossDSSet()->Count(); ++i)
            out << cross->GetCrossDSSet()->Items(i)->GetID();
        return out;
    }
    static void toOrder(QVTable* heads, int order) {
        for (heads->first(); !heads->eof(); heads->next())
            if (heads->fieldByName(u"orderid").asInteger() == order)
                return;
        FAIL() << "no order " << order;
    }
};

} // namespace

TEST_F(CrossTableWorld, ABadDefinitionNamesWhatIsMissing) {
    const struct {
        const char* param;
        const char* error;
    } cases[] = {
        {"", "交叉表定义错误"},
        {"<CROSSPARAM PARAMNAME='customerid' PARAMEXP='customerid' PARAMFIELDS='customerid' IDEXP='orderid=orderid'/>",
         "交叉表定义错误,没有指定编辑数据集的索引"},
        {"<CROSSPARAM PARAMEDITDSINDEX='1' PARAMFIELDS='customerid' IDEXP='orderid=orderid'/>",
         "交叉表定义错误,没有提供参数表达式"},
        {"<CROSSPARAM PARAMEDITDSINDEX='1' PARAMEXP='customerid' PARAMFIELDS=' ~ ' IDEXP='orderid=orderid'/>",
         "交叉表定义错误，必须指定需要监视的字段"},
        {"<CROSSPARAM PARAMEDITDSINDEX='1' PARAMEXP='customerid' PARAMFIELDS='customerid'/>",
         "交叉表定义错误，必须指定交叉表的主从字段"},
        {"<CROSSPARAM PARAMEDITDSINDEX='1' PARAMEXP='customerid' PARAMFIELDS='customerid' IDEXP='orderid='/>",
         "交叉表定义错误，必须指定交叉表的主从字段"},
        {"<CROSSPARAM PARAMEDITDSINDEX='1' PARAMEXP='customerid' PARAMFIELDS='customerid' IDEXP=' =orderid'/>",
         "交叉表定义错误，必须指定交叉表的主从字段"},
        // A position is a number, read strictly.
        {"<CROSSPARAM PARAMEDITDSINDEX='x' PARAMEXP='customerid' PARAMFIELDS='customerid' IDEXP='orderid=orderid'/>",
         "'x' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        const QString error = failure([&] { defined(definition(QString::fromUtf8(c.param))); });
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.param;
    }
    // An empty PARAMNAME passes the reading: the source it cannot make says so when the record loads.
    EXPECT_EQ(failure([&] {
                  defined(definition(
                      QStringLiteral("<CROSSPARAM PARAMEDITDSINDEX='1' PARAMEXP='customerid' PARAMFIELDS='customerid' "
                                     "IDEXP='orderid=orderid'/>")));
              }),
              QStringLiteral("<no error>"));
}

TEST_F(CrossTableWorld, ASourceThatCannotBeMadeNamesWhatIsMissing) {
    const QString good = QString::fromLatin1(kGoodParam);
    const struct {
        const char* name;
        QString node;
        const char* error;
    } cases[] = {
        {"no CROSSTABLE", definition(good, QString()), "交叉表定义错误,没有参数或交叉表定义"},
        {"no PARAMNAME", definition(QString(good).replace(QStringLiteral("PARAMNAME='customerid'"), QString())),
         "交叉表定义错误,没有指定参数名称"},
        {"no SYNCEDITDSINDEX", definition(QString(good).replace(QStringLiteral("SYNCEDITDSINDEX='2'"), QString())),
         "交叉表定义错误,没有指定同步数据集来源的索引"},
    };
    for (const auto& c : cases) {
        DefinedMngr* m = defined(c.node);
        PPEditDSEditableCrossTable* cross = crossOf(m);
        EXPECT_EQ(failure([&] { cross->AddCrossDS(QStringLiteral("1"), QStringLiteral("1")); }),
                  QString::fromUtf8(c.error))
            << c.name;
        EXPECT_EQ(cross->GetCrossDSSet()->Count(), 0) << c.name;
    }
    // No parameter value is as bad as no parameter name.
    DefinedMngr* m = defined(definition(good));
    EXPECT_EQ(failure([&] { crossOf(m)->AddCrossDS(QStringLiteral("1"), QStringLiteral("  ")); }),
              QStringLiteral("交叉表定义错误,没有指定参数名称"));
}

TEST_F(CrossTableWorld, EachOrderHasItsOwnSourceShownWithItsRow) {
    DefinedMngr* m = loaded();
    PPEditDSEditableCrossTable* cross = crossOf(m);
    EXPECT_EQ(cross->GetParamEditDS(), m->getEditdsSet()->Items(0)); // PARAMEDITDSINDEX 1: the first
    EXPECT_EQ(ids(cross), (QStringList{"1", "2", "3"}));
    for (int i = 0; i < 3; ++i) {
        PPEditDSEditableCrossTableDS* source = cross->GetCrossDSSet()->Items(i);
        EXPECT_TRUE(source->GetSynchronised()) << i;
        EXPECT_EQ(source->GetDirection(), 3) << i;
        EXPECT_EQ(source->GetSyncEditDS(), m->getEditdsSet()->Items(1)) << i;
    }
    // Loaded, the orders stand on the first, whose cross table is shown once the controls are on.
    QVTable* heads = rowsOf(m, "HEADS");
    EXPECT_EQ(heads->fieldByName(u"orderid").asInteger(), 1);
    EXPECT_EQ(cross->GetActiveIndex(), 0);
    EXPECT_EQ(shown(cross), QStringLiteral("1:100,100"));

    const struct {
        int order;
        int active;
        const char* shown;
    } moves[] = {
        {3, 2, "3:20,5,1"},
        {2, 1, "2:10"},
        {1, 0, "1:100,100"},
        {3, 2, "3:20,5,1"},
    };
    for (const auto& mv : moves) {
        toOrder(heads, mv.order);
        EXPECT_EQ(cross->GetActiveIndex(), mv.active) << mv.order;
        EXPECT_EQ(shown(cross), QString::fromLatin1(mv.shown)) << mv.order;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(cross->GetCrossDSSet()->Items(i)->GetSync()->getActive(), i == mv.active) << mv.order;
    }

    // A new record leaves it alone; loading again starts from the own service without sources.
    m->OnNewRec(true);
    EXPECT_EQ(ids(cross), QStringList{});
    EXPECT_EQ(cross->GetActiveIndex(), -1);
    EXPECT_FALSE(cross->GetSaveToDB());
}

TEST_F(CrossTableWorld, AnOrderWithoutCustomerGetsNoSource) {
    exec(QStringLiteral("update t_order set customerid = null where orderid = 2"));
    DefinedMngr* m = loaded();
    EXPECT_EQ(ids(crossOf(m)), (QStringList{"1", "3"}));
}

TEST_F(CrossTableWorld, AChangedCustomerRebuildsTheSourceAndOtherFieldsLeaveItAlone) {
    DefinedMngr* m = loaded();
    PPEditDSEditableCrossTable* cross = crossOf(m);
    m->SetEditStatus(psModify);
    QVTable* heads = rowsOf(m, "HEADS");
    toOrder(heads, 1);
    ASSERT_EQ(cross->GetActiveIndex(), 0);
    PPEditDSEditableCrossTableDS* before = cross->GetCrossDSSet()->Find(QStringLiteral("1"));
    const auto set = [heads](const char* field, const PCVariant& value) {
        heads->edit();
        heads->fieldByName(QString::fromLatin1(field)).setValue(value);
        heads->post();
    };

    // Not a watched field: the same source stays.
    set("ecode", PCVariant(QStringLiteral("SO-X")));
    EXPECT_EQ(cross->GetCrossDSSet()->Find(QStringLiteral("1")), before);

    // A watched field with the same parameter: the same source stays too.
    set("memo", PCVariant(QStringLiteral("另一个备注")));
    EXPECT_EQ(cross->GetCrossDSSet()->Find(QStringLiteral("1")), before);

    // The customer of order 3: its three line numbers are the columns. The old source goes with
    // the lines its sync source shows (here filtered to the order, as a detail is), so the new
    // one starts empty.
    PCDataSet* all = m->getDSSet()->Find(QStringLiteral("ALL"))->GetDataSetSvr()->GetDataSet();
    all->SetFilter(QStringLiteral("orderid = 1"));
    set("customerid", PCVariant(3));
    PPEditDSEditableCrossTableDS* after = cross->GetCrossDSSet()->Find(QStringLiteral("1"));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetParamValue(), QStringLiteral("3"));
    EXPECT_EQ(cross->GetDataSetSvr(), after->GetDataSetSvr());
    EXPECT_TRUE(after->GetSynchronised());
    EXPECT_EQ(shown(cross), QStringLiteral("1:,,"));
    EXPECT_EQ(ids(cross).size(), 3);
    // Order 1's lines are gone, the other orders' lines stay.
    all->SetFilter(QString());
    const QStringList left = column(all, "orderid");
    EXPECT_FALSE(left.contains(QStringLiteral("1")));
    EXPECT_EQ(left.count(QStringLiteral("2")) + left.count(QStringLiteral("3")), 4);
    // Shown while the record is modified, the cross table is writable.
    EXPECT_FALSE(cross->GetDataSet()->readOnly());
}

TEST_F(CrossTableWorld, ADeletedOrderDropsItsSourceAndTheNextOrderIsShown) {
    DefinedMngr* m = loaded();
    PPEditDSEditableCrossTable* cross = crossOf(m);
    m->SetEditStatus(psModify);
    QVTable* heads = rowsOf(m, "HEADS");
    toOrder(heads, 2);
    ASSERT_EQ(cross->GetActiveIndex(), 1);
    heads->deleteRecord();
    EXPECT_EQ(ids(cross), (QStringList{"1", "3"}));
    // The order that became current shows its own source, at its new position.
    EXPECT_EQ(cross->GetActiveIndex(), 1);
    EXPECT_EQ(shown(cross), QStringLiteral("3:20,5,1"));
    // The lines of the deleted order are not the cross table's to delete.
    EXPECT_EQ(column(m->getDSSet()->Find(QStringLiteral("ALL"))->GetDataSetSvr()->GetDataSet(), "orderid").size(), 6);
}

TEST_F(CrossTableWorld, AnEmptiedCustomerRemovesTheSourceWithTheLinesTheSyncSourceShows) {
    DefinedMngr* m = loaded();
    PPEditDSEditableCrossTable* cross = crossOf(m);
    m->SetEditStatus(psModify);
    PCDataSet* all = m->getDSSet()->Find(QStringLiteral("ALL"))->GetDataSetSvr()->GetDataSet();
    all->SetFilter(QStringLiteral("orderid = 3"));
    cross->SyncParamRow(QStringLiteral(" 3 "), QStringLiteral(" "));
    EXPECT_EQ(ids(cross), (QStringList{"1", "2"}));
    EXPECT_EQ(cross->GetActiveIndex(), -1);
    all->SetFilter(QString());
    EXPECT_EQ(column(all, "orderid"), (QStringList{"1", "1", "2"}));
}

TEST_F(CrossTableWorld, EditedCellsReachTheLinesByDirection) {
    const struct {
        const char* direction;
        const char* lines; // the quantities of order 3's lines afterwards
    } cases[] = {
        {"DOUBLE", "20,7,1"},
        {"TO", "20,7,1"},
        {"FROM", "20,5,1"},
        {"NONE", "20,5,1"},
    };
    for (const auto& c : cases) {
        DefinedMngr* m = loaded(c.direction);
        PPEditDSEditableCrossTable* cross = crossOf(m);
        m->SetEditStatus(psModify);
        toOrder(rowsOf(m, "HEADS"), 3);
        ASSERT_EQ(shown(cross), QStringLiteral("3:20,5,1")) << c.direction;
        QVTable* cells = cross->GetDataSet();
        cells->first();
        cells->edit();
        cells->fieldByName(u"F1").setValue(PCVariant(7));
        cells->post();
        PCDataSet* all = m->getDSSet()->Find(QStringLiteral("ALL"))->GetDataSetSvr()->GetDataSet();
        QStringList quantities = column(all, "qty").mid(3);
        EXPECT_EQ(quantities.join(QLatin1Char(',')), QString::fromLatin1(c.lines)) << c.direction;
        // What is saved is the lines' change; the cross table itself never is.
        EXPECT_EQ(all->GetDS()->changeCount() > 0, QByteArray(c.lines) == "20,7,1") << c.direction;
        EXPECT_FALSE(cross->GetSaveToDB()) << c.direction;
    }
}

TEST_F(CrossTableWorld, OnlyAWatchedFieldBringsTheParameterIn) {
    DefinedMngr* m = loaded("DOUBLE", "memo");
    PPEditDSEditableCrossTable* cross = crossOf(m);
    m->SetEditStatus(psModify);
    QVTable* heads = rowsOf(m, "HEADS");
    toOrder(heads, 1);
    const auto set = [heads](const char* field, const PCVariant& value) {
        heads->edit();
        heads->fieldByName(QString::fromLatin1(field)).setValue(value);
        heads->post();
    };
    // The customer is not watched here: the source keeps the parameter it was made with.
    set("customerid", PCVariant(2));
    EXPECT_EQ(cross->GetCrossDSSet()->Find(QStringLiteral("1"))->GetParamValue(), QStringLiteral("1"));
    EXPECT_EQ(shown(cross), QStringLiteral("1:100,100"));
    // A watched field reads the row again and finds the new customer.
    set("memo", PCVariant(QStringLiteral("改了客户")));
    EXPECT_EQ(cross->GetCrossDSSet()->Find(QStringLiteral("1"))->GetParamValue(), QStringLiteral("2"));
    EXPECT_EQ(ids(cross).size(), 3);
}
