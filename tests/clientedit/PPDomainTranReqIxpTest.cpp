// Exchange between account sets: two account sets built from the sample, the server's counterpart
// query answered by a stand-in exchange service; the frame lists the account sets and the
// counterparts, builds both data sets and hands the transfer step its work.
#include "tests/client/DataSetTestWorld.h"

#include "appserver/base/ASService.h"
#include "appserver/base/ASServiceRegistry.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/PPPanel.h"
#include "client/base/shell/TPPSheet.h"
#include "client/edit/processing/PPDomainTranReqIxp.h"
#include "client/edit/processing/PPDomainTranSvr.h"
#include "client/edit/processing/TPPFrameInPanel_Ixp.h"
#include "core/base/PCCommand.h"
#include "core/base/PCResult.h"
#include "core/base/PCStringList.h"
#include "core/data/PCDataSetParams.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalBlocker>

#include <optional>
#include <tuple>

namespace {

// The server's exchange service as far as the counterpart query goes: it notes what it was
// asked and answers the list the test gives.
class ExchangeStub : public ASService {
public:
    using ASService::ASService;
    // Notes the call as one line and returns the test's list as the command's result. No database
    // is involved, so a test sees exactly what the requirement asked for.
    void ExeCommand() override {
        PCCommand* c = GetCurCommand();
        // Five fields are joined with "|", and the parameter that a direction leaves unset stays
        // as an empty field. Importing from QVDEMO2 ends in "IXP|QVDEMO2|", exporting to it ends
        // in "IXP||QVDEMO2".
        asked << QStringList{c->Verb, c->ERI, c->Action, c->GetParams(QStringLiteral("asSourceEnterprise")),
                             c->GetParams(QStringLiteral("asTargetEnterprise"))}
                     .join(QLatin1Char('|'));
        GetCurResult()->ReturnValue = answer;
    }
    // Both members are static because the service objects are made by the registered factory and
    // the tests hold none of them. They outlive a test, so SetUp empties the notes and sets the
    // answer again.
    static inline QStringList asked;
    static inline QString answer;
};

// The requirement with the condition dialog answered (a customer code, or cancelled) and the
// transfer step noted.
class NotingTranReqIxp : public PPDomainTranReqIxp {
public:
    using PPDomainTranReqIxp::PPDomainTranReqIxp;
    // Notes the four arguments and does not call the base, so no rows are transferred. The tests
    // compare this list to see what the process button would have sent.
    void ASynProcess(const QString& eri, const QString& action, const QString& sameCode, const QString& ids) override {
        transfers << QStringList{eri, action, sameCode, ids};
    }
    // Answers in place of the dialog. With a code it writes the parameter into the source data set
    // and returns the retrieve text composed from it; an empty text means the user cancelled.
    QString PromptConditions(PPDomainDataSetSvr* source) override {
        // Counted before the cancel check, so a cancelled prompt counts too: the cancelled case
        // expects 1, not 0.
        ++prompted;
        if (code.isEmpty())
            return QString();
        PCDataSetParams* params = source->GetDataSet()->GetParams();
        // The parameter has to be set before GetParamsStrRetrieve is called, since the returned
        // text is built from the parameters as they stand then.
        params->SetParams(QStringLiteral("ecode"), code);
        return params->GetParamsStrRetrieve();
    }
    // Empty by default, so a new requirement answers as cancelled until a test sets a code.
    QString code;
    int prompted = 0;
    QList<QStringList> transfers;
};

const PPClassRegistration notingRegistration("NotingTranReqIxp", PPMakeWithParam<NotingTranReqIxp>);

// The server's answer: entries separated by "~", each an ERI, "=" and the name the entity box
// shows. The second entry's action has no definition, which one case uses to make the building of
// the data set fail.
const char* const kCounterparts = "CUSTOMER.IXP.IXP=客户导入导出~CUSTOMER.IXP.BARE=无定义";

// Holds one login to QVDEMO, the window objects and a requirement made on demand. QVDEMO2 exists
// from the start but is logged in to just by the tests that need it, because several of them check
// what happens without that login.
class PPDomainTranReqIxpTest : public DataSetWorld {
protected:
    // The order matters: the databases and the settings file must exist before the market loads,
    // the login must succeed before the entity can be fetched, and the sheet and the service are
    // built on that entity.
    void SetUp() override {
        for (const char* file : {"demo.db", "demo2.db"})
            ASSampleLoader::createDatabase(
                QStringLiteral("Provider=SQLite;Data Source=") + profile.home() + QString::fromLatin1(file), true);
        QString enterprises;
        // Ties each account set to its deployment code and path. The second pass yields
        // CODE='QVDEMO2' with DEPLOY='D2', which the D2 item of the settings file resolves to
        // demo2.db.
        for (const auto& [code, deploy, file] :
             {std::tuple{"QVDEMO", "D", "demo"}, std::tuple{"QVDEMO2", "D2", "demo2"}})
            enterprises += QStringLiteral("<ENTERPRISE CODE='%1' PATH='%2'><PR DEPLOY='%3'/></ENTERPRISE>")
                               .arg(QString::fromLatin1(code), profile.home() + QString::fromLatin1(file),
                                    QString::fromLatin1(deploy));
        // The connection strings must name the same files that were created above. Both values go
        // in with one arg call, so a "%1" or "%2" inside the enterprise text would not be replaced
        // a second time.
        profile.writeHomeFile(
            QStringLiteral("SET/QV.XML"),
            QStringLiteral("<ENTERPRISES>%1<DEPLOYMENTS>"
                           "<ITEM CODE='D' TYPE='DB' CONSTR='Provider=SQLite;Data Source=%2demo.db'/>"
                           "<ITEM CODE='D2' TYPE='DB' CONSTR='Provider=SQLite;Data Source=%2demo2.db'/>"
                           "</DEPLOYMENTS></ENTERPRISES>")
                .arg(enterprises, profile.home()));
        copyPresentationFiles(profile);
        // A fatal failure here leaves SetUp and skips the test's body, but TearDown still runs.
        // That is why TearDown has to cope with members that were never filled.
        ASSERT_EQ(market.Load(), 1);
        pp = market.GetPresentationMngr();
        ASSERT_NE(login("admin", "admin"), nullptr);
        customer = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))->GetEntity(QStringLiteral("CUSTOMER"));
        window = std::make_unique<TPPSheet>();
        sheet = std::make_unique<PPDomainSheetSvr>(customer, QStringLiteral("SHEET"), window.get());
        service = std::make_unique<PPDomainTranSvr>(customer, QStringLiteral("TRANSVR"), sheet.get());
        ExchangeStub::asked.clear();
        ExchangeStub::answer = QString::fromUtf8(kCounterparts);
        // Registered for as long as the optional holds a value. The last test empties it to get a
        // server without the exchange service.
        exchange.emplace(QStringLiteral("EXCHANGE"), ASServiceFactoryOf<ExchangeStub>());
    }
    // Releases in the reverse order of building: the requirement was given the service's pointer,
    // the service the sheet's and the sheet the window's, so none of them may outlive the one it
    // points to.
    void TearDown() override {
        requirement_.reset();
        service.reset();
        sheet.reset();
        window.reset();
        // The manager is null when the test never logged in to the second account set or has
        // closed it again.
        if (PPMetaDataMngrCOMP* m = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO2")))
            market.CloseMDM(m);
        DataSetWorld::TearDown();
    }
    void loginToSecond() {
        // The assertion leaves just this helper when it fails. The calling test carries on, and
        // its own expectations then fail as well.
        ASSERT_NE(qobject_cast<PPDomainRightSvr*>(pp->RightSvr)
                      ->Login(QStringLiteral("QVDEMO2"), QStringLiteral("admin"), QStringLiteral("admin")),
                  nullptr);
    }
    // The requirement of the sample's customers, made as the processing service makes it.
    NotingTranReqIxp* requirement() {
        // Made at the first call and kept until requirement_ is reset. Frame, prompt count and
        // noted transfers therefore carry over between commands, and a test that wants a fresh
        // start resets the pointer first.
        if (!requirement_) {
            requirement_ = std::make_unique<NotingTranReqIxp>(customer, QStringLiteral("IXP"), service.get());
            requirement_->SetActionCode(QStringLiteral("IXP"));
        }
        return requirement_.get();
    }
    // A verb of the requirement; its error's text, "<no error>" without one.
    QString run(const char* verb, const QString& ids = QString()) {
        PPCommand command(QStringLiteral("QVDEMO.CUSTOMER.IXP"), QStringLiteral("IXP"), QString::fromLatin1(verb));
        PPDataPack packet(dptCommand);
        // An empty text leaves the packet without IDs, which is how a command without a selection
        // arrives. The IDs are filed under the ERI of the customers' data set, not under that of
        // the requirement.
        if (!ids.isEmpty())
            packet.SetIDsOfERI(QStringLiteral("QVDEMO.CUSTOMER.LOOKUPDS"), ids);
        // Calls the requirement directly and not through the service, so an exception reaches
        // errorText and can be compared as text. Through the service it would be shown as a system
        // message, as the last test expects.
        return errorText([&] { requirement()->ExeCommand(&command, &packet); });
    }
    // The scripted user notes several kinds of events in one list; system messages carry the
    // prefix "sys:". The four characters are cut off, so "sys:错误数据源" comes back as "错误数据源".
    QStringList sysMessages() const {
        QStringList found;
        for (const QString& a : user.asked)
            if (a.startsWith(QLatin1String("sys:")))
                found << a.mid(4);
        return found;
    }
    static QStringList entries(QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    static QString eriOf(PPDomainDataSetSvr* dataSet) { return dataSet ? dataSet->GetERI() : QStringLiteral("<none>"); }
    // Writes a local parameter under the requirement's ERI, as if an earlier use had left it
    // there. The value is read as UTF-8 because entity texts are Chinese; an empty value counts as
    // nothing remembered.
    void remember(const char* key, const char* value) {
        market.SetLocalParam(QStringLiteral("QVDEMO.CUSTOMER.IXP"), QString::fromLatin1(key), QString::fromUtf8(value));
    }

    std::optional<ASServiceRegistration> exchange;
    PPEntity* customer = nullptr;
    std::unique_ptr<TPPSheet> window;
    std::unique_ptr<PPDomainSheetSvr> sheet;
    std::unique_ptr<PPDomainTranSvr> service;
    std::unique_ptr<NotingTranReqIxp> requirement_;
};

} // namespace

