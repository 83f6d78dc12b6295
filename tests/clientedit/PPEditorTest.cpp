// The compact record editor in process on SQLite, over the sample's customer form (one data set
// DATA of customers, its ID parameter customerid): the edit states and what each does to the
// data sets, the save, the definition it reads, and the checks while a column changes and before
// a save. Checks the sample does not define are added to the definition the client read.
#include "EditTestWorld.h"

#include "client/edit/embedded/PPEditor.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"

namespace {

const QString kCustomerEdit = QStringLiteral("QVDEMO.CUSTOMER.EDIT");

// A test first changes the definition through editds(), customerDS() or append(), then calls
// made(), so the new editor works from the changed nodes. Only then does it run the record steps
// and look at the rows, the reported states, the log or the database.
class EditorWorld : public EditWorld {
protected:
    PCAttributeDef* definition() { return market.GetAttDefByERI(kCustomerEdit); }
    XMLNode editds() { return definition()->getSubDefNode(QStringLiteral("DATASETS.EDITDS")); }
    // The XML appended to the node (its root element, or each of several wrapped in <X>).
    static void append(const XMLNode& to, const QString& xml) {
        // The root <X> lets the text hold several sibling nodes or none. The document lives only
        // for this call, which is why its nodes are copied into the target rather than moved.
        const PCXML doc(QStringLiteral("<X>") + xml + QStringLiteral("</X>"));
        for (XMLNode c = doc.DocumentElement().FirstChild(); c; c = c.NextSibling())
            to.AppendCopy(c);
    }
    // The first DATASET, which is DATA. The returned node is a handle into the definition, so a
    // change through it changes the definition itself.
    XMLNode customerDS() { return editds().FindNode(QStringLiteral("DATASET")); }
    // A second data set COPY over the customers, after DATA.
    void addCopyDataSet(const QString& children = QString()) {
        // COPY reads through the same ERI as DATA, so both have the customers' columns. It becomes
        // data set 1 in the editor's own zero-based count, but 2 where the definition or a local
        // parameter counts data sets.
        append(editds(), QStringLiteral("<DATASET CODE=\"COPY\" ERI=\".CUSTOMER.EDITDATA\" ALIAS=\"DEFAULT\" "
                                        "FORMAT=\"EDIT\">") +
                             children + QStringLiteral("</DATASET>"));
    }
    // Replaces the editor of the previous call, so a pointer from an earlier made() must not be
    // used afterwards. The status hook is set after construction, and the list of reports is not
    // cleared here.
    PPEditor* made(const char* action = "MODIFY") {
        editor = std::make_unique<PPEditor>(nullptr, kCustomerEdit, QString::fromLatin1(action));
        editor->onStatusChange = [this](PPEditor*, PPEditStatus s) { reported << int(s); };
        return editor.get();
    }
    QVTable* rows(int n = 0) { return editor->GetDataSetSvr(n)->GetDataSet()->GetDS(); }
    QString text(const char* column, int n = 0) { return rows(n)->fieldByName(QString::fromLatin1(column)).asString(); }
    // Types a value into a column of data set n, as a control would.
    void type(const char* column, const QString& value, int n = 0) {
        // A row already being edited is left in that state, so several columns can be typed one
        // after the other. Nothing is posted here: a following SaveRec has to take up the open row
        // itself.
        QVTable* t = rows(n);
        if (!t->editing())
            t->edit();
        t->fieldByName(QString::fromLatin1(column)).setAsString(value);
    }
    // Asks the database over its own connection, so it shows what was really stored and not what
    // the editor holds.
    QString stored(const QString& sql) { return ASDBConnection(nullptr, constr_, 0, 0).GetValue(sql); }
    QStringList logged() { return codes(market.GetErrorLog()); }

