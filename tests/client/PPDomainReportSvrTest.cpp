// The report page over the sample enterprise QVDEMO: a report attribute of the orders opened on a
// page of a sheet, its definition's errors, the condition panel, navigation through the distinct
// values of a field, the linked cells of the sheet and its lock. The retrievals run in process on
// SQLite and on PostgreSQL, the sample's own order report among them.
#include "tests/client/DataSetTestWorld.h"

#include "client/base/conditions/TPPDataSetCond.h"
#include "client/base/documents/PPDocFormula.h"
#include "client/base/documents/PPDocSheetProtection.h"
#include "client/base/documents/PPDocSheetView.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPServerLink.h"
#include "client/base/services/PPDomainReportSvr.h"
#include "client/base/services/TPPFrameDomainReport.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPSheet.h"
#include "core/base/PCException.h"
#include "samples/SampleInstallation.h"
#include "wrappers/QVImport/QVXlsxWriter.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QTabWidget>

namespace {

// Doubles each single quote so that the text can stand inside an SQL string literal: COL
// CODE='name' becomes COL CODE=''name''. The parameter is a copy, so the caller's text stays as it
// was.
QString quoted(QString text) {
    return text.replace(QLatin1Char('\''), QLatin1String("''"));
}

// Names with a navigation value each: B and b are one value, the first spelling kept.
const char* const kDataSet =
    "<ATTRIBUTE TYPE=\"DS\" PROGID=\"PPDOMAINDATASETSVR\"><RETRIEVE><SQL>select rid, name, ordercode from "
    "t_rptnav where 1 = 1 :name order by rid</SQL><IDCOLS>rid</IDCOLS><COLUMNS>"
    "<COL CODE=\"rid\" DBNAME=\"t_rptnav.rid\" DATATYPE=\"3\" NAME=\"ID\" GENERATED=\"FALSE\"/>"
    "<COL CODE=\"name\" DBNAME=\"t_rptnav.name\" DATATYPE=\"1\" NAME=\"名称\" GENERATED=\"FALSE\"/>"
    "<COL CODE=\"ordercode\" DBNAME=\"t_rptnav.ordercode\" DATATYPE=\"1\" NAME=\"订单\" GENERATED=\"FALSE\"/>"
    "</COLUMNS><PARAMS><PARAM CODE=\"name\" TYPE=\"OPTION\" DATATYPE=\"1\" NAME=\"名称\">and name = "
    ":name</PARAM></PARAMS></RETRIEVE>"
    "<ALIASES><ALIAS CODE=\"DEFAULT\" NAME=\"全部\"/></ALIASES><FORMATS>"
    "<FORMAT CODE=\"CLL\" STYLE=\"FORMULA\" FILENAME=\"rpt.cll\"><PAGE WIDTH=\"A1:B1\" TITLE=\"A1:B1\">"
    "<DETAIL RANGE=\"A2:B2\"/></PAGE></FORMAT>"
    "<FORMAT CODE=\"XLS\" STYLE=\"FORMULA\" FILENAME=\"rpt.xls\"><PAGE WIDTH=\"A1:B1\"/></FORMAT>"
    "<FORMAT CODE=\"GRID\" STYLE=\"STRINGGRID\"><OBJECT TYPE=\"COL\" CODE=\"name\" LABEL=\"名称\"/></FORMAT>"
    "</FORMATS></ATTRIBUTE>";

// Gives the DATASET child of an action. The ERI leaves enterprise and entity blank, so under
// QVDEMO.ORDER.RPT it means QVDEMO.ORDER.NAVDS. A caller that passes its own extra replaces
// ALIASES and FORMATS together, which is how NOALIASES loses the one and keeps the other.
QString dataSetNode(const char* format, const char* extra = "ALIASES=\"DEFAULT\" FORMATS=\"CLL\"") {
    return QStringLiteral("<DATASET ERI=\"..NAVDS\" ALIAS=\"DEFAULT\" FORMAT=\"%1\" %2/>")
        .arg(QString::fromLatin1(format), QString::fromLatin1(extra));
}

// Fixture that writes a data set, a report attribute and its actions straight into the metadata
// tables, logs in, saves the templates the formats name and opens a sheet for the report services.
// The definitions go in before the login and the entity is fetched after it, so a new action
// belongs with the others, above the login.
class ReportWorld : public DataSetWorld {
protected:
    void SetUp() override {
        DataSetWorld::SetUp();
        // A skip or a fatal failure in the base only leaves the base's own SetUp, so without this
        // check the statements below would run without a prepared database.
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(
            QStringLiteral("create table t_rptnav (rid integer primary key, name varchar(20), ordercode varchar(20))"));
        // The order of the rows matters, as the data set sorts by rid: B, A, b, C gives the
        // navigation values B, A, C, with b counted as the B already met.
        exec(QStringLiteral("insert into t_rptnav values (1, 'B', 'SO1'), (2, 'A', 'SO2'), (3, 'b', 'SO3'), "
                            "(4, 'C', 'SO4')"));
        attribute(960, "NAVDS", "报表数据", kDataSet);
        attribute(961, "RPT", "订单报表", "<ATTRIBUTE TYPE=\"PS\" PROGID=\"PPDomainReportSvr\"/>");
        // FIELD is the column whose distinct values are stepped through, PARAM the data set
        // parameter that receives the current one. At the value A the :name mark in the SQL
        // becomes "and name = :name" with A as its value.
        const QString navi = QStringLiteral("<NAVI FIELD=\"name\" PARAM=\"name\"/>");
        // The first number of these calls is the action's own ID, not the attribute's; action()
        // puts them all under the report attribute 961. The blanks and the lower case in SHOWPANEL
        // are deliberate: the value must still count as true.
        action(960, "DEFAULT", QStringLiteral("SHOWPANEL=\" true \""), dataSetNode("CLL") + navi);
        action(961, "PLAIN", QString(), dataSetNode("CLL"));
        action(962, "NOWIN", QStringLiteral("SHOWPANEL=\"TRUE\" SHOWWIN=\" false \""), dataSetNode("CLL"));
        action(963, "NOALIASES", QString(), dataSetNode("CLL", "FORMATS=\"CLL\""));
        action(964, "NODATASET", QString(), QStringLiteral("<dataset ERI=\"..NAVDS\"/>"));
        action(965, "NOFORMAT", QString(), dataSetNode("NONE"));
        action(966, "XLS", QString(), dataSetNode("XLS"));
        // Only FIELD is wrong here, as the data set does have a parameter called name. The
        // lower-case element is read as navigation all the same, unlike a lower-case DATASET, so
        // the mistake comes to light at the retrieval and not at the opening.
        action(967, "BADNAVI", QStringLiteral("SHOWPANEL=\"TRUE\""),
               dataSetNode("CLL") + QStringLiteral("<navi FIELD=\"nosuch\" PARAM=\"name\"/>"));
        action(968, "GRID", QString(), dataSetNode("GRID"));
        ASSERT_NE(login("admin", "admin"), nullptr);

        // The template: a title row and a detail row whose order cell links to the order.
        const QString reports = PPServerLink::of(QStringLiteral("QVDEMO")).GetPath() + QStringLiteral("rpt/");
        // The folder has to exist before the workbooks are saved, and their names must match the
        // FILENAME of the CLL and XLS formats in kDataSet.
        QDir().mkpath(reports);
        QVWorkbook book;
        // The column comes before the row, both counted from 1: (2, 1) is B1. Row 1 is thus the
        // TITLE range A1:B1 of the format and row 2 its DETAIL range A2:B2.
        book.setText(1, 1, QStringLiteral("名称"));
        book.setText(2, 1, QStringLiteral("订单"));
        book.setText(1, 2, QStringLiteral("~name"));
        // The cell shows ordercode and also carries a link: the ERI to open and, after ID=, the
        // field that supplies the record's ID. The test of the linked cells relies on B2 being the
        // one cell with a link.
        book.setText(2, 2, QStringLiteral("~ordercode~ERI=.ORDER.EDIT~ID=rid"));
        QVXlsxWriter::save(book, reports + QStringLiteral("rpt.cll"));
        // With the same book under the second name, the XLS case fails because of its format and
        // not because a file is absent.
        QVXlsxWriter::save(book, reports + QStringLiteral("rpt.xls"));

        order = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))->GetEntity(QStringLiteral("ORDER"));
        window = std::make_unique<TPPSheet>();
        sheet = std::make_unique<PPDomainSheetSvr>(order, QStringLiteral("SHEET"), window.get());
    }
    void TearDown() override {
        // The sheet goes first, taking the report services made on it along, then the window it
        // was built on. Both must go before the base ends its world; left to the destructors they
        // would outlive TearDown. After an early return from SetUp both are null and the resets do
        // nothing.
        sheet.reset();
        window.reset();
        DataSetWorld::TearDown();
    }
    // Adds an attribute to entity 2, the ORDER entity of the sample. Only the definition passes
    // through quoted(), so code and name must hold no single quote.
    void attribute(int id, const char* code, const char* name, const char* definition) {
        exec(QStringLiteral("insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, "
                            "attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) values "
                            "(%1, 2, '%2', '%3', '%4', '', '6.1', 'admin', '2024-01-02 09:00:00', 'admin', "
                            "'2024-01-02 09:00:00', 1)")
                 .arg(id)
                 .arg(QString::fromLatin1(code), QString::fromUtf8(name), quoted(QString::fromUtf8(definition))));
    }
    // Adds an action to the report attribute 961, its code serving as its name too. The ACTION
    // element is put together first and quoted as a whole, so attributes and children are passed
    // as plain XML without doubled quotes.
    void action(int id, const char* code, const QString& attributes, const QString& children) {
        exec(QStringLiteral("insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionright, "
                            "estatus) values (%1, 961, '%2', '%2', '%3', '0', 1)")
                 .arg(id)
                 .arg(QString::fromLatin1(code),
                      quoted(QStringLiteral("<ACTION RIGHT=\"FALSE\" %1>%2</ACTION>").arg(attributes, children))));
    }
    // A report service on the sheet, which destroys it.
    PPDomainReportSvr* make() {
        // Goes through the registry with the PROGID that the attribute 961 names, so the
        // registration is tested along with the class. A missing registration or a class of
        // another type gives null, which the tests assert against.
        PPClassMaker maker = PPClassRegistry::find(QStringLiteral("PPDomainReportSvr"));
        return maker ? qobject_cast<PPDomainReportSvr*>(maker(order, QStringLiteral("RPT"), sheet.get())) : nullptr;
    }
    // Makes a report and opens it with the given action. Null means that no service could be made;
    // an error of the opening itself passes on to the caller.
    PPDomainReportSvr* opened(const char* actionCode = "DEFAULT") {
        PPDomainReportSvr* report = make();
        if (report)
            report->OpenReq(QStringLiteral("QVDEMO.ORDER.RPT"), QString::fromLatin1(actionCode));
        return report;
    }
    // Sends a verb with an empty packet the way a menu would. The action code travels with the
    // command and a different one reopens the report, so a test that opened another action than
    // DEFAULT must name it here.
    void run(PPDomainReportSvr* report, const char* verb, const char* actionCode = "DEFAULT") {
        PPCommand command(QStringLiteral("QVDEMO.ORDER.RPT"), QString::fromLatin1(actionCode),
                          QString::fromLatin1(verb));
        PPDataPack packet(dptCommand);
        report->DoCommand(&command, &packet);
    }
    // The shown cells of Cell1, row by row, "|" between the columns.
    static QStringList shown(PPDomainReportSvr* report) {
        // Counts from 1 up to the last used row and column, so the title row comes first: a sheet
        // with one record gives "名称|订单" and "B|SO1".
        QStringList rows;
        const QVWorkbook* book = report->GetFrame()->Cell1->Book();
        for (int r = 1; r <= book->lastRow(); ++r) {
            QStringList cols;
            for (int c = 1; c <= book->lastColumn(); ++c)
                cols << book->text(c, r);
            rows << cols.join(QLatin1Char('|'));
        }
        return rows;
    }
    bool enabled(PPDomainReportSvr* report, const char* verb) {
        PPCommand command(QString(), QString(), QString::fromLatin1(verb));
        // Starts from disabled, so that a true answer can only come from UpdCommand. A hidden verb
        // counts as not enabled, whatever its state says.
        command.EnabledState = false;
        report->UpdCommand(&command);
        return command.isVisible() && command.EnabledState;
    }

    PPEntity* order = nullptr;
    std::unique_ptr<TPPSheet> window;
    // Declared after the window, so that it is destroyed before it even where TearDown did not run
    // to its end.
    std::unique_ptr<PPDomainSheetSvr> sheet;
};

