// What a typed value sets off in the sample's order form, in process on SQLite: the customer's
// code looked up and filling the customer, the lines' rule and computed amounts, the head's sum,
// duplicates, dependent columns and the record's check before it is saved.
#include "EditTestWorld.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/formats/PPDataSetCFormatEQGrid.h"
#include "client/base/formats/PPDataSetColumnDBEditNative.h"
#include "client/base/formats/TPPBarcodeWin.h"
#include "client/base/kernel/PPFrame.h"
#include "client/base/kernel/PPRecordOperations.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "core/data/PCDataSet.h"
#include "platform/QVDateTime.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// The main window as the status line and the progress reach it.
class StatusFrame : public PPFrame {
public:
    StatusFrame() { PPFrame::publish(this); }
    ~StatusFrame() override { PPFrame::withdraw(this); }
    void LanguageChanged() override {}
    int MDIChildCount() const override { return 0; }
    void SetStatusText(int panel, const QString& text) override {
        if (panel == 0)
            status = text;
    }
    void ShowProgress(int value) override { progress << value; }
    bool GetTimer() const override { return false; }
    void SetTimer(bool) override {}
    QString GetTaskName() const override { return QString(); }
    void SetTaskName(const QString&) override {}
    QString GetTaskMessage() const override { return QString(); }
    QTimer* GetMarketTimer() const override { return &timer_; }
    QString status;
    QList<int> progress;

private:
    mutable QTimer timer_;
};

// The form's service, noting the steps of the chain it leaves to later work.
class NotingEditSvr : public PPDomainEditSvr {
public:
    using PPDomainEditSvr::PPDomainEditSvr;
    void CheckFirstValueAttendee(int index, const QString& field) override {
        steps << QStringLiteral("first:%1:%2").arg(index).arg(field);
    }
    void FieldCommand(int index, const QString& field) override {
        steps << QStringLiteral("command:%1:%2").arg(index).arg(field);
    }
    QStringList steps;
};

class FieldChangeWorld : public EditWorld {
protected:
    void SetUp() override {
        start(engine);
        if (IsSkipped())
            return;
        for (const QString& sql : definitionChanges)
            exec(sql);
        enter();
        // Without a main window the status line is the frame's.
        mdiService = pp->MDIFrmSvr;
        pp->MDIFrmSvr = nullptr;
    }
    void TearDown() override {
        svr.reset();
        if (pp && mdiService)
            pp->MDIFrmSvr = mdiService;
        EditWorld::TearDown();
    }
    // A change of the order's edit definition, made before the login.
    void change(const QString& from, const QString& to) {
        definitionChanges << QStringLiteral("update s_attribute set attributedef = replace(attributedef, '%1', '%2') "
                                            "where attributeid = 7")
                                 .arg(from, to);
    }
    NotingEditSvr* open() {
        svr = std::make_unique<NotingEditSvr>(order, QStringLiteral("EDITSVR"), host);
        svr->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
        return svr.get();
    }
    // A new order whose lines hold the given products and quantities, price 2.5 each.
    NotingEditSvr* newOrder(const QList<std::pair<const char*, const char*>>& lines = {}) {
        NotingEditSvr* s = open();
        EXPECT_EQ(s->NewRec(true), 1);
        set(0, "orderdate", QStringLiteral("2026-12-01"));
        QVTable* rows = rowsOf(1);
        for (int i = 0; i < lines.size(); ++i) {
            if (i >= rows->recordCount())
                s->getEditDataSetByIndex(1)->AddRow(-1);
            rows->setRecNo(i + 1);
            set(1, "product", QString::fromUtf8(lines[i].first));
            set(1, "price", QStringLiteral("2.5"));
            set(1, "qty", QString::fromUtf8(lines[i].second));
        }
        s->steps.clear();
        return s;
    }
    QVTable* rowsOf(int i) { return svr->getDSEditableByIndex(i)->GetDataSet(); }
    QString text(int i, const char* field) { return rowsOf(i)->fieldByName(QString::fromLatin1(field)).asString(); }
    // A typed value: the row goes into edit, the field takes the text, the row is posted.
    void set(int i, const char* field, const QString& value) {
        QVTable* rows = rowsOf(i);
        if (!rows->editing())
            rows->edit();
        rows->fieldByName(QString::fromLatin1(field)).setAsString(value);
        if (rows->editing())
            rows->post();
    }
    QString value(const QString& sql) { return ASDBConnection(nullptr, constr_, 0, 0).GetValue(sql); }
    // A new order whose typed customer code is looked up, its amounts computed, then saved.
    void saveALookedUpOrder();

