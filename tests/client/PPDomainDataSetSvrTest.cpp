// The client's data-set service over the sample enterprise QVDEMO served in this process:
// retrieval with sub data sets, listeners, rows added, distinct retrieval, prepared conditions,
// the service's formula names and the login's data area (SQLite; one retrieval also on
// PostgreSQL).
#include "DataSetTestWorld.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/market/ASMarketplace.h"
#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/base/dataset/PPDomainDataAreaSvr.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetCFormatColorChangeMonitor.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/QVECTools.h"
#include "client/base/login/PPDomainRightSvr.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/services/PPDomainDataSvr.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataArea.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"

#include <memory>

namespace {

// Notes every event it hears as "event" or "event:field".
class RecordingListener : public PPDataSetEventListener {
public:
    using PPDataSetEventListener::PPDataSetEventListener;
    // The field pointer is null when a change concerns the whole row. note() then writes the bare
    // event name, which is how the expected logs below tell row changes from field changes.
    void beforedataChange(QVField* f) override { note("beforedataChange", f); }
    void dataChange(QVField* f) override {
        note("dataChange", f);
        // The event is logged before the callback runs, so it stands in the log even when the
        // callback throws, as it does in the test of a listener's error.
        if (onChange)
            onChange();
    }
    void afterdataChange(QVField* f) override { note("afterdataChange", f); }
    void beforeRetrieve() override { log << QStringLiteral("beforeRetrieve"); }
    void afterRetrieve() override { log << QStringLiteral("afterRetrieve"); }
    void beforeFieldChange(QVField* f) override { note("beforeFieldChange", f); }
    void afterFieldChange(QVField* f) override { note("afterFieldChange", f); }
    void beforePost() override { log << QStringLiteral("beforePost"); }
    void focusGot() override { log << QStringLiteral("focusGot"); }
    void onNewRecord() override {
        log << QStringLiteral("onNewRecord");
        // Runs while the service is still inside its row operation, which lets a test call back
        // into the service at that moment.
        if (onNew)
            onNew();
    }
    void afternewRecord(const QString& id) override { log << QStringLiteral("afternewRecord:") + id; }
    void PromptButtonClicked(QVField* f, QString& value) override {
        note("prompt", f);
        // Relies on note() having just appended an entry: the offered value is added to that one,
        // giving "prompt:memo=改".
        log.last() += QLatin1Char('=') + value;
        // The value comes by reference, so the added sign is passed on to the listener asked next
        // and shows in its log that the listeners are asked in turn on one shared value.
        value += QLatin1Char('+');
    }

    // The log without the data-change passes, which follow every move of the cursor.
    QStringList withoutDataChanges() const {
        // The match is case-sensitive and covers the three passes with or without a field, such as
        // "afterdataChange:memo". "beforeFieldChange" does not contain the text and stays.
        QStringList out;
        for (const QString& s : log)
            if (!s.contains(QLatin1String("dataChange")))
                out << s;
        return out;
    }
    QStringList log;
    // Both callbacks are empty unless a test sets them, hence the checks before the calls. They
    // capture the test's locals, so they must not outlive that test.
    std::function<void()> onNew;
    std::function<void()> onChange;

private:
    // Gives "dataChange:memo" for a field and plain "dataChange" for null. The name is the one the
    // field itself reports, not the spelling of the caller.
    void note(const char* event, QVField* f) {
        log << QString::fromLatin1(event) + (f ? QLatin1Char(':') + f->name() : QString());
    }
};

} // namespace

// Runs a test once per engine: SetUp starts the world on the engine given as the parameter. The
// plain TEST_F tests below use the SetUp of DataSetWorld instead.
class DataSetEngineWorld : public DataSetWorld, public ::testing::WithParamInterface<TestEngine> {
protected:
    void SetUp() override { start(GetParam()); }
};

// Checks one retrieval end to end on each engine: the order rows, the sub data set of the current
// order, the listener's events and the two written forms of a date condition.
TEST_P(DataSetEngineWorld, TheOrdersComeWithTheLinesOfTheFirst) {
    login("admin", "admin");
    PPDomainDataSetSvr* orders = service("DATA");
    RecordingListener listener(orders, QString());
    orders->Retrieve();
    EXPECT_EQ(column(orders->GetDataSet(), "orderid"), (QStringList{"1", "2", "3"}));
    // The sub data set follows the current row. After a retrieval that is the first order, so the
    // two products expected below are the lines of order 1.
    PCDataSet* lines = orders->GetDataSet()->GetSubDS(QStringLiteral("LINES"));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(column(lines, "product"), (QStringList{QStringLiteral("螺丝 M6"), QStringLiteral("螺母 M6")}));
    EXPECT_EQ(listener.withoutDataChanges(), (QStringList{"beforeRetrieve", "afterRetrieve"}));

    // Date conditions, by the day and to the second, through the engine's own date forms.
    for (const char* value : {"2024-01-12", "2024-01-12 00:00:00"}) {
        // Both forms of the value must find order 2. A comparison of texts would tell "2024-01-12"
        // from "2024-01-12 00:00:00", so the condition has to reach the engine as a date.
        orders->Retrieve(QStringLiteral("<ALIAS><COLSFILTER><COL CODE='orderdate' OP='=' VALUE='%1'/></COLSFILTER>"
                                        "</ALIAS>")
                             .arg(QString::fromLatin1(value)));
        EXPECT_EQ(column(orders->GetDataSet(), "orderid"), QStringList{"2"}) << value;
    }
}

// A TEST_P body runs only for the parameters instantiated here; without this line the test above
// would not run on any engine.
INSTANTIATE_TEST_SUITE_P(Engines, DataSetEngineWorld, QV_ENGINES);

