// Printing from the order form, in process on SQLite: the record only in view, the format chosen
// (the user's default, the definition's single format, the user's choice among several), the
// messages when nothing fits or the record is gone, the second level over the customer's
// orders, and the history printed by the IDs of its rows. The printing seam keeps what it got.
#include "EditTestWorld.h"

#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "core/data/PCDataSet.h"
#include "core/meta/PCAttributeDef.h"

namespace {

// The order form with a record print entry and a history print entry of the test's.
class PrintWorld : public EditWorld {
protected:
    void SetUp() override {
        DataSetWorld::SetUp();
        if (IsSkipped())
            return;
        // A second order of the first customer, so that its history lists two.
        exec(QStringLiteral("insert into t_order (ecode, orderdate, customerid, amount, memo, estatus, lockstatus, "
                            "closestatus, xstatus, createby, createtime, modifyby, modifytime) values "
                            "('SO202402-0009', '2024-02-01 00:00:00', 1, 20.00, '', 1, '0', '0', 1, '张三', "
                            "'2024-02-01 00:00:00', '张三', '2024-02-01 00:00:00')"));
        enter();
    }
    void TearDown() override {
        svr.reset();
        EditWorld::TearDown();
    }
    // The form with the record's print entry and the history's of the test's in place of the
    // sample's (none when empty).
    void define(const QString& recordPrint, const QString& historyPrint = QString()) {
        if (!svr) {
            svr = std::make_unique<PPDomainEditSvr>(order, QStringLiteral("EDITSVR"), nullptr);
            svr->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
        }
        replacePrintEntries(svr->GetRequirement()->GetAttDef(), recordPrint, historyPrint);
    }
    void run(const char* verb) {
        PPCommand command(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"), QString::fromLatin1(verb));
        command.EnvService = svr.get();
        PPDataPack packet(dptEnvironment);
        svr->ExeCommand(&command, &packet);
    }

    NotingPrinting printing;
    std::unique_ptr<PPDomainEditSvr> svr;
};

} // namespace

TEST_F(PrintWorld, OnlyAStoredRecordInViewIsPrinted) {
    define(QStringLiteral("<PRINT ERI=\".ORDER.BROWSEDS\" ALIAS=\"DEFAULT\" FORMATS=\"LIST\"/>"));
    PPDomainEditSvr* s = svr.get();
    const struct {
        const char* state;
        std::function<void()> reach;
        QStringList documents;
    } states[] = {
        {"none", [] {}, {}},
        {"new", [s] { s->NewRec(true); }, {}},
        {"view", [s] { s->OpenRec(QStringLiteral("2"), false); }, {"preview:SO202401-0002"}},
        {"modify", [s] { s->ModifyRec(); }, {}},
    };
    for (const auto& st : states) {
        st.reach();
        printing.documents.clear();
        run("EdtPrintPreview");
        EXPECT_EQ(printing.documents, st.documents) << st.state;
    }
    EXPECT_EQ(user.asked, QStringList{});
}

TEST_F(PrintWorld, TheFormatComesFromTheUserTheDefinitionOrAChoice) {
    const struct {
        const char* formats;
        const char* userDefault;
        const char* chosen; // the user's answer to the choice of formats
        const char* verb;
        QStringList asked;
        QStringList documents;
    } cases[] = {
        {"LIST", "", "", "EdtPrint", {}, {"print:true:SO202401-0002"}},
        {"LIST", "", "", "EdtPrintIM", {}, {"print:false:SO202401-0002"}},
        // The user's own format wins over a list that would have asked.
        {"REPORT~INVOICE", "LIST", "", "EdtPrintPreview", {}, {"preview:SO202401-0002"}},
        {"LIST~REPORT",
         "",
         "订单列表",
         "EdtPrintPreview",
         {"select:选择显示格式:订单列表~订单报表:fixed"},
         {"preview:SO202401-0002"}},
        // A cancelled choice prints nothing.
        {"LIST~REPORT", "", "", "EdtPrint", {"select:选择显示格式:订单列表~订单报表:fixed"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.formats) + " " + c.verb);
        define(QStringLiteral("<PRINT ERI=\".ORDER.BROWSEDS\" ALIAS=\"DEFAULT\" FORMATS=\"%1\"/>")
                   .arg(QString::fromUtf8(c.formats)));
        svr->GetRequirement()->SetDefaultPrintFormat(QString::fromUtf8(c.userDefault));
        svr->OpenRec(QStringLiteral("2"), false);
        user.asked.clear();
        user.selectAnswer = QString::fromUtf8(c.chosen);
        printing.documents.clear();
        run(c.verb);
        EXPECT_EQ(user.asked, c.asked);
        EXPECT_EQ(printing.documents, c.documents);
    }
}

TEST_F(PrintWorld, NothingToPrintIsToldOrPassedOver) {
    const struct {
        const char* what;
        const char* print;
        bool deleted; // the order deleted by someone else after it was opened
        QStringList asked;
    } cases[] = {
        {"no entry fits",
         "<PRINT ERI=\".ORDER.BROWSEDS\" ALIAS=\"DEFAULT\" FORMATS=\"LIST\" CON=\"1 == 2\"/>",
         false,
         {"sys:没有符合条件的打印格式定义"}},
        {"no formats", "<PRINT ERI=\".ORDER.BROWSEDS\" ALIAS=\"DEFAULT\" FORMATS=\"\"/>", false, {}},
        {"no alias", "<PRINT ERI=\".ORDER.BROWSEDS\" FORMATS=\"LIST\"/>", false, {}},
        // Last: the order stays deleted.
        {"the record is gone",
         "<PRINT ERI=\".ORDER.BROWSEDS\" ALIAS=\"DEFAULT\" FORMATS=\"LIST\"/>",
         true,
         {"sys:数据不存在,可能已经被删除"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        define(QString::fromUtf8(c.print));
        svr->OpenRec(QStringLiteral("3"), false);
        if (c.deleted)
            exec(QStringLiteral("delete from t_order where orderid = 3"));
        user.asked.clear();
        printing.documents.clear();
        for (const char* verb : {"EdtPrint", "EdtSaveAS"})
            run(verb);
        QStringList twice = c.asked;
        twice += c.asked;
        EXPECT_EQ(user.asked, twice);
        EXPECT_EQ(printing.documents, QStringList{});
    }
}

// The order's head (read by the edit-ID parameter) fills, per row, the customer's orders; each
// PRINT whose condition holds on them is a document, the first with the dialog flag.
TEST_F(PrintWorld, TheSecondLevelPrintsEveryApplyingDocumentAndPreviewsTheFirst) {
    define(QStringLiteral("<PRINT ERI=\".ORDER.EDITHEAD\" ALIAS=\"DEFAULT\" FORMATS=\"HEAD\">"
                          "<PRINTDS ERI=\".ORDER.CUSTORDERS\" ALIAS=\"DEFAULT\">"
                          "<PARAM ID=\"customerid\" VALUE=\"customerid\"/>"
                          "<PRINT FORMAT=\"LIST\" CON=\"amount &gt; 1000\"/>"
                          "<PRINT FORMAT=\"LIST\"/>"
                          "<PRINT FORMAT=\"LIST\" CON=\"amount &gt; 10\"/>"
                          "</PRINTDS></PRINT>"));
    svr->OpenRec(QStringLiteral("1"), false);
    const struct {
        const char* verb;
        QStringList documents;
    } cases[] = {
        {"EdtPrint", {"print:true:SO202401-0001 SO202402-0009", "print:false:SO202401-0001 SO202402-0009"}},
        {"EdtPrintIM", {"print:true:SO202401-0001 SO202402-0009", "print:false:SO202401-0001 SO202402-0009"}},
        {"EdtPrintPreview", {"preview:SO202401-0001 SO202402-0009"}},
    };
    for (const auto& c : cases) {
        printing.documents.clear();
        run(c.verb);
        EXPECT_EQ(printing.documents, c.documents) << c.verb;
    }
    EXPECT_EQ(user.asked, QStringList{});
}

TEST_F(PrintWorld, ASecondLevelParameterTheDataSetLacksIsAnError) {
    define(QStringLiteral("<PRINT ERI=\".ORDER.EDITHEAD\" ALIAS=\"DEFAULT\" FORMATS=\"HEAD\">"
                          "<PRINTDS ERI=\".ORDER.CUSTORDERS\" ALIAS=\"DEFAULT\">"
                          "<PARAM ID=\"nosuch\" VALUE=\"customerid\"/><PRINT FORMAT=\"LIST\"/>"
                          "</PRINTDS></PRINT>"));
    svr->OpenRec(QStringLiteral("1"), false);
    EXPECT_EQ(failure([this] { run("EdtPrint"); }), QStringLiteral("不存在参数节点nosuch"));
    EXPECT_EQ(printing.documents, QStringList{});
}

TEST_F(PrintWorld, TheHistoryIsPrintedByTheIDsOfItsRows) {
    define(QStringLiteral("<PRINT ERI=\".ORDER.BROWSEDS\" ALIAS=\"DEFAULT\" FORMATS=\"LIST\"/>"),
           QStringLiteral("<PRINT ERI=\".ORDER.BROWSEDS\" ALIAS=\"DEFAULT\" FORMATS=\"LIST\"/>"));
    const struct {
        const char* what;
        const char* id; // the order shown; none: a new order without a customer
        const char* verb;
        QStringList documents;
    } cases[] = {
        {"two orders", "1", "EdtPrintPreviewHistory", {"preview:SO202401-0001 SO202402-0009"}},
        {"with the dialog", "1", "EdtPrintHistory", {"print:true:SO202401-0001 SO202402-0009"}},
        {"without it", "1", "EdtPrintHistoryIM", {"print:false:SO202401-0001 SO202402-0009"}},
        {"one order", "2", "EdtPrintPreviewHistory", {"preview:SO202401-0002"}},
    };
    for (const auto& c : cases) {
        svr->OpenRec(QString::fromLatin1(c.id), false);
        printing.documents.clear();
        run(c.verb);
        EXPECT_EQ(printing.documents, c.documents) << c.what;
    }
    // An empty history prints nothing and tells nothing.
    svr->GetRequirement()->GetBrowsedsByIndex(0)->GetDataSet()->clearRecords();
    printing.documents.clear();
    user.asked.clear();
    for (const char* verb : {"EdtPrintHistory", "EdtPrintPreviewHistory", "EdtSaveHisAS"})
        run(verb);
    EXPECT_EQ(printing.documents, QStringList{});
    EXPECT_EQ(user.asked, QStringList{});
}

// A PRINTCOMMAND of the definition is a verb of its own ("PRINT:" + CODE, any case): it prints
// the record shown in its format, with the print dialog when SHOW says so, and nothing while the
// form shows no record.
TEST_F(PrintWorld, APrintCommandPrintsTheRecordShownInItsFormat) {
    define(QStringLiteral("<PRINT ERI=\".ORDER.BROWSEDS\" ALIAS=\"DEFAULT\" FORMATS=\"LIST\"/>"));
    const XMLNode datasets = svr->GetRequirement()->GetAttDef()->getSubDefNode(QStringLiteral("DATASETS"));
    for (const char* element :
         {"<PRINTCOMMAND CODE=\"SLIP\" ERI=\".ORDER.BROWSEDS\" ALIAS=\"DEFAULT\" FORMATS=\"LIST\" SHOW=\"TRUE\"/>",
          "<PRINTCOMMAND CODE=\"QUIET\" ERI=\".ORDER.BROWSEDS\" ALIAS=\"DEFAULT\" FORMATS=\"LIST~REPORT\"/>"}) {
        const PCXML command(QString::fromLatin1(element));
        datasets.AppendCopy(command.DocumentElement());
    }
    // The manager reads its print commands when the requirement opens.
    svr->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
    const struct {
        const char* what;
        const char* id; // the order shown; none: no record
        const char* verb;
        const char* chosen;
        QStringList asked;
        QStringList documents;
    } cases[] = {
        {"no record", nullptr, "PRINT:SLIP", "", {}, {}},
        {"with the dialog", "2", " print:slip ", "", {}, {"print:true:SO202401-0002"}},
        {"chosen",
         "2",
         "PRINT:QUIET",
         "订单列表",
         {"select:选择显示格式:订单列表~订单报表:fixed"},
         {"print:false:SO202401-0002"}},
        {"another verb", "2", "PRINT:OTHER", "", {}, {}},
    };
    for (const auto& c : cases) {
        if (c.id)
            svr->OpenRec(QString::fromLatin1(c.id), false);
        user.asked.clear();
        user.selectAnswer = QString::fromUtf8(c.chosen);
        printing.documents.clear();
        run(c.verb);
        EXPECT_EQ(user.asked, c.asked) << c.what;
        EXPECT_EQ(printing.documents, c.documents) << c.what;
    }
}