    TestEngine engine = TestEngine::SQLite;
    QObject* host = nullptr; // the form's page; none: a plain frame of the service's own
    QStringList definitionChanges;
    StatusFrame frame;
    decltype(PPMetaDataMngrPP::MDIFrmSvr) mdiService = nullptr;
    std::unique_ptr<NotingEditSvr> svr;
};

} // namespace

TEST_F(FieldChangeWorld, ATypedCustomerCodeFillsTheCustomerOrIsClearedAndReported) {
    NotingEditSvr* s = newOrder();
    const QString noCode = QStringLiteral("输入错误,没有对应的代码存在客户:");
    const struct {
        const char* typed;
        const char* customerid;
        const char* name;
        const char* code; // left in the column
        QString status;
        bool chainGoesOn; // the later steps of the chain ran
    } cases[] = {
        {"C002", "2", "江南电子厂", "C002", QString(), true},
        {"C003", "3", "O'Neil Trading", "C003", QString(), true},
        {"C999", "", "", "", noCode, false},
        {"C001", "1", "华北贸易有限公司", "C001", QString(), true},
        {"", "", "", "", QString(), true},
        {"c0 01", "", "", "", noCode, false},
    };
    for (const auto& c : cases) {
        frame.status.clear();
        user.sounds.clear();
        s->steps.clear();
        set(0, "custcode", QString::fromUtf8(c.typed));
        EXPECT_EQ(text(0, "customerid"), QString::fromUtf8(c.customerid)) << c.typed;
        EXPECT_EQ(text(0, "custname"), QString::fromUtf8(c.name)) << c.typed;
        EXPECT_EQ(text(0, "custcode"), QString::fromUtf8(c.code)) << c.typed;
        EXPECT_EQ(frame.status, c.status) << c.typed;
        EXPECT_EQ(s->steps.contains(QStringLiteral("first:0:custcode")), c.chainGoesOn) << c.typed;
        // A rejected code sounds the lookup's error sound.
        EXPECT_EQ(user.sounds.size(), c.status.isEmpty() ? 0 : 1) << c.typed;
        if (!c.status.isEmpty()) {
            // This world's picture folder holds no sounds: the wave file's absence beeps.
            EXPECT_EQ(user.sounds.value(0), QStringLiteral("beep"));
        }
        EXPECT_EQ(PPDomainEditSvr::fieldChangeDepth(), 0) << c.typed;
        EXPECT_TRUE(s->GetFieldChangesInProgress().isEmpty()) << c.typed;
    }
}

TEST_F(FieldChangeWorld, TheOrderWithALookedUpCustomerIsSavedWithoutTheJoinedColumns) {
    saveALookedUpOrder();
}

void FieldChangeWorld::saveALookedUpOrder() {
    NotingEditSvr* s = newOrder({{"垫圈 M6", "4"}});
    set(0, "custcode", QStringLiteral("C002"));
    s->SaveRec(false);
    ASSERT_EQ(s->GetEditStatus(), psView);
    const QString id = s->GetCurID();
    EXPECT_EQ(value(QStringLiteral("select customerid from t_order where orderid = ") + id), QStringLiteral("2"));
    EXPECT_EQ(value(QStringLiteral("select amount from t_order where orderid = ") + id).toDouble(), 10.0);
    // Reloaded, the head shows the customer's code and name again.
    EXPECT_EQ(text(0, "custcode"), QStringLiteral("C002"));
    EXPECT_EQ(text(0, "custname"), QStringLiteral("江南电子厂"));
}

