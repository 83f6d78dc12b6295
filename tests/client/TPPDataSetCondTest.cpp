// The query-condition editor of a data-set service over the orders of the sample enterprise
// QVDEMO (SQLite, in process): its rows, the dialog run through the service by keyboard and
// mouse, the alias text it answers and the rows retrieved with it, the refusal of an empty
// required parameter, the all-parameters mode, the lookups and the calendar of its rows, and the
// frame of a report page in a plain host widget.
#include "DataSetTestWorld.h"

#include "client/base/conditions/TPPDataSetCond.h"
#include "client/base/conditions/TPPDataSetCondMngr.h"
#include "client/base/conditions/TPPDataSetCond_Col.h"
#include "client/base/conditions/TPPDataSetCond_Param.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/lookup/PPDomainAttendeeSvr.h"
#include "core/base/PCValueList.h"
#include "core/data/PCDataSetParams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

// The lookup service the tests register: it notes each lookup and answers the scripted choice.
class ScriptedLookups : public PPDomainAttendeeSvr {
public:
    using PPDomainAttendeeSvr::PPDomainAttendeeSvr;
    void prompt(const QString& eri, const QString& action, PCValueList* params, const QString& valueColumn, bool force,
                QString& answer, bool multiple, QString&, const QString&, bool fetch, const QString&,
                PCSet<PPAttendeeRecord>*, QWidget* anchor, bool) override {
        asked << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                     .arg(eri, action, params->GetPropValue(valueColumn), valueColumn, force ? "force" : "",
                          multiple ? "multiple" : "", fetch ? "fetch" : "")
                     .arg(anchor ? anchor->property("qvTag").toString() : QStringLiteral("-"));
        for (const QString& name : {QStringLiteral("ATTCUST")})
            if (params->ExistName(name))
                asked.last() += QLatin1Char('|') + name + QLatin1Char('=') + params->GetPropValue(name);
        answer = choice;
    }
    static inline QStringList asked;
    static inline QString choice;
};

// The order list's definition, widened for the editor: declared parameters of the kinds it
// offers and an alias DEFAULT with a note, a visible required parameter, a hidden one, a bracket
// group, a column lookup and a stored column condition.
const char* const kParams =
    "<PARAM CODE=\"orderid\" DATATYPE=\"3\" NAME=\"ID\"/>"
    "<PARAM CODE=\"minamt\" TYPE=\"ADDON\" DATATYPE=\"6\" NAME=\"最小金额\" REQUIRED=\"TRUE\">t_order.amount &gt;= "
    ":minamt</PARAM>"
    "<PARAM CODE=\"state\" TYPE=\"ADDON\" DATATYPE=\"3\" NAME=\"状态\">t_order.estatus = :state</PARAM>"
    "<PARAM CODE=\"fromdate\" DATATYPE=\"9\" NAME=\"起始日期\"/>"
    "<PARAM CODE=\"cust\" DATATYPE=\"1\" NAME=\"客户\"/>"
    "<PARAM CODE=\"memo\" TYPE=\"ADDON\" DATATYPE=\"1\" NAME=\"备注\" REQUIRED=\"TRUE\">and t_order.memo &lt;&gt; "
    ":memo</PARAM>";
const char* const kAlias =
    "<ALIASES><ALIAS CODE=\"DEFAULT\" NAME=\"默认\"><PARAMS><MEMO>金额与日期</MEMO>"
    "<PARAM CODE=\"minamt\" VISIBLE=\"TRUE\" VALUE=\"\"/>"
    "<PARAM CODE=\"state\" VISIBLE=\"TRUE\" EXPRESSION=\"1=有效~7=已审核\" VALUE=\"\"/>"
    "<PARAM CODE=\"fromdate\" VISIBLE=\"TRUE\" VALUE=\"\"/>"
    "<PARAM CODE=\"cust\" VISIBLE=\"TRUE\" VALUE=\"\"><ATTENDEE ERI=\".CUSTOMER.ATT\" ACTION=\"PICK\" "
    "VALUE=\"ename\" MUTISELECT=\"TRUE\"><CODECOL VALUE=\"minamt\" ATTPARAM=\"ATTCUST\"/></ATTENDEE></PARAM>"
    "<PARAM CODE=\"memo\" VISIBLE=\"FALSE\" VALUE=\"x\"/></PARAMS>"
    "<COLSFILTER><KH><COL CODE=\"customername\" OP=\"=\" VALUE=\"华北贸易有限公司\" LOGICOP=\" OR \"/>"
    "<COL CODE=\"customername\" OP=\"=\" VALUE=\"江南电子厂\"/></KH>"
    "<ATTENDEE CODECOL=\"customername\" ERI=\".CUSTOMER.ATT\" ACTION=\"NAME\" ATTCODE=\"ename\"/>"
    "</COLSFILTER></ALIAS></ALIASES>";

