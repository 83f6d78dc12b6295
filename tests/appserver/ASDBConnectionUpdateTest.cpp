// Client data sets of the sample enterprise written back through the connection on both
// engines: kinds of change by filter, nulls, the first write error, identities read back into
// the edited data set (a double of the editing service's), and the resets after a failure.
#include "SampleMarket.h"
#include "TestDatabases.h"
#include "tests/TestErrors.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/base/ASNewIDReceiver.h"
#include "appserver/data/ASClientDSUpdate.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/invoker/QVInvokerDB.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "platform/QVTable.h"

namespace {

// The editing service's edited data set, as far as the write-back reaches it.
class EditDataSetDouble : public ASNewIDReceiver {
public:
    explicit EditDataSetDouble(QString generated) : generated_(std::move(generated)) {}
    QString GeneratedCol() const override { return generated_; }
    void ReplaceIDValue(const QString& column, const QString& oldID, const QString& newID) override {
        replaced << column + ':' + oldID + "->" + newID;
    }
    QStringList replaced;

private:
    QString generated_;
};

class ASDBConnectionUpdate : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (!db)
            return;
        market = openSampleMarket(install, folder.path(), db->connectionText());
        ent = market->GetEnterprise("QVDEMO");
        conn = ent->getInvoker()->CreateDBConnection();
    }
    void TearDown() override {
        conn.reset();
        market.reset();
    }

    // A data-set service of the sample with its rows read as the data-set service reads them.
    std::unique_ptr<ASDataSetSvr> open(const QString& eri) {
        auto svr = std::make_unique<ASDataSetSvr>(conn.get(), eri);
        PCDataSet& d = *svr->getDataSet();
        d.Params->ParseSQL(conn->GetDBType());
        conn->GetRS(d.Params->SQL, d.UpdateCols, d.GetUpdateWhere(), *svr->getClientDS());
        return svr;
    }
    static void set(QVTable& t, int id, const char* field, const PCVariant& v) {
        ASSERT_TRUE(t.locate("customerid", {id}));
        t.edit();
        t.fieldByName(QString::fromLatin1(field)).setValue(v);
        t.post();
    }
    QString customers() {
        QVTable t;
        conn->RetrieveDS("select customerid, ename, phone from t_customer order by customerid", t);
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.field(0)->asString() + ':' + t.field(1)->asString() + ':' +
                       (t.field(2)->isNull() ? QStringLiteral("NULL") : t.field(2)->asString());
        return out.join('~');
    }

    TestInstallation install;
    QTemporaryDir folder;
    std::unique_ptr<ASMarketplace> market;
    ASEnterprise* ent = nullptr;
    std::unique_ptr<ASDBConnection> conn;
};

} // namespace

TEST_P(ASDBConnectionUpdate, ChangesAndNewRecordsFirstThenDeletes) {
    auto svr = open("QVDEMO.CUSTOMER.DATA");
    QVTable& t = *svr->getClientDS();
    set(t, 1, "ename", "改名");
    set(t, 2, "phone", PCVariant::null());
    ASSERT_TRUE(t.locate("customerid", {3}));
    t.deleteRecord();
    t.append();
    t.fieldByName(u"customerid").setValue(100);
    t.fieldByName(u"ecode").setValue("C100");
    t.fieldByName(u"ename").setValue("新客户");
    t.post();

    ASClientDSUpdate::UpdateClientDS(conn.get(), svr.get(), ASUpdateStatus::Modified | ASUpdateStatus::Inserted);
    EXPECT_EQ(customers(), "1:改名:010-88886666~2:江南电子厂:NULL~3:O'Neil Trading:+1-555-0100~100:新客户:NULL");
    EXPECT_EQ(t.changeCount(), 1); // the delete waits for its pass

    ASClientDSUpdate::UpdateClientDS(conn.get(), svr.get(), ASUpdateStatus::Deleted);
    EXPECT_EQ(customers(), "1:改名:010-88886666~2:江南电子厂:NULL~100:新客户:NULL");
    EXPECT_EQ(t.changeCount(), 0);
}