TEST_F(FieldChangeWorld, TheChainStopsWhereItMustAndSkipsTheLookupOnceWhenAsked) {
    NotingEditSvr* s = newOrder();
    const struct {
        const char* state;
        std::function<void()> before;
        std::function<void()> after;
        const char* typed;
        QStringList steps;
        const char* code; // the column afterwards
    } cases[] = {
        // Filling and clearing the customer's columns runs their own chains first.
        {"an unknown code", [] {}, [] {}, "X1", {"first:0:customerid", "first:0:custname"}, ""},
        {"the lookup skipped once",
         [&] { s->skipNextLookup = true; },
         [&] { EXPECT_FALSE(s->skipNextLookup); },
         "X2",
         {"first:0:custcode", "command:0:custcode"},
         "X2"},
        {"while saving", [&] { s->isSaving = true; }, [&] { s->isSaving = false; }, "X3", {}, "X3"},
        {"a paste without its events",
         [&] { s->getEditDSMngr()->pasting = true; },
         [&] { s->getEditDSMngr()->pasting = false; },
         "X4",
         {},
         "X4"},
        {"a paste with its events",
         [&] {
             s->getEditDSMngr()->pasting = true;
             s->getEditDSMngr()->pasteEvents = true;
         },
         [&] {
             s->getEditDSMngr()->pasting = false;
             s->getEditDSMngr()->pasteEvents = false;
         },
         "X5",
         {"first:0:customerid", "first:0:custname"},
         ""},
        {"a known code",
         [] {},
         [] {},
         "C001",
         {"first:0:customerid", "command:0:customerid", "first:0:custname", "command:0:custname", "first:0:custcode",
          "command:0:custcode"},
         "C001"},
    };
    for (const auto& c : cases) {
        s->steps.clear();
        c.before();
        set(0, "custcode", QString::fromUtf8(c.typed));
        c.after();
        EXPECT_EQ(s->steps, c.steps) << c.state;
        EXPECT_EQ(text(0, "custcode"), QString::fromUtf8(c.code)) << c.state;
        EXPECT_EQ(PPDomainEditSvr::fieldChangeDepth(), 0) << c.state;
    }
    // The flag stays for the next change that reaches the lookup when an earlier one ended first.
    s->skipNextLookup = true;
    s->isSaving = true;
    set(0, "custcode", QStringLiteral("X6"));
    s->isSaving = false;
    EXPECT_TRUE(s->skipNextLookup);
}

TEST_F(FieldChangeWorld, ALineAmountFollowsQuantityAndPriceAndTheHeadSumsTheLines) {
    NotingEditSvr* s = newOrder({{"螺丝 M6", "2"}, {"螺母 M6", "3"}});
    EXPECT_EQ(rowsOf(1)->recordCount(), 2);
    const struct {
        int row;
        const char* field;
        const char* typed;
        double lineAmount;
        double headAmount;
    } steps[] = {
        {1, "qty", "4", 10.0, 17.5},
        {2, "price", "0.1", 0.3, 10.3},
        {2, "qty", "1.5", 0.15, 10.15},
        {1, "price", "", 0.0, 0.15},
    };
    for (const auto& step : steps) {
        rowsOf(1)->setRecNo(step.row);
        set(1, step.field, QString::fromLatin1(step.typed));
        EXPECT_EQ(rowsOf(1)->recNo(), step.row) << step.field << step.typed;
        EXPECT_NEAR(rowsOf(1)->fieldByName(u"amount").asFloat(), step.lineAmount, 1e-9) << step.field << step.typed;
        EXPECT_NEAR(rowsOf(0)->fieldByName(u"amount").asFloat(), step.headAmount, 1e-9) << step.field << step.typed;
    }
    EXPECT_EQ(s->steps.count(QStringLiteral("command:0:amount")) > 0, true);
}

class NotForcedRuleWorld : public FieldChangeWorld {
protected:
    void SetUp() override {
        change(QStringLiteral("<RULE CODE=\"qty\" EXPRESSION=\"qty &gt; 0\""),
               QStringLiteral("<RULE CODE=\"qty\" NOTFORCE=\"TRUE\" EXPRESSION=\"qty &gt; 0\""));
        FieldChangeWorld::SetUp();
    }
};

TEST_F(FieldChangeWorld, AForcedRuleClearsTheQuantityAndRaisesItsMessage) {
    newOrder({{"螺丝 M6", "2"}});
    const struct {
        const char* typed;
        QString error;
        const char* qty;
    } cases[] = {
        {"0", QStringLiteral("数量必须大于零"), ""},
        {"-3", QStringLiteral("数量必须大于零"), ""},
        {"6", QStringLiteral("<no error>"), "6"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure([&] { set(1, "qty", QString::fromLatin1(c.typed)); }), c.error) << c.typed;
        EXPECT_EQ(text(1, "qty"), QString::fromLatin1(c.qty)) << c.typed;
        EXPECT_EQ(PPDomainEditSvr::fieldChangeDepth(), 0) << c.typed;
        // An error leaving the outermost change marks the manager.
        EXPECT_EQ(svr->getEditDSMngr()->fieldChangeFailed, c.error != QStringLiteral("<no error>")) << c.typed;
        svr->getEditDSMngr()->fieldChangeFailed = false;
        if (rowsOf(1)->editing())
            rowsOf(1)->post();
    }
}

