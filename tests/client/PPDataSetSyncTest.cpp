// Two data-set services kept in step over the sample enterprise QVDEMO served in this process
// (SQLite): the directions and the frame around a carried change, and an editable cross table of
// order-line quantities (a row per order, a column per line number, the row total) over the list
// of all order lines.
#include "DataSetTestWorld.h"

#include "client/base/dataset/PPDataSetSyncCrossTable.h"
#include "client/base/dataset/PPDataSetSyncMngr.h"
#include "client/base/kernel/PPException.h"
#include "core/base/PCXML.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace {

// Notes each change it is given as "side:field" or "sideDelete:ID" and copies a changed field's
// value into the same field of the other service's current record.
class ScriptedSync : public PPDataSetSyncMngr {
public:
    using PPDataSetSyncMngr::PPDataSetSyncMngr;
    // The copy goes to the destination, while a change heard from the destination goes to the
    // source. Which of the two handlers runs at all is left to the base manager's direction and
    // active flag.
    void onSourceFieldChange(PPDomainDataSetSvr*, QVField* f) override { carry("source", f, getDestination()); }
    void onDestFieldChange(PPDomainDataSetSvr*, QVField* f) override { carry("dest", f, getSource()); }
    // Deletions are only noted; no record is removed on the other side, so a test that wants both
    // records gone must delete both itself.
    void onSourceDeleteRec(PPDomainDataSetSvr*, const QString& id) override {
        log << QStringLiteral("sourceDelete:") + id;
    }
    void onDestDeleteRec(PPDomainDataSetSvr*, const QString& id) override { log << QStringLiteral("destDelete:") + id; }
    QStringList log;
    std::function<void()> during; // runs before the value is copied

private:
    // The note is taken before the hook runs, so a hook that throws leaves the entry in the log
    // but copies nothing.
    void carry(const char* side, QVField* f, PPDomainDataSetSvr* other) {
        log << QString::fromLatin1(side) + QLatin1Char(':') + f->name();
        if (during)
            during();
        // The value lands in whatever record is current in the other service. No key is compared,
        // so both services must stand on matching records beforehand.
        other->GetDataSet()->setFieldValue(f->name(), f->value());
    }
};

// Every order line of every order, editable.
const char* const allLines =
    "insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, createby, "
    "createtime, modifyby, modifytime, estatus) values (63, 2, 'ALLLINES', '全部明细', '<ATTRIBUTE TYPE=\"DS\" "
    "PROGID=\"PPDOMAINDATASETSVR\"><RETRIEVE><SQL>select orderlineid, orderid, lineno, qty from t_orderline order by "
    "orderlineid</SQL><IDCOLS>orderlineid</IDCOLS><UPDATE TABLE=\"t_orderline\" WHERECOL=\"orderlineid\"/><COLUMNS>"
    "<COL CODE=\"orderlineid\" DBNAME=\"t_orderline.orderlineid\" DATATYPE=\"3\" NAME=\"ID\" GENERATED=\"FALSE\"/>"
    "<COL CODE=\"orderid\" DBNAME=\"t_orderline.orderid\" DATATYPE=\"3\" NAME=\"订单\" GENERATED=\"FALSE\"/>"
    "<COL CODE=\"lineno\" DBNAME=\"t_orderline.lineno\" DATATYPE=\"3\" NAME=\"行号\" GENERATED=\"FALSE\"/>"
    "<COL CODE=\"qty\" DBNAME=\"t_orderline.qty\" DATATYPE=\"6\" NAME=\"数量\" GENERATED=\"FALSE\"/></COLUMNS>"
    "</RETRIEVE></ATTRIBUTE>', '', '6.1', 'admin', '2024-01-02 09:00:00', 'admin', '2024-01-02 09:00:00', 1)";