QStringList captions(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

QStringList tabs(const QTabWidget* pages) {
    QStringList out;
    for (int i = 0; i < pages->count(); ++i)
        out << pages->tabText(i);
    return out;
}

void enter(QWidget* control) {
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(control, &in);
}

// The rows of the dialog as "label=value" (parameters) and "column op value logical" (columns).
QString rowsOf(const PPDataSetCondEditor* editor) {
    QStringList out;
    for (int i = 0; i < editor->GetParamRowCount(); ++i)
        out << editor->GetParamRow(i)->Label1->text() + QLatin1Char('=') + editor->GetParamRow(i)->getValue();
    for (int i = 0; i < editor->GetColRowCount(); ++i) {
        const TPPDataSetCond_Col* row = editor->GetColRow(i);
        out << QStringList{row->cb_ColList->currentText(), row->cb_OpList->currentText(), row->ed_Value->currentText(),
                           row->cb_LogicalOp->currentText()}
                   .join(QLatin1Char(' '));
    }
    return out.join(QStringLiteral("; "));
}

} // namespace

class CondWorld : public DataSetWorld {
protected:
    // The scripted lookups, made by name after the login while the world lasts.
    const PPClassRegistration lookups{"TPPDataSetCondTestLookups", PPMakeWithCode<ScriptedLookups>};

    void SetUp() override {
        DataSetWorld::SetUp();
        exec(QStringLiteral("update s_attribute set attributedef = replace(replace(attributedef, "
                            "'<PARAM CODE=\"orderid\" DATATYPE=\"3\" NAME=\"ID\"/>', '%1'), '</RETRIEVE><TABLES', "
                            "'</RETRIEVE>%2<TABLES') where attributeid = 4")
                 .arg(QString::fromUtf8(kParams), QString::fromUtf8(kAlias)));
        profile.writeHomeFile(QStringLiteral("XML/_PP_ATD.xml"),
                              QStringLiteral("<ENTITY CODE=\"ATD\"><ATTRIBUTE CODE=\"SVRATD\" "
                                             "PROGID=\"TPPDataSetCondTestLookups\"/></ENTITY>"));
        ScriptedLookups::asked.clear();
        ScriptedLookups::choice.clear();
        login("admin", "admin");
    }
    // The order list on its alias DEFAULT.
    WatchedDataSetSvr* orders() {
        WatchedDataSetSvr* orders = service("DATA");
        orders->GetDataSet()->GetParams()->SetAliasCode(QStringLiteral("DEFAULT"));
        return orders;
    }
};

TEST_F(CondWorld, TheRegisteredLookupServiceIsTheOneTheRowsReach) {
    EXPECT_NE(dynamic_cast<ScriptedLookups*>(pp->AttendeeSvr), nullptr);
}