TEST_F(NotForcedRuleWorld, ARuleNotForcedShowsItsMessageAndKeepsTheValue) {
    newOrder({{"螺丝 M6", "2"}});
    user.asked.clear();
    EXPECT_EQ(failure([&] { set(1, "qty", QStringLiteral("0")); }), QStringLiteral("<no error>"));
    EXPECT_EQ(text(1, "qty"), QStringLiteral("0"));
    EXPECT_EQ(user.asked, QStringList{QStringLiteral("sys:数量必须大于零")});
    EXPECT_EQ(rowsOf(1)->fieldByName(u"amount").asFloat(), 0.0);
}

class QuotedComputeWorld : public FieldChangeWorld {
protected:
    void SetUp() override {
        // The attachment's name is made from the product's text and a mark.
        change(QStringLiteral("<EXPRESSION>:qty * :price</EXPRESSION></COMPUTER>"),
               QStringLiteral("<EXPRESSION>:qty * :price</EXPRESSION></COMPUTER><COMPUTER DESTCOL=\"attachname\">"
                              "<SOURCECOL COLCODE=\"product\" DSINDEX=\"2\" CODE=\"p\" VALUE=\"product\"/>"
                              "<EXPRESSION>:p + &apos;#&apos;</EXPRESSION></COMPUTER>"));
        FieldChangeWorld::SetUp();
    }
};

TEST_F(QuotedComputeWorld, TypedTextGoesIntoAComputedFormulaAsTextNeverAsFormula) {
    newOrder({{"螺丝 M6", "2"}});
    const char* typed[] = {"螺丝 M6", "O'Neil", "say \"hi\" it's", "1+1", "qty", "' + qty + '", "a\\b"};
    for (const char* t : typed) {
        const QString product = QString::fromUtf8(t);
        EXPECT_EQ(failure([&] { set(1, "product", product); }), QStringLiteral("<no error>")) << t;
        EXPECT_EQ(text(1, "attachname"), product + QLatin1Char('#')) << t;
    }
}

class AllRowsNotifyWorld : public FieldChangeWorld {
protected:
    void SetUp() override {
        // A new customer recomputes every line's amount.
        change(QStringLiteral("<ATTENDEES><ATTENDEE CODECOL=\"custcode\""),
               QStringLiteral("<NOTIFYS COL=\"customerid\"><NOTIFY COL=\"qty\" DSINDEX=\"2\" ROW=\" all \"/></NOTIFYS>"
                              "<ATTENDEES><ATTENDEE CODECOL=\"custcode\""));
        FieldChangeWorld::SetUp();
    }
};

TEST_F(AllRowsNotifyWorld, ANotifyOnAllRowsRunsEveryLineWithAQuantityAndComesBackToTheRow) {
    NotingEditSvr* s = newOrder({{"螺丝 M6", "2"}, {"空行", ""}, {"螺母 M6", "3"}});
    QVTable* lines = rowsOf(1);
    // Amounts written behind the form's back, which the notification puts right.
    s->getEditDSMngr()->SetEventEnabled(false);
    for (int r = 1; r <= 3; ++r) {
        lines->setRecNo(r);
        set(1, "amount", QStringLiteral("99"));
    }
    s->getEditDSMngr()->SetEventEnabled(true);
    lines->setRecNo(2);
    frame.progress.clear();
    set(0, "customerid", QStringLiteral("2"));
    EXPECT_EQ(lines->recNo(), 2);
    EXPECT_EQ(column(svr->getEditDataSetByIndex(1)->GetDataSet(), "amount"), (QStringList{"5", "99", "7.5"}));
    EXPECT_NEAR(rowsOf(0)->fieldByName(u"amount").asFloat(), 111.5, 1e-9);
    EXPECT_EQ(frame.progress.value(frame.progress.size() - 1), 100);
    EXPECT_EQ(PPDomainEditSvr::fieldChangeDepth(), 0);
}

class RepeatWorld : public FieldChangeWorld {
protected:
    void addDistinct(const char* attributes) {
        change(QStringLiteral("<RULES><RULE CODE=\"qty\""),
               QStringLiteral("<DISTINCTCOLS><COL CODE=\" qty~Product \"%1/></DISTINCTCOLS><RULES><RULE CODE=\"qty\"")
                   .arg(QString::fromLatin1(attributes)));
    }
};
class RefusedRepeatWorld : public RepeatWorld {
protected:
    void SetUp() override {
        addDistinct(" TYPE=\"no\"");
        FieldChangeWorld::SetUp();
    }
};
class ReportedRepeatWorld : public RepeatWorld {
protected:
    void SetUp() override {
        addDistinct("");
        FieldChangeWorld::SetUp();
    }
};

