// The behaviours a data set's definition switches on, in process on SQLite: a scanned barcode
// split into columns of its row, columns editable by a formula on the row, columns locked by
// another formula while the record is edited, and the modify condition that keeps an audited order
// out of modify.
#include "EditTestWorld.h"

#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetColumn.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditUpdateCondition.h"
#include "core/data/PCDataSet.h"

#include <QColor>

namespace {

// One customer data set with the test's children on its DATASET node.
QString customerForm(const QString& children, const QString& datasetsChildren = QString()) {
    return QStringLiteral("<DATASETS><EDITDS><DATASET CODE=\"DATA\" ERI=\".CUSTOMER.EDITDATA\" MAIN=\"TRUE\" "
                          "ALIAS=\"DEFAULT\" FORMAT=\"EDIT\">%1</DATASET></EDITDS>%2"
                          "<IDPARAMCODE EDIT=\"customerid\"/></DATASETS>")
        .arg(children, datasetsChildren);
}

QString nullable(const QVField& f) {
    return f.isNull() ? QStringLiteral("<null>") : f.asString();
}

class BehaviourWorld : public EditWorld {
protected:
    BehaviourWorld() { keepOrderAudited = true; }
    // The customer data set of the definition, its columns fetched and two empty rows added.
    DefinedMngr* form(const QString& children, const QString& datasetsChildren = QString()) {
        DefinedMngr* m = defined(customerForm(children, datasetsChildren));
        m->RetrieveFormat();
        bindToFrame(m);
        return m;
    }
    static PPDomainDataSetSvr* data(PPEditDSMngr* m) { return m->getEditdsSet()->Items(0)->GetDataSetSvr(); }
    static QVTable* rows(PPEditDSMngr* m) { return m->getEditdsSet()->Items(0)->GetDataSet(); }
    // The row is posted unless asked not to (a post is a change of the row as a whole).
    static void write(PPEditDSMngr* m, const char* field, const QString& text, bool post = true) {
        QVTable* r = rows(m);
        if (!r->editing())
            r->edit();
        if (text.isNull())
            r->fieldByName(QString::fromLatin1(field)).clear();
        else
            r->fieldByName(QString::fromLatin1(field)).setAsString(text);
        if (post)
            r->post();
    }
    static bool readOnly(PPEditDSMngr* m, const char* column) {
        auto* format = dynamic_cast<PPDataSetCFormat*>(data(m)->GetFormat());
        PPDataSetColumn* c = format ? format->GetColByName(QString::fromLatin1(column)) : nullptr;
        return c && c->GetReadOnly();
    }
    static void setReadOnly(PPEditDSMngr* m, const char* column, bool on) {
        dynamic_cast<PPDataSetCFormat*>(data(m)->GetFormat())
            ->GetColByName(QString::fromLatin1(column))
            ->SetReadOnly(on);
    }
    static QString shown(PPEditDSMngr* m) {
        QVTable* r = rows(m);
        return nullable(r->fieldByName(u"ecode")) + QLatin1Char('|') + nullable(r->fieldByName(u"ename")) +
               QLatin1Char('|') + nullable(r->fieldByName(u"phone"));
    }
};

} // namespace

TEST_F(BehaviourWorld, AScannedBarcodeFillsTheColumnsOfItsRowAndClearsThoseBeyondItsParts) {
    const struct {
        const char* separator;
        const char* code;
        const char* shown; // ecode|ename|phone afterwards
    } cases[] = {
        {"-", "x1-y2-z3", "x1|y2|<null>"},   {"-", " p - q ", "p|q|<null>"},   {"-", "a-b-c-d", "a|b|d"},
        {"-", "solo", "solo|<null>|<null>"}, {"-", "-", "||<null>"},           {"", "m~n", "m|n|<null>"},
        {"", "m-n", "m-n|<null>|<null>"},    {"--", "a--b-c", "a|b-c|<null>"},
    };
    for (const auto& c : cases) {
        DefinedMngr* m = form(QStringLiteral("<ATTENDEES><BARCODE COL=\"modifyby\" VALUES=\"ecode=0~ename=1~phone=3\" "
                                             "SEPARATOR=\"%1\"/></ATTENDEES>")
                                  .arg(QString::fromLatin1(c.separator)));
        m->SetEditStatus(psNew);
        data(m)->AddRow(-1);
        write(m, "modifyby", QString::fromLatin1(c.code));
        EXPECT_EQ(shown(m), QString::fromLatin1(c.shown)) << c.separator << " " << c.code;
        // Another column of the row never splits anything.
        write(m, "ename", QStringLiteral("typed"));
        EXPECT_EQ(nullable(rows(m)->fieldByName(u"ecode")),
                  QString::fromLatin1(c.shown).section(QLatin1Char('|'), 0, 0));
        // An emptied code clears every column it fills.
        write(m, "modifyby", QString());
        EXPECT_EQ(shown(m), QStringLiteral("<null>|<null>|<null>")) << c.code;
    }
}