TEST(TPPDataSetCond_ParamTest, ExpressionsChooseTheModeAndValuesGoThroughTheKeys) {
    const struct {
        const char* expression;
        const char* set;   // given to setValue; none: not called
        const char* value; // getValue then
        const char* shown; // the visible editor's text
        const char* offered;
    } cases[] = {
        {"", " free text ", " free text ", " free text ", ""},
        {"   ", "abc", "abc", "abc", ""}, // blanks only: free text
        {"A=甲~B=乙", " b ", "B", "", "甲,乙"},
        {" A=甲~B=乙 ", "a", "A", "", "甲,乙"},
        {"A=甲~B=乙", "C", "", "", "甲,乙"}, // no entry of that key: none chosen
        {"A=甲~B=乙", nullptr, "", "", "甲,乙"},
        {"1=有效~7=已审核~7=重复", "7", "7", "", "有效,已审核,重复"},
    };
    for (const auto& c : cases) {
        QWidget host;
        TPPDataSetCond_Param row(&host);
        EXPECT_EQ(row.Label1->text(), QStringLiteral("参数名称:"));
        EXPECT_FALSE(row.MaskEdit1->isHidden());
        row.setExpression(QString::fromUtf8(c.expression));
        EXPECT_EQ(row.getExpression(), QString::fromUtf8(c.expression).trimmed());
        if (c.set)
            row.setValue(QString::fromUtf8(c.set));
        const bool list = !QString::fromUtf8(c.expression).trimmed().isEmpty();
        EXPECT_EQ(row.MaskEdit1->isHidden(), list) << c.expression;
        EXPECT_EQ(row.ed_Value->isHidden(), !list) << c.expression;
        EXPECT_EQ(row.getValue(), QString::fromUtf8(c.value)) << c.expression << " " << (c.set ? c.set : "-");
        EXPECT_EQ(list ? row.ed_Value->currentText() : row.MaskEdit1->text(), QString::fromUtf8(c.shown))
            << c.expression;
        EXPECT_EQ(captions(row.ed_Value).join(QLatin1Char(',')), QString::fromUtf8(c.offered)) << c.expression;
        row.shortform();
        EXPECT_EQ(row.getValue(), QString::fromUtf8(c.value));
    }
    // A chosen entry stays chosen when a key of no entry follows; a new expression forgets it.
    QWidget host;
    TPPDataSetCond_Param row(&host);
    row.setExpression(QStringLiteral("A=甲~B=乙"));
    row.setValue(QStringLiteral("B"));
    row.setValue(QStringLiteral("Z"));
    EXPECT_EQ(row.getValue(), QStringLiteral("B"));
    row.setExpression(QStringLiteral("A=甲~B=乙"));
    EXPECT_EQ(row.getValue(), QString());
    row.setExpression(QString());
    row.setValue(QStringLiteral("typed"));
    EXPECT_EQ(row.getValue(), QStringLiteral("typed"));
}

TEST(TPPDataSetCond_ColTest, ANewRowOffersTheComparisonsAndChoosesNothing) {
    QWidget host;
    TPPDataSetCond_Col row(&host);
    EXPECT_EQ(row.size(), QSize(451, 26));
    EXPECT_EQ(captions(row.cb_OpList),
              (QStringList{"大于", "小于", "等于", "大于或等于", "小于或等于", "包含", "不等于", "为空", "不包含"}));
    EXPECT_EQ(captions(row.cb_LogicalOp), (QStringList{"并且", "或者"}));
    for (const QComboBox* list : {row.cb_ColList, row.cb_OpList, row.cb_LogicalOp})
        EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_TRUE(row.ed_Value->isEditable());
    EXPECT_TRUE(row.BitBtn1->isHidden());
}