// Follows one edit of two fields through three listeners with different filters, then the prompt
// button, the event switch and the destruction of a service that still has listeners.
TEST_F(DataSetWorld, ListenersHearTheirCaredFieldsInOrder) {
    login("admin", "admin");
    PPDomainDataSetSvr* orders = service("DATA");
    // The cared fields are separated by "~" and matched without regard to blanks or case: " MEMO "
    // hears the changes of memo. Amount is not in the list, so its field changes must be missing
    // from this log.
    RecordingListener caring(orders, QStringLiteral(" MEMO ~ecode"));
    // An empty field list means that all fields are cared for.
    RecordingListener all(orders, QString());
    RecordingListener disabled(orders, QString());
    disabled.setEnabled(false);
    orders->Retrieve();
    orders->SetReadOnly(false);
    // Drops what the retrieval itself logged, so the comparisons below cover the edit alone.
    caring.log.clear();
    all.log.clear();
    PCDataSet* data = orders->GetDataSet();
    data->beginEdit();
    data->setFieldValue(QStringLiteral("memo"), QStringLiteral("改"));
    data->setFieldValue(QStringLiteral("amount"), 9);
    data->endEdit();
    // Each field value is posted at once. Every change of the row reaches every listener in three
    // passes; field changes reach only the caring ones.
    EXPECT_EQ(caring.log.join(QLatin1Char(' ')),
              QStringLiteral("beforedataChange dataChange afterdataChange beforeFieldChange:memo afterFieldChange:memo "
                             "beforedataChange:memo dataChange:memo afterdataChange:memo beforePost beforedataChange "
                             "dataChange afterdataChange beforedataChange dataChange afterdataChange "
                             "beforedataChange:amount dataChange:amount afterdataChange:amount beforePost "
                             "beforedataChange dataChange afterdataChange"));
    // This listener hears the field changes of memo and of amount, while the caring one hears
    // memo's alone. The beforePost after each field shows that the two values are posted
    // separately, not together at endEdit.
    EXPECT_EQ(all.withoutDataChanges().join(QLatin1Char(' ')),
              QStringLiteral("beforeFieldChange:memo afterFieldChange:memo beforePost beforeFieldChange:amount "
                             "afterFieldChange:amount beforePost"));
    EXPECT_TRUE(disabled.log.isEmpty());

    // A column's prompt button: the field's value offered to the caring listeners in turn.
    caring.log.clear();
    all.log.clear();
    // The caring listener was registered first: it notes 改 and adds "+", so the second one notes
    // 改+. Nobody stands before the second listener for amount, which therefore arrives as the
    // plain 9.
    orders->AttendeePrompt(QStringLiteral("memo"));
    orders->AttendeePrompt(QStringLiteral("amount"));
    EXPECT_EQ(caring.log, QStringList{QStringLiteral("prompt:memo=改")});
    EXPECT_EQ(all.log.join(QLatin1Char(' ')), QStringLiteral("prompt:memo=改+ prompt:amount=9"));

    // With the events off only the start of a retrieval is heard.
    all.log.clear();
    // Switched off, the service still tells beforeRetrieve, but not afterRetrieve, nor the field
    // changes and posts of the edit that follows.
    orders->setEventEnabled(false);
    orders->Retrieve();
    data->GetDS()->setReadOnly(false);
    data->beginEdit();
    data->setFieldValue(QStringLiteral("memo"), QStringLiteral("再改"));
    data->endEdit();
    EXPECT_EQ(all.log, QStringList{"beforeRetrieve"});
    orders->setEventEnabled(true);

    // Listeners outlive the service and leave it detached.
    auto own = std::make_unique<WatchedDataSetSvr>(orders->GetEntity(), QStringLiteral("DATA"));
    // One listener lives on the heap and one on the stack, so that both are certain to be
    // destroyed after the service, the first by the explicit reset below and the second at the end
    // of the test.
    auto first = std::make_unique<RecordingListener>(own.get(), QString());
    RecordingListener second(own.get(), QString());
    EXPECT_EQ(own->GetListenerCount(), 2);
    // The service has to clear the pointer its listeners hold to it. A listener keeping the old
    // one would be left with a dangling pointer when its own destructor runs.
    own.reset();
    EXPECT_EQ(first->getDataSetSvr(), nullptr);
    EXPECT_EQ(second.getDataSetSvr(), nullptr);
    first.reset();
}

// Covers where a new row lands, the events it raises, and the busy flag, which has to be released
// after success and after an error alike.
TEST_F(DataSetWorld, RowsAreAddedWhereAskedAndABusyServiceRefuses) {
    login("admin", "admin");
    // With three rows loaded, -1 and 7 lie outside the positions and append, giving record 4.
    // Index 2 puts the new row at record 2, ahead of the old second one: "1,,2,3". Index 0 is
    // taken as the first place, record 1.
    const struct {
        int index;
        int recNo;
        const char* ids; // the orderid column afterwards ("" for the new row)
    } cases[] = {{-1, 4, "1,2,3,"}, {7, 4, "1,2,3,"}, {0, 1, ",1,2,3"}, {2, 2, "1,,2,3"}};
    for (const auto& c : cases) {
        // A fresh service for each case, so that each starts from the same three rows and the
        // record numbers do not depend on earlier inserts.
        WatchedDataSetSvr* orders = service("DATA");
        RecordingListener listener(orders, QString());
        orders->Retrieve();
        orders->SetReadOnly(false);
        listener.log.clear();
        EXPECT_EQ(orders->AddRow(c.index), c.recNo) << c.index;
        EXPECT_EQ(column(orders->GetDataSet(), "orderid").join(QLatin1Char(',')), QString::fromLatin1(c.ids))
            << c.index;
        // The new row is announced before it is posted. The ID handed on afterwards is empty
        // because nothing has filled in orderid yet.
        EXPECT_EQ(listener.withoutDataChanges(), (QStringList{"onNewRecord", "beforePost", "afternewRecord:"}))
            << c.index;
        EXPECT_FALSE(orders->getIsBusy());
    }

    // A read-only data set takes appended rows only.
    WatchedDataSetSvr* orders = service("DATA");
    orders->Retrieve();
    EXPECT_NE(errorText([&] { orders->AddRow(1); }), QStringLiteral("<no error>"));
    // A flag left set by the failed insert would make the next AddRow return -1 instead of 4.
    EXPECT_FALSE(orders->getIsBusy());
    // Three rows were retrieved, so record 4 also shows that the refused insert left no row
    // behind.
    EXPECT_EQ(orders->AddRow(-1), 4);

    // Busy: refused from outside and from a listener inside a row operation.
    orders->setIsBusy(true);
    // Refusal for being busy is told by the result -1, not by an exception as on the read-only
    // insert above.
    EXPECT_EQ(orders->AddRow(-1), -1);
    orders->setIsBusy(false);
    RecordingListener nested(orders, QString());
    // Starts at 0, a value AddRow does not give here, so that the -1 expected below proves that
    // the callback really ran.
    int inner = 0;
    nested.onNew = [&] { inner = orders->AddRow(-1); };
    // The outer call has set the busy flag by the time onNewRecord is heard. The inner call is
    // therefore refused while the outer one completes as record 5.
    EXPECT_EQ(orders->AddRow(-1), 5);
    EXPECT_EQ(inner, -1);
    // Three retrieved rows and two appended ones; the refused calls added nothing.
    EXPECT_EQ(orders->GetDataSet()->GetDS()->recordCount(), 5);
}