TEST_F(BehaviourWorld, ABarcodePositionThatIsNoNumberIsTheConversionError) {
    EXPECT_EQ(failure([&] {
                  defined(customerForm(QStringLiteral(
                      "<ATTENDEES><BARCODE COL=\"modifyby\" VALUES=\"ecode=0~ename=x1\"/></ATTENDEES>")));
              }),
              QStringLiteral("'x1' is not a valid integer value"));
}

TEST_F(BehaviourWorld, AColumnModifierFollowsTheCurrentRow) {
    DefinedMngr* m = form(QStringLiteral("<EDITABLECOLS>ecode~ename~phone</EDITABLECOLS><EDITABLECON "
                                         "EXP=\"ISNULL(phone, &apos;&apos;) == &apos;&apos;\" "
                                         "COL=\"ecode~ename~nosuch\"/>"));
    m->SetEditStatus(psNew);
    data(m)->AddRow(-1);
    EXPECT_FALSE(readOnly(m, "ecode"));
    write(m, "phone", QStringLiteral("555"), false);
    // A value change alone does not re-evaluate; the row posted or reached again does.
    EXPECT_FALSE(readOnly(m, "ecode"));
    rows(m)->post();
    EXPECT_TRUE(readOnly(m, "ecode"));
    data(m)->AddRow(-2);
    EXPECT_FALSE(readOnly(m, "ecode") || readOnly(m, "ename"));
    rows(m)->first();
    EXPECT_TRUE(readOnly(m, "ecode") && readOnly(m, "ename"));
    EXPECT_FALSE(readOnly(m, "phone"));
    rows(m)->last();
    EXPECT_FALSE(readOnly(m, "ecode") || readOnly(m, "ename"));
}

TEST_F(BehaviourWorld, AReadOnlyRuleLocksItsTargetsWhileEditingWhenItsWatchedColumnChanges) {
    DefinedMngr* m = form(QStringLiteral("<EDITABLECOLS>ecode~ename~phone</EDITABLECOLS><READONLYSTATUS COLS=\"ename\" "
                                         "EXP=\"ISNULL(ename, &apos;&apos;) == "
                                         "&apos;&apos;\"><TARGET DATASET=\" data \" COLS=\"phone\"/>"
                                         "<TARGET DATASET=\"NOSUCH\" COLS=\"phone\"/></READONLYSTATUS>"));
    m->SetEditStatus(psNew);
    data(m)->AddRow(-1);
    EXPECT_TRUE(readOnly(m, "phone"));
    const struct {
        const char* field;
        const char* value; // null: cleared
        bool locked;       // phone afterwards
    } steps[] = {
        {"ename", "Acme", false},
        {"ecode", "C9", false},
        {"ename", nullptr, true},
        // Another column leaves the lock where something else put it.
        {"ecode", "C8", true},
    };
    for (const auto& s : steps) {
        write(m, s.field, s.value ? QString::fromLatin1(s.value) : QString(), false);
        EXPECT_EQ(readOnly(m, "phone"), s.locked) << s.field;
    }
    rows(m)->post();
    // In view nothing changes, not even reaching a row.
    m->SetEditStatus(psView);
    setReadOnly(m, "phone", false);
    rows(m)->first();
    EXPECT_FALSE(readOnly(m, "phone"));
}

TEST_F(BehaviourWorld, TheModifyConditionRefusesAnAuditedOrderAndLeavesEverythingInView) {
    NotingMngr* m = orderMngr();
    m->RetrieveFormat();
    ASSERT_NE(m->modifyCondition, nullptr);
    const struct {
        const char* id;
        const char* refusal; // none when empty
    } cases[] = {
        {"1", "(*不符合修改条件*) 订单SO202401-0001已审核,不能修改"},
        {"2", ""},
    };
    for (const auto& c : cases) {
        m->RetrieveRec(QString::fromLatin1(c.id));
        m->SetEditStatus(psView);
        EXPECT_EQ(failure([&] { m->SetEditStatus(psModify); }),
                  *c.refusal ? QString::fromUtf8(c.refusal) : QStringLiteral("<no error>"))
            << c.id;
        EXPECT_EQ(m->editStatus, *c.refusal ? psView : psModify) << c.id;
        EXPECT_EQ(data(m)->GetReadOnly(), *c.refusal != 0) << c.id;
    }
    // No condition never refuses.
    DefinedMngr* open =
        form(QString(), QStringLiteral("<MODIFYCONDITION CONDITION=\" \" MESSAGEEXP=\"&apos;x&apos;\"/>"));
    ASSERT_NE(open->modifyCondition, nullptr);
    EXPECT_EQ(failure([&] { open->SetEditStatus(psModify); }), QStringLiteral("<no error>"));
}