TEST_F(RefusedRepeatWorld, ARefusedDuplicateIsClearedAndNamesTheChangedRow) {
    newOrder({{"螺丝 M6", "2"}, {"螺母 M6", "3"}, {"垫圈", "1"}});
    rowsOf(1)->setRecNo(3);
    user.sounds.clear();
    EXPECT_EQ(failure([&] { set(1, "product", QStringLiteral(" 螺丝 m6 ")); }), QStringLiteral("数据输入重复,记录号3"));
    EXPECT_EQ(rowsOf(1)->recNo(), 3);
    EXPECT_EQ(text(1, "product"), QString());
    EXPECT_EQ(user.sounds, QStringList{"beep"});
    // A value of its own is accepted.
    EXPECT_EQ(failure([&] { set(1, "product", QStringLiteral("垫圈 M8")); }), QStringLiteral("<no error>"));
}

TEST_F(ReportedRepeatWorld, AReportedDuplicateKeepsTheValueAndNamesTheDuplicateRow) {
    newOrder({{"螺丝 M6", "2"}, {"螺母 M6", "3"}, {"垫圈", "1"}});
    rowsOf(1)->setRecNo(3);
    market.messages.clear();
    EXPECT_EQ(failure([&] { set(1, "product", QStringLiteral("螺母 M6")); }), QStringLiteral("<no error>"));
    EXPECT_EQ(text(1, "product"), QStringLiteral("螺母 M6"));
    EXPECT_EQ(market.messages, QStringList{"(*数据输入重复,记录号*)2"});
}

TEST_F(FieldChangeWorld, ARecordIsCheckedBeforeItIsSentAndARefusedOneKeepsItsState) {
    PPRecordOperations* data = pp->DataSvr;
    ASSERT_NE(data, nullptr);
    const double closing = qv::toSerial(QDate(2026, 11, 30));
    data->SetFinalizeDate(QStringLiteral("QVDEMO.ORDER.EDIT"), closing);
    const QString count = value(QStringLiteral("select count(*) from t_order"));
    const struct {
        const char* record;
        std::function<void(NotingEditSvr*)> make;
        QString error;
    } cases[] = {
        {"dated on the closing day", [&](NotingEditSvr*) { set(0, "orderdate", QStringLiteral("2026-11-30")); },
         QStringLiteral("记录的日期在结账日期之前,无法保存")},
        {"dated before it", [&](NotingEditSvr*) { set(0, "orderdate", QStringLiteral("2026-01-02")); },
         QStringLiteral("记录的日期在结账日期之前,无法保存")},
        {"without lines",
         [&](NotingEditSvr*) {
             while (!rowsOf(1)->isEmpty())
                 rowsOf(1)->deleteRecord();
         },
         QStringLiteral("必须输入数据到明细中")},
        {"a line without quantity",
         [&](NotingEditSvr* s) {
             s->getEditDataSetByIndex(1)->AddRow(-1);
             set(1, "product", QStringLiteral("垫圈"));
             // The sample's default quantity taken away.
             set(1, "qty", QString());
         },
         QStringLiteral("必须输入数据:明细中的数量")},
        {"without customer", [&](NotingEditSvr*) { set(0, "custcode", QString()); },
         QStringLiteral("必须输入数据:订单中的客户")},
    };
    for (const auto& c : cases) {
        NotingEditSvr* s = newOrder({{"螺丝 M6", "2"}});
        set(0, "custcode", QStringLiteral("C001"));
        c.make(s);
        const int lines = rowsOf(1)->recordCount();
        EXPECT_EQ(failure([&] { s->SaveRec(false); }), c.error) << c.record;
        EXPECT_EQ(s->GetEditStatus(), psNew) << c.record;
        EXPECT_FALSE(s->isSaving) << c.record;
        EXPECT_EQ(value(QStringLiteral("select count(*) from t_order")), count) << c.record;
        // The typed record stays; an empty lines' set gets a row to type into.
        EXPECT_EQ(rowsOf(1)->recordCount(), lines ? lines : 1) << c.record;
        svr.reset();
    }
    // A day after the closing day is accepted, and a record in modify is not dated at all.
    NotingEditSvr* s = newOrder({{"螺丝 M6", "2"}});
    set(0, "custcode", QStringLiteral("C001"));
    set(0, "orderdate", QStringLiteral("2026-12-01"));
    EXPECT_EQ(failure([&] { s->SaveRec(false); }), QStringLiteral("<no error>"));
    EXPECT_EQ(s->GetEditStatus(), psView);
    s->ModifyRec();
    set(0, "orderdate", QStringLiteral("2026-01-02"));
    EXPECT_EQ(failure([&] { s->SaveRec(false); }), QStringLiteral("<no error>"));
}