// The retrievals run in process on each engine.
class ReportRetrieval : public ReportWorld, public ::testing::WithParamInterface<TestEngine> {
protected:
    // Set in the constructor because SetUp, which prepares the database, runs after it and would
    // otherwise miss the engine of the parameter.
    ReportRetrieval() { engine = GetParam(); }
};

TEST_F(ReportWorld, ABrokenDefinitionLeavesTheServiceWithoutAReport) {
    const struct {
        const char* eri;
        const char* action;
        const char* error;
        bool kind3; // raised as the platform's error of kind 3
    } cases[] = {
        {"QVDEMO.ORDER.RPT", "NOSUCH", "错误ERI", true},
        {"QVDEMO.NOPE.RPT", "DEFAULT", "错误ERI", true},
        {"QVDEMO.ORDER.RPT", "NOALIASES", "错误属性定义", true},
        // DATASET is matched exactly: the lower-case element is no data set.
        {"QVDEMO.ORDER.RPT", "NODATASET", "错误属性定义", true},
        {"QVDEMO.ORDER.RPT", "NOFORMAT", "错误格式定义", false},
        // A workbook template cannot be shown in the page's panel.
        {"QVDEMO.ORDER.RPT", "XLS", "当前不支持此格式", false},
    };
    PPDomainReportSvr* report = make();
    ASSERT_NE(report, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Each case starts from a report that opened well. The checks at the end of the loop thus
        // show that a failed opening also drops the report that was there before.
        report->OpenReq(QStringLiteral("QVDEMO.ORDER.RPT"), QStringLiteral("PLAIN"));
        ASSERT_TRUE(report->IsOpened());
        QString error;
        bool kind3 = false;
        try {
            report->OpenReq(QString::fromLatin1(c.eri), QString::fromLatin1(c.action));
        } catch (const PCException& e) {
            error = e.Message();
            // Stays false for a plain Exception and for a PCException of another type, so the
            // cases tell the platform's definition errors apart from the two format errors.
            kind3 = e.ErrorType == etError;
        } catch (const Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, QString::fromUtf8(c.error));
        EXPECT_EQ(kind3, c.kind3);
        EXPECT_FALSE(report->IsOpened());
        EXPECT_EQ(report->GetDocument(), nullptr);
    }
}

