// The record-operation service on the sample enterprise served in process (SQLite; status and
// delete also on PostgreSQL): the verbs of the order's record operations with two order lists
// open on two sheets, what reaches the server, what the user is asked and shown, invoices,
// messages, the closing dialog and the definition queries other code asks.
#include "DataSetTestWorld.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/documents/PPDocFormula.h"
#include "client/base/documents/PPDocPrinting.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPGlobleCommands.h"
#include "client/base/kernel/PPRecordOperations.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/services/PPDomainDataSvr.h"
#include "client/base/services/TPPDomainDataSvrJZCL.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/base/shell/TPPSheet.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "platform/QVDateTime.h"
#include "wrappers/QVImport/QVWorkbook.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

// Lists of texts in failure messages as their items.
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral("] [")).toStdString() << ']';
}

namespace {

// Entity attribute that run addresses by default. Packets of the status, lock and close verbs name
// it as their source, while a delete names QVDEMO.ORDER.DATA instead.
const QString kOps = QStringLiteral("QVDEMO.ORDER.DATAOP");

// An order list open on a sheet: it keeps every packet broadcast to it and brings its rows up to
// date with it, as a list page does.
class OrderListPage : public PPService {
public:
    // The list is read once here, so rows() has content before any packet arrives and later
    // differences come only from packets.
    OrderListPage(PPEntity* order, PPDomainSheetSvr* sheet)
        : PPService(order, QStringLiteral("LISTPAGE"), sheet),
          list(std::make_unique<WatchedDataSetSvr>(order, QStringLiteral("BROWSEDS"))) {
        list->Retrieve();
    }
    // Notes the packet before using it: one heard entry of type, source ERI and IDs, for example
    // "1:QVDEMO.ORDER.DATAOP:3~2". The sent command has to be read first, because UpdateDS may
    // make the list send a request of its own.
    void BroadcastMsg(PPDataPack* packet) override {
        // What the server was sent last, before this page reads its rows again.
        PCCommands* commands = PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetFacade()->GetCommands();
        // This takes the command at index 0, while RecordWorld::lastSent takes the one at the
        // highest index; the two agree when the facade holds a single command. With no command,
        // sentBefore keeps its value.
        if (PCCommand* c = commands->GetCommandCount() > 0 ? commands->GetCommandByIndex(0) : nullptr)
            sentBefore =
                c->Verb + QLatin1Char(' ') + c->Action + QLatin1Char(' ') + c->GetParams(QStringLiteral("asIDList"));
        heard << QStringLiteral("%1:%2:%3")
                     .arg(packet->Type)
                     .arg(packet->SourceERI, packet->GetIDsOfERI(packet->SourceERI));
        // Brings the list's rows in line with the packet, which is what lets the tests compare
        // rows() after a verb without reading the list again themselves.
        packet->UpdateDS(list.get(), false);
    }
    // "id=estatus" of each row, by ID (a list read again by its IDs comes in the database's order).
    QString rows() const {
        // The entries are sorted as text, which is enough for the one-digit IDs of the sample; an
        // ID 10 would come before 2.
        QStringList out;
        // This walks the list's own table, not a copy, so its cursor stands past the last row
        // afterwards.
        QVTable& t = *list->GetDataSet()->GetDS();
        for (t.first(); !t.eof(); t.next())
            out << t.fieldByName(QStringLiteral("orderid")).asString() + QLatin1Char('=') +
                       t.fieldByName(QStringLiteral("estatus")).asString();
        out.sort();
        return out.join(QLatin1Char(' '));
    }
    // One entry per packet in order of arrival, so a packet broadcast twice shows up as two
    // entries. RecordWorld::forget empties it between cases.
    QStringList heard;
    // Verb, action and asIDList of the command found at the latest packet; empty until a packet
    // arrives after forget.
    QString sentBefore;
    std::unique_ptr<WatchedDataSetSvr> list;
};

// Prints nothing; keeps the rows of each sheet it was handed.
class NotingPrinting : public PPDocPrinting {
public:
    // install hands back the printing service it replaces, and the destructor puts that one back,
    // so the replacement lasts exactly as long as this object's scope.
    NotingPrinting() { previous_ = PPDocPrinting::install(this); }
    ~NotingPrinting() override { PPDocPrinting::install(previous_); }
    // Joins the cells row by row, both counted from 1, with the column as the first argument of
    // text. A sheet of two columns and two rows gives "订单号|金额|SO202401-0003|180". A print through
    // the dialog gets a suffix, so it cannot pass for a direct one.
    void printBook(const QVWorkbook& book, bool prompt) override {
        QStringList cells;
        for (int r = 1; r <= book.lastRow(); ++r)
            for (int c = 1; c <= book.lastColumn(); ++c)
                cells << book.text(c, r);
        printed << cells.join(QLatin1Char('|')) + (prompt ? QStringLiteral(" (dialog)") : QString());
    }
    void setupBook(QVWorkbook&) override {}
    QStringList printed;

private:
    // Not owned, only kept to be installed again.
    PPDocPrinting* previous_;
};

// The global command service, noting the commands it is to run.
class NotingCommands : public PPGlobleCommands {
public:
    NotingCommands(PPEntity* entity) : PPGlobleCommands(entity, QStringLiteral("NOTING")) {}
    // Notes the command instead of running it, so no page opens. The IDs are looked up under the
    // command's own DomainERI; IDs stored under another ERI would be missing from the entry.
    void ExeCommand(PPCommand* c, PPDataPack* p) override {
        runs << QStringLiteral("%1 %2 %3 type %4 ids %5")
                    .arg(c->DomainERI, c->Verb, c->ActionCode)
                    .arg(p->Type)
                    .arg(p->GetIDsOfERI(c->DomainERI));
    }
    // The overload taking texts is silenced as well: a command run that way neither opens anything
    // nor appears in runs.
    void ExeCommand(const QString&, const QString&, const QString&, PPDataPack*) override {}
    QStringList runs;
};

} // namespace