// An exception thrown by a listener must pass through the retrieval to its caller without leaving
// the controls disabled.
TEST_F(DataSetWorld, AListenersErrorAtTheEndOfARetrievalReachesTheCaller) {
    login("admin", "admin");
    WatchedDataSetSvr* orders = service("DATA");
    RecordingListener failing(orders, QString());
    // The change held back while the rows were loaded is told as the controls come on again.
    failing.onChange = [] { throw PPException(QStringLiteral("听者出错"), nullptr); };
    EXPECT_EQ(errorText([&] { orders->Retrieve(); }), QStringLiteral("听者出错"));
    // The second way of retrieving has the same duty. That it gets as far as the listener also
    // shows that the first failure did not block the service.
    EXPECT_EQ(errorText([&] { orders->RetrieveByIDs(QStringLiteral("1~2")); }), QStringLiteral("听者出错"));
    // The controls are on again: the next change is heard at once.
    failing.onChange = nullptr;
    // Cleared so that the event looked for below can come from the edit alone, not from the failed
    // retrievals.
    failing.log.clear();
    orders->SetReadOnly(false);
    orders->GetDataSet()->setFieldValue(QStringLiteral("memo"), QStringLiteral("改"));
    // Had the exception skipped the enabling of the controls, this change would still be held back
    // and missing from the log.
    EXPECT_TRUE(failing.log.contains(QStringLiteral("dataChange:memo")))
        << failing.log.join(QLatin1Char(' ')).toStdString();
}

TEST_F(DataSetWorld, ADataSetWithoutKeyColumnsRefusesNewRows) {
    // Takes the key column out of the definition with attribute ID 5, the order lines. It has to
    // happen before the service is made, so that the service works with the changed definition.
    exec(QStringLiteral("update s_attribute set attributedef = replace(attributedef, "
                        "'<IDCOLS>orderlineid</IDCOLS>', '') where attributeid = 5"));
    login("admin", "admin");
    WatchedDataSetSvr* lines = service("LINES");
    // The lines are retrieved here on their own, without a parent order to supply the ID, so the
    // orderid parameter is given by hand. Order 1 has the two lines counted below.
    lines->GetDataSet()->GetParams()->SetParams(QStringLiteral("orderid"), QStringLiteral("1"));
    lines->Retrieve();
    lines->SetReadOnly(false);
    RecordingListener listener(lines, QString());
    // Even an append is refused, although -1 is the position that a read-only data set accepts.
    // The missing key is a separate condition.
    EXPECT_EQ(errorText([&] { lines->AddRow(-1); }),
              QStringLiteral("(*必须指定数据集的主键才能插入行*)QVDEMO.ORDER.LINES"));
    EXPECT_EQ(lines->GetDataSet()->GetDS()->recordCount(), 2);
    EXPECT_FALSE(lines->getIsBusy());
    // The refusal comes before the listeners are told of a new row, so none of them starts to fill
    // in a row that will not exist.
    EXPECT_FALSE(listener.log.contains(QStringLiteral("onNewRecord")));
}

// A distinct retrieval leaves SYS_GROUPBY in what the service sends. Retrieval by IDs keeps
// sending it, and a full Retrieve drops it again.
TEST_F(DataSetWorld, DistinctRetrievalKeepsItsGroupingUntilTheNextFullRetrieval) {
    login("admin", "admin");
    WatchedDataSetSvr* orders = service("DATA");
    orders->Retrieve();
    // Reads the grouping out of the parameters last sent to the server instead of those the data
    // set holds. A parameter that is absent reads as an empty text.
    const auto groupBy = [&] {
        PCDataSetParams sent(orders->GetDataSet());
        sent.SetParamsStr(orders->sent.last());
        return sent.GetParams(QStringLiteral("SYS_GROUPBY"));
    };
    QVTable distinct;
    // The distinct rows go into a table of the caller's own. The three orders belong to three
    // different customers, hence three rows.
    orders->distRetrieve(orders->GetDataSet(), QStringLiteral("customerid"), QStringLiteral("customerid"), &distinct);
    EXPECT_EQ(groupBy(), QStringLiteral("customerid"));
    EXPECT_EQ(distinct.recordCount(), 3);
    orders->RetrieveByIDs(QStringLiteral("1~2"));
    EXPECT_EQ(groupBy(), QStringLiteral("customerid"));
    orders->Retrieve();
    EXPECT_EQ(groupBy(), QString());

    // A sub data set: its parameters from the first SUBDS node, over the current order.
    orders->GetDataSet()->GoToID(QStringLiteral("1"));
    QVTable products;
    orders->distRetrieve(orders->GetDataSet()->GetSubDS(QStringLiteral("LINES")), QStringLiteral("product"),
                         QStringLiteral("product"), &products);
    // The cursor was put on order 1, whose two lines carry different products. On another current
    // order the count could differ.
    EXPECT_EQ(products.recordCount(), 2);
}

// Follows conditions with braces and shown texts from the stored alias to the SQL text and to the
// rows, and checks that preparing them leaves the stored alias as it was.
TEST_F(DataSetWorld, ConditionRowsArePreparedOnACopyAndReachTheStatement) {
    login("admin", "admin");
    WatchedDataSetSvr* orders = service("DATA");
    orders->Retrieve();
    // {amount} in the alias is taken from the current row. On order 2 it is 850, the number looked
    // for in the statement below.
    orders->GetDataSet()->GoToID(QStringLiteral("2"));
    PCDataSetParams* params = orders->GetDataSet()->GetParams();
    // Reads as: number like SO2024, and either amount at least {amount} or status as named. The KH
    // element is the bracketed group, and LOGICOP stands on the row before the join. The blanks
    // around %1 are deliberate: the name must still be found in the status list.
    const QString alias = QStringLiteral("<ALIAS CODE='Q'><PARAMS><PARAM CODE='orderid' VALUE=''/></PARAMS><COLSFILTER>"
                                         "<COL CODE='ecode' OP='LIKE' VALUE='SO2024' LOGICOP=' AND '/>"
                                         "<KH><COL CODE='amount' OP='&gt;=' VALUE='{amount}' LOGICOP=' OR '/>"
                                         "<COL CODE='estatus' OP='=' VALUE=' %1 '/></KH></COLSFILTER></ALIAS>");
    // Looks up the shown name of status 1 instead of spelling it out. The condition holds this
    // name, while the statement must hold the stored 1.
    const QString stateName = PCStringList(PCTools::StatusNameList()).Values(QStringLiteral("1"));
    params->SetParamsStrRetrieve(alias.arg(stateName));
    // Gives the statement for the parameters as text. LIKE has put its value between percent
    // signs, and the status is compared with the number behind the name.
    const QString sql = orders->TestParams(params);
    EXPECT_TRUE(sql.contains(QStringLiteral("t_order.ecode LIKE '%SO2024%'"))) << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("t_order.amount >= 850"))) << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("t_order.estatus = 1"))) << sql.toStdString();
    // The stored rows keep the braces and the shown text.
    EXPECT_TRUE(params->GetParamsStr().contains(QStringLiteral("{amount}")));
    EXPECT_TRUE(params->GetParamsStr().contains(stateName));

    // The cursor is still on order 2, so the limit is 850 again. Order 2 meets it by its amount;
    // order 3, with a smaller amount, comes in through its status.
    orders->Retrieve();
    EXPECT_EQ(column(orders->GetDataSet(), "orderid"), (QStringList{"2", "3"}));
    EXPECT_TRUE(params->GetParamsStr().contains(QStringLiteral("{amount}")));

    // A value a user typed runs nothing on the server.
    params->SetParamsStrRetrieve(QStringLiteral("<ALIAS><COLSFILTER><COL CODE='ecode' OP='=' "
                                                "VALUE=\"{DBSQLVALUE('select 1')}\"/></COLSFILTER></ALIAS>"));
    EXPECT_TRUE(
        errorText([&] { orders->Retrieve(); }).contains(QStringLiteral("条件值中不能使用服务器函数:DBSQLVALUE")));

    // A value that is no entry of the column's list refuses the retrieval.
    params->SetParamsStrRetrieve(QStringLiteral("<ALIAS><COLSFILTER><COL CODE='estatus' OP='=' VALUE='nope'/>"
                                                "</COLSFILTER></ALIAS>"));
    // Compares the whole message, which names the value that was typed.
    EXPECT_EQ(errorText([&] { orders->Retrieve(); }), QStringLiteral("nope不是合法的列值"));
}