TEST_P(ASDBConnectionUpdate, NullFieldsOfChangedRecordsAreSetExplicitly) {
    conn->ExeSQL("update t_customer set phone = null where customerid = 2");
    auto svr = open("QVDEMO.CUSTOMER.DATA");
    QVTable& t = *svr->getClientDS();
    set(t, 1, "phone", PCVariant::null()); // a value changed to null
    set(t, 2, "ename", "只改名称");        // a null that stays null
    t.append();                            // a new record's nulls are its own
    t.fieldByName(u"customerid").setValue(50);
    t.post();
    // Behind the client's back the null of record 2 became a value: the record's null wins.
    conn->ExeSQL("update t_customer set phone = '1' where customerid = 2");

    const QList<ASStatement> nulls = ASClientDSUpdate::ProcessNullValue(conn.get(), svr.get());
    QStringList ids;
    for (const ASStatement& n : nulls)
        ids << n.params.value(0).toString();
    EXPECT_EQ(ids, QStringList({"1", "2"}));
    ASClientDSUpdate::UpdateClientDS(conn.get(), svr.get());
    EXPECT_EQ(customers(), "1:华北贸易有限公司:NULL~2:只改名称:NULL~3:O'Neil Trading:+1-555-0100~50::NULL");
}

TEST_P(ASDBConnectionUpdate, TheFirstWriteErrorStopsTheUpdateAndEverythingIsReset) {
    auto svr = open("QVDEMO.CUSTOMER.DATA");
    QVTable& t = *svr->getClientDS();
    set(t, 1, "ename", "A");
    set(t, 2, "ename", "B");
    ASSERT_TRUE(t.locate("customerid", {3}));
    t.deleteRecord();
    // Rows gone under the client's records: the first change fails, the next one is not written.
    conn->ExeSQL("delete from t_customer where customerid = 1");
    EXPECT_EQ(errorText([&] { ASClientDSUpdate::UpdateClientDS(conn.get(), svr.get(), ASUpdateStatus::Modified); }),
              "Record not found or changed by another user");
    EXPECT_EQ(customers(), "2:江南电子厂:0571-86661234~3:O'Neil Trading:+1-555-0100");

    // A data set without an update table fails before anything is written.
    auto browse = open("QVDEMO.CUSTOMER.BROWSEDS");
    EXPECT_EQ(errorText([&] { ASClientDSUpdate::UpdateClientDS(conn.get(), browse.get(), ASUpdateStatus::Modified); }),
              "错误属性定义,没有制定更新表名称");

    // Neither the filter nor the error is left behind: every kind is written, the delete too.
    conn->ExeSQL("insert into t_customer (customerid, ecode, ename) values (1, 'C001', 'x')");
    ASClientDSUpdate::UpdateClientDS(conn.get(), svr.get());
    EXPECT_EQ(customers(), "1:A:NULL~2:B:0571-86661234");
}