// Fixture for one engine per test instance. A test prepares its rows and definitions with exec,
// calls open to log in, then goes through its cases with forget and run and compares what pages,
// market and user recorded.
class RecordWorld : public DataSetWorld, public ::testing::WithParamInterface<TestEngine> {
protected:
    // Starts the database only. Logging in is left to open, so a test can still change
    // definitions, rights or the deployment file beforehand.
    void SetUp() override { start(GetParam()); }
    // Takes things down from the inside out: the pages, which were made on the sheets, then the
    // sheets, then the main window, and the base fixture last.
    void TearDown() override {
        pages.clear();
        // The form is null when a test never called open. subWindowList returns its list by value,
        // so discarding sheets does not disturb the loop.
        if (form)
            for (QMdiSubWindow* w : form->MdiArea()->subWindowList())
                if (auto* sheet = qobject_cast<TPPSheet*>(w->widget()); sheet && sheet->SheetSvr)
                    PPDomainMDIFrmSvr::DiscardSheet(sheet->SheetSvr, nullptr);
        form.reset();
        // Set again after the window is gone, so that the base fixture's teardown runs with this
        // test's marketplace.
        Marketplace = &market;
        DataSetWorld::TearDown();
    }
    // Logs in, opens two sheets with an order list each.
    void open(const char* user, const char* password) {
        // The window has to exist before the login, and the sheet frame and the record service are
        // taken from pp only after it.
        form = std::make_unique<TPPMDIForm>();
        Marketplace = &market; // the main window's making leaves the program's marketplace unset
        form->resize(900, 700);
        form->show();
        ASSERT_NE(login(user, password), nullptr);
        auto* frame = qobject_cast<PPDomainMDIFrmSvr*>(pp->MDIFrmSvr);
        PPEntity* order = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))->GetEntity(QStringLiteral("ORDER"));
        // Two sheets, because run always names the first page as the source: the second page shows
        // that a broadcast also reaches a page the command did not come from.
        for (int i = 0; i < 2; ++i) {
            PPDomainSheetSvr* sheet = frame->OpenSheet(QStringLiteral("QVDEMO"));
            ASSERT_NE(sheet, nullptr);
            pages.push_back(std::make_unique<OrderListPage>(order, sheet));
        }
        // The same object that PPRecordOperations::current() returns, as the test of the
        // definition queries checks.
        records = qobject_cast<PPDomainDataSvr*>(pp->DataSvr);
        ASSERT_NE(records, nullptr);
    }
    // The verb on the order's record operations with the IDs selected, as a menu command runs it.
    void run(const char* verb, const char* ids, const char* action = "", const QString& eri = kOps) {
        // PPCommand takes the action before the verb, while run takes the verb first and the
        // action last; swapping them compiles without complaint, since both are texts.
        PPCommand command(eri, QString::fromLatin1(action), QString::fromLatin1(verb));
        PPDataPack packet(dptCommand);
        packet.SetSource(pages.front().get(), eri, QString());
        // The IDs are stored under the same ERI the command carries and are passed on as written,
        // duplicates included. Making them distinct is the service's work: "3~3~2" here must reach
        // the server as "3~2".
        packet.SetIDsOfERI(eri, QString::fromLatin1(ids));
        // As a menu click runs it: an error the command passes on is shown where it started.
        PPRunUserAction([&] { records->DoCommand(&command, &packet); });
    }
    // The facade's last command: verb, action and ID list.
    QString lastSent() const {
        // Reads the facade's own command list, so the result is what arrived at the server side
        // and not what the client meant to send. It is empty when no command is there.
        PCCommands* sent = PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetFacade()->GetCommands();
        PCCommand* c = sent->GetCommandCount() > 0 ? sent->GetCommandByIndex(sent->GetCommandCount() - 1) : nullptr;
        if (!c)
            return QString();
        // Commands on several records carry asIDList; where that is empty, the single asID is
        // taken, so both kinds come out in one form such as "SetStatusOfIDs AUDIT 3~2".
        const QString ids = c->GetParams(QStringLiteral("asIDList"));
        return c->Verb + QLatin1Char(' ') + c->Action + QLatin1Char(' ') +
               (ids.isEmpty() ? c->GetParams(QStringLiteral("asID")) : ids);
    }
    // Packets are separated by a space, so a second, unexpected packet makes the comparison with a
    // single expected entry fail.
    QString heard(size_t page) const { return pages[page]->heard.join(QLatin1Char(' ')); }
    // Clears only what the client side recorded. The facade's commands stay, so lastSent can still
    // show the command of an earlier case.
    void forget() {
        market.messages.clear();
        user.asked.clear();
        for (auto& p : pages) {
            p->heard.clear();
            p->sentBefore.clear();
        }
    }
    // Asks the database over a connection of its own, past services and lists, and so shows what
    // was really stored. Surrounding blanks are dropped before comparing.
    QString value(const QString& sql) { return ASDBConnection(nullptr, constr_, 0, 0).GetValue(sql).trimmed(); }

    // Holds the sheets on which the pages were made, so TearDown resets it only after the pages
    // and sheets are gone.
    std::unique_ptr<TPPMDIForm> form;
    // The first page is the source of every command that run sends.
    std::vector<std::unique_ptr<OrderListPage>> pages;
    // Not owned; null until open has logged in.
    PPDomainDataSvr* records = nullptr;
};