    std::unique_ptr<PPEditor> editor;
    // The states as numbers in the order the editor reported them: 0 none, 1 new, 2 modify, 3
    // view.
    QList<int> reported;
};

TEST_F(EditorWorld, StatesSetTheDataSetsAndReachTheOwnerInOrder) {
    PPEditor* e = made();
    ASSERT_EQ(e->GetCount(), 1);
    EXPECT_EQ(e->GetIDParamCode(), QStringLiteral("customerid"));
    // InitialData leaves the data sets empty and read-only and reports no state. Each test calls
    // it before its first record step.
    e->InitialData();
    EXPECT_EQ(e->GetEditStatus(), psNone);
    EXPECT_EQ(rows()->recordCount(), 0);
    EXPECT_TRUE(e->GetDataSetSvr(0)->GetReadOnly());
    EXPECT_TRUE(reported.isEmpty());

    // Each step starts from the state the one before left, so the order of the rows matters: the
    // second "modify" needs psModify and the third needs psNone to have no effect.
    const struct {
        const char* step;
        std::function<void()> act;
        PPEditStatus status;
        bool readOnly;
        int rowCount;
        QString curID;
    } steps[] = {
        {"open", [e] { e->OpenRec(QStringLiteral("2")); }, psView, true, 1, QStringLiteral("2")},
        {"modify", [e] { e->ModifyRec(); }, psModify, false, 1, QStringLiteral("2")},
        {"modify again does nothing", [e] { e->ModifyRec(); }, psModify, false, 1, QStringLiteral("2")},
        {"clear", [e] { e->ClearRec(); }, psNone, true, 0, QString()},
        {"modify while none does nothing", [e] { e->ModifyRec(); }, psNone, true, 0, QString()},
        {"new", [e] { e->NewRec(); }, psNew, false, 1, QString()},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(e->GetEditStatus(), s.status) << s.step;
        EXPECT_EQ(e->GetDataSetSvr(0)->GetReadOnly(), s.readOnly) << s.step;
        EXPECT_EQ(rows()->recordCount(), s.rowCount) << s.step;
        EXPECT_EQ(e->GetCurID(), s.curID) << s.step;
    }
    // Six steps but four reports: open 3, modify 2, clear 0, new 1. The two steps that do nothing
    // are not reported either.
    EXPECT_EQ(reported, (QList<int>{3, 2, 0, 1}));
    EXPECT_EQ(text("ecode"), QString()) << "a new row starts empty";
}

TEST_F(EditorWorld, ANewRecordSavedIsStoredAndShownWithItsNewID) {
    PPEditor* e = made("NEW");
    e->InitialData();
    e->NewRec();
    type("ecode", QStringLiteral("C900"));
    type("ename", QStringLiteral("新客户"));
    e->SaveRec();
    EXPECT_EQ(e->GetEditStatus(), psView);
    EXPECT_EQ(reported, (QList<int>{1, 3}));
    // The ID exists only once the row is stored, so it is looked up by the code typed above and
    // then compared with what the editor took over.
    const QString id = stored(QStringLiteral("select customerid from t_customer where ecode = 'C900'"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(e->GetCurID(), id);
    EXPECT_EQ(text("ename"), QStringLiteral("新客户"));
    EXPECT_TRUE(e->GetDataSetSvr(0)->GetReadOnly());

    // Changed and saved again: the same row, no second one.
    e->ModifyRec();
    // The save put the record back to viewing, hence the ModifyRec before this. A count of 1
    // afterwards shows that the second save updated the row instead of inserting another.
    type("phone", QStringLiteral("021-1"));
    e->SaveRec();
    EXPECT_EQ(stored(QStringLiteral("select count(*) from t_customer where ecode = 'C900'")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("select phone from t_customer where ecode = 'C900'")), QStringLiteral("021-1"));
}

// With the customers' table gone the server refuses every save that reaches it.
TEST_F(EditorWorld, OnlyAChangedOrNewRecordReachesTheServerAndARefusalKeepsTheTyping) {
    PPEditor* e = made();
    e->InitialData();
    e->OpenRec(QStringLiteral("1"));
    e->ModifyRec();
    // Renamed only after the record was opened, since opening has to read the table. From here a
    // save that ends without an error cannot have reached it.
    exec(QStringLiteral("alter table t_customer rename to t_customer_gone"));
    e->SaveRec(); // no change: viewing again, nothing sent
    EXPECT_EQ(e->GetEditStatus(), psView);

    e->ModifyRec();
    type("phone", QStringLiteral("999"));
    reported.clear();
    // failure() gives the text of the error, or "<no error>" when the call went through. The exact
    // text is left open here because it comes from the database.
    EXPECT_NE(failure([e] { e->SaveRec(); }), QStringLiteral("<no error>"));
    EXPECT_EQ(e->GetEditStatus(), psModify);
    EXPECT_FALSE(e->GetDataSetSvr(0)->GetReadOnly());
    EXPECT_EQ(text("phone"), QStringLiteral("999"));
    EXPECT_EQ(reported.last(), 2);

    e->ClearRec();
    e->NewRec();
    type("ecode", QStringLiteral("C901"));
    type("ename", QStringLiteral("x"));
    reported.clear();
    EXPECT_NE(failure([e] { e->SaveRec(); }), QStringLiteral("<no error>"));
    EXPECT_EQ(e->GetEditStatus(), psNew) << "a new record stays new";
    // The owner is told 2, the number of psModify, while GetEditStatus still answers psNew. For a
    // refused new record the reported number and the state are therefore not the same.
    EXPECT_EQ(reported, QList<int>{2});
    EXPECT_EQ(text("ecode"), QStringLiteral("C901"));
}

// CanChangeStatus does more than ask: it carries out the answer before it returns, so the state
// and the stored phone are checked after the one call.
TEST_F(EditorWorld, LeavingAChangedRecordAsksWhetherToSaveIt) {
    const struct {
        int answer;
        bool goesOn;
        PPEditStatus status;
        QString phone; // stored afterwards
    } cases[] = {
        {2, false, psModify, QStringLiteral("010-88886666")}, // Cancel keeps the record open
        {7, true, psNone, QStringLiteral("010-88886666")},    // No discards it
        {6, true, psView, QStringLiteral("777")},             // Yes saves it
    };
    for (const auto& c : cases) {
        // Puts the stored phone back, so that 777 is a real change in every case and a value left
        // from an earlier run cannot pass for a result.
        exec(QStringLiteral("update t_customer set phone = '010-88886666' where customerid = 1"));
        PPEditor* e = made();
        e->InitialData();
        e->OpenRec(QStringLiteral("1"));
        e->ModifyRec();
        type("phone", QStringLiteral("777"));
        user.asked.clear();
        user.boxAnswers = {c.answer};
        EXPECT_EQ(e->CanChangeStatus(), c.goesOn) << c.answer;
        EXPECT_EQ(user.asked, QStringList{QStringLiteral("box:系统信息:是否保存数据?:3")}) << c.answer;
        EXPECT_EQ(e->GetEditStatus(), c.status) << c.answer;
        EXPECT_EQ(stored(QStringLiteral("select phone from t_customer where customerid = 1")), c.phone) << c.answer;
    }
    // Nothing changed: no question.
    PPEditor* e = made();
    e->InitialData();
    e->OpenRec(QStringLiteral("1"));
    e->ModifyRec();
    user.asked.clear();
    // Being in psModify is not enough for the question; a column must have changed.
    EXPECT_TRUE(e->CanChangeStatus());
    EXPECT_TRUE(user.asked.isEmpty());
}

// Data set n takes its settings from the nth DATASET of the action's list, or from the attribute's
// when the action's list is shorter. Only DATASET nodes count, so a PRINT in front does not shift
// the positions. The number of data sets and their codes come from the attribute alone.
TEST_F(EditorWorld, DefinitionNodesComeFromTheActionElseTheAttribute) {
    // The attribute: PRINT before its first DATASET, then DATA and COPY.
    editds().InsertCopy(0, PCXML(QStringLiteral("<PRINT ERI=\".CUSTOMER.EDITDATA\"/>")).DocumentElement());
    // The line breaks and the tab around the column name must be trimmed away for "phone" to come
    // out as the focus column.
    addCopyDataSet(QStringLiteral("<EDITABLECOLS>\n\tphone\n</EDITABLECOLS>"));
    // In the shorter list, data set 0 follows the action (" true " is trimmed, focus ename) and
    // data set 1 falls back to COPY (focus phone). In the longer list the second DATASET overrules
    // COPY, and the third can be fetched as a node although the editor still has two data sets.
    const struct {
        const char* why;
        QString actionList; // DATASETS.EDITDS of the action
        QString readOnly0, readOnly1;
        QString focus0, focus1;
        QString third; // GetDSNode (2): the error, or none where the action has a third DATASET
    } cases[] = {
        {"no list of its own", QString(), "false", "false", "ecode", "phone", "错误属性定义"},
        {"a shorter list",
         QStringLiteral("<DATASET ERI=\".CUSTOMER.EDITDATA\" ALIAS=\"DEFAULT\" READONLY=\" true \" NEWRECFOCUSFIELD=\" "
                        "ename \"/>"),
         "true", "false", "ename", "phone", "错误属性定义"},
        {"a longer list adds no data set",
         QStringLiteral("<PRINT/><DATASET ERI=\".CUSTOMER.EDITDATA\" ALIAS=\"DEFAULT\"/><DATASET "
                        "ERI=\".CUSTOMER.EDITDATA\" ALIAS=\"DEFAULT\" "
                        "READONLY=\"TRUE\"><EDITABLECOLS>ename</EDITABLECOLS></DATASET><DATASET READONLY=\"TRUE\"/>"),
         "false", "true", "ecode", "ename", "<no error>"},
    };
    for (const auto& c : cases) {
        // The action's node belongs to the shared definition, so the list a previous case added is
        // taken out before the next one goes in.
        XMLNode action = definition()->GetActionDef(QStringLiteral("MODIFY"))->GetActionNode();
        if (XMLNode old = PCXML::getSubNodeByPath(action, QStringLiteral("DATASETS")))
            action.RemoveChild(old);
        if (!c.actionList.isEmpty())
            append(action,
                   QStringLiteral("<DATASETS><EDITDS>") + c.actionList + QStringLiteral("</EDITDS></DATASETS>"));
        PPEditor* e = made();
        ASSERT_EQ(e->GetCount(), 2) << c.why;
        EXPECT_EQ(e->GetDataSetCode(0), QStringLiteral("DATA")) << c.why;
        EXPECT_EQ(e->GetDataSetCode(1), QStringLiteral("COPY")) << c.why;
        EXPECT_EQ(e->DSReadOnly(0) ? "true" : "false", c.readOnly0) << c.why;
        EXPECT_EQ(e->DSReadOnly(1) ? "true" : "false", c.readOnly1) << c.why;
        EXPECT_EQ(e->GetFirstFocusColOfDS(0), c.focus0) << c.why;
        EXPECT_EQ(e->GetFirstFocusColOfDS(1), c.focus1) << c.why;
        EXPECT_EQ(failure([e] { e->GetDSNode(2); }), c.third) << c.why;
    }
    // An unknown action already fails while the editor is constructed.
    EXPECT_EQ(failure([this] { made("NOSUCH"); }), QStringLiteral("没有指定的操作:NOSUCH"));
}

// Three sources fill a new row: DEFAULTVALUE in the definition, the market's local parameters and
// SetDefaultValue. All are set before NewRec, which applies them.
TEST_F(EditorWorld, ANewRowTakesDefaultsAndLocalPresets) {
    append(customerDS(), QStringLiteral("<DEFAULTVALUE><COL CODE=\" ename \" VALUE=\"默认名称\"/>"
                                        "<COL CODE=\"\" VALUE=\"skipped\"/></DEFAULTVALUE>"));
    addCopyDataSet(QStringLiteral("<EDITABLECOLS>phone~ecode</EDITABLECOLS>"));
    // The number after COLVALUE counts data sets from 1, so this one reaches DATA and
    // COLVALUE2_PHONE reaches COPY. The value is trimmed to "400-1", and the "@" given for ecode
    // leaves that column empty.
    market.SetLocalParam(kCustomerEdit, QStringLiteral("COLVALUE1_PHONE"), QStringLiteral(" 400-1 "));
    market.SetLocalParam(kCustomerEdit, QStringLiteral("COLVALUE1_ECODE"), QStringLiteral("@"));
    market.SetLocalParam(kCustomerEdit, QStringLiteral("COLVALUE2_PHONE"), QStringLiteral("400-2"));
    PPEditor* e = made("NEW");
    // The data set's code matches in any case. Pieces are split at "~": the first gives ename the
    // value " 复制", keeping the space after "=" but losing the one before "~". The second value for
    // ename does not replace the first, and the piece without "=" is passed over.
    e->SetDefaultValue(QStringLiteral("copy"), QStringLiteral("ename = 复制 ~ename=second~ bad"));
    // No data set has the code X, so this has no effect and raises no error.
    e->SetDefaultValue(QStringLiteral("X"), QStringLiteral("ename=nobody"));
    e->InitialData();
    e->NewRec();
    // In the new row customerid reads "0", although GetCurID gives an empty string for a new
    // record.
    const struct {
        int n;
        const char* column;
        QString value;
    } cases[] = {
        {0, "ename", QStringLiteral("默认名称")}, {0, "phone", QStringLiteral("400-1")}, {0, "ecode", QString()},
        {1, "ename", QStringLiteral(" 复制")},    {1, "phone", QStringLiteral("400-2")}, {0, "customerid", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(c.column, c.n), c.value) << c.n << ":" << c.column;
}

// The checks run inside setAsString as the column changes. A refusal does not reach the caller as
// an error: the column is emptied and the message goes to the log, so typing simply goes on.
TEST_F(EditorWorld, ColumnChecksEmptyARefusedValueAndOnlyLogIt) {
    // The rule's code is matched trimmed and in any case. REPEATTYPE does depend on case: "NO"
    // refuses a repeated ecode, while "no" lets a repeated ename stay with a warning.
    append(customerDS(), QStringLiteral("<RULES><ITEM CODE=\" PHONE \" EXPRESSION=\"LENGTH(phone) &gt; 3\"/></RULES>"
                                        "<DISTINCTCOLS><COL CODE=\"ecode\" REPEATTYPE=\"NO\"/>"
                                        "<COL CODE=\"ename\" REPEATTYPE=\"no\"/></DISTINCTCOLS>"));
    customerDS().FindNode(QStringLiteral("EDITABLECOLS")).SetText(QStringLiteral("ecode~ename~phone"));
    PPEditor* e = made();
    e->InitialData();
    e->OpenRec(QStringLiteral("1"));
    e->ModifyRec();
    // A second row to repeat against.
    rows()->append();
    rows()->fieldByName(u"ecode").setAsString(QStringLiteral("C777"));
    rows()->fieldByName(u"ename").setAsString(QStringLiteral("第二"));
    rows()->post();
    // Back to the first row, since the cases type there and the row just posted is the one they
    // repeat.
    rows()->first();
    // The cases run on one row in turn. "12" has length 2 and fails LENGTH(phone) > 3, "12345"
    // passes. " c777 " counts as a repeat of C777, so codes are compared trimmed and in any case.
    const struct {
        const char* column;
        QString typed;
        QString kept;
        QString log;   // the last message logged, empty: none
        QString sound; // "beep" when the computer beeps
    } cases[] = {
        {"phone", QStringLiteral("12"), QString(), QStringLiteral("输入内容不符合规则"), QString()},
        {"phone", QStringLiteral("12345"), QStringLiteral("12345"), QString(), QString()},
        {"phone", QString(), QString(), QString(), QString()}, // no rule on an empty column
        {"ecode", QStringLiteral(" c777 "), QString(), QStringLiteral("数据输入重复"), QStringLiteral("beep")},
        {"ecode", QStringLiteral("C778"), QStringLiteral("C778"), QString(), QString()},
        {"ename", QStringLiteral("第二"), QStringLiteral("第二"), QString(), QStringLiteral("beep")},
    };
    for (const auto& c : cases) {
        market.GetErrorLog()->Clear();
        user.sounds.clear();
        user.asked.clear();
        type(c.column, c.typed);
        EXPECT_EQ(text(c.column), c.kept) << c.column << c.typed.toStdString();
        EXPECT_EQ(logged().isEmpty() ? QString() : logged().last(), c.log) << c.column << c.typed.toStdString();
        EXPECT_EQ(user.sounds.join(QLatin1Char(',')), c.sound) << c.column << c.typed.toStdString();
        EXPECT_EQ(rows()->recNo(), 1) << "the handler returns to the row it was on";
        EXPECT_TRUE(rows()->editing());
    }
    // Only a lower-case "no" warns, and the value stays.
    market.messages.clear();
    // The trailing space does not hide the repeat. The warning arrives as a message of the market,
    // not in the error log.
    type("ename", QStringLiteral("第二 "));
    EXPECT_EQ(market.messages, QStringList{QStringLiteral("数据输入重复")});
    EXPECT_EQ(text("ename").trimmed(), QStringLiteral("第二"));
    // The handler is hooked again after an error.
    type("phone", QStringLiteral("1"));
    // Only this second refusal proves the point: had the handler stayed unhooked after the first,
    // this "1" would remain in the column.
    type("phone", QStringLiteral("1"));
    EXPECT_EQ(text("phone"), QString());
}

TEST_F(EditorWorld, AComputationFollowsItsSourceAcrossDataSets) {
    customerDS().FindNode(QStringLiteral("EDITABLECOLS")).SetText(QStringLiteral("ecode~ename~phone~estatus"));
    // The computation belongs to COPY but reads DATA: DSINDEX counts from 1. The codes s and p are
    // the names behind :s and :p in the expression, and the result goes into COPY's xstatus.
    addCopyDataSet(QStringLiteral("<COMPUTERS><COMPUTER DESTCOL=\"xstatus\">"
                                  "<SOURCECOL CODE=\"s\" COLCODE=\" ESTATUS \" DSINDEX=\"1\" VALUE=\"estatus\"/>"
                                  "<SOURCECOL CODE=\"p\" COLCODE=\"phone\" DSINDEX=\"1\" VALUE=\"phone\"/>"
                                  "<EXPRESSION> :s * 10 + :p </EXPRESSION></COMPUTER></COMPUTERS>"));
    PPEditor* e = made("NEW");
    e->InitialData();
    e->NewRec();
    // The typed values add up on one row: estatus 3 with an empty phone gives 3 * 10 + 0 = 30,
    // phone 7 then gives 37, and "abc" counts as 0 and brings it back to 30.
    const struct {
        const char* column;
        QString typed;
        QString computed;
    } cases[] = {
        {"estatus", QStringLiteral("3"), QStringLiteral("30")},
        {"phone", QStringLiteral("7"), QStringLiteral("37")},
        {"phone", QStringLiteral("abc"), QStringLiteral("30")}, // not numeric: 0
        {"ename", QStringLiteral("4"), QStringLiteral("30")},   // no computation reads it
    };
    for (const auto& c : cases) {
        // Typed into data set 0 and read from data set 1, without a post or a save in between.
        type(c.column, c.typed);
        EXPECT_EQ(text("xstatus", 1), c.computed) << c.column << c.typed.toStdString();
    }
}

TEST_F(EditorWorld, VerifyRefusesARecordWithoutRowsOrWithAnEmptyRequiredColumn) {
    PPEditor* e = made("NEW");
    e->InitialData();
    e->NewRec();
    // Only the code is filled in, so the missing ename stops the save, and the message names that
    // column by its caption.
    type("ecode", QStringLiteral("C950"));
    EXPECT_EQ(failure([e] { e->SaveRec(); }), QStringLiteral("必须输入数据:客户名称"));
    EXPECT_EQ(e->GetEditStatus(), psNew);

    // A data set left without rows gets one and refuses the save.
    rows()->cancel();
    rows()->first();
    // The row was still being edited, so the edit is cancelled first and the row then deleted,
    // leaving the data set empty while the state stays psNew.
    rows()->deleteRecord();
    ASSERT_EQ(rows()->recordCount(), 0);
    // Without a row there is no column to name, so the message ends without a caption. The refused
    // save has itself added the row counted next.
    EXPECT_EQ(failure([e] { e->SaveRec(); }), QStringLiteral("必须输入数据"));
    EXPECT_EQ(rows()->recordCount(), 1);

    // An opened record whose required column is empty but unchanged is left alone.
    exec(QStringLiteral("update t_customer set ename = '' where customerid = 3"));
    // made() destroys the editor that e points to; from here only the new pointer may be used.
    PPEditor* opened = made();
    opened->InitialData();
    opened->OpenRec(QStringLiteral("3"));
    opened->ModifyRec();
    // Verify is called directly, because SaveRec on an unchanged record goes back to viewing
    // without sending anything.
    EXPECT_EQ(failure([opened] { opened->Verify(); }), QStringLiteral("<no error>"));
}

} // namespace

namespace {

// The phone column looks up a customer by its code (the sample's customer lookup) and copies the
// customer's name into ename.
TEST_F(EditorWorld, ALookupColumnCopiesTheFoundValuesOrRefusesTheCode) {
    // Typing into phone looks for a customer whose ecode is that value and copies its ename into
    // ename of data set 1, which is DATA. The %1 takes the further parameters of a case.
    const QString lookup =
        QStringLiteral("<ATTENDEES><ATTENDEE CODECOL=\" PHONE \" ERI=\".CUSTOMER.ATTENDEE\" ACTION=\"DEFAULT\" "
                       "ATTCODE=\"ecode\"><DATACOL CODE=\"n\" ATTVALUE=\"ename\" DSINDEX=\"1\" COL=\"ename\"/>"
                       "%1</ATTENDEE></ATTENDEES>");
    // An unknown or emptied code clears ename as well, but a lookup stopped by an empty required
    // parameter leaves it at 旧名. Only the upper-case REQUIRED="TRUE" makes a parameter required:
    // with "true" the empty ecode does not stop the lookup.
    const struct {
        const char* why;
        QString extra; // more children of the ATTENDEE
        QString typed;
        QString phone, ename; // afterwards
        QString log;
    } cases[] = {
        {"found", QString(), QStringLiteral("C002"), QStringLiteral("C002"), QStringLiteral("江南电子厂"), QString()},
        {"not found", QString(), QStringLiteral("C999"), QString(), QString(),
         QStringLiteral("输入错误,没有对应的代码存在")},
        {"emptied", QString(), QString(), QString(), QString(), QString()},
        {"a required parameter empty",
         QStringLiteral("<CODECOL DSINDEX=\"1\" VALUE=\"ecode\" REQUIRED=\"TRUE\" ATTPARAM=\"x\"/>"),
         QStringLiteral("C002"), QString(), QStringLiteral("旧名"), QStringLiteral("输入不完全")},
        {"an optional parameter empty",
         QStringLiteral("<CODECOL DSINDEX=\"1\" VALUE=\"ecode\" REQUIRED=\"true\" ATTPARAM=\"ecode\"/>"),
         QStringLiteral("C001"), QStringLiteral("C001"), QStringLiteral("华北贸易有限公司"), QString()},
    };
    for (const auto& c : cases) {
        append(customerDS(), lookup.arg(c.extra));
        PPEditor* e = made("NEW");
        e->InitialData();
        e->NewRec();
        // A value in ename beforehand tells the outcomes apart: overwritten, cleared or left
        // alone.
        type("ename", QStringLiteral("旧名"));
        // Emptying is a change only if something stood there, so this case first looks up C001,
        // which also fills ename.
        if (c.typed.isEmpty())
            type("phone", QStringLiteral("C001"));
        market.GetErrorLog()->Clear();
        type("phone", c.typed);
        EXPECT_EQ(text("phone"), c.phone) << c.why;
        EXPECT_EQ(text("ename"), c.ename) << c.why;
        EXPECT_EQ(logged().isEmpty() ? QString() : logged().last(), c.log) << c.why;
        // The column comes back as it is written in the definition, spaces included, although the
        // lookup itself matched it trimmed and in any case.
        EXPECT_EQ(e->GetAttendeeCols(0), QStringLiteral(" PHONE ")) << c.why;
        // Removed again so that the next case finds just its own ATTENDEES in the shared
        // definition.
        customerDS().RemoveChild(customerDS().FindNode(QStringLiteral("ATTENDEES")));
    }
    // An ATTENDEE without ERI or action is a definition error.
    append(customerDS(), QStringLiteral("<ATTENDEES><ATTENDEE CODECOL=\"phone\" ERI=\".CUSTOMER.ATTENDEE\" "
                                        "ATTCODE=\"ecode\"><DATACOL CODE=\"n\" ATTVALUE=\"ename\" DSINDEX=\"1\" "
                                        "COL=\"ename\"/></ATTENDEE></ATTENDEES>"));
    // This ATTENDEE has an ERI but no ACTION. Building the editor and adding a row still work; the
    // error shows only when phone is typed, and then it is logged and the column emptied like any
    // other refusal.
    PPEditor* e = made("NEW");
    e->InitialData();
    e->NewRec();
    market.GetErrorLog()->Clear();
    type("phone", QStringLiteral("C002"));
    EXPECT_EQ(logged(), QStringList{QStringLiteral("错误属性定义")});
    EXPECT_EQ(text("phone"), QString());
}

} // namespace