TEST_F(CondWorld, TheDialogAnswersTheAliasThatRetrievesTheExpectedOrders) {
    WatchedDataSetSvr* list = orders();
    user.dateAnswer = QStringLiteral("2024-01-10");
    QString answered;
    bool ran = false;
    onModal<TPPDataSetCond>([&](TPPDataSetCond* dialog) {
        ran = true;
        PPDataSetCondEditor* e = dialog->Editor();
        // Loaded at the first idle moment: the column page first, then the parameters.
        ASSERT_TRUE(QTest::qWaitFor([&] { return e->GetLoaded(); }));
        EXPECT_EQ(tabs(e->PageControl1), (QStringList{"列条件", "参数条件"}));
        EXPECT_EQ(e->lb_memo->text(), QStringLiteral("金额与日期"));
        // Only the visible parameters have rows; the lookup and the date have their "..." buttons.
        ASSERT_EQ(e->GetParamRowCount(), 4);
        EXPECT_EQ(rowsOf(e), QStringLiteral("最小金额=; 状态=; 起始日期=; 客户=;    "));
        EXPECT_TRUE(e->GetParamRow(0)->BitBtn1->isHidden());
        EXPECT_FALSE(e->GetParamRow(2)->BitBtn1->isHidden());
        EXPECT_FALSE(e->GetParamRow(3)->BitBtn1->isHidden());
        // No alias path: nothing to choose or save.
        EXPECT_TRUE(dialog->cxButton2->isHidden());
        EXPECT_TRUE(dialog->cxButton3->isHidden());
        EXPECT_TRUE(dialog->cbx_SaveAsDefault->isHidden());

        // The parameter typed by keyboard on its page.
        e->PageControl1->setCurrentWidget(e->TabSheet1);
        e->GetParamRow(0)->MaskEdit1->setFocus();
        QTest::keyClicks(e->GetParamRow(0)->MaskEdit1, QStringLiteral("100"));
        e->GetParamRow(2)->BitBtn1->click(); // the calendar for the date parameter
        EXPECT_EQ(e->GetParamRow(2)->getValue(), QStringLiteral("2024-01-10"));

        // Two column conditions: the empty row and a new one (Alt+N).
        e->PageControl1->setCurrentWidget(e->TabSheet2);
        ASSERT_EQ(e->GetColRowCount(), 1);
        TPPDataSetCond_Col* first = e->GetColRow(0);
        EXPECT_EQ(captions(first->cb_ColList), (QStringList{"订单号", "订单日期", "客户名称"}));
        first->cb_ColList->setFocus();
        QTest::keyClick(first->cb_ColList, Qt::Key_Down); // 订单号 by the keyboard
        QTest::keyClick(first->cb_ColList, Qt::Key_Down); // 订单日期
        EXPECT_EQ(first->cb_ColList->currentText(), QStringLiteral("订单日期"));
        EXPECT_FALSE(first->BitBtn1->isHidden()); // a date column
        first->BitBtn1->click();
        EXPECT_EQ(first->ed_Value->currentText(), QStringLiteral("2024-01-10"));
        first->cb_OpList->setCurrentIndex(3); // 大于或等于
        first->cb_LogicalOp->setCurrentIndex(1);
        QTest::keyClick(dialog, Qt::Key_N, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return e->GetColRowCount() == 2; }));
        TPPDataSetCond_Col* second = e->GetColRow(1);
        second->cb_ColList->setCurrentIndex(0);
        second->cb_OpList->setCurrentIndex(5); // 包含
        second->ed_Value->setFocus();
        QTest::keyClicks(second->ed_Value, QStringLiteral(" 0001 "));
        EXPECT_EQ(second->property("qvTag").toInt(), 1);

        // Both pages in one picture.
        QDir().mkpath(QStringLiteral("screenshots"));
        const QPixmap columnsPage = dialog->grab();
        e->PageControl1->setCurrentWidget(e->TabSheet1);
        const QPixmap paramsPage = dialog->grab();
        QPixmap both(columnsPage.width() * 2, columnsPage.height());
        both.fill(Qt::white);
        QPainter painter(&both);
        painter.drawPixmap(0, 0, columnsPage);
        painter.drawPixmap(columnsPage.width(), 0, paramsPage);
        painter.end();
        EXPECT_TRUE(both.save(QStringLiteral("screenshots/QueryConditionDialog.png")));

        // Enter presses OK.
        QTest::keyClick(e->GetParamRow(0)->MaskEdit1, Qt::Key_Return);
    });
    answered = list->PromptForConditions(false);
    ASSERT_TRUE(ran);

    // The rows went into the alias: parameter values, the bracket group and the lookup kept, the
    // new conditions appended, the second taking the logical word of the first.
    PCDataSetParams check(list->GetDataSet());
    check.SetParamsStrRetrieve(answered);
    EXPECT_EQ(check.GetParams(QStringLiteral("minamt")), QStringLiteral("100"));
    EXPECT_EQ(check.GetParams(QStringLiteral("fromdate")), QStringLiteral("2024-01-10"));
    EXPECT_EQ(check.GetParams(QStringLiteral("memo")), QStringLiteral("x"));
    EXPECT_TRUE(answered.contains(QStringLiteral("<KH><COL CODE=\"customername\" OP=\"=\" VALUE=\"华北贸易有限公司\"")))
        << answered.toStdString();
    EXPECT_TRUE(answered.contains(QStringLiteral("<ATTENDEE CODECOL=\"customername\""))) << answered.toStdString();
    EXPECT_TRUE(answered.contains(QStringLiteral("<COL CODE=\"orderdate\" OP=\">=\" VALUE=\"2024-01-10\" "
                                                 "LOGICOP=\" OR \"/><COL CODE=\"ecode\" OP=\"LIKE\" VALUE=\"0001\" "
                                                 "LOGICOP=\" OR \"/>")))
        << answered.toStdString();
    // The list's own parameters are untouched by the dialog.
    EXPECT_EQ(list->GetDataSet()->GetParams()->GetParams(QStringLiteral("minamt")), QString());

    // (bracket: customer 1 or 2) AND date >= 10th OR code like 0001, with amount >= 100:
    // (({1,2} ∩ {2,3}) ∪ {1}) ∩ {2,3} = {2}.
    list->Retrieve(answered);
    EXPECT_EQ(column(list->GetDataSet(), "orderid"), QStringList{"2"});
    ASSERT_FALSE(list->sent.isEmpty());
    EXPECT_TRUE(list->sent.last().contains(QStringLiteral("VALUE=\"100\""))) << list->sent.last().toStdString();
}

