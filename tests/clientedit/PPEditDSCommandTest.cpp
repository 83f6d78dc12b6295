// A data set's command bar and the customer's own edit form, in process on SQLite: a double click
// on the order header's customer code runs the header's commands on that customer's record; the
// customer's form opens, modifies and saves its record like the order form.
#include "EditTestWorld.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPGlobleCommands.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPSheetHost.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSCommand.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "core/data/PCDataSet.h"

namespace {

// Notes each global command as "domain verb action ids-of-the-packet's-record".
class NotingCommands : public PPGlobleCommands {
public:
    // Only the server name is fixed here; noteCommands() swaps this object in for
    // pp->GlobleCommandSvr, so commands are noted instead of run.
    explicit NotingCommands(PPEntity* entity) : PPGlobleCommands(entity, QStringLiteral("NOTING")) {}
    void ExeCommand(PPCommand* c, PPDataPack* p) override {
        // The record IDs are looked up under the packet's own SourceERI, so the note shows which
        // record the command was aimed at, for example "QVDEMO.CUSTOMER.EDIT EDTOPEN MODIFY 3" for
        // customer 3.
        runs << QStringLiteral("%1 %2 %3 %4").arg(c->DomainERI, c->Verb, c->ActionCode, p->GetIDsOfERI(source(p)));
    }
    // Commands given as strings leave no note, so a test that counts runs sees only those arriving
    // as a PPCommand.
    void ExeCommand(const QString&, const QString&, const QString&, PPDataPack*) override {}
    static QString source(PPDataPack* p) { return p->SourceERI; }
    QStringList runs;
};

// The least a sheet host can be: it takes no services, and registering or closing one does
// nothing.
class PlainSheet : public PPSheetHost {
public:
    explicit PlainSheet(PPEntity* entity) : PPSheetHost(entity, QStringLiteral("SHEET")) {}
    bool TakesServices() const override { return false; }
    void RegisterServcie(PPService*) override {}
    void UnRegisterService(PPService*) override {}
    void CloseService(PPService*) override {}
};

class CommandBarWorld : public EditWorld {
protected:
    // Both servers are reached through raw pointers, so they are detached before the objects
    // behind them are destroyed. The base class goes last because pp and market are still used
    // here. A test that never called noteCommands() leaves real null and keeps its command server.
    void TearDown() override {
        if (real)
            pp->GlobleCommandSvr = real;
        if (PPMetaDataMngrCOMP* m = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO")))
            m->setSheetSvr(nullptr);
        sheet.reset();
        commands.reset();
        EditWorld::TearDown();
    }
    // Global commands noted, the enterprise's sheet one of the test's.
    void noteCommands() {
        // Call this once per test: a second call would destroy the noting object while pp still
        // points to it, and then save that pointer as the real server.
        commands = std::make_unique<NotingCommands>(pp->GetEntity(QStringLiteral("APP")));
        real = pp->GlobleCommandSvr;
        pp->GlobleCommandSvr = commands.get();
        sheet = std::make_unique<PlainSheet>(order);
        PPMetaDataMngrCOMP* enterprise = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"));
        sheet->MetaDataMngr = enterprise;
        enterprise->setSheetSvr(sheet.get());
    }
    // Reads over a connection of its own, so the result is what the database holds, not what a
    // form's rows show.
    QString value(const QString& sql) { return ASDBConnection(nullptr, constr_, 0, 0).GetValue(sql); }

    std::unique_ptr<NotingCommands> commands;
    std::unique_ptr<PlainSheet> sheet;
    PPGlobleCommands* real = nullptr;
};

} // namespace

TEST_F(CommandBarWorld, ADoubleClickOnTheCustomerCodeOpensThatCustomer) {
    noteCommands();
    NotingMngr* m = orderMngr();
    m->RetrieveFormat();
    m->RetrieveRec(QStringLiteral("3"));
    PPEditDS* head = m->getDSSet()->Find(QStringLiteral("DATA"));
    ASSERT_NE(head->GetCommandBar(), nullptr);
    EXPECT_EQ(m->getDSSet()->Find(QStringLiteral("LINES"))->GetCommandBar(), nullptr);
    QVTable* rows = head->GetDataSet();
    // Read before the loop, because the expected texts need it and the last case clears the field.
    const QString customer = rows->fieldByName(u"customerid").asString();
    const struct {
        const char* field; // the clicked column, none when empty
        // Null leaves the record as it is; any other value, even an empty one, makes the loop
        // clear customerid.
        const char* customerid;
        QStringList runs;
    } cases[] = {
        {"custcode", nullptr, {"QVDEMO.CUSTOMER.EDIT EDTOPEN MODIFY " + customer}},
        {"CUSTCODE", nullptr, {"QVDEMO.CUSTOMER.EDIT EDTOPEN MODIFY " + customer}},
        // FIELDS names only the customer code.
        {"memo", nullptr, {}},
        {"", nullptr, {}},
        // No customer: nothing runs.
        {"custcode", "", {}},
    };
    for (const auto& c : cases) {
        commands->runs.clear();
        // The cleared customer stays cleared for later cases, so a case that does this has to come
        // last.
        if (c.customerid) {
            m->SetEditStatus(psModify);
            rows->edit();
            rows->fieldByName(u"customerid").clear();
            rows->post();
        }
        // An empty name becomes a null field, which stands for a double click outside any column.
        QVField* field = *c.field ? rows->findField(QString::fromLatin1(c.field)) : nullptr;
        head->GetCommandBar()->dblClickRecord(field);
        EXPECT_EQ(commands->runs, c.runs) << c.field;
    }
}

TEST_F(CommandBarWorld, TheCustomersFormOpensItsRecordAndSavesIt) {
    PPEntity* customers = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))->GetEntity(QStringLiteral("CUSTOMER"));
    PPDomainEditSvr form(customers, QStringLiteral("EDITSVR"), nullptr);
    form.OpenReq(QStringLiteral("QVDEMO.CUSTOMER.EDIT"), QStringLiteral("MODIFY"));
    // The same domain, verb and action that the double click above is expected to run, here handed
    // straight to the form.
    PPCommand open(QStringLiteral("QVDEMO.CUSTOMER.EDIT"), QStringLiteral("MODIFY"), QStringLiteral("EdtOpen"));
    open.EnvService = &form;
    PPDataPack packet(dptCommand);
    // The packet names the record under the customer entity's ERI, so ID 3 means customer 3, not
    // order 3.
    packet.SetIDsOfERI(customers->GetERI(), QStringLiteral("3"));
    form.ExeCommand(&open, &packet);
    QVTable* rows = form.getDSEditableByIndex(0)->GetDataSet();
    // The checks and the edit below work on the current row, so the test stops here unless exactly
    // one was loaded.
    ASSERT_EQ(rows->recordCount(), 1);
    EXPECT_EQ(rows->fieldByName(u"ename").asString(), QStringLiteral("O'Neil Trading"));
    form.ModifyRec();
    rows->edit();
    rows->fieldByName(u"phone").setAsString(QStringLiteral("+1-555-0199"));
    // Posting changes only the form's row; SaveRec has to follow before the select can find the
    // new phone number.
    rows->post();
    form.SaveRec(false);
    EXPECT_EQ(value(QStringLiteral("select phone from t_customer where customerid = 3")),
              QStringLiteral("+1-555-0199"));
}