// The cases build on one another and depend on their order. Orders start as 1=7 2=1 3=1; "3~3~2"
// is sent as 3~2 and turns both to 7, the same audit again changes 0 records, and un-auditing 2
// turns only that one back to 1.
TEST_P(RecordWorld, StatusVerbsSendTheDistinctIDsWithTheirActionAndEveryPageShowsTheChange) {
    open("admin", "admin");
    EXPECT_EQ(pages[0]->rows(), QStringLiteral("1=7 2=1 3=1"));
    // Lock and close verbs are announced with packet type 6 and leave estatus alone, so their
    // expected rows stay the same; the status verbs use type 1.
    const struct {
        const char* verb;
        const char* ids;
        const char* action;
        const char* sent;
        const char* shown;
        const char* heard; // by each page
        const char* rows;  // of each page's list afterwards
    } cases[] = {
        {"DatAudit", "3~3~2", "AUDIT", "SetStatusOfIDs AUDIT 3~2", "2条记录被更新", "1:QVDEMO.ORDER.DATAOP:3~2",
         "1=7 2=7 3=7"},
        // Nothing changes: the count 0 and no packet.
        {"datAudit", "2~3", "AUDIT", "SetStatusOfIDs AUDIT 2~3", "0条记录被更新", "", "1=7 2=7 3=7"},
        {"DatUnAudit", "2", "UNAUDIT", "SetStatusOfIDs UNAUDIT 2", "1条记录被更新", "1:QVDEMO.ORDER.DATAOP:2",
         "1=7 2=1 3=7"},
        {"DatLock", "1~1", "LOCK", "SetLockStatusOfIDs LOCK 1", "1条记录被更新", "6:QVDEMO.ORDER.DATAOP:1",
         "1=7 2=1 3=7"},
        {"DatUnLock", "1", "UNLOCK", "SetLockStatusOfIDs UNLOCK 1", "1条记录被更新", "6:QVDEMO.ORDER.DATAOP:1",
         "1=7 2=1 3=7"},
        {"DatUnLock", "1", "UNLOCK", "SetLockStatusOfIDs UNLOCK 1", "0条记录被更新", "", "1=7 2=1 3=7"},
        {"DatStop", "2", "STOP", "SetCloseStatusOfIDs STOP 2", "1条记录被更新", "6:QVDEMO.ORDER.DATAOP:2",
         "1=7 2=1 3=7"},
        {"DatUsing", "2~2", "USING", "SetCloseStatusOfIDs USING 2", "1条记录被更新", "6:QVDEMO.ORDER.DATAOP:2",
         "1=7 2=1 3=7"},
    };
    for (const auto& c : cases) {
        forget();
        run(c.verb, c.ids, c.action);
        // When a packet was heard, the pages may have sent requests of their own since, so the
        // command noted at the packet counts. Without a packet nothing followed the verb and
        // lastSent still holds it.
        EXPECT_EQ(pages[0]->heard.isEmpty() ? lastSent() : pages[0]->sentBefore, QString::fromLatin1(c.sent)) << c.verb;
        EXPECT_EQ(market.messages.join(QLatin1Char('|')), QString::fromUtf8(c.shown)) << c.verb;
        for (size_t p = 0; p < pages.size(); ++p) {
            EXPECT_EQ(heard(p), QString::fromLatin1(c.heard)) << c.verb << " page " << p;
            EXPECT_EQ(pages[p]->rows(), QString::fromLatin1(c.rows)) << c.verb << " page " << p;
        }
    }
    // Order 1 was locked once and unlocked twice; the database must agree with the final state,
    // which the lists do not show.
    EXPECT_EQ(value(QStringLiteral("select lockstatus from t_order where orderid = 1")), QStringLiteral("0"));
    EXPECT_TRUE(user.asked.isEmpty()) << user.asked.join(QLatin1Char('\n')).toStdString();
}