TEST_F(ReportWorld, TheActionDecidesThePanelAndTheNewQuery) {
    const struct {
        const char* action;
        bool panel;
        bool newQuery;
    } cases[] = {
        {"NOWIN", true, false}, // SHOWWIN only counts with the panel shown
        {"DEFAULT", true, true},
        {"PLAIN", false, true},
        {"DEFAULT", false, true}, // once hidden, the panel stays hidden
    };
    // One service runs through every row, so the order of the rows is part of the test: PLAIN
    // hides the panel, and the last DEFAULT must leave it hidden although its SHOWPANEL is true.
    PPDomainReportSvr* report = make();
    ASSERT_NE(report, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Blanks around the ERI and its lower case are dropped on the way in; GetReportERI below
        // gives the trimmed upper-case form.
        report->OpenReq(QStringLiteral(" qvdemo.order.rpt "), QString::fromLatin1(c.action));
        // The window is never shown here, so isVisible would be false throughout. isVisibleTo asks
        // whether the panel would appear if the frame did.
        EXPECT_EQ(report->GetFrame()->Panel2->isVisibleTo(report->GetFrame()), c.panel);
        EXPECT_EQ(report->GetNewQueryAllowed(), c.newQuery);
        EXPECT_EQ(report->GetReportERI(), QStringLiteral("QVDEMO.ORDER.RPT"));
        EXPECT_EQ(report->GetActionCode(), QString::fromLatin1(c.action));
        // The condition frame exists for each of these actions, also where the panel that holds it
        // is hidden.
        ASSERT_NE(report->GetCondFrame(), nullptr);
        EXPECT_EQ(report->GetCondFrame()->parentWidget(), report->GetFrame()->Panel2);
    }
    EXPECT_TRUE(report->HasRequirement(QStringLiteral(" qvdemo.ORDER.rpt ")));
    EXPECT_FALSE(report->HasRequirement(QStringLiteral("QVDEMO.ORDER.FIND")));
    // The page's caption is the report's name.
    QTabWidget* tabs = window->PageControl1;
    EXPECT_EQ(tabs->tabText(tabs->indexOf(report->GetTabSheet())), QStringLiteral("订单报表"));
}