// Calls the preparation of condition rows directly on small groups, without a retrieval, and reads
// the VALUE attributes back from the same nodes.
TEST_F(DataSetWorld, ColumnConditionsTakeTheStoredValuesOfTheirColumns) {
    // Value lists of two columns in the entity's record definition.
    exec(QStringLiteral("update s_attribute set attributedef = replace(attributedef, '</RETRIEVE><TABLES', "
                        "'</RETRIEVE><FIELDSEXP><MEMO EXPRESSION=\"TRUE=Y~FALSE=N\"/><ECODE EXPRESSION=\"A=甲~B=乙\"/>"
                        "</FIELDSEXP><TABLES') where attributeid = 4"));
    login("admin", "admin");
    PPDomainDataSetSvr* orders = service("DATA");
    const QString stateName = PCStringList(PCTools::StatusNameList()).Values(QStringLiteral("1"));
    // A row with an empty value ends the work on its own group: after it {1+1} stays as written.
    // Inside KH this ends the inner group alone, so the {2+2} behind it still becomes 4. The two
    // added lists run in opposite directions: "true" is turned into the Y to the right of the sign
    // in TRUE=Y, but 乙 into the B to its left in B=乙.
    const struct {
        const char* rows;
        const char* prepared; // the VALUE attributes afterwards, "|"-joined, or the error
    } cases[] = {
        {"<COL CODE='estatus' VALUE=' %1 '/>", "1"},
        {"<COL CODE='ESTATUS' VALUE='%1'/>", "1"},
        {"<COL CODE='memo' VALUE='true'/>", "Y"},
        {"<COL CODE='ecode' VALUE=' 乙 '/>", "B"},
        {"<COL CODE='amount' VALUE='{1+1}'/>", "2"},
        {"<COL CODE='ecode' VALUE=''/><COL CODE='amount' VALUE='{1+1}'/>", "|{1+1}"},
        {"<KH><COL CODE='ecode' VALUE=''/><COL CODE='amount' VALUE='{1+1}'/></KH><COL CODE='amount' VALUE='{2+2}'/>",
         "|{1+1}|4"},
        {"<COL CODE='ecode' VALUE='丙'/>", "丙不是合法的列值"},
    };
    for (const auto& c : cases) {
        // The status name is put in for %1. In rows without that mark QString::arg changes
        // nothing, so one call serves all cases.
        PCXML group(QStringLiteral("<COLSFILTER>") + QString::fromUtf8(c.rows).arg(stateName) +
                    QStringLiteral("</COLSFILTER>"));
        EXPECT_EQ(valueOrError([&] {
                      // Changes the nodes in place and is given the COLSFILTER element itself, so
                      // the results are read from the group afterwards and not from an answer.
                      orders->ReplaceColParamValue(group.DocumentElement());
                      QStringList values;
                      // A std::function captured by reference, so that the lambda can call itself.
                      // It goes down into elements other than COL, which brings the rows inside KH
                      // into the list in document order.
                      const std::function<void(const XMLNode&)> walk = [&](const XMLNode& node) {
                          for (XMLNode n = node.FirstChild(); n; n = n.NextSibling()) {
                              if (n.NodeName() == QLatin1String("COL"))
                                  values << n.Attributes(QStringLiteral("VALUE"));
                              else
                                  walk(n);
                          }
                      };
                      walk(group.DocumentElement());
                      return values.join(QLatin1Char('|'));
                  }),
                  QString::fromUtf8(c.prepared))
            << c.rows;
    }
}