TEST_F(CondWorld, AnEmptyRequiredParameterIsRefusedAndTheDialogStaysOpen) {
    WatchedDataSetSvr* list = orders();
    QStringList seen;
    onModal<TPPDataSetCond>([&](TPPDataSetCond* dialog) {
        PPDataSetCondEditor* e = dialog->Editor();
        ASSERT_TRUE(QTest::qWaitFor([&] { return e->GetLoaded(); }));
        EXPECT_EQ(e->PageControl1->currentWidget(), e->TabSheet2);
        dialog->cxButton1->click();
        seen << user.asked.filter(QStringLiteral("sys:"));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(e->PageControl1->currentWidget(), e->TabSheet1); // brought to the front
        // A hidden required parameter counts too.
        QTest::keyClicks(e->GetParamRow(0)->MaskEdit1, QStringLiteral("5"));
        e->GetWorkParams()->SetParams(QStringLiteral("memo"), QString());
        dialog->cxButton1->click();
        seen << user.asked.filter(QStringLiteral("sys:"));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(e->GetParamRow(0)->getValue(), QStringLiteral("5")); // the input stays
        dialog->cxButton4->click();
    });
    EXPECT_EQ(list->PromptForConditions(false), QString()); // cancelled
    EXPECT_EQ(seen, (QStringList{"sys:请输入参数最小金额", "sys:请输入参数最小金额", "sys:请输入参数备注"}));

    // Esc cancels as well.
    onModal<TPPDataSetCond>([&](TPPDataSetCond* dialog) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->Editor()->GetLoaded(); }));
        QTest::keyClicks(dialog->Editor()->GetParamRow(0)->MaskEdit1, QStringLiteral("5"));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(list->PromptForConditions(false), QString());
}

TEST_F(CondWorld, AllParametersModeOffersHiddenOnesAndLetsRequiredOnesStayEmpty) {
    WatchedDataSetSvr* list = orders();
    onModal<TPPDataSetCond>([&](TPPDataSetCond* dialog) {
        PPDataSetCondEditor* e = dialog->Editor();
        ASSERT_TRUE(QTest::qWaitFor([&] { return e->GetLoaded(); }));
        QStringList codes;
        for (int i = 0; i < e->GetParamRowCount(); ++i)
            codes << e->GetParamCode(i);
        EXPECT_EQ(codes, (QStringList{"minamt", "state", "fromdate", "cust", "memo"}));
        e->GetParamRow(4)->MaskEdit1->clear();
        dialog->cxButton1->click();
    });
    const QString answered = list->PromptForConditions(true);
    ASSERT_FALSE(answered.isEmpty());
    PCDataSetParams check(list->GetDataSet());
    check.SetParamsStrRetrieve(answered);
    EXPECT_EQ(check.GetParams(QStringLiteral("memo")), QString());
    EXPECT_EQ(check.GetParams(QStringLiteral("minamt")), QString());
}