// The cases run on the same three orders: a declined delete, one the server refuses, then one that
// succeeds. Only the last may broadcast a packet or remove a row.
TEST_P(RecordWorld, DeleteAsksFirstAndTellsThePagesOfTheDataDefinition) {
    open("admin", "admin");
    const struct {
        const char* ids;
        int answer;
        const char* heard;
        const char* rows;
        const char* error; // in the system message window
    } cases[] = {
        {"3~3", 2, "", "1=7 2=1 3=1", ""},             // Cancel: nothing is sent
        {"1", 1, "", "1=7 2=1 3=1", "数据不允许删除"}, // audited: the server refuses, nothing is told
        {"3~3", 1, "2:QVDEMO.ORDER.DATA:3", "1=7 2=1", ""},
    };
    for (const auto& c : cases) {
        forget();
        // Scripts the answer to the one question each run asks: 2 declines and 1 goes ahead.
        market.boxAnswers = {c.answer};
        run("datdelete", c.ids, "DELETE");
        // The question comes once per run, even for "3~3", and also before a delete the server
        // will refuse.
        EXPECT_EQ(market.messages, QStringList{QStringLiteral("是否删除此记录?")}) << c.ids;
        for (size_t p = 0; p < pages.size(); ++p) {
            EXPECT_EQ(heard(p), QString::fromLatin1(c.heard)) << c.ids << " page " << p;
            EXPECT_EQ(pages[p]->rows(), QString::fromLatin1(c.rows)) << c.ids << " page " << p;
        }
        // A refusal arrives in the user's record with the prefix sys:, not among the message
        // boxes. An empty error text stands for nothing shown at all.
        EXPECT_EQ(user.asked,
                  *c.error ? QStringList{QStringLiteral("sys:") + QString::fromUtf8(c.error)} : QStringList())
            << c.ids;
    }
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_order")), QStringLiteral("2"));
    // Checked after both pages have dropped row 3: the delete is still the last command, so a page
    // reading its rows again through the facade would be noticed here.
    EXPECT_EQ(lastSent(), QStringLiteral("DeleteRec DELETE 3"));
}

TEST_P(RecordWorld, AsTheSalesmanTheServersRefusalsReachTheWindowAndNothingIsTold) {
    // zhangsan writes orders below 500 only; his role holds no closing.
    exec(QStringLiteral("update s_dataarea set dataareadef = '<DATAAREA><ORDER><WRITE TYPE=\"2\"><COLSFILTER><COL "
                        "CODE=\"amount\" OP=\"&lt;\" VALUE=\"500\"/></COLSFILTER></WRITE></ORDER></DATAAREA>' where "
                        "dataareaid = 1"));
    open("zhangsan", "1234");
    // Order 2 has the amount 850 and falls outside the limit of 500. The case with the action JZ
    // uses order 3, whose amount 180 is inside it, so there only the missing action can cause the
    // refusal.
    const struct {
        const char* verb;
        const char* ids;
        const char* action;
        const char* error;
    } cases[] = {
        {"DatAudit", "2", "AUDIT", "sys:数据不允许修改"}, // outside his data area
        {"DatLock", "2", "LOCK", "sys:数据不允许修改"},
        {"DatAudit", "3", "JZ", "sys:无权限执行此命令"},    // an action he does not hold
        {"DatDelete", "2", "DELETE", "sys:记录不允许删除"}, // refused on the client already
    };
    for (const auto& c : cases) {
        forget();
        run(c.verb, c.ids, c.action);
        EXPECT_EQ(user.asked, QStringList{QString::fromUtf8(c.error)}) << c.verb << "/" << c.action;
        // Both pages are joined, so a packet to either of them fails the case.
        EXPECT_EQ(heard(0) + heard(1), QString()) << c.verb;
    }
    EXPECT_EQ(pages[0]->rows(), QStringLiteral("1=7 2=1 3=1"));
    EXPECT_EQ(value(QStringLiteral("select estatus from t_order where orderid = 2")), QStringLiteral("1"));
}

// Runs the tests above once for each engine in QV_ENGINES.
INSTANTIATE_TEST_SUITE_P(Engines, RecordWorld, QV_ENGINES);

// A suite name of its own lets the tests below be instantiated for SQLite alone, without repeating
// the inherited fixture's tests.
class RecordWorldSQLite : public RecordWorld {};

TEST_P(RecordWorldSQLite, AnEmptySelectionDoesNothingButTheClosingDialog) {
    open("admin", "admin");
    // These verbs must return before asking anything, including delete and print, which otherwise
    // start with a question. DatPringInvoice is spelled as the service knows it.
    for (const char* verb : {"DatLock", "DatAudit", "DatDelete", "DatVersion", "DatPringInvoice", "DatMessageRead"}) {
        forget();
        // The login and the lists may already have sent commands, so the check is that the last
        // one stays the same, not that there is none.
        const QString before = lastSent();
        run(verb, "");
        EXPECT_TRUE(market.messages.isEmpty() && user.asked.isEmpty()) << verb;
        EXPECT_EQ(lastSent(), before) << verb;
        EXPECT_EQ(heard(0) + heard(1), QString()) << verb;
    }
    QString shown;
    // The handler has to be in place before run, because the dialog is modal and run comes back
    // only once Button2 has closed it.
    onModal<TPPDomainDataSvrJZCL>([&](TPPDomainDataSvrJZCL* w) {
        shown = w->windowTitle() + QLatin1Char('/') + w->Edit1->text();
        w->Button2->click();
    });
    run("DatJZ", "");
    // 1899-12-30 is day zero of the serial date count, shown here because no closing date has been
    // set.
    EXPECT_EQ(shown, QStringLiteral("销售订单结账处理/1899-12-30"));
}