TEST_P(ReportRetrieval, NavigationStepsThroughTheDistinctValues) {
    PPDomainReportSvr* report = opened();
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(enabled(report, "RptNext")); // nothing retrieved yet
    // An ALIAS without filters asks for all four rows. The values are collected from them in row
    // order and the first one becomes current, so RptPre has nowhere to go yet.
    report->retrieve(QStringLiteral("<ALIAS/>"));
    EXPECT_EQ(report->GetNaviValues(), (QStringList{"B", "A", "C"}));
    EXPECT_EQ(report->GetNaviIndex(), 0);
    EXPECT_FALSE(enabled(report, "RptPre"));
    EXPECT_TRUE(enabled(report, "RptNext"));
    EXPECT_TRUE(enabled(report, "RptPrint"));

    const struct {
        const char* verb;
        int index;
        const char* detail; // the sheet's detail row afterwards
        bool pre, next;
    } steps[] = {
        {"RptNext", 1, "A|SO2", true, true},  {"RptNext", 2, "C|SO4", true, false},
        {"RptNext", 2, "C|SO4", true, false}, // the last value stays
        {"RptPre", 1, "A|SO2", true, true},   {"RptPre", 0, "B|SO1", false, true},
        {"RptPre", 0, "B|SO1", false, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.verb) + " to " + std::to_string(s.index));
        run(report, s.verb);
        EXPECT_EQ(report->GetNaviIndex(), s.index);
        // Every step fills the sheet with the rows of the current value alone. For B that is SO1
        // and not SO3: the values are gathered regardless of case, but the database compares name
        // exactly and the third row holds b.
        EXPECT_EQ(shown(report), (QStringList{"名称|订单", QString::fromLatin1(s.detail)}));
        EXPECT_EQ(enabled(report, "RptPre"), s.pre);
        EXPECT_EQ(enabled(report, "RptNext"), s.next);
    }
    // Stepping past either end must stay silent: the repeated RptNext and RptPre above neither
    // raise an error nor put a question to the user.
    EXPECT_EQ(user.asked, QStringList());

    // A retrieval without rows leaves the sheet as it was.
    report->retrieve(QStringLiteral("<ALIAS><COLSFILTER><COL CODE='name' OP='=' VALUE='Z'/></COLSFILTER></ALIAS>"));
    EXPECT_TRUE(report->GetNaviValues().isEmpty());
    // The values of the earlier retrieval are gone, while the sheet still shows the B where the
    // stepping ended. That makes RptNext disabled although there are rows to be seen.
    EXPECT_EQ(shown(report), (QStringList{"名称|订单", "B|SO1"}));
    EXPECT_FALSE(enabled(report, "RptNext"));
    // An empty condition text retrieves nothing.
    report->retrieve(QStringLiteral("  "));
    EXPECT_TRUE(report->GetNaviValues().isEmpty());
}