class SyncWorld : public DataSetWorld {
protected:
    void SetUp() override {
        DataSetWorld::SetUp();
        // The definition is stored before the login, so the session that follows can make services
        // for ALLLINES.
        exec(QString::fromUtf8(allLines));
        login("admin", "admin");
    }
    // A retrieved service whose rows may be changed.
    WatchedDataSetSvr* retrieved(const char* code) {
        WatchedDataSetSvr* s = service(code);
        s->Retrieve();
        // Tests write through these services, and a read-only data set refuses a change with an
        // exception.
        s->SetReadOnly(false);
        return s;
    }
    // The destination made the cross table of the source's order lines.
    std::unique_ptr<PPDataSetSyncCrossTable> crossTable(PPDomainDataSetSvr* destination, PPDomainDataSetSvr* source) {
        const PCXML def(QStringLiteral("<CROSS ROWIDFIELDS='orderid' COLIDFIELDS='lineno' VALUEFIELDS='qty' "
                                       "ROWSORT='orderid' COLSORT='lineno'/>"));
        // The caller owns only the manager. Both services are borrowed, and tests destroy manager
        // and destination in either order.
        return std::make_unique<PPDataSetSyncCrossTable>(source->GetDataSet(), def.DocumentElement(), destination,
                                                         source);
    }
    // Each row of the cross table as "order:line 1,line 2,line 3,total".
    static QStringList cells(PPDomainDataSetSvr* cross) {
        // F0, F1 and F2 hold line numbers 1, 2 and 3, and a line the order lacks gives an empty
        // text, as in "1:100,100,,200". The walk leaves the cursor at the end, so position the
        // table again before editing.
        QStringList out;
        QVTable& t = *cross->GetDataSet()->GetDS();
        for (t.first(); !t.eof(); t.next()) {
            QStringList values;
            for (const char* f : {"F0", "F1", "F2", "qty"})
                values << t.fieldByName(QString::fromLatin1(f)).asString();
            out << t.fieldByName(QStringLiteral("orderid")).asString() + QLatin1Char(':') +
                       values.join(QLatin1Char(','));
        }
        return out;
    }
    // Moves the source to an order's line.
    static void toLine(PPDomainDataSetSvr* lines, int order, int line) {
        // On a match the early return leaves the cursor on that line, which the next setFieldValue
        // then changes. FAIL ends only this helper; the calling test carries on after the failure
        // is recorded.
        QVTable& t = *lines->GetDataSet()->GetDS();
        for (t.first(); !t.eof(); t.next())
            if (t.fieldByName(QStringLiteral("orderid")).asInteger() == order &&
                t.fieldByName(QStringLiteral("lineno")).asInteger() == line)
                return;
        FAIL() << "no line " << line << " of order " << order;
    }
    // Moves the cross table to an order's row and starts editing it, as a grid does.
    static QVTable& editRow(PPDomainDataSetSvr* cross, int order) {
        // The order must have a row, since a search without a match is not reported. The returned
        // reference is the service's own table, not a copy, so it follows every later cursor move.
        QVTable& t = *cross->GetDataSet()->GetDS();
        for (t.first(); !t.eof(); t.next())
            if (t.fieldByName(QStringLiteral("orderid")).asInteger() == order)
                break;
        t.edit();
        return t;
    }
    static QString controls(PPDomainDataSetSvr* s) {
        return s->GetDataSet()->GetDS()->controlsDisabled() ? QStringLiteral("off") : QStringLiteral("on");
    }
};

} // namespace