// Compares the two functions whose names differ in the first letter alone. They agree on the
// replaced text, but not on the message for a brace left open.
TEST_F(DataSetWorld, BracesAreReplacedOnceFromLeftToRight) {
    login("admin", "admin");
    PPDomainDataSetSvr* orders = service("DATA");
    orders->Retrieve();
    orders->SetReadOnly(false);
    orders->GetDataSet()->beginEdit();
    // Gives the field a value that looks like an expression. If {memo} were replaced and the
    // result scanned again, "{1+1}" would turn into 2.
    orders->GetDataSet()->setFieldValue(QStringLiteral("memo"), QStringLiteral("{1+1}"));
    orders->GetDataSet()->endEdit();
    const struct {
        // The position in the messages counts from 1. In 中{abc the brace is the second character,
        // so the first function says 2. The second counts 中 as two bytes and says 3. With the
        // single-byte x before the brace both say 2.
        const char* text;
        const char* chars; // ReplaceSysValue, or its message
        const char* bytes; // replaceSysValue, or its message
    } cases[] = {
        {"a{1+1}b", "a2b", "a2b"},
        {"{1+1}{2+2}", "24", "24"},
        {"no}brace", "no}brace", "no}brace"},
        {"x{memo}y", "x{1+1}y", "x{1+1}y"}, // an inserted value is not scanned again
        {"x{abc", "SQL 表达式没有关闭位置在2 内容是:x{abc", "表达式没有关闭位置在2 内容是:x{abc"},
        {"中{abc", "SQL 表达式没有关闭位置在2 内容是:中{abc", "表达式没有关闭位置在3 内容是:中{abc"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(valueOrError([&] { return orders->ReplaceSysValue(text); }), QString::fromUtf8(c.chars)) << c.text;
        EXPECT_EQ(valueOrError([&] { return orders->replaceSysValue(text); }), QString::fromUtf8(c.bytes)) << c.text;
    }
}

// Covers the names that the service answers in formulas: its paths, attribute IDs, sums and lists
// over the selection, and the refusal of an unknown name.
TEST_F(DataSetWorld, TheServiceAnswersItsOwnNames) {
    login("admin", "admin");
    WatchedDataSetSvr* orders = service("DATA");
    orders->Retrieve();
    orders->AliasPath = QStringLiteral("A/P");
    orders->FormatPath = QStringLiteral("F/P");
    // The selection is the one the service's current format reports.
    auto* format = new WatchingFormat(orders);
    // Deliberately out of row order: the list of customers below has to follow the selection,
    // giving '1';'3';'2'.
    format->selected = QStringLiteral("1~3~2");
    orders->SetCurFormat(format);
    // The cases share one service and their order matters. The number expected for ecode is not
    // that of the first order, so it depends on the cursor having been moved by the selection
    // cases before it. In SELECTEDVALUES the second argument is the separator, the third puts
    // quotes around the values and the fourth drops repeated ones, so that the three states come
    // out as "7,1".
    const struct {
        const char* formula;
        const char* value; // or the error message
    } cases[] = {
        {"_dsaliaspath", "A/P"},
        {"_DSFORMATPATH", "F/P"},
        {"_ATTID('EDIT')", "7"},
        {"_ATTID('QVDEMO.ORDER.LINES')", "5"},
        {"SELECTEDSUM('amount')", "1110"},
        {"SELECTEDVALUES('memo')", "首单,加急"},
        {"SELECTEDVALUES('customerid', ';', true)", "'1';'3';'2'"},
        {"SELECTEDVALUES('estatus', ',', false, true)", "7,1"},
        {"SELECTEDVALUES('')", ""},
        {"ecode", "SO202401-0002"}, // the data set's field is asked first
        {"GETBLOBLEFIELDCONTENT('x')", "错误表达式:GETBLOBLEFIELDCONTENT('x')GETBLOBLEFIELDCONTENT参数数量不合法"},
        {"GETGRAPHFIELDCONTENT('x')", "错误表达式:GETGRAPHFIELDCONTENT('x')GETGRAPHFIELDCONTENT参数数量不合法"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(valueOrError([&] { return VariantToStr(orders->GetValues(QString::fromUtf8(c.formula))); }),
                  QString::fromUtf8(c.value))
            << c.formula;
    // Without a current format no row is selected.
    orders->SetCurFormat(nullptr);
    // An empty selection gives a sum of 0 but an empty text for the list of values.
    EXPECT_EQ(VariantToStr(orders->GetValues(QStringLiteral("SELECTEDSUM('amount')"))), QStringLiteral("0"));
    EXPECT_EQ(VariantToStr(orders->GetValues(QStringLiteral("SELECTEDVALUES('memo')"))), QString());
    PCVariantArray none;
    // Starts as true, so the check below passes only if the service itself sets it to false for a
    // name it does not know.
    bool handled = true;
    orders->GetValueOfToken(QStringLiteral("NOSUCHNAME"), none, handled);
    EXPECT_FALSE(handled);
}

namespace {

// A format that notes the recolouring it is asked for.
class RecolouredFormat : public PPDataSetCFormat {
public:
    using PPDataSetCFormat::PPDataSetCFormat;
    // A null field asks for the whole row and is noted as "row"; otherwise the name of the field
    // is noted.
    void updateCellColor(QVField* f) override { log << (f ? f->name() : QStringLiteral("row")); }
    void updateCellColorByRetrieve() override { log << QStringLiteral("all"); }
    QStringList log;
};

} // namespace

// The monitor turns what it hears from the service into recolouring calls, and these have to stop
// when the format is no longer the current one.
TEST_F(DataSetWorld, TheColourMonitorRecoloursTheServicesCurrentFormat) {
    login("admin", "admin");
    WatchedDataSetSvr* orders = service("DATA");
    orders->Retrieve(); // no format yet: nothing to recolour
    // The format's own monitor, made with it, hears the service.
    auto* format = new RecolouredFormat(orders);
    // An assertion that ends the test: without a monitor the sequence compared below could not
    // arise.
    ASSERT_NE(format->GetColorMonitor(), nullptr);
    orders->SetCurFormat(format);
    orders->Retrieve();
    orders->SetReadOnly(false);
    orders->GetDataSet()->setFieldValue(QStringLiteral("amount"), 5);
    orders->GetDataSet()->GetDS()->deleteRecord();
    // Taking the format out of use does not destroy it. It still belongs to the service, which is
    // why its log can be read after the next retrieval.
    orders->SetCurFormat(nullptr);
    orders->Retrieve();
    // The retrieval, each change of the row (the field's, the post's, the move after the delete)
    // and the delete; nothing once the format is no longer the current one.
    EXPECT_EQ(format->log.join(QLatin1Char(' ')), QStringLiteral("all row row amount row all row"));
}

// Checks which calls the service passes on to its current format, with what answers and in what
// order, and that the format hears a change of the rows ahead of the listeners.
TEST_F(DataSetWorld, TheServiceShowsItsRowsThroughItsCurrentFormat) {
    login("admin", "admin");
    WatchedDataSetSvr* orders = service("DATA");
    RecordingListener listener(orders, QString());
    auto* format = new WatchingFormat(orders);
    // The order of the columns matters: ecode is the first one, and it is the column that AddRow
    // makes active in the expected calls below.
    format->GetColumnList()->Add(QStringLiteral("ecode"));
    format->GetColumnList()->Add(QStringLiteral("memo"));
    // A format of the service that is not the current one hears nothing.
    orders->Retrieve();
    orders->SetReadOnly(false);
    // Without a current format the answer is empty, and the empty log on the next line shows that
    // the format was not asked.
    EXPECT_EQ(orders->GetSelectedRecNo(), QString());
    EXPECT_TRUE(format->log.isEmpty());
    orders->SetCurFormat(format);
    // The format now also writes its data-change calls into the listener's log. The two sequences
    // thus stand in one list, where their order can be compared.
    format->echo = &listener.log;
    listener.log.clear();

    // The cases build on each other and must keep their order. RetrieveByIDs leaves two rows, so
    // AddRow answers 3; the selection set by one case is read by the next; clearRecords empties
    // the rows for the last three.
    const struct {
        const char* call;
        // Calls without a result are joined to an empty QString by the comma operator, so that one
        // function type fits all cases.
        std::function<QString()> run; // its answer
        const char* answer;
        const char* heard; // by the format, its data-change calls aside
    } cases[] = {
        {"Retrieve", [&] { return orders->Retrieve(), QString(); }, "",
         "DisableControls DataContentChange EnableControls"},
        {"RetrieveByIDs", [&] { return orders->RetrieveByIDs(QStringLiteral("1~3")), QString(); }, "",
         "DisableControls DataContentChange EnableControls"},
        {"AddRow", [&] { return QString::number(orders->AddRow(-1)); }, "3",
         "DisableControls AcceptText DisableControls EnableControls DisableControls EnableControls FreshData:true "
         "SetActiveColName:ecode EnableControls"},
        {"GetSelectedRecNo", [&] { return orders->GetSelectedRecNo(); }, "", "GetSelectedRecNo"},
        {"SetSelectedRecNo", [&] { return orders->SetSelectedRecNo(QStringLiteral("1~2")), QString(); }, "",
         "SetSelectedRecNo:1~2 FreshData:false"},
        {"GetSelectedRecNo", [&] { return orders->GetSelectedRecNo(); }, "1~2", "GetSelectedRecNo"},
        {"GetSelectedIDs", [&] { return orders->GetSelectedIDs(); }, "3~1", "GetSelectedIDs"},
        {"GetSelectedValues", [&] { return orders->GetSelectedValues(QStringLiteral("ecode")); }, "ecode",
         "GetSelectedValues:ecode"},
        {"FreshData", [&] { return orders->FreshData(true), QString(); }, "", "FreshData:true"},
        {"SetActiveColName", [&] { return orders->SetActiveColName(QStringLiteral("memo")), QString(); }, "",
         "SetActiveColName:memo"},
        {"GetActiveColName", [&] { return orders->GetActiveColName(); }, "memo", ""},
        {"SetFocus", [&] { return orders->SetFocus(), QString(); }, "", "SetFocus:true"},
        {"GetFocused", [&] { return QString::number(orders->GetFocused()); }, "0", ""},
        {"field", [&] { return orders->GetDataSet()->setFieldValue(QStringLiteral("amount"), 5), QString(); }, "", ""},
        {"clearRecords", [&] { return orders->clearRecords(), QString(); }, "", ""},
        // Without rows the selection is empty and the format is not asked.
        {"GetSelectedRecNo", [&] { return orders->GetSelectedRecNo(); }, "", ""},
        {"GetSelectedIDs", [&] { return orders->GetSelectedIDs(); }, "", ""},
        {"SetSelectedRecNo", [&] { return orders->SetSelectedRecNo(QStringLiteral("1")), QString(); }, "", ""},
    };
    for (const auto& c : cases) {
        // The format's log is cleared before each call and the listener's at the end of the round,
        // so that both hold the events of one case when they are compared.
        format->log.clear();
        EXPECT_EQ(valueOrError(c.run), QString::fromLatin1(c.answer)) << c.call;
        EXPECT_EQ(format->withoutDataChanges().join(QLatin1Char(' ')), QString::fromLatin1(c.heard)) << c.call;
        // The format hears each change of the rows, just before the listeners do.
        int changes = 0;
        for (qsizetype i = 0; i < listener.log.size(); ++i) {
            const QString& event = listener.log[i];
            // Each change comes in three passes; counting the first of them counts the change
            // once.
            if (!event.startsWith(QLatin1String("beforedataChange")))
                continue;
            ++changes;
            // The text "beforedataChange" has 16 characters, so mid(16) keeps just the field part,
            // such as ":amount". The entry before it must be the format's DataChange for the same
            // field, and i > 0 guards the first entry.
            EXPECT_TRUE(i > 0 && listener.log[i - 1] == QStringLiteral("DataChange") + event.mid(16)) << c.call;
        }
        // The calls removed by withoutDataChanges are the data-change calls. Equal counts rule out
        // a call to the format that had no listener event beside it.
        EXPECT_EQ(changes, format->log.size() - format->withoutDataChanges().size()) << c.call;
        listener.log.clear();
    }

    // With the focus in the format a new row gives it back after each step of the insert.
    orders->Retrieve();
    // Makes the format report the focus. The AddRow among the cases ran without it and shows no
    // SetFocus call in its expected sequence.
    format->focused = true;
    format->log.clear();
    listener.log.clear();
    orders->AddRow(-1);
    EXPECT_EQ(format->log.filter(QStringLiteral("SetFocus")), (QStringList{"SetFocus:true", "SetFocus:true"}));
    // The listeners are told once for each of the two times the focus is given back.
    EXPECT_EQ(listener.log.filter(QStringLiteral("focusGot")).size(), 2);
    EXPECT_EQ(orders->GetFocused(), true);
}

// Covers ownership in both directions: a format deleted first leaves its service, and a service
// destroyed first takes its formats with it.
TEST_F(DataSetWorld, AFormatBelongsToItsServiceAndLeavesItWhenDestroyedFirst) {
    login("admin", "admin");
    WatchedDataSetSvr* orders = service("DATA");
    // Made with new and not deleted at the end: the service it is constructed with takes it over.
    auto* first = new WatchingFormat(orders);
    new WatchingFormat(orders);
    EXPECT_EQ(orders->GetFormatCount(), 2);
    orders->SetCurFormat(first);
    // The destructor has to take the format out of the service's list and also clear the current
    // format. A pointer left in either place would be used by the calls that follow.
    delete first;
    EXPECT_EQ(orders->GetFormat(), nullptr);
    EXPECT_EQ(orders->GetFormatCount(), 1);
    orders->Retrieve(); // nothing left behind to call
    orders->AddRow(-1);

    // Only one of the service's own formats shows its rows.
    WatchedDataSetSvr* other = service("DATA");
    auto* foreign = new WatchingFormat(other);
    EXPECT_EQ(errorText([&] { orders->SetCurFormat(foreign); }), QStringLiteral("没有发现指定的对象"));
    // The refused format did not become the current one.
    EXPECT_EQ(orders->GetFormat(), nullptr);
    // A format may also be made without a service; constructing and destroying it must work with
    // the null pointer.
    WatchingFormat alone(nullptr);

    // The service destroys the formats it still holds, the current one too; a colour monitor
    // outlives it, detached.
    auto own = std::make_unique<WatchedDataSetSvr>(orders->GetEntity(), QStringLiteral("DATA"));
    bool currentGone = false;
    bool otherGone = false;
    // The format reports its destruction through the flag whose address it is given.
    auto* current = new WatchingFormat(own.get(), &currentGone);
    new WatchingFormat(own.get(), &otherGone);
    own->SetCurFormat(current);
    PPDataSetCFormatColorChangeMonitor monitor(own.get(), QString());
    own->Retrieve();
    // Has to happen here and not at the end of the scope. The flags were declared after the
    // service and would be gone before it, while the destructors of the formats still write to
    // them.
    own.reset();
    EXPECT_TRUE(currentGone);
    EXPECT_TRUE(otherGone);
    EXPECT_EQ(monitor.getDataSetSvr(), nullptr);
}

namespace {

// The record service with its calls to the server noted.
class WatchedDataSvr : public PPDomainDataSvr {
public:
    using PPDomainDataSvr::PPDomainDataSvr;
    // The calls that went on to the server, in order. An empty list means that the client refused
    // by itself.
    QStringList calls;

protected:
    bool ServerCanChangeRec(const QString& dataERI, const QString& ids) override {
        calls << QStringLiteral("CanChangeRec:") + dataERI + QLatin1Char(':') + ids;
        return PPDomainDataSvr::ServerCanChangeRec(dataERI, ids);
    }
    // The action is passed on but not noted; the expected texts hold the data set and the IDs
    // alone.
    void ServerDeleteRec(const QString& dataERI, const QString& action, const QString& ids) override {
        calls << QStringLiteral("DeleteRec:") + dataERI + QLatin1Char(':') + ids;
        PPDomainDataSvr::ServerDeleteRec(dataERI, action, ids);
    }
};

// zhangsan's data area: orders read when their number is SO202401-0002 or -0003, written when
// their amount is below 500.
const char* kSalesArea =
    "<DATAAREA CODE=\"ALL\" NAME=\"全部数据\"><ORDER>"
    "<READ TYPE=\" 2 \"><COLSFILTER><COL CODE=\"ecode\" OP=\"&gt;\" VALUE=\"SO202401-0001\"/>"
    "<COL CODE=\"nosuchcol\" OP=\"=\" VALUE=\"1\"/></COLSFILTER></READ>"
    "<WRITE TYPE=\"2\"><COLSFILTER><COL CODE=\"amount\" OP=\"&lt;\" VALUE=\"500\"/></COLSFILTER></WRITE>"
    "</ORDER></DATAAREA>";

} // namespace

// Gives data area 1 the restriction above before any test logs in, so that the login of zhangsan
// finds it in place. Tests may replace it again before their own login.
class DataAreaWorld : public DataSetWorld, public ::testing::WithParamInterface<TestEngine> {
protected:
    void SetUp() override {
        start(GetParam());
        // start() may skip the test, for instance when the engine is not available; the update
        // below must then not run.
        if (IsSkipped())
            return;
        // The definition stands between single quotes in the statement. It may hold double quotes
        // freely, but a single quote in it would end the SQL text early.
        exec(QStringLiteral("update s_dataarea set dataareadef = '%1' where dataareaid = 1")
                 .arg(QString::fromUtf8(kSalesArea)));
    }
    // The cast gives null when the service is missing or of another class, which is why the first
    // test asserts on it before use.
    PPDomainDataAreaSvr* area() const { return qobject_cast<PPDomainDataAreaSvr*>(pp->DataAreaSvr); }
};

// Applies areas with different TYPE values to fresh parameters and watches the filter set
// beforehand, without a service or a retrieval.
TEST_F(DataSetWorld, TheTypeOfADataAreaElementDecidesTheRestriction) {
    login("admin", "admin");
    PCDataSet data(market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))
                       ->GetEntity(QStringLiteral("ORDER"))
                       ->GetAttDefByCode(QStringLiteral("DATA")));
    // Type 0 replaces the filter by a condition that no row meets, blanks around the number being
    // ignored. Types 1 and 7 and an empty one leave the filter alone, and a text that is no number
    // raises an error.
    const struct {
        const char* type;
        const char* filter; // the alias's filter afterwards, or the error
    } cases[] = {
        {" 0 ", " 1 =0 "}, {"1", "mine"}, {"", "mine"}, {"7", "mine"}, {"x", "'x' is not a valid integer value"}};
    for (const auto& c : cases) {
        PCDataSetParams params(&data);
        // Called for its effect, with the result unused: the ALIAS node has to be there before the
        // filter is set.
        params.Document()->GetNodeByPath(QStringLiteral("ALIAS"));
        params.SetFilter(QStringLiteral("mine"));
        const PCDataArea area(
            QStringLiteral("<DATAAREA><ORDER><READ TYPE='%1'/></ORDER></DATAAREA>").arg(QString::fromLatin1(c.type)));
        EXPECT_EQ(valueOrError([&] {
                      // The entity is given in lower case and must still find the ORDER element.
                      // The flag false asks for READ; true would ask for WRITE.
                      area.Apply(QStringLiteral("order"), false, &params);
                      return params.GetFilter();
                  }),
                  QString::fromLatin1(c.filter))
            << c.type;
    }
    // No element, no definition at all, or no WRITE: nothing to restrict.
    EXPECT_FALSE(PCDataArea(QString()).HasRestriction(QStringLiteral("ORDER"), false));
    // The READ element of type 0 must not count as a restriction on writing.
    EXPECT_FALSE(PCDataArea(QStringLiteral("<DATAAREA><ORDER><READ TYPE='0'/></ORDER></DATAAREA>"))
                     .HasRestriction(QStringLiteral("ORDER"), true));
}

TEST_P(DataAreaWorld, TheLoginReadsOnlyItsRowsAndChangesOnlyItsWritableOnes) {
    login("zhangsan", "1234");
    ASSERT_NE(area(), nullptr);
    WatchedDataSetSvr* orders = service("DATA");
    orders->Retrieve();
    EXPECT_EQ(column(orders->GetDataSet(), "orderid"), (QStringList{"2", "3"}));
    // The IDs asked for and the restriction both apply: order 1 is asked for but lies outside the
    // data area, which leaves order 2.
    orders->RetrieveByIDs(QStringLiteral("1~2"));
    EXPECT_EQ(column(orders->GetDataSet(), "orderid"), QStringList{"2"});
    // The stored parameters keep no trace of the restriction.
    EXPECT_FALSE(orders->GetDataSet()->GetParams()->GetParamsStr().contains(QStringLiteral("SO202401-0001")));

    // Order 3 is readable and below 500. Order 2, with 850, is readable but not writable, and one
    // such ID refuses the whole list "3~2". Order 1 has a small enough amount but lies outside the
    // read restriction, which counts for changes too.
    const struct {
        const char* ids;
        bool allowed;
    } cases[] = {{"3", true}, {"2", false}, {"3~2", false}, {"1", false}};
    for (const auto& c : cases)
        EXPECT_EQ(area()->CanChangeRec(QStringLiteral("QVDEMO.ORDER.DATA"), QString::fromLatin1(c.ids)), c.allowed)
            << c.ids;
    // The data area has no element for CUSTOMER, so nothing restricts its records.
    EXPECT_TRUE(area()->CanChangeRec(QStringLiteral("QVDEMO.CUSTOMER.DATA"), QStringLiteral("1")));
}

TEST_P(DataAreaWorld, NoRowTypeEmptiesEveryListButTheEditDataSets) {
    // Replaces the area set up by the fixture with one that has a READ of type 0 and no WRITE. It
    // comes before the login so that the session starts with it.
    exec(QStringLiteral("update s_dataarea set dataareadef = '<DATAAREA><ORDER><READ TYPE=\" 0 \"/></ORDER>"
                        "</DATAAREA>' where dataareaid = 1"));
    login("zhangsan", "1234");
    WatchedDataSetSvr* orders = service("BROWSEDS");
    orders->Retrieve();
    EXPECT_EQ(orders->GetDataSet()->GetDS()->recordCount(), 0);
    // The edit data set still delivers order 1 under the same area, so a record can be opened
    // although the lists are empty.
    WatchedDataSetSvr* head = service("EDITHEAD");
    head->GetDataSet()->GetParams()->SetParams(QStringLiteral("orderid"), QStringLiteral("1"));
    head->Retrieve();
    EXPECT_EQ(head->GetDataSet()->GetDS()->recordCount(), 1);
    // No write restriction: allowed without a retrieval.
    EXPECT_TRUE(area()->CanChangeRec(QStringLiteral("QVDEMO.ORDER.DATA"), QStringLiteral("1")));
}

// Calls the server's facade directly with parameters to which the client added nothing, so any
// restriction seen in the results was applied by the server.
TEST_P(DataAreaWorld, TheServerHoldsTheDataAreaWhateverTheClientSends) {
    login("zhangsan", "1234");
    ASAppServer& server = *PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetFacade();
    // A plain batch without the client's restriction, by ID and distinct included.
    PCDataSet rows(market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))
                       ->GetEntity(QStringLiteral("ORDER"))
                       ->GetAttDefByCode(QStringLiteral("DATA")));
    // Kept as text and sent again for each retrieval, so that all of them start from the same
    // parameters.
    const QString plain = rows.GetParams()->GetParamsStr();
    rows.SetXMLData(server.RetrieveDS(QStringLiteral("QVDEMO.ORDER.DATA"), plain));
    EXPECT_EQ(column(&rows, "orderid"), (QStringList{"2", "3"}));
    rows.SetXMLData(server.RetrieveDSByID(QStringLiteral("QVDEMO.ORDER.DATA"), plain, QStringLiteral("1~2")));
    EXPECT_EQ(column(&rows, "orderid"), QStringList{"2"});
    PCDataSetParams grouped(&rows);
    grouped.SetParamsStr(plain);
    // As with the filter above, the ALIAS node must exist before a parameter is written to it.
    grouped.Document()->GetNodeByPath(QStringLiteral("ALIAS"));
    grouped.SetParams(QStringLiteral("SYS_GROUPBY"), QStringLiteral("orderid"));
    // Grouping takes the retrieval down the distinct path, which must hold the same restriction as
    // the plain one.
    rows.SetXMLData(server.RetrieveDS(QStringLiteral("QVDEMO.ORDER.DATA"), grouped.GetParamsStr()));
    EXPECT_EQ(column(&rows, "orderid"), (QStringList{"2", "3"}));
    // The edit data sets are read in full.
    PCDataSet head(market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))
                       ->GetEntity(QStringLiteral("ORDER"))
                       ->GetAttDefByCode(QStringLiteral("EDITHEAD")));
    head.GetParams()->SetParams(QStringLiteral("orderid"), QStringLiteral("1"));
    head.SetXMLData(server.RetrieveDS(QStringLiteral("QVDEMO.ORDER.EDITHEAD"), head.GetParams()->GetParamsStr()));
    EXPECT_EQ(column(&head, "orderid"), QStringList{"1"});

    // The server's own change check, which deletes and the edit service's saves ask.
    EXPECT_FALSE(server.CanChangeRec(QStringLiteral("QVDEMO.ORDER.DATA"), QStringLiteral("2")));
    EXPECT_TRUE(server.CanChangeRec(QStringLiteral("QVDEMO.ORDER.DATA"), QStringLiteral("3")));
    // A delete outside the write restriction is refused; one inside goes through.
    EXPECT_EQ(errorText([&] { server.DeleteRec(QStringLiteral("QVDEMO.ORDER.DATA"), QString(), "2"); }),
              QStringLiteral("数据不允许删除"));
    // Order 3 is below 500 and may go. The retrieval after it shows order 2 still there, although
    // its deletion was tried first.
    server.DeleteRec(QStringLiteral("QVDEMO.ORDER.DATA"), QString(), QStringLiteral("3"));
    rows.SetXMLData(server.RetrieveDS(QStringLiteral("QVDEMO.ORDER.DATA"), plain));
    EXPECT_EQ(column(&rows, "orderid"), QStringList{"2"});
}