TEST_P(ReportRetrieval, WithoutNavigationTheRetrievalFillsEveryRow) {
    PPDomainReportSvr* report = opened("PLAIN");
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->GetFrame()->Cell1->isVisibleTo(report->GetFrame()));
    EXPECT_FALSE(report->GetFrame()->F1Book1->isVisibleTo(report->GetFrame()));
    // The navigation verbs are hidden without a navigation field.
    PPCommand next(QString(), QString(), QStringLiteral("RptNext"));
    // Checked on the command itself, because enabled() would give false for a hidden verb and for
    // a disabled one alike.
    report->UpdCommand(&next);
    EXPECT_FALSE(next.isVisible());
    report->retrieve(QStringLiteral("<ALIAS/>"));
    // Here b has a row of its own, as nothing is grouped or filtered without a NAVI element.
    EXPECT_EQ(shown(report), (QStringList{"名称|订单", "B|SO1", "A|SO2", "b|SO3", "C|SO4"}));
    // A packet without IDs of the report's entity changes nothing.
    PPCommand open(QString(), QString(), QStringLiteral("RptOpen"));
    PPDataPack packet(dptCommand);
    report->ExeCommand(&open, &packet);
    // The title row and the four records, as before the command.
    EXPECT_EQ(shown(report).size(), 5);
    EXPECT_EQ(user.asked, QStringList());
}