TEST_P(ASDBConnectionUpdate, NewRecordsTakeTheIdentityTheDatabaseGenerated) {
    conn->ExeSQL(GetParam() == TestEngine::SQLite
                     ? "create table t_note (noteid integer primary key autoincrement, customerid integer, note "
                       "varchar(100))"
                     : "create table t_note (noteid serial primary key, customerid integer, note varchar(100))");
    conn->ExeSQL("insert into t_note (customerid, note) values (1, 'a')");
    conn->ExeSQL("insert into t_note (customerid, note) values (1, 'b')");
    conn->ExeSQL(
        "insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, typecurver, estatus) values "
        "(100, 1, 'NOTES', '备注', ?, '6.1', 1)",
        {"<ATTRIBUTE TYPE=\"DS\"><RETRIEVE><SQL>select noteid, customerid, note from "
         "t_note</SQL><IDCOLS>noteid</IDCOLS>"
         "<UPDATE TABLE=\"t_note\" WHERECOL=\"noteid\"/><COLUMNS><COL CODE=\"noteid\" DBNAME=\"t_note.noteid\" "
         "DATATYPE=\"3\" GENERATED=\"TRUE\"/><COL CODE=\"customerid\" DBNAME=\"t_note.customerid\" DATATYPE=\"3\" "
         "GENERATED=\"FALSE\"/><COL CODE=\"note\" DBNAME=\"t_note.note\" DATATYPE=\"1\" GENERATED=\"FALSE\"/>"
         "</COLUMNS></RETRIEVE></ATTRIBUTE>"});
    auto notes = open("QVDEMO.CUSTOMER.NOTES");
    QVTable& t = *notes->getClientDS();
    t.append();
    t.fieldByName(u"noteid").setValue(-1);
    t.fieldByName(u"customerid").setValue(2);
    t.fieldByName(u"note").setValue("新备注");
    t.post();
    EditDataSetDouble edited("noteid");
    ASBatchContext::of(conn.get()).setEditDataSet(&edited);
    ASClientDSUpdate::UpdateClientDS(conn.get(), notes.get(), ASUpdateStatus::Modified | ASUpdateStatus::Inserted);
    EXPECT_EQ(edited.replaced, QStringList{"noteid:-1->3"});
    EXPECT_EQ(conn->GetValue("select note from t_note where noteid = 3"), "新备注");

    // A data set whose edit data set has no generated column asks for no identity.
    auto customers = open("QVDEMO.CUSTOMER.DATA");
    QVTable& c = *customers->getClientDS();
    c.append();
    c.fieldByName(u"customerid").setValue(7);
    c.post();
    EditDataSetDouble plain("");
    ASBatchContext::of(conn.get()).setEditDataSet(&plain);
    ASClientDSUpdate::UpdateClientDS(conn.get(), customers.get(), ASUpdateStatus::Inserted);
    EXPECT_TRUE(plain.replaced.isEmpty());
    EXPECT_EQ(conn->GetValue("select count(*) from t_customer where customerid = 7"), "1");
    ASBatchContext::of(conn.get()).setEditDataSet(nullptr);
}

// A data set whose WHERECOL is the designer's "UPD" reads its rows and finds a changed one again
// by all its update table's columns that are no date: a row changed behind the client's back is
// not overwritten, and no other row is touched.
TEST_P(ASDBConnectionUpdate, TheDesignersUpdMarkComparesTheUpdateColumns) {
    conn->ExeSQL("update s_attribute set attributedef = replace(attributedef, 'WHERECOL=\"customerid\"', "
                 "'WHERECOL=\"UPD\"') where attributeid = 1");
    auto svr = std::make_unique<ASDataSetSvr>(conn.get(), "QVDEMO.CUSTOMER.DATA");
    ASSERT_EQ(svr->getDataSet()->GetUpdateWhere(), QStringLiteral("UPD"));
    svr->Retrieve();
    QVTable& t = *svr->getClientDS();
    set(t, 1, "ename", "改名");
    ASClientDSUpdate::UpdateClientDS(conn.get(), svr.get(), ASUpdateStatus::Modified);
    EXPECT_EQ(customers(), "1:改名:010-88886666~2:江南电子厂:0571-86661234~3:O'Neil Trading:+1-555-0100");

    set(t, 3, "ename", "覆盖");
    conn->ExeSQL("update t_customer set phone = '1' where customerid = 3");
    EXPECT_EQ(errorText([&] { ASClientDSUpdate::UpdateClientDS(conn.get(), svr.get(), ASUpdateStatus::Modified); }),
              "Record not found or changed by another user");
    EXPECT_EQ(customers(), "1:改名:010-88886666~2:江南电子厂:0571-86661234~3:O'Neil Trading:1");
}

TEST_P(ASDBConnectionUpdate, CopyingQueries) {
    ASQuery target(conn.get()), source(conn.get());
    EXPECT_EQ(errorText([&] { ASClientDSUpdate::CopyADOQuery(&target, &source); }), "数据集没有打开");
    conn->RetrieveDS("select customerid, phone from t_customer where customerid = 1", &target);
    conn->RetrieveDS("select ename, customerid from t_customer where customerid > 1 order by customerid", &source);
    ASClientDSUpdate::CopyADOQuery(&target, &source);
    ASClientDSUpdate::SetQueryUserParams(&target);
    QStringList rows;
    for (target.First(); !target.Eof(); target.Next())
        rows << target.AsString(0) + ':' + (target.Value(1).isNull() ? QStringLiteral("NULL") : target.AsString(1));
    EXPECT_EQ(rows.join('~'), "1:010-88886666~2:NULL~3:NULL");
}

INSTANTIATE_TEST_SUITE_P(Engines, ASDBConnectionUpdate, QV_ENGINES);