TEST_F(CondWorld, RowButtonsAndStoredRowsComeBackAsTheyWereWritten) {
    WatchedDataSetSvr* list = orders();
    // Stored rows: a column not offered, an unknown operator, a state given by its shown text
    // (kept as typed), and a formula in a value (kept with its braces).
    const QString stateName = PCStringList(PCTools::StatusNameList()).Values(QStringLiteral("1"));
    PCDataSetParams* params = list->GetDataSet()->GetParams();
    params->SetParams(QStringLiteral("minamt"), QStringLiteral("{1+1}"));
    params->SetParams(QStringLiteral("state"), QStringLiteral("7"));
    const XMLNode filter =
        PCXML::AddNode(params->GetAliasNode().FindNode(QStringLiteral("COLSFILTER")),
                       QStringLiteral("<COL CODE=\"ecode\" OP=\"=\" VALUE=\"{1+1}\" LOGICOP=\" and \"/>"));
    PCXML::AddNode(filter.ParentNode(), QStringLiteral("<COL CODE=\"amount\" OP=\"&gt;\" VALUE=\"1\"/>"));
    PCXML::AddNode(filter.ParentNode(),
                   QStringLiteral("<COL CODE=\"customername\" OP=\"?\" VALUE=\"%1\"/>").arg(stateName));

    onModal<TPPDataSetCond>([&](TPPDataSetCond* dialog) {
        PPDataSetCondEditor* e = dialog->Editor();
        ASSERT_TRUE(QTest::qWaitFor([&] { return e->GetLoaded(); }));
        EXPECT_EQ(rowsOf(e),
                  QStringLiteral("最小金额={1+1}; 状态=7; 起始日期=; 客户=; 订单号 等于 {1+1} 并且;  大于 1 ; "
                                 "客户名称  %1 ")
                      .arg(stateName));
        // The column with a lookup shows "..."; the lookup gets the value box's text.
        EXPECT_FALSE(e->GetColRow(2)->BitBtn1->isHidden());
        ScriptedLookups::choice = QStringLiteral(" 江南电子厂 ");
        e->GetColRow(2)->BitBtn1->click();
        EXPECT_EQ(e->GetColRow(2)->ed_Value->currentText(), QStringLiteral("江南电子厂"));
        // "清除" empties the text boxes, not the list row; "恢复" brings the working copy's values.
        e->bt_ClearCon->click();
        EXPECT_EQ(rowsOf(e).section(QStringLiteral("; "), 0, 1), QStringLiteral("最小金额=; 状态=7"));
        e->bt_DefaultParam->click();
        EXPECT_EQ(e->GetParamRow(0)->getValue(), QStringLiteral("{1+1}"));
        // Deleting the current row makes the one at its place current.
        TPPDataSetCond_Col* last = e->GetColRow(2);
        enter(e->GetColRow(1)->cb_OpList);
        e->bt_DeleteColCon->click();
        EXPECT_EQ(e->GetCurRow(), last);
        EXPECT_EQ(e->GetColRowCount(), 2);
        EXPECT_EQ(last->property("qvTag").toInt(), 1);
        EXPECT_EQ(last->pos(), QPoint(3, 48));
        dialog->cxButton1->click();
    });
    const QString answered = list->PromptForConditions(false);
    // Formulas keep their braces; the row without an operator is dropped.
    EXPECT_TRUE(answered.contains(QStringLiteral("PARAM CODE=\"minamt\" VISIBLE=\"TRUE\" VALUE=\"{1+1}\"")))
        << answered.toStdString();
    EXPECT_TRUE(answered.contains(QStringLiteral("<COL CODE=\"ecode\" OP=\"=\" VALUE=\"{1+1}\" LOGICOP=\" AND \"/>")))
        << answered.toStdString();
    EXPECT_FALSE(answered.contains(QStringLiteral("CODE=\"amount\""))) << answered.toStdString();
    EXPECT_FALSE(answered.contains(QStringLiteral("江南电子厂\" LOGICOP"))) << answered.toStdString();
    EXPECT_EQ(ScriptedLookups::asked,
              (QStringList{QStringLiteral("QVDEMO.CUSTOMER.ATT|NAME|%1|ename|||fetch|-").arg(stateName)}));
}

TEST_F(CondWorld, AParameterLookupWritesTheChoiceAsTheParameterAsks) {
    WatchedDataSetSvr* list = orders();
    const struct {
        const char* noquot;
        const char* choice;
        const char* before; // the required source parameter's text
        const char* written;
    } cases[] = {
        {"", "A~B", "5", "'A','B'"}, {"TRUE", "A~B", "5", "A,B"}, {" true ", "O'N~B", "", "O'N,B"},
        {"", "O'N", "", "'O''N'"},   {"", "", "", "kept"}, // nothing chosen: the text stays
    };
    for (const auto& c : cases) {
        PCDataSetParams* params = list->GetDataSet()->GetParams();
        params->GetParamNode(QStringLiteral("cust"))
            .SetAttribute(QStringLiteral("NOQUOT"), QString::fromUtf8(c.noquot));
        ScriptedLookups::choice = QString::fromUtf8(c.choice);
        ScriptedLookups::asked.clear();
        QString written;
        onModal<TPPDataSetCond>([&](TPPDataSetCond* dialog) {
            PPDataSetCondEditor* e = dialog->Editor();
            ASSERT_TRUE(QTest::qWaitFor([&] { return e->GetLoaded(); }));
            e->GetParamRow(0)->MaskEdit1->setText(QString::fromUtf8(c.before));
            e->GetParamRow(3)->MaskEdit1->setText(QStringLiteral("kept"));
            e->GetParamRow(3)->BitBtn1->click();
            written = e->GetParamRow(3)->getValue();
            dialog->cxButton4->click();
        });
        list->PromptForConditions(false);
        EXPECT_EQ(written, QString::fromUtf8(c.written)) << c.choice << c.noquot;
        EXPECT_EQ(ScriptedLookups::asked,
                  QStringList{QStringLiteral("QVDEMO.CUSTOMER.ATT|PICK|kept|ename||multiple|fetch|-|ATTCUST=") +
                              QString::fromUtf8(c.before)})
            << c.choice;
    }
}