TEST_P(RecordWorldSQLite, AuditingARecordSomeoneEditsAsksUnAuditNever) {
    // The enterprise keeps edit marks; 张三 has order 3 open.
    QString deploy = TestProfile::readFile(profile.home() + QStringLiteral("SET/QV.XML"));
    deploy.replace(QStringLiteral("<ENTERPRISE CODE='QVDEMO'"),
                   QStringLiteral("<ENTERPRISE CODE='QVDEMO' EDITLOG='TRUE'"));
    profile.writeHomeFile(QStringLiteral("SET/QV.XML"), deploy);
    // The mark is on record 3 of attribute 4, held by employee 2; its end time is null, so the
    // editing counts as still going on.
    exec(QStringLiteral("insert into s_editlog (attributeid, employeeid, begintime, endtime, tranid, ecode) values (4, "
                        "2, '2024-01-02 09:00:00', null, 3, 'SO202401-0003')"));
    open("admin", "admin");
    // 7 is No and 6 is Yes. No leaves order 3 at 1 and Yes audits it to 7. The un-audit then goes
    // through without a question although the mark is still there, so its scripted 7 is not used.
    const struct {
        const char* verb;
        int answer;
        const char* asked;
        const char* rows;
    } cases[] = {
        {"DatAudit", 7, "数据正在被 张三 编辑,是否继续审核?", "1=7 2=1 3=1"},
        {"DatAudit", 6, "数据正在被 张三 编辑,是否继续审核?|1条记录被更新", "1=7 2=1 3=7"},
        {"DatUnAudit", 7, "1条记录被更新", "1=7 2=1 3=1"},
    };
    for (const auto& c : cases) {
        forget();
        market.boxAnswers = {c.answer};
        run(c.verb, "3", "AUDIT");
        EXPECT_EQ(market.messages.join(QLatin1Char('|')), QString::fromUtf8(c.asked)) << c.verb << c.answer;
        // Looks at the second page, the one the command did not come from.
        EXPECT_EQ(pages[1]->rows(), QString::fromLatin1(c.rows)) << c.verb << c.answer;
    }
}

TEST_P(RecordWorldSQLite, ANewVersionOfTheFirstIDOnlyAndOnlyWhereTheDefinitionHasOne) {
    // Adds the version definition to the order's attribute before the login; the sample has none.
    exec(QStringLiteral("update s_attribute set attributedef = replace(attributedef, '</TABLES>', '</TABLES><VERSION "
                        "ERI=\".ORDER.DATA\" VERSIONEXP=\"ecode\"/>') where attributeid = 4"));
    open("admin", "admin");
    // Three IDs are selected but only the first, 3, is sent, and the count of orders goes from 3
    // to 4, not to 6.
    run("DatVersion", "3~2~1", "VERSION");
    EXPECT_EQ(lastSent(), QStringLiteral("SaveAsNewVersion VERSION 3"));
    EXPECT_EQ(market.messages, QStringList{QStringLiteral("旧版本已经保存为SO202401-0003")});
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_order")), QStringLiteral("4"));

    // Whether the command is enabled depends on the ERI it is addressed to: a new version is
    // offered on the record operations but not on the browse list, while auditing is offered there
    // too.
    const struct {
        const char* eri;
        const char* verb;
        bool enabled;
    } cases[] = {
        {"QVDEMO.ORDER.DATAOP", "DatVersion", true},
        {"QVDEMO.ORDER.BROWSEDS", "datversion", false},
        {"QVDEMO.ORDER.BROWSEDS", "DatAudit", true},
    };
    for (const auto& c : cases) {
        PPCommand command(QString::fromLatin1(c.eri), QString(), QString::fromLatin1(c.verb));
        // The packet carries no IDs, so the answer comes from the command alone and not from a
        // selection.
        PPDataPack packet(dptCommand);
        EXPECT_EQ(records->EnvIDChanged(&command, &packet), c.enabled) << c.eri << " " << c.verb;
    }
}

TEST_P(RecordWorldSQLite, InvoicesPrintTheFirstPrintWhoseConditionHolds) {
    open("admin", "admin");
    NotingPrinting printing;
    // A date without a display format prints as its day, as the list shows it.
    const QString large = QStringLiteral("订单号|订单日期|金额|备注|SO202401-0002|2024-01-12|850|");
    const QString normal = QStringLiteral("订单号|金额|SO202401-0003|180");
    // Order 2, with 850, meets the condition amount > 500 and prints in the large format without a
    // choice. Order 3, with 180, falls through to the PRINT listing two formats, so the user is
    // asked once. Cancelling that choice in "3~2" also stops order 2 behind it from printing.
    const struct {
        const char* ids;
        QList<int> boxes;
        const char* choice; // of the format, where the PRINT lists two
        QStringList asked;
        QStringList printed;
    } cases[] = {
        {"2~3", {1}, "普通单据", {QStringLiteral("select:选择显示格式:普通单据~大额单据:fixed")}, {large, normal}},
        {"3~2", {1}, "", {QStringLiteral("select:选择显示格式:普通单据~大额单据:fixed")}, {}}, // cancelled choice
        {"2", {2}, "", {}, {}},                                                                // declined
    };
    for (const auto& c : cases) {
        forget();
        // forget does not know this list, so it is emptied separately.
        printing.printed.clear();
        market.boxAnswers = c.boxes;
        // An empty text answers the format choice with cancel.
        user.selectAnswer = QString::fromUtf8(c.choice);
        run("DatPringInvoice", c.ids, "INVOICE");
        // Printing is confirmed once for the whole selection, not once per order.
        EXPECT_EQ(market.messages, QStringList{QStringLiteral("是否打印单据?")}) << c.ids;
        EXPECT_EQ(user.asked.join(QLatin1Char('\n')), c.asked.join(QLatin1Char('\n'))) << c.ids;
        EXPECT_EQ(printing.printed.join(QLatin1Char('\n')), c.printed.join(QLatin1Char('\n'))) << c.ids;
    }
}