TEST_F(ReportWorld, TheSameActionKeepsTheReportAnotherReopensIt) {
    PPDomainReportSvr* report = make();
    ASSERT_NE(report, nullptr);
    // No OpenReq comes before this: the command carries ERI and action, and DoCommand opens the
    // report from them. Nothing has been retrieved, so RptPre has no value to step to.
    run(report, "RptPre", "DEFAULT");
    PPDocFormula* first = report->GetDocument();
    ASSERT_NE(first, nullptr);
    run(report, "RptPre", " default ");
    // The same document object proves that " default " was taken for the action already open,
    // blanks and case aside.
    EXPECT_EQ(report->GetDocument(), first);
    run(report, "RptPre", "PLAIN");
    EXPECT_NE(report->GetDocument(), nullptr);
    // The new action code and the missing navigation field show that PLAIN was really opened in
    // place of DEFAULT, whose NAVI element names one.
    EXPECT_EQ(report->GetActionCode(), QStringLiteral("PLAIN"));
    EXPECT_TRUE(report->GetNaviField().isEmpty());
}

TEST_P(ReportRetrieval, AWrongNavigationFieldIsShownAndTheVerbsGoOn) {
    PPDomainReportSvr* report = opened("BADNAVI");
    ASSERT_NE(report, nullptr);
    // The opening above went through, since the field is only looked up among the columns once
    // rows are there.
    EXPECT_EQ(errorText([&] { report->retrieve(QStringLiteral("<ALIAS/>")); }), QStringLiteral("错误导航字段设定"));
    // Through a verb the error is shown, not raised.
    user.lineAnswer.reset();
    // BADNAVI is passed on so that the command meets the report already open; with the default
    // action it would open DEFAULT, which has a valid field.
    EXPECT_EQ(errorText([&] { run(report, "RptNext", "BADNAVI"); }), QStringLiteral("<no error>"));
}

TEST_P(ReportRetrieval, TheConditionPanelRetrievesThroughTheReport) {
    PPDomainReportSvr* report = opened();
    ASSERT_NE(report, nullptr);
    TPPDataSetCondFrame* cond = report->GetCondFrame();
    ASSERT_NE(cond, nullptr);
    // The report has to set this callback on its condition frame: it is the path by which a
    // confirmed condition gets back to the report's retrieval.
    ASSERT_TRUE(cond->OnConfirm);
    // No event loop runs in the test, so the idle handler is called by hand before the click.
    cond->ApplicationEvents1Idle();
    cond->Button7Click();
    EXPECT_EQ(report->GetNaviValues(), (QStringList{"B", "A", "C"}));
    // The outcome is that of a direct retrieve with an empty ALIAS: the sheet stands at the first
    // value, not at all four rows.
    EXPECT_EQ(shown(report), (QStringList{"名称|订单", "B|SO1"}));
}

TEST_P(ReportRetrieval, TheSheetLocksAndItsLinkedCellsOpenTheirRecords) {
    PPDomainReportSvr* report = opened();
    ASSERT_NE(report, nullptr);
    report->retrieve(QStringLiteral("<ALIAS/>"));
    TPPFrameDomainReport* frame = report->GetFrame();
    PPDocSheetView* sheetView = frame->Cell1;

    const struct {
        int col, row;
        bool link;
    } cells[] = {{2, 2, true}, {1, 2, false}, {2, 1, false}};
    for (const auto& c : cells) {
        SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row));
        // The cases count from 1 with the column first, while the view counts from 0 with the row
        // first: the case {2, 1} becomes row 0, column 1, the title of the order column.
        sheetView->setCurrentCell(c.row - 1, c.col - 1);
        // Set to the opposite of what is expected, so an update that did nothing would fail the
        // check.
        frame->actOpenEntity->setVisible(!c.link);
        frame->actOpenEntityUpdate();
        EXPECT_EQ(frame->actOpenEntity->isVisible(), c.link);
        if (c.link) {
            EXPECT_EQ(frame->actOpenEntity->text(), QStringLiteral("打开连接(&L)"));
        }
    }
    // A right click selects the cell under the mouse and brings its entries up to date.
    const QRect linked = sheetView->visualRect(sheetView->model()->index(1, 1));
    QContextMenuEvent click(QContextMenuEvent::Mouse, linked.center(),
                            sheetView->viewport()->mapToGlobal(linked.center()));
    QApplication::sendEvent(sheetView->viewport(), &click);
    EXPECT_EQ(sheetView->currentColumn(), 1);
    EXPECT_TRUE(frame->PopupMenu1->isVisible());
    // The last case above left the current cell in the title row of this same column, so it is the
    // link entry that shows the click moved the row as well.
    EXPECT_TRUE(frame->actOpenEntity->isVisible());
    frame->PopupMenu1->hide();
    sheetView->clearSelection();
    frame->actOpenEntity->setVisible(true);
    // Clearing the selection leaves the current cell in place, so the entry has to go by the
    // selection to disappear here.
    frame->actOpenEntityUpdate();
    EXPECT_FALSE(frame->actOpenEntity->isVisible());

    // The filled sheet is protected; the entry unlocks it and locks it again.
    frame->actEditableStatusUpdate();
    EXPECT_EQ(sheetView->IsSheetProtect(0), 1);
    // The text names what the entry will do next, not the present state: a locked sheet offers to
    // unlock, an unlocked one to lock.
    EXPECT_EQ(frame->actEditableStatus->text(), QStringLiteral("解锁报表(&U)"));
    EXPECT_EQ(sheetView->editTriggers(), QAbstractItemView::NoEditTriggers);
    frame->actEditableStatusExecute();
    EXPECT_EQ(sheetView->IsSheetProtect(0), 0);
    EXPECT_EQ(frame->actEditableStatus->text(), QStringLiteral("锁定报表(&L)"));
    EXPECT_NE(sheetView->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Typed into the unlocked sheet, the entry reaches the book.
    sheetView->item(1, 0)->setText(QStringLiteral("12"));
    EXPECT_EQ(sheetView->Book()->cell(1, 2)->type, QVCell::Number);
    frame->actEditableStatusExecute();
    EXPECT_EQ(sheetView->IsSheetProtect(0), 1);
    // The book holds the user's password's hash, compared inside the book.
    EXPECT_FALSE(sheetView->Book()->unprotect(QStringLiteral("wrong")));
    EXPECT_TRUE(sheetView->Book()->unprotect(PPDocSheetProtection::Password()));
}