TEST_F(SyncWorld, EachDirectionCarriesOnlyItsSideAndNothingComesBack) {
    // The source is set to 源 first and the destination to 目 second. With sdSourceToDest the
    // carried 源 is overwritten by 目, leaving "源,目"; with sdDestToSource the 目 is copied back over
    // 源, leaving "目,目". An echo of a copy would show as an extra entry in the log.
    const struct {
        PPDataSetSyncDirection direction;
        bool active;
        const char* log;
        const char* memos; // the first order's memo in the source and the destination afterwards
    } cases[] = {
        {sdNone, true, "", "源,目"},
        {sdSourceToDest, true, "source:memo sourceDelete:1", "源,目"},
        {sdDestToSource, true, "dest:memo destDelete:1", "目,目"},
        {sdBoth, true, "source:memo dest:memo sourceDelete:1 destDelete:1", "目,目"},
        {sdBoth, false, "", "源,目"},
    };
    for (const auto& c : cases) {
        WatchedDataSetSvr* source = retrieved("DATA");
        WatchedDataSetSvr* destination = retrieved("DATA");
        // The destination comes first and the source second, here and in the other managers.
        // Swapping them would still compile, as both are services.
        ScriptedSync sync(destination, source);
        EXPECT_FALSE(sync.getActive());
        EXPECT_EQ(sync.getDirection(), sdNone);
        sync.setDirection(c.direction);
        sync.setActive(c.active);
        source->GetDataSet()->setFieldValue(QStringLiteral("memo"), QStringLiteral("源"));
        destination->GetDataSet()->setFieldValue(QStringLiteral("memo"), QStringLiteral("目"));
        EXPECT_EQ(source->GetDataSet()->getFieldValue(QStringLiteral("memo")).toString() + QLatin1Char(',') +
                      destination->GetDataSet()->getFieldValue(QStringLiteral("memo")).toString(),
                  QString::fromUtf8(c.memos))
            << c.direction << c.active;
        // Each service deletes its own current record, the first order, hence the ID 1 in the log.
        // The memos have to be compared before this.
        source->GetDataSet()->GetDS()->deleteRecord();
        destination->GetDataSet()->GetDS()->deleteRecord();
        EXPECT_EQ(sync.log.join(QLatin1Char(' ')), QString::fromLatin1(c.log)) << c.direction << c.active;
        EXPECT_EQ(sync.getActive(), c.active);
    }

    // The summary manager's own listener takes the place of the first on the source.
    WatchedDataSetSvr* source = retrieved("DATA");
    WatchedDataSetSvr* destination = retrieved("DATA");
    {
        // The inner scope ends the manager's life before the counts below, which shows that its
        // destructor takes its listeners off both services.
        PPDataSetSyncSummary summary(destination, source);
        EXPECT_EQ(source->GetListenerCount(), 1);
        EXPECT_EQ(source->GetListener(0), summary.getSourceListener());
        EXPECT_EQ(destination->GetListenerCount(), 1);
    }
    EXPECT_EQ(source->GetListenerCount(), 0);
    EXPECT_EQ(destination->GetListenerCount(), 0);
}

// The hook runs in the middle of a carried change and disturbs both filters, once returning
// normally and once throwing. The same state must be found afterwards in both runs.
TEST_F(SyncWorld, FiltersControlsAndTheActiveFlagAreRestoredBeforeAnErrorPassesOn) {
    for (const bool fails : {false, true}) {
        WatchedDataSetSvr* source = retrieved("DATA");
        WatchedDataSetSvr* destination = retrieved("DATA");
        // Source and destination start with different filters, none and this one, so a mix-up of
        // the two saved texts would be noticed.
        destination->GetDataSet()->SetFilter(QStringLiteral("orderid > 1"));
        ScriptedSync sync(destination, source);
        sync.setDirection(sdSourceToDest);
        sync.setActive(true);
        QStringList seen;
        sync.during = [&] {
            // The manager is inactive while it carries, which keeps the copied value from being
            // taken for a new change of the other side.
            seen << (sync.getActive() ? QStringLiteral("active") : QStringLiteral("inactive")) << controls(source)
                 << controls(destination);
            // Without these changes a manager that never restores anything would pass. Left in
            // place, the filter would reduce the source's rows from 1, 2, 3 to 3 alone.
            source->GetDataSet()->SetFilter(QStringLiteral("orderid = 3"));
            destination->GetDataSet()->SetFilter(QStringLiteral("orderid = 3"));
            if (fails)
                throw PPException(QStringLiteral("同步出错"), nullptr);
        };
        EXPECT_EQ(errorText([&] { source->GetDataSet()->setFieldValue(QStringLiteral("memo"), QStringLiteral("源")); }),
                  fails ? QStringLiteral("同步出错") : QStringLiteral("<no error>"));
        EXPECT_EQ(seen.join(QLatin1Char(' ')), QStringLiteral("inactive off off")) << fails;
        EXPECT_EQ(source->GetDataSet()->GetFilter(), QString()) << fails;
        // The rows are compared as well as the filter text, because the text could be put back
        // without being applied again.
        EXPECT_EQ(column(source->GetDataSet(), "orderid"), (QStringList{"1", "2", "3"})) << fails;
        EXPECT_EQ(destination->GetDataSet()->GetFilter(), QStringLiteral("orderid > 1")) << fails;
        EXPECT_EQ(column(destination->GetDataSet(), "orderid"), (QStringList{"2", "3"})) << fails;
        EXPECT_EQ(controls(source) + controls(destination), QStringLiteral("onon")) << fails;
        EXPECT_TRUE(sync.getActive()) << fails;
    }
}