TEST_P(RecordWorldSQLite, AConditionGivingOnePrintsAndAMalformedOneShowsItsError) {
    // Cuts the condition off after its operator, so evaluating it must fail.
    exec(QStringLiteral("update s_attribute set attributedef = replace(attributedef, 'CON=\"amount &gt; 500\"', "
                        "'CON=\"amount &gt;\"') where attributeid = 4"));
    // Removes the PRINT without a condition. Otherwise a fallback could still ask for a format,
    // and the test could not tell the error from that.
    exec(QStringLiteral(
        "update s_attribute set attributedef = replace(attributedef, '<PRINT FORMATS=\"NORMAL~LARGE\"/>',"
        " '') where attributeid = 4"));
    open("admin", "admin");
    NotingPrinting printing;
    run("DatPringInvoice", "2", "INVOICE");
    EXPECT_TRUE(printing.printed.isEmpty());
    // An assertion that ends the test, since the next line indexes the first entry.
    ASSERT_EQ(user.asked.size(), 1);
    EXPECT_TRUE(user.asked[0].startsWith(QStringLiteral("sys:"))) << user.asked[0].toStdString();
    // The error has to be logged as well as shown.
    EXPECT_GT(market.GetErrorLog()->Count(), 0);
}

TEST_P(RecordWorldSQLite, MessagesChangeInOneRequestAndOpenTheRecordOfTheFirst) {
    // One message about record 3, sent to employees below: rows 11 and 12 belong to employee 2,
    // who logs in, and row 13 to another employee.
    exec(QStringLiteral("insert into s_message (messageid, messagetype, messagename, tranid, title, content, estatus) "
                        "values (1, 'ORDERAUDIT', '订单审核', '3', '订单SO202401-0003已审核', '', 1)"));
    exec(QStringLiteral(
        "insert into s_messageemployee (messageemployeeid, messageid, employeeid, estatus) values (11, 1, "
        "2, '1'), (12, 1, 2, '1'), (13, 1, 3, '1')"));
    open("zhangsan", "1234");
    const QString messages = QStringLiteral("QVDEMO.MESSAGE.DATA");
    // The rows carry over: after 11 and 12 are read, un-reading 12 gives "2 1 1". In the sent text
    // the two blanks in a row come from the empty action.
    const struct {
        const char* verb;
        const char* ids;
        const char* sent;
        const char* heard;
        const char* stored; // estatus of 11, 12 and 13
    } cases[] = {
        {"DatMessageRead", "11~12", "updateEmployeeMessageStatus  11~12 2", "1:QVDEMO.MESSAGE.DATA:11~12", "2 2 1"},
        {"DatMessageUnRead", "12", "updateEmployeeMessageStatus  12 1", "1:QVDEMO.MESSAGE.DATA:12", "2 1 1"},
        // Another's message stays as it was: the server refuses, nothing is told.
        {"DatMessageRead", "13", "updateEmployeeMessageStatus  13 2", "", "2 1 1"},
    };
    for (const auto& c : cases) {
        forget();
        run(c.verb, c.ids, "", messages);
        // Read directly and not through lastSent, because the status parameter is wanted too.
        PCCommand* sent =
            PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetFacade()->GetCommands()->GetCommandByIndex(0);
        EXPECT_EQ(sent->Verb + QLatin1Char(' ') + sent->Action + QLatin1Char(' ') +
                      sent->GetParams(QStringLiteral("asID")) + QLatin1Char(' ') +
                      sent->GetParams(QStringLiteral("asMessageStatus")),
                  QString::fromLatin1(c.sent))
            << c.verb;
        // The order lists hear packets about messages as well, so the expected entry appears once
        // for each page, joined without a separator.
        EXPECT_EQ(heard(0) + heard(1), QString::fromLatin1(c.heard) + QString::fromLatin1(c.heard)) << c.verb;
        EXPECT_EQ(value(QStringLiteral("select estatus from s_messageemployee where messageemployeeid = 11")) +
                      QLatin1Char(' ') +
                      value(QStringLiteral("select estatus from s_messageemployee where messageemployeeid = 12")) +
                      QLatin1Char(' ') +
                      value(QStringLiteral("select estatus from s_messageemployee where messageemployeeid = 13")),
                  QString::fromLatin1(c.stored))
            << c.verb;
    }

    NotingCommands commands(pp->GetEntity(QStringLiteral("APP")));
    PPGlobleCommands* real = pp->GlobleCommandSvr;
    // From here commands are noted and not run. The real service goes back before the checks,
    // since pp must not keep a pointer to a local object.
    pp->GlobleCommandSvr = &commands;
    forget();
    // Only the first ID, 12, counts: its message points to record 3, which is opened in the
    // order's edit page with action VIEW. Row 13 in the selection therefore causes no refusal.
    run("DatMessageOpen", "12~11~13", "", messages);
    pp->GlobleCommandSvr = real;
    EXPECT_EQ(user.asked.join(QLatin1Char('|')), QString());
    EXPECT_EQ(commands.runs, QStringList{QStringLiteral("QVDEMO.ORDER.EDIT EDTOPEN VIEW type 5 ids 3")});
}