TEST_F(CondWorld, ATypedServerNameInAConditionIsSentAsAValueNeverRun) {
    WatchedDataSetSvr* list = orders();
    onModal<TPPDataSetCond>([&](TPPDataSetCond* dialog) {
        PPDataSetCondEditor* e = dialog->Editor();
        ASSERT_TRUE(QTest::qWaitFor([&] { return e->GetLoaded(); }));
        e->GetParamRow(0)->MaskEdit1->setText(QStringLiteral("1"));
        TPPDataSetCond_Col* row = e->GetColRow(0);
        row->cb_ColList->setCurrentIndex(0);
        row->cb_OpList->setCurrentIndex(2);
        row->ed_Value->setEditText(QStringLiteral("{DBSQLVALUE('select 1')}"));
        dialog->cxButton1->click();
    });
    const QString answered = list->PromptForConditions(false);
    EXPECT_TRUE(answered.contains(QStringLiteral("{DBSQLVALUE('select 1')}"))) << answered.toStdString();
    EXPECT_TRUE(
        errorText([&] { list->Retrieve(answered); }).contains(QStringLiteral("条件值中不能使用服务器函数:DBSQLVALUE")));
}

TEST_F(CondWorld, TheFrameInAHostWidgetRetrievesWhenConfirmed) {
    WatchedDataSetSvr* list = orders();
    list->Retrieve();
    list->GetDataSet()->GetParams()->SetParams(QStringLiteral("minamt"), QStringLiteral("{100+50}"));
    QWidget host;
    host.resize(640, 360);
    auto* frame = new TPPDataSetCondFrame(&host, list);
    frame->resize(640, 360);
    host.show();
    PPDataSetCondEditor* e = frame->Editor();
    QTest::qWait(20);
    EXPECT_FALSE(e->GetLoaded()); // not activated yet
    frame->SetActivated(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return e->GetLoaded(); }));
    // Parameters first, the formula shown by its value; no note, no choosing or cancelling.
    EXPECT_EQ(tabs(e->PageControl1), (QStringList{"参数条件", "列条件"}));
    EXPECT_EQ(e->lb_memo, nullptr);
    EXPECT_EQ(e->GetParamRow(0)->getValue(), QStringLiteral("150"));
    EXPECT_EQ(e->GetParamRow(0)->x(), 0);
    EXPECT_EQ(frame->findChild<QPushButton*>(QStringLiteral("cxButton4")), nullptr);
    EXPECT_EQ(frame->findChild<QPushButton*>(QStringLiteral("cxButton2")), nullptr);
    EXPECT_FALSE(frame->cxButton1->isHidden());
    // A parameter lookup anchors on its box, marked so its text is no search text.
    e->GetParamRow(0)->MaskEdit1->setText(QStringLiteral("5"));
    ScriptedLookups::choice = QStringLiteral("A");
    e->GetParamRow(3)->BitBtn1->click();
    EXPECT_EQ(ScriptedLookups::asked.value(0).section(QLatin1Char('|'), 7, 7), QStringLiteral("-100"));
    e->GetParamRow(3)->MaskEdit1->clear();
    e->GetParamRow(0)->MaskEdit1->setText(QStringLiteral("150"));

    frame->cxButton1->click();
    // Amount >= 150 within the alias's bracket group (customers 1 and 2).
    EXPECT_EQ(column(list->GetDataSet(), "orderid"), QStringList{"2"});
    EXPECT_TRUE(list->sent.last().contains(QStringLiteral("VALUE=\"150\""))) << list->sent.last().toStdString();
    EXPECT_TRUE(frame->isVisible());
    // Loaded again after the report retrieved by other means.
    frame->SetLoaded(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return e->GetLoaded(); }));
}