class BlankCaptionWorld : public FieldChangeWorld {
protected:
    void SetUp() override {
        change(QStringLiteral("FORMAT=\"LINES\" CAPTION=\"明细\""), QStringLiteral("FORMAT=\"LINES\" CAPTION=\" \""));
        FieldChangeWorld::SetUp();
    }
};

TEST_F(BlankCaptionWorld, ARequiredColumnOfADataSetWithoutCaptionNamesItsNumber) {
    NotingEditSvr* s = newOrder({{"螺丝 M6", "2"}, {"螺母 M6", "3"}});
    set(0, "custcode", QStringLiteral("C001"));
    s->getEditDataSetByIndex(1)->AddRow(-1);
    set(1, "product", QStringLiteral("垫圈"));
    set(1, "qty", QString());
    EXPECT_EQ(failure([&] { s->SaveRec(false); }), QStringLiteral("必须输入数据:2中的数量"));
    EXPECT_EQ(rowsOf(1)->recNo(), 3);
}

class FieldChangeWorldPG : public FieldChangeWorld {
protected:
    void SetUp() override {
        engine = TestEngine::PostgreSQL;
        FieldChangeWorld::SetUp();
    }
};

TEST_F(FieldChangeWorldPG, TheOrderWithALookedUpCustomerIsSavedOnPostgreSQL) {
    saveALookedUpOrder();
}

TEST_F(FieldChangeWorld, ASoundIsPlayedOnlyFromThePictureFolder) {
    profile.writeHomeFile(QStringLiteral("pic/Ding.wav"), QStringLiteral("RIFF"));
    profile.writeHomeFile(QStringLiteral("secret.wav"), QStringLiteral("RIFF"));
    const QString ding = QStringLiteral("play:") + profile.home() + QStringLiteral("pic/Ding.wav");
    const struct {
        QString sound;
        QString heard;
    } cases[] = {
        {QStringLiteral("Ding.wav"), ding},
        {QStringLiteral(" Ding.wav "), ding},
        {QStringLiteral("Nope.wav"), QStringLiteral("beep")},
        {QStringLiteral(" "), QStringLiteral("beep")},
        {QStringLiteral("../secret.wav"), QStringLiteral("beep")},
        {profile.home() + QStringLiteral("secret.wav"), QStringLiteral("beep")},
    };
    for (const auto& c : cases) {
        user.sounds.clear();
        const PCXML doc(QStringLiteral("<ATTENDEE ERRSOUND=\"%1\"/>").arg(c.sound.toHtmlEscaped()));
        PPDomainEditSvr::playSound(doc.DocumentElement(), QStringLiteral("ERRSOUND"));
        EXPECT_EQ(user.sounds, QStringList{c.heard}) << c.sound.toStdString();
    }
    user.sounds.clear();
    PPDomainEditSvr::playSound(XMLNode(), QStringLiteral("ERRSOUND"));
    EXPECT_EQ(user.sounds, QStringList{"beep"});
}

class RowCountWorld : public FieldChangeWorld {
protected:
    void SetUp() override {
        // The head's memo, read as a number, is how many lines the order needs at least.
        change(QStringLiteral("<COMPUTERS><COMPUTER DESTCOL=\"amount\"><SOURCECOL COLCODE=\"amount\""),
               QStringLiteral("<COMPUTERS><COMPUTER ADDROWDS=\"2\"><SOURCECOL COLCODE=\"memo\" DSINDEX=\"1\" "
                              "CODE=\"n\" VALUE=\"memo\" TYPE=\"6\"/><EXPRESSION>:n</EXPRESSION></COMPUTER>"
                              "<COMPUTER DESTCOL=\"amount\"><SOURCECOL COLCODE=\"amount\""));
        FieldChangeWorld::SetUp();
    }
};

TEST_F(RowCountWorld, AComputedRowCountAddsLinesAndNeverRemovesThem) {
    NotingEditSvr* s = newOrder({{"螺丝 M6", "2"}});
    const struct {
        const char* memo;
        int lines;
    } cases[] = {{"4", 4}, {"2", 4}, {"x", 4}, {"5.9", 5}};
    for (const auto& c : cases) {
        set(0, "memo", QString::fromLatin1(c.memo));
        EXPECT_EQ(rowsOf(1)->recordCount(), c.lines) << c.memo;
        EXPECT_EQ(text(1, "product"), QStringLiteral("螺丝 M6")) << c.memo; // on the first line
    }
    EXPECT_EQ(s->GetPendingFocusDataSet(), s->getEditDataSetByIndex(1));
    EXPECT_EQ(s->GetPendingFocusColumn(), QStringLiteral("product"));
}