TEST_P(RecordWorldSQLite, TheClosingDialogShowsAndSetsTheServersDate) {
    open("admin", "admin");
    // Sets a known date through the service first, so the dialog's current date can be told from
    // the server's day offered as the new one.
    records->SetFinalizeDate(kOps, qv::toSerial(QDate(2024, 1, 5)));
    const QDate serverDay = qv::fromSerial(market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))->GetHostTime()).date();
    QStringList seen;
    onModal<TPPDomainDataSvrJZCL>([&](TPPDomainDataSvrJZCL* w) {
        seen << w->windowTitle() << w->Edit1->text() << w->DateTimePicker1->date().toString(Qt::ISODate)
             << w->Button1->text() << w->Button2->text() << w->Label1->text() << w->Label2->text();
        // The handler plays the user: it notes the starting state, moves the date, confirms, and
        // notes the current date again, which must now be the new one.
        w->DateTimePicker1->setDate(QDate(2024, 1, 12));
        w->Button1->click();
        w->Button1->click(); // the same date twice: two requests, two confirmations
        seen << w->Edit1->text();
        w->Button2->click();
    });
    run("DatJZ", "", "JZ");
    EXPECT_EQ(seen, (QStringList{QStringLiteral("销售订单结账处理"), QStringLiteral("2024-01-05"),
                                 serverDay.toString(Qt::ISODate), QStringLiteral("结账(&F)"),
                                 QStringLiteral("关闭(&C)"), QStringLiteral("当前结账日期:"),
                                 QStringLiteral("新结账日期:"), QStringLiteral("2024-01-12")}));
    EXPECT_EQ(market.messages, (QStringList{QStringLiteral("结账成功"), QStringLiteral("结账成功")}));
    // The date was set through the record operations and is read back through the browse list: it
    // belongs to the entity, not to the single attribute.
    EXPECT_EQ(qv::fromSerial(records->GetFinalizeDate(QStringLiteral("QVDEMO.ORDER.BROWSEDS"))).date(),
              QDate(2024, 1, 12));
}

TEST_P(RecordWorldSQLite, AsTheSalesmanTheClosingDialogShowsTheServersRefusal) {
    // Even granted the action on the record operations, moving the closing date is the
    // administrator's.
    exec(QStringLiteral("insert into s_roleaction (roleid, actionid) values (2, 49)"));
    open("zhangsan", "1234");
    QString edit;
    onModal<TPPDomainDataSvrJZCL>([&](TPPDomainDataSvrJZCL* w) {
        // The current date is noted after the refused request and must still be day zero, so the
        // dialog may not show a date the server did not accept.
        w->Button1->click();
        edit = w->Edit1->text();
        w->Button2->click();
    });
    run("DatJZ", "", "JZ");
    EXPECT_EQ(edit, QStringLiteral("1899-12-30"));
    EXPECT_EQ(user.asked, QStringList{QStringLiteral("sys:无权限执行此命令")});
    EXPECT_TRUE(market.messages.isEmpty()); // never "结账成功"
    // Also nothing may have been stored on the server.
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_sysparams where paramcode like '%ORDER.DATA%'")),
              QStringLiteral("0"));
}