TEST_F(SyncWorld, AnEditedCrossTableWritesBackAndItsTotalFollowsBeforeThePost) {
    WatchedDataSetSvr* source = retrieved("ALLLINES");
    WatchedDataSetSvr* cross = service("ALLLINES");
    std::unique_ptr<PPDataSetSyncCrossTable> sync = crossTable(cross, source);
    EXPECT_FALSE(sync->getActive());
    // Building the manager already lays out one row per order, but cells and totals stay empty
    // until ReSynchronize fills them.
    EXPECT_EQ(cells(cross), (QStringList{"1:,,,", "2:,,,", "3:,,,"}));
    sync->setDirection(sdBoth);
    // The refill also switches the manager on; setActive is not called here.
    sync->ReSynchronize(QString());
    EXPECT_TRUE(sync->getActive());
    EXPECT_EQ(cells(cross), (QStringList{"1:100,100,,200", "2:10,,,10", "3:20,5,1,26"}));
    cross->SetReadOnly(false);

    // A cell: its source line at once, the row total at once, the row still being edited (a change
    // coming back from the source would have posted it).
    QVTable& row = editRow(cross, 3);
    row.fieldByName(QStringLiteral("F1")).setValue(7);
    EXPECT_TRUE(row.editing());
    EXPECT_EQ(row.fieldByName(QStringLiteral("qty")).asString(), QStringLiteral("28"));
    EXPECT_EQ(column(source->GetDataSet(), "qty"), (QStringList{"100", "100", "10", "20", "7", "1"}));
    row.post();

    // A total cell reaches nothing.
    editRow(cross, 1).fieldByName(QStringLiteral("qty")).setValue(999);
    // This posts order 1's row, because row refers to the same table that editRow has just moved.
    // The typed 999 stays in the total cell.
    row.post();
    EXPECT_EQ(column(source->GetDataSet(), "qty"), (QStringList{"100", "100", "10", "20", "7", "1"}));

    // A source line reaches its cell and the row total.
    toLine(source, 2, 1);
    // The cross table still stands on order 1, so the manager has to find the row by orderid and
    // the column by lineno. Only order 2's total is worked out again, which is why order 1 keeps
    // 999.
    source->GetDataSet()->setFieldValue(QStringLiteral("qty"), 12);
    EXPECT_EQ(cells(cross), (QStringList{"1:100,100,,999", "2:12,,,12", "3:20,7,1,28"}));
    EXPECT_EQ(column(source->GetDataSet(), "qty"), (QStringList{"100", "100", "12", "20", "7", "1"}));
}

TEST_F(SyncWorld, ReSynchronizeRefillsTheDestinationAndRestoresItWhateverHappens) {
    // The key limits which source lines are loaded. With "orderid = 3" the other orders keep their
    // rows with empty cells and a total of 0; with the malformed key the refill fails and even the
    // totals stay empty. The "?" stands for an error of any text.
    const struct {
        const char* key;
        bool readOnly;
        const char* error; // "" for none
        const char* cells; // "|"-joined rows afterwards
    } cases[] = {
        {"", true, "", "1:100,100,,200|2:10,,,10|3:21,5,1,27"},
        {"", false, "", "1:100,100,,200|2:10,,,10|3:21,5,1,27"},
        {"orderid = 3", true, "", "1:,,,0|2:,,,0|3:21,5,1,27"},
        {"orderid = = 3", true, "?", "1:,,,|2:,,,|3:,,,"},
    };
    for (const auto& c : cases) {
        WatchedDataSetSvr* source = retrieved("ALLLINES");
        toLine(source, 3, 1);
        // Changed before the manager exists, so the 21 can reach the cross table only through the
        // refill: 21 + 5 + 1 = 27.
        source->GetDataSet()->setFieldValue(QStringLiteral("qty"), 21);
        WatchedDataSetSvr* cross = service("ALLLINES");
        std::unique_ptr<PPDataSetSyncCrossTable> sync = crossTable(cross, source);
        // The refill has to write into the table even when it is read-only, and must then put back
        // the flag it found, on the service and on the table beneath it.
        cross->SetReadOnly(c.readOnly);
        const QString error = errorText([&] { sync->ReSynchronize(QString::fromLatin1(c.key)); });
        if (*c.error)
            EXPECT_NE(error, QStringLiteral("<no error>")) << c.key;
        else
            EXPECT_EQ(error, QStringLiteral("<no error>")) << c.key;
        EXPECT_EQ(cells(cross).join(QLatin1Char('|')), QString::fromLatin1(c.cells)) << c.key;
        EXPECT_EQ(cross->GetReadOnly(), c.readOnly) << c.key;
        EXPECT_EQ(cross->GetDataSet()->GetDS()->readOnly(), c.readOnly) << c.key;
        EXPECT_EQ(sync->getKey(), QString::fromLatin1(c.key)) << c.key;
        // The key must not stay behind as the source's filter: all six lines are visible again,
        // also after the malformed key.
        EXPECT_EQ(source->GetDataSet()->GetFilter(), QString()) << c.key;
        EXPECT_EQ(source->GetDataSet()->GetDS()->recordCount(), 6) << c.key;
        EXPECT_EQ(controls(source) + controls(cross), QStringLiteral("onon")) << c.key;
        EXPECT_TRUE(sync->getActive()) << c.key;
    }

    // A source change that the read-only cross table refuses reaches the one who made it, and
    // the manager listens again.
    WatchedDataSetSvr* source = retrieved("ALLLINES");
    WatchedDataSetSvr* cross = service("ALLLINES");
    std::unique_ptr<PPDataSetSyncCrossTable> sync = crossTable(cross, source);
    // Only the refill gets past the read-only flag; a single carried change does not, and its
    // exception travels through the source's setFieldValue to the caller.
    cross->SetReadOnly(true);
    sync->ReSynchronize(QString());
    sync->setDirection(sdSourceToDest);
    toLine(source, 2, 1);
    EXPECT_EQ(errorText([&] { source->GetDataSet()->setFieldValue(QStringLiteral("qty"), 12); }),
              QStringLiteral("Cannot modify a read-only dataset"));
    EXPECT_EQ(controls(source) + controls(cross), QStringLiteral("onon"));
    EXPECT_TRUE(sync->getActive());
}