class LastLineWorld : public FieldChangeWorld {
protected:
    void SetUp() override {
        // A quantity typed on the last, complete line adds the next line.
        change(QStringLiteral("<RULES><RULE CODE=\"qty\""),
               QStringLiteral("<FIELDS><FIELD CODE=\"qty\" FOCUSEMPTY=\"TRUE\" LASTNEWREC=\"TRUE\"/></FIELDS>"
                              "<RULES><RULE CODE=\"qty\""));
        FieldChangeWorld::SetUp();
    }
};

TEST_F(LastLineWorld, AQuantityOnTheLastCompleteLineAddsTheNextAndMovesThere) {
    newOrder();
    ASSERT_EQ(rowsOf(1)->recordCount(), 1);
    const struct {
        const char* line;
        int row;
        const char* product; // typed before the quantity; empty: none
        int lines;
        int rowAfter;
    } cases[] = {
        {"the last line, complete", 1, "螺丝 M6", 2, 2},
        {"the last line without product", 2, "", 2, 2},
        {"a line before the last", 1, "", 2, 1},
        {"the new last line, completed", 2, "螺母 M6", 3, 3},
    };
    for (const auto& c : cases) {
        rowsOf(1)->setRecNo(c.row);
        if (*c.product)
            set(1, "product", QString::fromUtf8(c.product));
        set(1, "qty", QStringLiteral("5"));
        EXPECT_EQ(rowsOf(1)->recordCount(), c.lines) << c.line;
        EXPECT_EQ(rowsOf(1)->recNo(), c.rowAfter) << c.line;
    }
}