TEST_P(RecordWorldSQLite, TheQueriesReadTheDataDefinition) {
    // Gives attribute 1 a closing field of another table; the customer case expects it back
    // exactly as written, table and field split at the dot.
    exec(QStringLiteral("update s_attribute set attributedef = replace(attributedef, '</TABLES>', '</TABLES><FINALIZE "
                        "FIELD=\"ORDERS.BILLDATE\"/>') where attributeid = 1"));
    open("admin", "admin");
    PPRecordOperations* queries = PPRecordOperations::current();
    ASSERT_EQ(queries, records);
    // Each ERI names a different kind of attribute, yet the answers follow from the entity. The
    // message entity defines no closing field, so its table comes back with an empty field.
    const struct {
        const char* eri;
        const char* jzrq; // table.field
        const char* idName;
        const char* tableName;
    } cases[] = {
        {"QVDEMO.ORDER.BROWSEDS", "t_order.orderdate", "orderid", "t_order"},
        {"QVDEMO.CUSTOMER.EDIT", "ORDERS.BILLDATE", "customerid", "t_customer"},
        {"QVDEMO.MESSAGE.MNGR", "s_message.", "messageid", "s_message"},
    };
    for (const auto& c : cases) {
        // Filled beforehand, so the comparison shows that both results are overwritten, even when
        // the field is empty.
        QString table = QStringLiteral("x"), field = QStringLiteral("x");
        queries->GetJZRQField(QString::fromLatin1(c.eri), table, field);
        EXPECT_EQ(table + QLatin1Char('.') + field, QString::fromLatin1(c.jzrq)) << c.eri;
        EXPECT_EQ(queries->GetIDNameOfEntity(QString::fromLatin1(c.eri)), QString::fromLatin1(c.idName));
        EXPECT_EQ(queries->GetTableNameOfEntity(QString::fromLatin1(c.eri)), QString::fromLatin1(c.tableName));
    }
    // Blanks around the field name are ignored, and so is its case, as the call with LOCKSTATUS
    // below shows.
    EXPECT_EQ(queries->GetFieldExpression(kOps, QStringLiteral(" lockstatus ")), QStringLiteral("0=未锁定~1=已锁定"));
    EXPECT_EQ(queries->GetFieldExpression(kOps, QStringLiteral("memo")), QString());
    // The data-set service's value lists ask the same reader.
    EXPECT_EQ(service("BROWSEDS")->GetFieldExpression(QStringLiteral("LOCKSTATUS")),
              QStringLiteral("0=未锁定~1=已锁定"));
    // The record service offers no value for a field name such as amount: the result is empty.
    PCVariantArray args;
    bool handled = false;
    EXPECT_TRUE(records->GetValueOfToken(QStringLiteral("amount"), args, handled).isEmpty());
    // Records that may change: order 1 is audited.
    EXPECT_FALSE(queries->CanChangeRec(kOps, QStringLiteral("1")));
    // A list of IDs passes when its records may change: 2 and 3 are both at status 1, while order
    // 1 stands at 7.
    EXPECT_TRUE(queries->CanChangeRec(kOps, QStringLiteral("2~3")));
}

TEST_P(RecordWorldSQLite, ATaskOpensTheEditPageOfItsRecord) {
    // The workflow's task instances as the record service reads them: the record, its entity and
    // that entity's edit attribute (here one task per order, of the same ID).
    exec(
        QStringLiteral("insert into s_entity (entityid, packageid, ecode, ename, typecurver, entitydef, entitymemo, "
                       "createby, createtime, modifyby, modifytime, estatus) values (43, 3, 'TASKINST', '任务', '6.1', "
                       "'', '', 'admin', '2024-01-02', 'admin', '2024-01-02', 1)"));
    // The doubled quotes are SQL escapes, so the stored query yields the texts order and EDIT. The
    // entity code is in lower case on purpose of the expectation below, which has
    // QVDEMO.ORDER.EDIT.
    exec(QStringLiteral(
        "insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, "
        "createby, createtime, modifyby, modifytime, estatus) values (9440, 43, 'TASKDS', '任务', '<ATTRIBUTE "
        "TYPE=\"DS\" PROGID=\"PPDOMAINDATASETSVR\"><RETRIEVE><SQL>select orderid, orderid as tranid, ''order'' as "
        "s_entity_ecode, ''EDIT'' as editatt from t_order</SQL><IDCOLS>orderid</IDCOLS><UPDATE TABLE=\"t_order\" "
        "WHERECOL=\"orderid\"/><COLUMNS><COL CODE=\"orderid\" DBNAME=\"t_order.orderid\" DATATYPE=\"3\" "
        "NAME=\"ID\"/><COL CODE=\"tranid\" DBNAME=\"t_order.orderid\" DATATYPE=\"3\" NAME=\"记录\"/><COL "
        "CODE=\"s_entity_ecode\" DBNAME=\"s_entity_ecode\" DATATYPE=\"1\" NAME=\"实体\"/><COL CODE=\"editatt\" "
        "DBNAME=\"editatt\" DATATYPE=\"1\" NAME=\"编辑\"/></COLUMNS></RETRIEVE><ALIASES><ALIAS CODE=\"DEFAULT\" "
        "NAME=\"全部\"/></ALIASES></ATTRIBUTE>', '', '6.1', 'admin', '2024-01-02', 'admin', '2024-01-02', 1)"));
    open("admin", "admin");
    NotingCommands commands(pp->GetEntity(QStringLiteral("APP")));
    PPGlobleCommands* real = pp->GlobleCommandSvr;
    pp->GlobleCommandSvr = &commands;
    // Of "3~1" only the first task is opened.
    run("DatTaskEntityOpen", "3~1");
    run("DatTaskEntityOpen", "999"); // no such task: nothing opens
    pp->GlobleCommandSvr = real;
    // One entry for two runs, because the unknown task 999 adds none. The two blanks come from the
    // empty action: a task opens its record with packet type 4 and no VIEW, unlike a message.
    EXPECT_EQ(commands.runs.join(QLatin1Char('\n')), QStringLiteral("QVDEMO.ORDER.EDIT EDTOPEN  type 4 ids 3"))
        << user.asked.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(user.asked.isEmpty()) << user.asked.join(QLatin1Char('\n')).toStdString();
}

// Runs the second suite on SQLite only.
INSTANTIATE_TEST_SUITE_P(Engine, RecordWorldSQLite, ::testing::Values(TestEngine::SQLite));