TEST_F(ReportWorld, AGeneratedSheetHidesBothSheetControls) {
    PPDomainReportSvr* report = opened("GRID");
    ASSERT_NE(report, nullptr);
    // A STRINGGRID format names no template file, so neither of the two controls for template
    // sheets has anything to show.
    EXPECT_FALSE(report->GetFrame()->Cell1->isVisibleTo(report->GetFrame()));
    EXPECT_FALSE(report->GetFrame()->F1Book1->isVisibleTo(report->GetFrame()));
}

TEST_F(ReportWorld, ASheetWithoutPagesGivesNoService) {
    PPSheetHost* none = nullptr;
    // The constructor itself raises the error, so no object comes into being and there is nothing
    // to destroy afterwards.
    EXPECT_EQ(errorText([&] { PPDomainReportSvr(order, QStringLiteral("RPT"), none); }),
              QStringLiteral("无法打开Frame界面"));
}

// The sample's order report steps through its customers, each name reaching the server as a
// bound value (one of them holds a quote).
TEST_P(ReportRetrieval, TheSampleReportStepsThroughTheCustomersOfTheOrders) {
    // Must come before OpenReq, as the sample's report looks for its own template files, which
    // SetUp does not write.
    SampleInstallation::writeReportFiles(PPServerLink::of(QStringLiteral("QVDEMO")).GetPath());
    PPDomainReportSvr* report = make();
    ASSERT_NE(report, nullptr);
    report->OpenReq(QStringLiteral("QVDEMO.ORDER.REPORT"), QStringLiteral("DEFAULT"));
    ASSERT_TRUE(report->IsOpened());
    report->retrieve(QStringLiteral("<ALIAS/>"));
    EXPECT_EQ(report->GetNaviValues(), (QStringList{"华北贸易有限公司", "江南电子厂", "O'Neil Trading"}));
    const struct {
        const char* verb;
        const char* order; // the one order of the customer shown
    } steps[] = {{nullptr, "SO202401-0001"}, {"RptNext", "SO202401-0002"}, {"RptNext", "SO202401-0003"}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.order);
        if (s.verb)
            run(report, s.verb);
        const QString sheetText = shown(report).join(QLatin1Char('\n'));
        // Counting the common start of the order numbers proves that no other customer's order is
        // on the sheet; the next check tells which order it is.
        EXPECT_EQ(sheetText.count(QStringLiteral("SO2024")), 1) << sheetText.toStdString();
        EXPECT_TRUE(sheetText.contains(QLatin1String(s.order))) << sheetText.toStdString();
    }
    EXPECT_EQ(user.asked, QStringList());
}

// Runs each TEST_P above once for every engine in the list. The TEST_F tests of ReportWorld are
// not multiplied.
INSTANTIATE_TEST_SUITE_P(Engines, ReportRetrieval, QV_ENGINES);

} // namespace