namespace {

// The form on a shown page, typed into with the keyboard as a user does: the head's customer code
// through its scanned-code window, the lines through the grid's cell editors.
class TypedFormWorld : public FieldChangeWorld {
protected:
    void TearDown() override {
        svr.reset();
        page.reset();
        FieldChangeWorld::TearDown();
    }
    NotingEditSvr* newShownOrder() {
        page = std::make_unique<QWidget>();
        page->resize(780, 620);
        page->show();
        host = page.get();
        NotingEditSvr* s = open();
        EXPECT_EQ(s->NewRec(true), 1);
        QCoreApplication::processEvents();
        return s;
    }
    PPDataSetColumnDBEditNative* headEditor(const char* column) {
        auto* format = dynamic_cast<PPDataSetCFormat*>(svr->getEditDataSetByIndex(0)->GetFormat());
        return format ? dynamic_cast<PPDataSetColumnDBEditNative*>(format->GetColByName(column)) : nullptr;
    }
    // What the head column's editor shows.
    QString shown(const char* column) {
        PPDataSetColumnDBEditNative* editor = headEditor(column);
        return editor && editor->GetEdit() ? editor->GetEdit()->text() : QStringLiteral("<no editor>");
    }
    // The head column's editor: a click opens its window, the text replaces the window's, Enter
    // passes it on; a refused code must not come back when the window is left.
    void typeIntoHead(const char* column, const QString& text) {
        PPDataSetColumnDBEditNative* editor = headEditor(column);
        ASSERT_TRUE(editor && editor->GetEdit()) << column;
        QTest::mouseClick(editor->GetEdit(), Qt::LeftButton);
        TPPBarcodeWin* window = editor->GetBarcodeWin();
        ASSERT_TRUE(window && window->isVisible()) << column;
        window->Editor->selectAll();
        QTest::keyClick(window->Editor, Qt::Key_Backspace);
        QTest::keyClicks(window->Editor, text);
        QTest::keyClick(window->Editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        // A window still up is left with Escape, which writes what it shows when that differs.
        if (window->isVisible())
            QTest::keyClick(window->Editor, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
    QTableView* linesView() {
        auto* grid = dynamic_cast<PPDataSetCFormatEQGrid*>(svr->getEditDataSetByIndex(1)->GetFormat());
        return grid ? grid->GetGridView() : nullptr;
    }
    // The text typed into the line's cell under the title: its first key opens the cell's editor,
    // which takes the rest and Tab (Enter on the last editable column would add a line).
    void typeIntoLine(int row, const QString& title, const QString& text) {
        QTableView* view = linesView();
        ASSERT_NE(view, nullptr);
        int column = -1;
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (view->model()->headerData(c, Qt::Horizontal).toString() == title)
                column = c;
        ASSERT_GE(column, 0) << title.toStdString();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(row, column));
        QTest::keyClicks(view, text.left(1));
        QWidget* editor = QApplication::focusWidget();
        ASSERT_TRUE(editor && editor != view) << title.toStdString();
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    double amount(int i) { return rowsOf(i)->fieldByName(u"amount").asFloat(); }

    std::unique_ptr<QWidget> page;
};

} // namespace

TEST_F(TypedFormWorld, ACodeTypedIntoTheHeadIsLookedUpAndReportedWhenUnknown) {
    newShownOrder();
    const QString noCode = QStringLiteral("输入错误,没有对应的代码存在客户:");
    const struct {
        const char* typed;
        const char* customerid;
        const char* name;
        const char* code; // left in the column
        QString status;
    } cases[] = {
        {"C002", "2", "江南电子厂", "C002", QString()},
        {"C999", "", "", "", noCode},
        {"C003", "3", "O'Neil Trading", "C003", QString()},
        // Case and blanks make no new code: nothing is looked up again.
        {" c003 ", "3", "O'Neil Trading", "C003", QString()},
    };
    for (const auto& c : cases) {
        frame.status.clear();
        user.sounds.clear();
        typeIntoHead("custcode", QString::fromUtf8(c.typed));
        EXPECT_EQ(text(0, "customerid"), QString::fromUtf8(c.customerid)) << c.typed;
        EXPECT_EQ(text(0, "custname"), QString::fromUtf8(c.name)) << c.typed;
        EXPECT_EQ(text(0, "custcode"), QString::fromUtf8(c.code)) << c.typed;
        // The editors show what the columns hold.
        EXPECT_EQ(shown("custcode"), QString::fromUtf8(c.code)) << c.typed;
        EXPECT_EQ(shown("custname"), QString::fromUtf8(c.name)) << c.typed;
        EXPECT_EQ(frame.status, c.status) << c.typed;
        EXPECT_EQ(user.sounds.size(), c.status.isEmpty() ? 0 : 1) << c.typed;
        EXPECT_EQ(PPDomainEditSvr::fieldChangeDepth(), 0) << c.typed;
        EXPECT_TRUE(svr->GetFieldChangesInProgress().isEmpty()) << c.typed;
    }
    // The name the lookup fills is shown read-only and takes nothing typed.
    ASSERT_NE(headEditor("custname"), nullptr);
    EXPECT_TRUE(headEditor("custname")->GetEdit()->isReadOnly());
    typeIntoHead("custname", QStringLiteral("Someone"));
    EXPECT_EQ(text(0, "custname"), QStringLiteral("O'Neil Trading"));
    EXPECT_EQ(shown("custname"), QStringLiteral("O'Neil Trading"));
}

TEST_F(TypedFormWorld, TypedLinesComputeTheirAmountsAndTheHeadsSumAlsoAfterADelete) {
    newShownOrder();
    const struct {
        int row;
        const char* title;
        const char* typed;
        double lineAmount; // of the typed row
        double headAmount;
    } steps[] = {
        {0, "产品", "Bolt M6", 0, 0}, {0, "单价", "2.5", 2.5, 2.5},     {0, "数量", "4", 10, 10},
        {0, "数量", "6", 15, 15},     {1, "产品", "Nut M6", 2.5, 17.5}, {1, "数量", "3", 7.5, 22.5},
    };
    for (const auto& step : steps) {
        if (step.row >= rowsOf(1)->recordCount())
            svr->getEditDataSetByIndex(1)->AddRow(-1);
        typeIntoLine(step.row, QString::fromUtf8(step.title), QString::fromUtf8(step.typed));
        EXPECT_EQ(rowsOf(1)->recordCount(), step.row + 1) << step.title << step.typed;
        rowsOf(1)->setRecNo(step.row + 1);
        EXPECT_NEAR(amount(1), step.lineAmount, 1e-9) << step.title << step.typed;
        EXPECT_NEAR(amount(0), step.headAmount, 1e-9) << step.title << step.typed;
    }
    // The first line deleted, the head's sum is the remaining line's.
    rowsOf(1)->first();
    rowsOf(1)->deleteRecord();
    EXPECT_EQ(rowsOf(1)->recordCount(), 1);
    EXPECT_NEAR(amount(0), 7.5, 1e-9);
}