// Runs the window command with different remembered values and follows their effect: which account
// set is chosen, what the server is asked, which entries the entity box gets and whether the other
// side's data set is built.
TEST_F(PPDomainTranReqIxpTest, TheFrameListsTheAccountSetsAndTheCounterpartsOfTheRememberedOne) {
    const struct {
        const char* name;
        const char* verb;
        bool second;              // logged in to QVDEMO2
        const char* enterprise;   // remembered account set
        const char* action;       // remembered entity text of QVDEMO2
        const char* error;        // the command's error
        const char* other;        // the chosen account set
        QStringList counterparts; // the entity box's entries
        const char* entity;       // its text
        const char* asked;        // the server's counterpart query
        const char* otherSide;    // the other account set's data set
    } cases[] = {
        {"the first account set when none is remembered",
         "IxpImportWin",
         true,
         "",
         "",
         "<no error>",
         "QVDEMO",
         {"客户导入导出", "无定义"},
         "客户导入导出",
         "ImportableActions|QVDEMO.CUSTOMER.IXP|IXP|QVDEMO|",
         "QVDEMO.CUSTOMER.LOOKUPDS"},
        {"the remembered account set, its code in any case",
         "IxpImportWin",
         true,
         " qvdemo2 ",
         "",
         "<no error>",
         "QVDEMO2",
         {"客户导入导出", "无定义"},
         "客户导入导出",
         "ImportableActions|QVDEMO.CUSTOMER.IXP|IXP|QVDEMO2|",
         "QVDEMO2.CUSTOMER.LOOKUPDS"},
        // export asks with the other parameter (the server's verb is the same)
        {"exporting",
         "IxpExportWin",
         true,
         "QVDEMO2",
         "",
         "<no error>",
         "QVDEMO2",
         {"客户导入导出", "无定义"},
         "客户导入导出",
         "ImportableActions|QVDEMO.CUSTOMER.IXP|IXP||QVDEMO2",
         "QVDEMO2.CUSTOMER.LOOKUPDS"},
        // the counterpart's action has no definition: the frame goes again with the failure
        {"a remembered counterpart without its definition",
         "IxpImportWin",
         true,
         "QVDEMO2",
         "无定义",
         "错误属性定义EXPORT",
         "",
         {},
         "",
         "ImportableActions|QVDEMO.CUSTOMER.IXP|IXP|QVDEMO2|",
         "<none>"},
        {"a remembered entity text that is no entry builds nothing",
         "IxpImportWin",
         true,
         "QVDEMO2",
         "别的实体",
         "<no error>",
         "QVDEMO2",
         {"客户导入导出", "无定义"},
         "别的实体",
         "ImportableActions|QVDEMO.CUSTOMER.IXP|IXP|QVDEMO2|",
         "<none>"},
        {"an account set not logged in",
         "IxpImportWin",
         false,
         "QVDEMO2",
         "",
         "请首相登录对方帐套",
         "",
         {},
         "",
         "",
         "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new requirement for each case, so neither the frame nor the data sets of the case
        // before can satisfy the expectations.
        requirement_.reset();
        ExchangeStub::asked.clear();
        // The login is kept from case to case and made just when it is lacking. The case without a
        // login closes the account set instead.
        if (c.second && !market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO2")))
            loginToSecond();
        if (!c.second)
            if (PPMetaDataMngrCOMP* m = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO2")))
                market.CloseMDM(m);
        // The direction is part of the key: IMPORTENTERPRISE or EXPORTENTERPRISE. The temporary
        // byte array lives until the call has returned, so the pointer passed stays valid.
        remember(QStringLiteral("%1ENTERPRISE")
                     .arg(c.verb == QLatin1String("IxpExportWin") ? "EXPORT" : "IMPORT")
                     .toLatin1(),
                 c.enterprise);
        // This key also carries the account set's code, so a counterpart is remembered per
        // direction and account set. It is written in each case, even when empty, or the "无定义" of
        // one case would act on the next.
        remember(c.verb == QLatin1String("IxpExportWin") ? "EXPORTQVDEMO2ACTION" : "IMPORTQVDEMO2ACTION", c.action);
        ASSERT_EQ(run(c.verb), QString::fromUtf8(c.error));
        NotingTranReqIxp* r = requirement();
        // Checked before the error is looked at, because failures differ here: the counterpart
        // without a definition fails after the server was asked, the account set without a login
        // before any question.
        EXPECT_EQ(ExchangeStub::asked.join(QLatin1Char('/')), QString::fromUtf8(c.asked));
        if (QString::fromUtf8(c.error) != QLatin1String("<no error>")) {
            EXPECT_EQ(r->GetFrame(), nullptr);
            continue;
        }
        ASSERT_NE(r->GetFrame(), nullptr);
        // The account set box lists both sets, the requirement's own included, so exchanging
        // within QVDEMO is a valid choice and is what the first case ends up with.
        EXPECT_EQ(entries(r->GetFrame()->cb_zt), (QStringList{"QVDEMO", "QVDEMO2"}));
        EXPECT_EQ(r->GetOtherEnterprise(), QString::fromUtf8(c.other));
        EXPECT_EQ(entries(r->GetFrame()->cb_mb), c.counterparts);
        EXPECT_EQ(r->GetFrame()->cb_mb->currentText(), QString::fromUtf8(c.entity));
        // The other account set is the source when importing and the destination when exporting.
        // In the exporting case GetImporting is false, so the destination must be
        // QVDEMO2.CUSTOMER.LOOKUPDS.
        EXPECT_EQ(eriOf(r->GetImporting() ? r->GetSourceDataSet() : r->GetDestDataSet()),
                  QString::fromUtf8(c.otherSide));
        // this account set's side is always there
        EXPECT_EQ(eriOf(r->GetImporting() ? r->GetDestDataSet() : r->GetSourceDataSet()),
                  QStringLiteral("QVDEMO.CUSTOMER.LOOKUPDS"));
    }
}

// Nothing is remembered, so the frame opens on QVDEMO with its source built. Picking QVDEMO2
// without a login shows the message, empties the entity box and leaves that source; after the
// login the same pick lists the counterparts and moves the source to QVDEMO2.
TEST_F(PPDomainTranReqIxpTest, ChoosingAnAccountSetNotLoggedInLeavesTheEntityBoxEmptyUntilTheLogin) {
    ASSERT_EQ(run("IxpImportWin"), QStringLiteral("<no error>"));
    TPPFrameInPanel_Ixp* frame = requirement()->GetFrame();
    ASSERT_NE(frame, nullptr);
    // the user picks the second account set from the list, before and after logging in to it
    const struct {
        bool loggedIn;
        QStringList shown;
        QStringList counterparts;
        const char* source;
    } steps[] = {
        {false, {"请首相登录对方帐套"}, {}, "QVDEMO.CUSTOMER.LOOKUPDS"},
        {true, {}, {"客户导入导出", "无定义"}, "QVDEMO2.CUSTOMER.LOOKUPDS"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.loggedIn);
        if (s.loggedIn)
            loginToSecond();
        user.asked.clear();
        // Setting the index in code does not emit activated, which Qt keeps for the user's choice,
        // so it is emitted by hand. In the second step the index is 1 already and the signal alone
        // brings the counterparts.
        frame->cb_zt->setCurrentIndex(1);
        emit frame->cb_zt->activated(1);
        EXPECT_EQ(sysMessages(), s.shown);
        EXPECT_EQ(requirement()->GetOtherEnterprise(), QStringLiteral("QVDEMO2"));
        EXPECT_EQ(entries(frame->cb_mb), s.counterparts);
        // the source of the account set chosen before stays until a counterpart is chosen
        EXPECT_EQ(eriOf(requirement()->GetSourceDataSet()), QString::fromLatin1(s.source));
    }
}

// Follows one exchange through the frame's buttons: the retrieve button prompts and fills the
// source, the process button hands over the counterpart's ERI and action, the text for duplicates
// and the IDs of the source's rows.
TEST_F(PPDomainTranReqIxpTest, ProcessingHandsTheTransferTheCounterpartTheOptionAndEverySourceRow) {
    loginToSecond();
    // Both directions get the same account set, because the last case exports while the others
    // import.
    remember("IMPORTENTERPRISE", "QVDEMO2");
    remember("EXPORTENTERPRISE", "QVDEMO2");
    const struct {
        const char* name;
        const char* verb;
        const char* ids;  // the command's selection
        const char* code; // the condition's customer code; empty: cancelled
        bool rename;
        int prompted;
        // One entry per transfer: ERI, action, option, IDs. Customer code C002 retrieves the row
        // with ID 2, so the first case hands over "2".
        QList<QStringList> handed;
    } cases[] = {
        {"imported with a condition",
         "IxpImportWin",
         "",
         "C002",
         false,
         1,
         {{"QVDEMO2.CUSTOMER.IXP", "IXP", " SAMECODE=0 ", "2"}}},
        {"renaming duplicates",
         "IxpImportWin",
         "",
         "C001",
         true,
         1,
         {{"QVDEMO2.CUSTOMER.IXP", "IXP", " SAMECODE=1 ", "1"}}},
        {"a cancelled condition retrieves nothing",
         "IxpImportWin",
         "",
         "",
         false,
         1,
         {{"QVDEMO2.CUSTOMER.IXP", "IXP", " SAMECODE=0 ", ""}}},
        // exporting the selection: all its rows, whatever the grid selects
        {"exported selection",
         "IxpExport",
         "1~3",
         "",
         false,
         1,
         {{"QVDEMO2.CUSTOMER.IXP", "IXP", " SAMECODE=0 ", "1~3"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        requirement_.reset();
        ASSERT_EQ(run(c.verb, QString::fromLatin1(c.ids)), QStringLiteral("<no error>"));
        NotingTranReqIxp* r = requirement();
        ASSERT_NE(r->GetFrame(), nullptr);
        // Set after the command and before the click, since the prompt belongs to the retrieve
        // button. For the exported selection the code stays empty: the prompt is cancelled and the
        // source keeps its rows 1 and 3.
        r->code = QString::fromLatin1(c.code);
        r->GetFrame()->rb_gm->setChecked(c.rename);
        r->GetFrame()->bt_retrieve->click();
        EXPECT_EQ(r->prompted, c.prompted);
        // The loop variable is a reference into the table, so comparing addresses picks out the
        // first case and the picture is taken once.
        if (&c == &cases[0]) {
            // what the user sees: the counterpart chosen and the retrieved customer in the source grid
            window->resize(960, 640);
            window->show();
            QCoreApplication::processEvents();
            // Saving a picture does not create directories, so the folder, relative to the working
            // directory, is made first.
            QDir().mkpath(QStringLiteral("screenshots"));
            EXPECT_TRUE(r->GetFrame()->grab().save(QStringLiteral("screenshots/ExchangeFrameImport.png")));
        }
        r->GetFrame()->bt_process->click();
        EXPECT_EQ(r->transfers, c.handed);
        EXPECT_FALSE(r->GetProcessing());
        EXPECT_TRUE(sysMessages().isEmpty()) << sysMessages().join('|').toStdString();
    }
}

// The entity box names a valid counterpart while no data set was built for it. Processing must
// notice the mismatch, show one message and hand over nothing; importing reports the source,
// exporting the destination.
TEST_F(PPDomainTranReqIxpTest, ACounterpartThatNoLongerMatchesItsDataSetTransfersNothing) {
    loginToSecond();
    const struct {
        const char* verb;
        const char* shown;
    } cases[] = {{"IxpImportWin", "错误数据源"}, {"IxpExportWin", "错误数据目标"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verb);
        requirement_.reset();
        user.asked.clear();
        // the remembered entity text is none of the entries: the other side stays unbuilt
        const bool importing = QLatin1String(c.verb) == QLatin1String("IxpImportWin");
        remember(importing ? "IMPORTENTERPRISE" : "EXPORTENTERPRISE", "QVDEMO2");
        remember(importing ? "IMPORTQVDEMO2ACTION" : "EXPORTQVDEMO2ACTION", "别的实体");
        ASSERT_EQ(run(c.verb), QStringLiteral("<no error>"));
        NotingTranReqIxp* r = requirement();
        // the user types the counterpart's text without leaving the box
        {
            // Keeps the box from telling the requirement about the new text. Without the blocker
            // the change could be handled like a normal choice and the mismatch under test would
            // be lost.
            const QSignalBlocker blocked(r->GetFrame()->cb_mb);
            r->GetFrame()->cb_mb->setEditText(QStringLiteral("客户导入导出"));
        }
        r->GetFrame()->bt_process->click();
        EXPECT_TRUE(r->transfers.isEmpty());
        EXPECT_EQ(sysMessages(), QStringList{QString::fromUtf8(c.shown)});
    }
}

// One requirement goes from importing to exporting and back. The third step expects the same as
// the first, so colour, title, prompt and data set must follow the direction each time and not
// just when the frame is made.
TEST_F(PPDomainTranReqIxpTest, ChangingTheDirectionRebuildsThisSideBeforeThePromptIsListed) {
    loginToSecond();
    remember("IMPORTENTERPRISE", "QVDEMO2");
    const struct {
        const char* verb;
        bool importing;
        QColor strip;
        const char* title;
        const char* thisSide; // source when exporting, destination when importing
        QStringList lines;
    } steps[] = {
        {"IxpImportWin",
         true,
         QColor(192, 220, 192),
         "从对方帐套导入客户",
         "QVDEMO.CUSTOMER.LOOKUPDS",
         {"1.选择需要导入数据的创建日期范围，然后进行导入处理。"}},
        {"IxpExportWin",
         false,
         QColor(160, 160, 164),
         "导出客户到对方帐套",
         "QVDEMO.CUSTOMER.LOOKUPDS",
         {"1.选择需要导出数据的创建日期范围，然后进行导出处理。"}},
        {"IxpImportWin",
         true,
         QColor(192, 220, 192),
         "从对方帐套导入客户",
         "QVDEMO.CUSTOMER.LOOKUPDS",
         {"1.选择需要导入数据的创建日期范围，然后进行导入处理。"}},
    };
    TPPFrameInPanel_Ixp* first = nullptr;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.verb);
        ASSERT_EQ(run(s.verb), QStringLiteral("<no error>"));
        NotingTranReqIxp* r = requirement();
        if (!first)
            first = r->GetFrame();
        EXPECT_EQ(r->GetFrame(), first); // one frame for the requirement's life
        EXPECT_EQ(r->GetImporting(), s.importing);
        EXPECT_EQ(r->GetFrame()->GetTitleColor(), s.strip);
        EXPECT_EQ(r->GetFrame()->Panel_Title->text(), QString::fromUtf8(s.title));
        EXPECT_EQ(eriOf(s.importing ? r->GetDestDataSet() : r->GetSourceDataSet()), QString::fromLatin1(s.thisSide));
        // The list is compared as a whole, so the prompt of the direction before must be gone and
        // not merely followed by the new one.
        EXPECT_EQ(r->GetFrame()->GetInfoList(), s.lines);
        EXPECT_EQ(r->GetFrame()->GetPanel(), window->GetBottomPanel());
    }
}

// The three exports share one requirement. Without a selection the frame exists but sits in no
// panel; exporting record 2 docks it; a later export without a selection leaves it docked, yet its
// new source has no rows.
TEST_F(PPDomainTranReqIxpTest, AnExportWithoutSelectionBuildsTheFrameWithoutShowingIt) {
    loginToSecond();
    const struct {
        const char* ids;
        bool docked;
        const char* rows;                                            // the source's IDs
    } steps[] = {{"", false, ""}, {"2", true, "2"}, {"", true, ""}}; // each export builds a new source
    for (const auto& s : steps) {
        SCOPED_TRACE(s.ids);
        ASSERT_EQ(run("IxpExport", QString::fromLatin1(s.ids)), QStringLiteral("<no error>"));
        NotingTranReqIxp* r = requirement();
        ASSERT_NE(r->GetFrame(), nullptr);
        EXPECT_EQ(r->GetFrame()->GetPanel() != nullptr, s.docked);
        ASSERT_NE(r->GetSourceDataSet(), nullptr);
        EXPECT_EQ(r->GetSourceDataSet()->GetDataSet()->GetIDs(), QString::fromLatin1(s.rows));
    }
}

// The flag is set by hand in place of a real run. While it is set a command fails before a frame
// is made, and both the change of environment and the closing are refused.
TEST_F(PPDomainTranReqIxpTest, WhileProcessingCommandsAndTheClosingAreRefused) {
    NotingTranReqIxp* r = requirement();
    r->SetProcessing(true);
    EXPECT_EQ(run("IxpImportWin"), QStringLiteral("任务正在处理中,不能重复启动任务"));
    EXPECT_EQ(r->GetFrame(), nullptr);
    EXPECT_FALSE(r->EnvIDChanged(nullptr, nullptr));
    bool canClose = true;
    r->CloseQuery(nullptr, canClose);
    EXPECT_FALSE(canClose);
    r->SetProcessing(false);
    // canClose is still false from the call before, so CloseQuery has to write true itself and not
    // just leave the value alone.
    r->CloseQuery(nullptr, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_TRUE(r->EnvIDChanged(nullptr, nullptr));
}

// Goes through the service with the sample's own definition, so the requirement is of the
// program's class and not the noting one. Without the exchange service the error arrives as a
// system message and no frame remains.
TEST_F(PPDomainTranReqIxpTest, TheSamplesRequirementServesTheMenuCommandAndReportsAServerWithoutExchange) {
    const struct {
        bool stub;
        const char* shown; // part of the system message; empty: none
        bool frame;
    } cases[] = {{true, "", true}, {false, "无法创建服务对象", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stub);
        // A new service per case also means a new requirement, so the frame of the first case
        // cannot be found in the second.
        service = std::make_unique<PPDomainTranSvr>(customer, QStringLiteral("TRANSVR"), sheet.get());
        if (c.stub)
            exchange.emplace(QStringLiteral("EXCHANGE"), ASServiceFactoryOf<ExchangeStub>());
        else
            exchange.reset();
        user.asked.clear();
        PPCommand command(QStringLiteral("QVDEMO.CUSTOMER.IXP"), QStringLiteral("IXP"), QStringLiteral("IxpImportWin"));
        PPDataPack packet(dptCommand);
        service->ExeCommand(&command, &packet);
        // The requirement is there even after a failed command; what shows the failure is its lack
        // of a frame.
        auto* made = qobject_cast<PPDomainTranReqIxp*>(service->GetRequirement(QStringLiteral("QVDEMO.CUSTOMER.IXP")));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetFrame() != nullptr, c.frame);
        if (*c.shown) {
            ASSERT_EQ(sysMessages().size(), 1);
            EXPECT_TRUE(sysMessages().first().contains(QString::fromUtf8(c.shown)))
                << sysMessages().first().toStdString();
        } else {
            EXPECT_TRUE(sysMessages().isEmpty()) << sysMessages().join('|').toStdString();
        }
    }
}