TEST_F(SyncWorld, TotalsOutliveTheirManagerAndGoWithTheirDestination) {
    WatchedDataSetSvr* source = retrieved("ALLLINES");
    // Held by the test itself so that it can be destroyed at a chosen moment, before its manager.
    auto cross = std::make_unique<WatchedDataSetSvr>(source->GetEntity(), QStringLiteral("ALLLINES"));
    std::unique_ptr<PPDataSetSyncCrossTable> sync = crossTable(cross.get(), source);
    sync->ReSynchronize(QString());
    cross->SetReadOnly(false);
    // An assertion that stops the test, since the total found next is dereferenced. There is one
    // total because VALUEFIELDS names one field.
    ASSERT_EQ(sync->getSummaryFields()->Count(), 1);
    const QPointer<PPDataSetSyncCrossTableSummaryField> first = sync->getSummaryFields()->Find(QStringLiteral("qty"));
    EXPECT_EQ(first->getDataSetSvr(), cross.get());
    // One listener belongs to the manager and one to the total, so one remains after the manager
    // is gone.
    EXPECT_EQ(cross->GetListenerCount(), 2);
    sync.reset();
    EXPECT_EQ(cross->GetListenerCount(), 1);
    QVTable& row = editRow(cross.get(), 1);
    // With no manager left, the total alone reacts: the cell falls from 100 to 1 and the sum is 1
    // + 100 = 101.
    row.fieldByName(QStringLiteral("F0")).setValue(1);
    EXPECT_EQ(row.fieldByName(QStringLiteral("qty")).asString(), QStringLiteral("101"));
    row.post();

    // The cross table made again: the earlier total, whose columns are gone, goes too.
    sync = crossTable(cross.get(), source);
    EXPECT_TRUE(first.isNull());
    // Two listeners again, not three: the earlier total has also taken its listener away.
    EXPECT_EQ(cross->GetListenerCount(), 2);
    sync->ReSynchronize(QString());
    QVTable& again = editRow(cross.get(), 2);
    again.fieldByName(QStringLiteral("F1")).setValue(3);
    EXPECT_EQ(again.fieldByName(QStringLiteral("qty")).asString(), QStringLiteral("13"));
    again.post();

    // The destination frees its totals; the manager may go after it.
    const QPointer<PPDataSetSyncCrossTableSummaryField> second = sync->getSummaryFields()->Find(QStringLiteral("qty"));
    cross.reset();
    EXPECT_TRUE(second.isNull());
    // The manager outlives its destination here and must not touch it while being destroyed, but
    // still has to remove its listener from the surviving source.
    sync.reset();
    EXPECT_EQ(source->GetListenerCount(), 0);
}