TEST_F(BehaviourWorld, TheOrderFormOpensAnAuditedOrderInViewAndRefusesItsModify) {
    PPDomainEditSvr svr(order, QStringLiteral("EDITSVR"), nullptr);
    svr.OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
    const struct {
        const char* id;
        PPEditStatus opened;
    } cases[] = {{"1", psView}, {"2", psModify}};
    for (const auto& c : cases) {
        PPCommand open(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"), QStringLiteral("EdtOpen"));
        open.EnvService = &svr;
        PPDataPack packet(dptCommand);
        packet.SetIDsOfERI(order->GetERI(), QString::fromLatin1(c.id));
        svr.ExeCommand(&open, &packet);
        EXPECT_EQ(svr.GetEditStatus(), c.opened) << c.id;
        if (c.opened == psView) {
            EXPECT_EQ(failure([&] { svr.ModifyRec(); }),
                      QStringLiteral("(*不符合修改条件*) 订单SO202401-0001已审核,不能修改"));
            EXPECT_EQ(svr.GetEditStatus(), psView);
            EXPECT_EQ(svr.getEditDSMngr()->editStatus, psView);
        } else {
            svr.SetEditStatus(psView);
        }
    }
}

TEST_F(BehaviourWorld, TheFontColourFollowsItsFormulaAfterAFetchAndOnItsWatchedColumns) {
    const QColor none;
    const QColor black(0, 0, 0);
    const QColor red(255, 0, 0);
    const struct {
        const char* source;
        const char* dataset;
        const char* phone; // written after the fetch
        QColor fetched;    // the font colour after the fetch
        QColor written;    // and after the write
    } cases[] = {
        {"phone", "DATA", "clRed", black, red},
        {" PHONE ", " data ", "255", black, red},
        {"phone", "DATA", "$0000FF", black, red},
        {"phone", "DATA", "0x0000FF", black, red},
        // An empty value is black.
        {"phone", "DATA", "", black, black},
        // Without watched columns only a fetch recolours.
        {"", "DATA", "clRed", black, black},
        {"ename", "DATA", "clRed", black, black},
        // Only editable data sets of the form are coloured.
        {"phone", "NOSUCH", "clRed", none, none},
    };
    for (const auto& c : cases) {
        DefinedMngr* m = form(QStringLiteral("<EDITABLECOLS>ecode~ename~phone</EDITABLECOLS><COLOR SOURCE=\"%1\" "
                                             "FORECOLOR=\"phone\" DATASET=\"%2\"/>")
                                  .arg(QString::fromLatin1(c.source), QString::fromLatin1(c.dataset)));
        auto* format = dynamic_cast<PPDataSetCFormat*>(data(m)->GetFormat());
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->ForeColor, c.fetched) << c.source << " " << c.phone;
        m->SetEditStatus(psNew);
        data(m)->AddRow(-1);
        write(m, "phone", QString::fromLatin1(c.phone), false);
        EXPECT_EQ(format->ForeColor, c.written) << c.source << " " << c.phone;
    }
    DefinedMngr* m =
        form(QStringLiteral("<EDITABLECOLS>phone</EDITABLECOLS><COLOR SOURCE=\"phone\" FORECOLOR=\"phone\" "
                            "DATASET=\"DATA\"/>"));
    m->SetEditStatus(psNew);
    data(m)->AddRow(-1);
    EXPECT_EQ(failure([&] { write(m, "phone", QStringLiteral("nocolour"), false); }),
              QStringLiteral("'nocolour' is not a valid integer value"));
}

TEST_F(BehaviourWorld, TheSampleOrdersLineTakesAScannedProductAndQuantity) {
    NotingMngr* m = orderMngr();
    m->RetrieveFormat();
    m->RetrieveRec(QStringLiteral("2"));
    m->SetEditStatus(psModify);
    QVTable* lines = m->getDSSet()->Find(QStringLiteral("LINES"))->GetDataSet();
    lines->first();
    lines->edit();
    lines->fieldByName(u"barcode").setAsString(QStringLiteral("Hex bolt M8/150"));
    lines->post();
    EXPECT_EQ(lines->fieldByName(u"product").asString(), QStringLiteral("Hex bolt M8"));
    EXPECT_EQ(lines->fieldByName(u"qty").asString(), QStringLiteral("150"));
}

TEST_F(BehaviourWorld, ANewOrdersFirstLineTakesAScannedProductAndQuantity) {
    PPDomainEditSvr svr(order, QStringLiteral("EDITSVR"), nullptr);
    svr.OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
    svr.NewRec(true);
    QVTable* lines = svr.getDSEditableByIndex(1)->GetDataSet();
    ASSERT_EQ(lines->recordCount(), 1);
    lines->edit();
    lines->fieldByName(u"barcode").setAsString(QStringLiteral("Hex bolt M8/150"));
    lines->post();
    EXPECT_EQ(lines->fieldByName(u"product").asString(), QStringLiteral("Hex bolt M8"));
    EXPECT_EQ(lines->fieldByName(u"qty").asString(), QStringLiteral("150"));
}