// Two checks stand in a row: the client's data area, then the server. The noted calls show which
// of them gave the answer.
TEST_P(DataAreaWorld, TheRecordServiceAsksTheDataAreaBeforeTheServer) {
    login("zhangsan", "1234");
    // Built on the entity of the session's own record service, so that it works for the same login
    // and differs just in noting its calls.
    WatchedDataSvr records(pp->DataSvr->GetEntity(), QStringLiteral("SVRDAT"));
    // Names the browse list, yet the noted calls carry QVDEMO.ORDER.DATA: the service translates
    // the data set before it asks the server.
    const QString eri = QStringLiteral("QVDEMO.ORDER.BROWSEDS");
    // Order 3 passes the data area and goes on to the server. The other lists are refused on the
    // client, so no call may be noted for them.
    const struct {
        const char* ids;
        bool allowed;
        const char* server; // the calls that reached the server
    } cases[] = {
        {"3", true, "CanChangeRec:QVDEMO.ORDER.DATA:3"},
        {"2", false, ""},   // outside the write restriction
        {"3~2", false, ""}, // one of them outside
        {"1", false, ""},   // outside the read restriction
    };
    for (const auto& c : cases) {
        records.calls.clear();
        EXPECT_EQ(records.CanChangeRec(eri, QString::fromLatin1(c.ids)), c.allowed) << c.ids;
        EXPECT_EQ(records.calls.join(QLatin1Char(' ')), QString::fromLatin1(c.server)) << c.ids;
    }

    // A refused delete never reaches the server.
    records.calls.clear();
    // The wording tells who refused: this message is the client's, while the server's own refusal
    // further down reads 数据不允许删除.
    EXPECT_EQ(errorText([&] { records.DeleteRecByIDs(eri, QString(), QStringLiteral("2")); }),
              QStringLiteral("记录不允许删除"));
    EXPECT_TRUE(records.calls.isEmpty());

    // The server's own check stays: a locked record inside the data area is refused there.
    exec(QStringLiteral("update t_order set lockstatus = '1' where orderid = 3"));
    // Order 3 is still inside the data area, so this refusal can come only from the check behind
    // it, on the server.
    EXPECT_FALSE(records.CanChangeRec(eri, QStringLiteral("3")));
    EXPECT_EQ(errorText([&] { records.DeleteRecByIDs(eri, QString(), QStringLiteral("3")); }),
              QStringLiteral("数据不允许删除"));
    exec(QStringLiteral("update t_order set lockstatus = '0' where orderid = 3"));

    records.calls.clear();
    // The repeated ID reaches the server once: "3~3" is noted as 3.
    records.DeleteRecByIDs(eri, QString(), QStringLiteral("3~3"));
    EXPECT_EQ(records.calls, QStringList{QStringLiteral("DeleteRec:QVDEMO.ORDER.DATA:3")});
    WatchedDataSetSvr* orders = service("DATA");
    orders->Retrieve();
    // For this login order 1 was out of reach from the start, so with order 3 deleted a single row
    // is left.
    EXPECT_EQ(column(orders->GetDataSet(), "orderid"), QStringList{"2"});
}

// Runs the four data area tests above on each engine of the list.
INSTANTIATE_TEST_SUITE_P(Engines, DataAreaWorld, QV_ENGINES);