TEST_F(CondWorld, SavingButtonsAndTheDefaultBoxFollowTheService) {
    WatchedDataSetSvr* list = orders();
    const struct {
        const char* aliasPath;
        bool offer;
        bool saveAsDefault;
        bool saving; // 选择 and 另存 shown
    } cases[] = {
        {"", false, false, false},
        {" ", true, true, false},
        {"订单/查询", true, false, true},
    };
    for (const auto& c : cases) {
        list->AliasPath = QString::fromUtf8(c.aliasPath);
        list->OfferSaveAsDefault = c.offer;
        list->SaveAsDefault = c.saveAsDefault;
        user.asked.clear();
        onModal<TPPDataSetCond>([&](TPPDataSetCond* dialog) {
            PPDataSetCondEditor* e = dialog->Editor();
            ASSERT_TRUE(QTest::qWaitFor([&] { return e->GetLoaded(); }));
            EXPECT_EQ(dialog->cbx_SaveAsDefault->isHidden(), !c.offer) << c.aliasPath;
            EXPECT_EQ(dialog->cbx_SaveAsDefault->isChecked(), c.saveAsDefault) << c.aliasPath;
            EXPECT_EQ(dialog->cxButton2->isHidden(), !c.saving) << c.aliasPath;
            EXPECT_EQ(dialog->cxButton3->isHidden(), !c.saving) << c.aliasPath;
            // The box sets the service's flag at once.
            dialog->cbx_SaveAsDefault->click();
            EXPECT_EQ(list->SaveAsDefault, !c.saveAsDefault) << c.aliasPath;
            if (c.saving) {
                // Nothing chosen in the manager: the rows stay. Saving with an empty required
                // parameter fails quietly (logged, not shown).
                e->GetParamRow(1)->setValue(QStringLiteral("7"));
                onModal<TPPDataSetCondMngr>([](TPPDataSetCondMngr* m) { m->cb_Close->click(); });
                dialog->cxButton2->click();
                EXPECT_EQ(e->GetParamRow(1)->getValue(), QStringLiteral("7"));
                dialog->cxButton3->click();
                EXPECT_EQ(user.asked.filter(QStringLiteral("sys:")), QStringList());
                EXPECT_TRUE(dialog->isVisible());
            }
            dialog->cxButton4->click();
        });
        EXPECT_EQ(list->PromptForConditions(false), QString());
    }
}

TEST_F(CondWorld, AFailedLoadClosesTheDialogAndReachesTheCaller) {
    WatchedDataSetSvr* list = orders();
    // A shown parameter the definition does not declare.
    PCXML::AddNode(list->GetDataSet()->GetParams()->GetAliasNode().FindNode(QStringLiteral("PARAMS")),
                   QStringLiteral("<PARAM CODE=\"SYS_X\" VISIBLE=\"TRUE\"/>"));
    EXPECT_EQ(errorText([&] { list->PromptForConditions(false); }), QStringLiteral("不存在参数定义SYS_X"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(CondWorld, ACodedColumnOffersItsShownTextsWhichTheAliasKeeps) {
    // The order code has a value list in the entity's record definition.
    exec(QStringLiteral("update s_attribute set attributedef = replace(attributedef, '</RETRIEVE><ALIASES', "
                        "'</RETRIEVE><FIELDSEXP><ECODE EXPRESSION=\"SO202401-0002=第二单~SO202401-0003=第三单\"/>"
                        "</FIELDSEXP><ALIASES') where attributeid = 4"));
    WatchedDataSetSvr* list = orders();
    onModal<TPPDataSetCond>([&](TPPDataSetCond* dialog) {
        PPDataSetCondEditor* e = dialog->Editor();
        ASSERT_TRUE(QTest::qWaitFor([&] { return e->GetLoaded(); }));
        e->GetParamRow(0)->MaskEdit1->setText(QStringLiteral("0"));
        TPPDataSetCond_Col* row = e->GetColRow(0);
        row->cb_ColList->setCurrentIndex(0);
        EXPECT_EQ(captions(row->ed_Value), (QStringList{"第二单", "第三单"}));
        EXPECT_TRUE(row->BitBtn1->isHidden());
        row->cb_OpList->setCurrentIndex(2);
        row->ed_Value->setCurrentIndex(0);
        dialog->cxButton1->click();
    });
    const QString answered = list->PromptForConditions(false);
    EXPECT_TRUE(answered.contains(QStringLiteral("<COL CODE=\"ecode\" OP=\"=\" VALUE=\"第二单\"")))
        << answered.toStdString();
    // Sent with the stored code.
    list->Retrieve(answered);
    EXPECT_EQ(column(list->GetDataSet(), "orderid"), QStringList{"2"});
    EXPECT_TRUE(list->sent.last().contains(QStringLiteral("VALUE=\"SO202401-0002\"")))
        << list->sent.last().toStdString();
}
