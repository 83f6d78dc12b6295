// The entity wizard's tab 参与/计算 on the sample's entity WIZDOC: participations with their
// reference and fill columns looked up in the sample's customer lookup, calculated columns, the
// memo of both, and the generated edit attribute stored through the server and read back.
#include "tests/clientmodel/ModelTestWorld.h"

#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/enterprise/ASEnterpriseCache.h"
#include "appserver/facade/ASAppServer.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <QScopeGuard>

#include <functional>

namespace {

// Runs the call and hands back the message of the Exception it raises, or an empty string when it
// returns normally. Anything that is not an Exception passes through and fails the test, and an
// Exception with an empty message would look like no error at all.
QString errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

// The texts come in the order of the box, so a comparison with a list checks the order of the
// entries as well as their presence.
QStringList itemsOf(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The markup of a text, as the document library writes it: compares elements, not spelling.
QString normal(const QString& xml) {
    // Parsing and writing again gives both sides of a comparison the same quoting, escaping and
    // form of empty elements. Only the document element is kept, so anything around it in the text
    // plays no part.
    return PCXML(xml).DocumentElement().XML();
}

// Head and line tables with the column records of both parts.
const char* const kDefs =
    "<DEFS CODE=\"WIZDOC\" NAME=\"向导单据\"><TABLES><TABLE CODE=\"t_wizdoc\" IDCOL=\"wizdocid\"/><TABLE "
    "CODE=\"t_wizdocline\" IDCOL=\"wizdoclineid\"/></TABLES><MAIN><COLUMNS><COL CODE=\"estatus\"/><COL "
    "CODE=\"ecode\" REQUIRED=\"TRUE\"/><COL CODE=\"customerid\"/><COL CODE=\"custname\" READONLY=\"TRUE\" "
    "REQUIRED=\"TRUE\"/><COL CODE=\"custcode\"/><COL CODE=\"amount\"/><COL CODE=\"wizdocid\"/></COLUMNS></MAIN>"
    "<SUB><COLUMNS><COL CODE=\"wizdocid\"/><COL CODE=\"product\" REQUIRED=\" true \"/><COL CODE=\"qty\"/><COL "
    "CODE=\"price\"/><COL CODE=\"amount\" READONLY=\"true\"/><COL CODE=\"wizdoclineid\"/></COLUMNS></SUB></DEFS>";

// Fixture for the wizard tests: the model tree is opened down to SALES and its entity WIZDOC, and
// each test puts its own definition text into a wizard on that entity. The wizard therefore works
// on what the test supplies, while a generated item is stored under the real WIZDOC.
class WizardAttendeesTest : public ModelWorld {
protected:
    void SetUp() override {
        ModelWorld::SetUp();
        // A skip in the base SetUp only ends that function, so it has to be asked for here again
        // before the tree is touched.
        if (IsSkipped())
            return;
        market.askUser = true;
        svr = opened();
        ASSERT_NE(svr, nullptr);
        PPDomainModelItem* sales = child(svr->RootItem.get(), QStringLiteral("SALES"));
        ASSERT_NE(sales, nullptr);
        // SALES is expanded before WIZDOC is looked up among its children; the assertion below
        // stops the test here rather than letting a null entity reach the wizard.
        expand(sales);
        entity = child(sales, QStringLiteral("WIZDOC"));
        ASSERT_NE(entity, nullptr);
    }
    // The text goes into the wizard's own document first and LoadDefinition() then brings the
    // controls in line with it; the other way round they would show the definition from before.
    // The caller owns the window, and with it the document that defsOf() returns.
    std::unique_ptr<TPPFormEntityMngr> wizardOn(const QString& defs) {
        auto made = std::make_unique<TPPFormEntityMngr>(nullptr, entity);
        made->GetDefinition()->LoadFromXML(defs);
        made->LoadDefinition();
        return made;
    }
    // This is the wizard's live document, not a copy: nodes taken from it follow later edits on
    // the tab, and neither they nor the pointer should be used once the wizard is gone.
    PCXML* defsOf(TPPFormEntityMngr* w) { return w->GetDefinition(); }
    ASAppServer* facade() { return PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetFacade(); }
    // Picks answered in order by the scripted user: the next pick before each click.
    void picking(const QString& answer) { user.selectAnswer = answer; }

    // On 主表: the customer column takes part in the customer lookup, with the customer code as
    // reference parameter and two fill columns, and the amount is computed from two sources.
    void describe(TPPFormEntityMngr* w) {
        // Index 0 of the part box is MAIN and index 1 is SUB. Everything described below lands
        // under the part chosen here.
        w->db_DataSet->setCurrentIndex(0);
        picking(QStringLiteral("customerid"));
        w->cxButton29->click();
        w->ed_Entity->setText(QStringLiteral("CUSTOMER"));
        w->cxButton18->click();
        // 6 is the answer under which the asked step is carried out. It is needed here because no
        // participation exists yet for customerid, and the update asks whether to create one.
        user.boxAnswers = {6};
        w->cb_AttUpdate->click();
        w->db_AttColPropertiesChange();
        // The participation value is picked after the participation exists, so a second update is
        // needed to store it; this is what ends up as ATTVALUE="customerid".
        picking(QStringLiteral("customerid"));
        w->cxButton14->click();
        w->cb_AttUpdate->click();
        picking(QStringLiteral("customerid"));
        w->cxButton28->click();
        // setText() leaves the caret at the end, so it is moved to the front before the pick. The
        // pick custcode then turns " = 1" into "[custcode] = 1"; without the move it would be " =
        // 1[custcode]".
        w->ed_AttCodeExp->setText(QStringLiteral(" = 1"));
        w->ed_AttCodeExp->setCursorPosition(0);
        picking(QStringLiteral("custcode"));
        w->ed_AttCodeExpPropertiesButtonClick();
        // The check box has to be set before the update that follows, which writes it as
        // REQUIRED="TRUE" into the CODECOL.
        w->cbx_AttRequired->setChecked(true);
        w->cb_AttRefColUpdate->click();
        // Two picks per round: first the column of the document to fill, then the lookup column it
        // is filled from. custname gets [ename] and custcode gets [ecode].
        for (const char* fill : {"custname", "custcode"}) {
            picking(QLatin1String(fill));
            w->cxButton1->click();
            // Picks are inserted into the text that is already there, so the box is emptied first;
            // otherwise the second round could add [ecode] to a leftover [ename].
            w->ed_AttFillExp->clear();
            picking(QLatin1String(fill) == QLatin1String("custname") ? QStringLiteral("ename")
                                                                     : QStringLiteral("ecode"));
            w->ed_AttFillExpPropertiesButtonClick();
            w->cb_AttFillUpdate->click();
        }
        picking(QStringLiteral("amount"));
        w->cxButton25->click();
        // Each round adds one source to the calculation of amount. They are numbered as they are
        // added, customerid as C1 and custcode as C2, and the formula below refers to them by
        // these codes.
        for (const char* source : {"customerid", "custcode"}) {
            picking(QLatin1String(source));
            w->cxButton26->click();
            w->ed_AttCalSourceExp->clear();
            picking(QLatin1String(source));
            w->cxButton31->click();
            w->cb_CalUpdate->click();
        }
        // Position 4 is just behind "IIF(", so the pick :C1 gives "IIF([:C1] < 0, ...", the text
        // of kFormula. The quotes, the ampersand and the angle brackets are there to show that the
        // formula survives being written as XML and read back.
        w->ed_CalExp->setText(QStringLiteral("IIF( < 0, 'a&b', \"<q>\")"));
        w->ed_CalExp->setCursorPosition(4);
        picking(QStringLiteral(":C1"));
        w->ed_CalExpPropertiesButtonClick();
        w->cb_CalUpdate->click();
    }

    ScriptedUserInstalled user;
    // Both are borrowed pointers: the item belongs to the tree below the service's RootItem. They
    // stay null when SetUp ends early.
    PPDomainModelSvr* svr = nullptr;
    PPDomainModelItem* entity = nullptr;
};

// The formula describe() ends up with, as plain text. Where it is compared with XML it has to be
// escaped first, and normal() then evens out differences such as a quote written as an entity.
const char* const kFormula = "IIF([:C1] < 0, 'a&b', \"<q>\")";

} // namespace

// The whole tab as a person works it: the column picked, 查询 names the entity, the participation
// value and the parameter picked from the lookup's data set, formulas put in at the caret; the
// definitions land under the part and come back when the part is chosen again.
TEST_F(WizardAttendeesTest, ParticipationAndCalculationAreEditedOnTheTab) {
    auto w = wizardOn(QString::fromUtf8(kDefs));
    describe(w.get());
    // The whole log of questions is printed on failure, because a message raised in the middle of
    // describe() would otherwise show up only as a wrong definition further down.
    EXPECT_TRUE(user.asked.filter(QStringLiteral("sys:")).isEmpty()) << user.asked.join('|').toStdString();
    EXPECT_TRUE(user.asked.contains(QStringLiteral("box:系统信息:是否创建参与列:4")));
    EXPECT_TRUE(user.asked.contains(
        QStringLiteral("select:选择参与值:customerid~ecode~ename~phone~estatus~closestatus:fixed")));
    EXPECT_TRUE(user.asked.contains(QStringLiteral("select:选择参数:customerid~ecode:fixed")));
    // This list can only come from the formula pick at the end of describe(): the seven columns of
    // MAIN in their order, followed by the two sources under the codes :C1 and :C2, which did not
    // exist at the earlier picks.
    EXPECT_TRUE(user.asked.contains(QStringLiteral(
        "select:选择需要填充的列:estatus~ecode~customerid~custname~custcode~amount~wizdocid~:C1~:C2:fixed")));
    EXPECT_EQ(w->ed_AttEntityName->text(), QStringLiteral("客户"));
    // describe() never touches the index boxes or the FRESH and MUTISELECT options, so the values
    // 1 and FALSE are what the tab itself supplies. CODECOL comes before the DATACOLs because it
    // was added first.
    const QString expected = QStringLiteral(
        "<MAIN><ATTENDEES><ATTENDEE COL=\"customerid\" MUTISELECT=\"FALSE\" FRESH=\"FALSE\" ENTITYCODE=\"CUSTOMER\" "
        "ATTRIBUTE=\"ATTENDEE\" ACTION=\"DEFAULT\" ATTVALUE=\"customerid\"><CODECOL PARAM=\"customerid\" INDEX=\"1\" "
        "EXPRESSION=\"[custcode] = 1\" REQUIRED=\"TRUE\"/><DATACOL COL=\"custname\" INDEX=\"1\" "
        "EXPRESSION=\"[ename]\"/><DATACOL COL=\"custcode\" INDEX=\"1\" EXPRESSION=\"[ecode]\"/></ATTENDEE>"
        "</ATTENDEES><COMPUTERS><COMPUTER DESTCOL=\"amount\"><SOURCECOL CODE=\"C1\" COLCODE=\"customerid\" "
        "DSINDEX=\"1\" VALUE=\"[customerid]\"/><SOURCECOL CODE=\"C2\" COLCODE=\"custcode\" DSINDEX=\"1\" "
        "VALUE=\"[custcode]\"/><EXPRESSION>IIF([:C1] &lt; 0, 'a&amp;b', \"&lt;q&gt;\")</EXPRESSION></COMPUTER>"
        "</COMPUTERS></MAIN>");
    // Kept as a node of the live document, so the checks after the deletions further down read the
    // changed state through it.
    const XMLNode main = defsOf(w.get())->GetSubNode(QStringLiteral("MAIN"));
    // The second argument names the children to leave out. MAIN still holds its COLUMNS from
    // kDefs, which are of no interest here, so only the two lists the tab wrote are compared.
    EXPECT_EQ(PCXML::GetXMLOfNode(main, QStringLiteral("COLUMNS~SQL")), normal(expected));
    // The memo shows both elements indented; they parse back to the same elements.
    const PCXML memo(QStringLiteral("<SET>") + w->mem_AttCal->toPlainText() + QStringLiteral("</SET>"));
    EXPECT_TRUE(w->mem_AttCal->toPlainText().contains(QStringLiteral("\n  <ATTENDEE ")));
    EXPECT_EQ(memo.DocumentElement().FindNode(QStringLiteral("COMPUTERS")).XML(),
              main.FindNode(QStringLiteral("COMPUTERS")).XML());

    // Another part shows nothing of MAIN's; back on MAIN everything is shown again.
    w->db_DataSet->setCurrentIndex(1);
    EXPECT_TRUE(itemsOf(w->db_AttCol).isEmpty());
    EXPECT_EQ(w->ed_Entity->text(), QString());
    w->db_DataSet->setCurrentIndex(0);
    EXPECT_EQ(itemsOf(w->db_AttCol), QStringList{"customerid"});
    EXPECT_EQ(w->ed_Entity->text(), QStringLiteral("CUSTOMER"));
    EXPECT_EQ(w->ed_AttEntityName->text(), QStringLiteral("客户"));
    EXPECT_EQ(w->cbx_AttValue->currentText(), QStringLiteral("customerid"));
    // Six entries, one for each column of the lookup's data set offered at the pick above,
    // customerid to closestatus; the box is filled again from the lookup and not just with the
    // stored value.
    EXPECT_EQ(itemsOf(w->cbx_AttValue).size(), 6);
    EXPECT_EQ(itemsOf(w->db_AttParamList), QStringList{"customerid"});
    EXPECT_EQ(w->ed_AttCodeExp->text(), QStringLiteral("[custcode] = 1"));
    EXPECT_EQ(itemsOf(w->db_AttDataCol), (QStringList{"custname", "custcode"}));
    // With two fill columns in the list the tab shows the first one, custname, and therefore its
    // formula [ename].
    EXPECT_EQ(w->ed_AttFillExp->text(), QStringLiteral("[ename]"));
    EXPECT_EQ(itemsOf(w->db_AttCalTarget), QStringList{"amount"});
    EXPECT_EQ(itemsOf(w->db_AttCalSourceCol), (QStringList{"customerid", "custcode"}));
    EXPECT_EQ(w->ed_CalExp->text(), QString::fromUtf8(kFormula));

    // Deleting the first source keeps the second's number; the fill column and the reference go.
    w->db_AttCalSourceCol->setEditText(QStringLiteral("customerid"));
    // One answer for each of the three deletions that follow: source, fill column and reference
    // column.
    user.boxAnswers = {6, 6, 6};
    w->cb_CalDeleteSource->click();
    // The leading blank and the capitals are deliberate: the delete has to find custname by the
    // trimmed, upper-cased key.
    w->db_AttDataCol->setEditText(QStringLiteral(" CUSTNAME"));
    w->cb_AttFillDelete->click();
    w->db_AttParamList->setEditText(QStringLiteral("customerid"));
    w->cb_AttRefDelete->click();
    // Only the SOURCECOL of customerid is taken out. The remaining one keeps CODE="C2", since
    // renumbering it would change what the formula's codes refer to, and the EXPRESSION text is
    // left as it was.
    EXPECT_EQ(PCXML::GetXMLOfNode(main.FindNode(QStringLiteral("COMPUTERS")), QString()),
              normal(QStringLiteral("<COMPUTERS><COMPUTER DESTCOL=\"amount\"><SOURCECOL CODE=\"C2\" "
                                    "COLCODE=\"custcode\" DSINDEX=\"1\" VALUE=\"[custcode]\"/><EXPRESSION>") +
                     QString::fromUtf8(kFormula).toHtmlEscaped() +
                     QStringLiteral("</EXPRESSION></COMPUTER>"
                                    "</COMPUTERS>")));
    EXPECT_EQ(itemsOf(w->db_AttDataCol), QStringList{"custcode"});
    EXPECT_TRUE(itemsOf(w->db_AttParamList).isEmpty());
    const XMLNode attendee = main.FindNode(QStringLiteral("ATTENDEES")).FirstChild();
    // The ATTENDEE had three children, one CODECOL and two DATACOLs. After the deletion of the
    // reference and of custname only the DATACOL of custcode is left.
    EXPECT_EQ(attendee.ChildCount(), 1);

    // The picture of the tab with its participation and calculated column.
    w->db_DataSet->setCurrentIndex(1);
    w->db_DataSet->setCurrentIndex(0);
    w->PageControl->setCurrentIndex(1);
    w->resize(1000, 640);
    // save() does not create directories, so the folder is made first. The path is relative to the
    // working directory of the test run.
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(w->grab().save(QStringLiteral("screenshots/wizard-attendees.png")));
}

// "[" + pick + "]" at the caret: before the whole text, in the middle, after it; a cancelled pick
// changes nothing.
TEST_F(WizardAttendeesTest, PicksGoInAtTheCaret) {
    // An empty pick stands for a cancelled one. In the second case the caret 2 lies behind "a ",
    // so "a + b" is split into "a " and "+ b" and becomes "a [qty]+ b".
    const struct {
        const char* text;
        int caret;
        const char* pick;
        const char* expected;
    } cases[] = {
        {"a + b", 0, "qty", "[qty]a + b"}, {"a + b", 2, "qty", "a [qty]+ b"}, {"a + b", 5, "qty", "a + b[qty]"},
        {"", 0, "price", "[price]"},       {"a + b", 2, "", "a + b"},
    };
    QLineEdit edit;
    for (const auto& c : cases) {
        // The same edit serves all cases, so the text is set afresh each time, and before the
        // caret, because setText() moves the caret to the end.
        edit.setText(QString::fromUtf8(c.text));
        edit.setCursorPosition(c.caret);
        TPPFormEntityMngr::InsertAtCursor(&edit, QString::fromUtf8(c.pick));
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.expected)) << c.text << " at " << c.caret;
    }
}

// Keys are matched trimmed and in upper case, the first of two equal ones wins; a memo holding
// only COMPUTERS replaces those and leaves the participations alone.
TEST_F(WizardAttendeesTest, KeysMatchTrimmedAndMemoReplacesWhatItHolds) {
    // The equal keys differ in case or blanks, and N and VALUE tell which of the two elements was
    // taken: CUSTOMERID and customerid are one key, as are "qty" and "QTY ".
    auto w = wizardOn(QStringLiteral(
        "<DEFS><MAIN><COLUMNS><COL CODE=\"a\"/></COLUMNS><ATTENDEES><ATTENDEE COL=\"CUSTOMERID\" N=\"1\"/>"
        "<ATTENDEE COL=\"customerid\" N=\"2\"/></ATTENDEES><COMPUTERS><COMPUTER DESTCOL=\" AMOUNT\"><SOURCECOL "
        "COLCODE=\"qty\" DSINDEX=\"2\" VALUE=\"first\"/><SOURCECOL COLCODE=\"QTY \" DSINDEX=\"1\" VALUE=\"last\"/>"
        "<EXPRESSION>x</EXPRESSION></COMPUTER></COMPUTERS></MAIN></DEFS>"));
    w->db_DataSet->setCurrentIndex(0);
    // " customerId " becomes CUSTOMERID and equals both elements; N="1" shows that the search
    // stopped at the first.
    EXPECT_EQ(w->GetAttendeeNode(QStringLiteral("MAIN"), QStringLiteral(" customerId "), false).Attributes("N"),
              QStringLiteral("1"));
    w->db_AttCalTarget->setEditText(QStringLiteral("amount "));
    // Blanks are ignored on both sides, in the typed "amount " and in the stored " AMOUNT". The
    // attribute itself is not tidied up and comes back as it was written.
    EXPECT_EQ(w->GetSelectedComputerNode(false).Attributes("DESTCOL"), QStringLiteral(" AMOUNT"));
    // Choosing the source shows the last of two equal ones; 更新(&U) changes the first.
    w->db_AttCalSourceCol->setEditText(QStringLiteral(" qty"));
    EXPECT_EQ(w->ed_AttCalSourceExp->text(), QStringLiteral("last"));
    EXPECT_EQ(w->sp_AttCalSourceDSIndex->value(), 1);
    w->ed_AttCalSourceExp->setText(QStringLiteral("changed"));
    w->cb_CalUpdate->click();
    // The first two children of the COMPUTER are the two sources of the same key, in document
    // order, so the pair of checks shows which of them the update wrote to.
    const XMLNode computer = w->GetSelectedComputerNode(false);
    EXPECT_EQ(computer.Child(0).Attributes("VALUE"), QStringLiteral("changed"));
    EXPECT_EQ(computer.Child(1).Attributes("VALUE"), QStringLiteral("last"));

    // Taken as text and not as a node, because a node would follow a change and compare equal to
    // itself.
    const QString attendeesBefore = defsOf(w.get())->GetSubNode(QStringLiteral("MAIN.ATTENDEES")).XML();
    w->mem_AttCal->setPlainText(QStringLiteral("<COMPUTERS>\n  <COMPUTER DESTCOL=\"price\"/>\n</COMPUTERS>"));
    user.boxAnswers = {6};
    w->cxButton17->click();
    // The line break and the indentation typed into the memo do not reach the definition: the
    // stored element equals the one written without them.
    EXPECT_EQ(defsOf(w.get())->GetSubNode(QStringLiteral("MAIN.COMPUTERS")).XML(),
              normal(QStringLiteral("<COMPUTERS><COMPUTER DESTCOL=\"price\"/></COMPUTERS>")));
    EXPECT_EQ(defsOf(w.get())->GetSubNode(QStringLiteral("MAIN.ATTENDEES")).XML(), attendeesBefore);
    // A value source that is no integer, written through the memo, fails when it is chosen.
    w->mem_AttCal->setPlainText(QStringLiteral("<COMPUTERS><COMPUTER DESTCOL=\"price\"><SOURCECOL COLCODE=\"q\" "
                                               "DSINDEX=\"two\"/></COMPUTER></COMPUTERS>"));
    user.boxAnswers = {6};
    w->cxButton17Click();
    w->db_AttCalTarget->setEditText(QStringLiteral("price"));
    // Both steps stand inside the call, so the error is caught whether the change of text already
    // raises it or only the handler called after it. The memo took the same value without
    // complaint.
    EXPECT_EQ(errorOf([&] {
                  w->db_AttCalSourceCol->setEditText(QStringLiteral("q"));
                  w->db_AttCalSourceColPropertiesChange();
              }),
              QStringLiteral("'two' is not a valid integer value"));
}

// One part turned into an edit data set: participations with fill columns numbered by position,
// sources numbered by position (a deleted source leaves no gap), the editable and required
// columns; a part without lists gains the empty elements.
TEST_F(WizardAttendeesTest, PartsBecomeEditDataSets) {
    // Each case gives a part and the data set expected from it. In the first, the children
    // DATACOL, CODECOL, DATACOL stand at 1, 2 and 3, so the fill columns become C1 and C3; the
    // lower-case tag counts and OTHER is passed over. The ATTENDEE with only a COL gets the ERI
    // "..", the dots around two empty codes. In the third, " true " makes ecode required, while
    // REQUIRED="1" does not do so for memo.
    const struct {
        const char* what;
        const char* part;
        const char* dataSet;
    } cases[] = {
        {"participation: DATACOL, CODECOL, DATACOL give C1 and C3",
         "<MAIN><ATTENDEES><ATTENDEE COL=\"customerid\" ENTITYCODE=\"CUSTOMER\" ATTRIBUTE=\"ATTENDEE\" "
         "ACTION=\"DEFAULT\" ATTVALUE=\"customerid\" FRESH=\"TRUE\" MUTISELECT=\"FALSE\"><DATACOL COL=\"custname\" "
         "INDEX=\"1\" EXPRESSION=\"[ename]\"/><CODECOL PARAM=\"ecode\" INDEX=\"2\" EXPRESSION=\"[custcode]\" "
         "REQUIRED=\"TRUE\"/><datacol COL=\"custcode\" INDEX=\"1\" EXPRESSION=\"'&lt;'+[ecode]+&quot;&amp;&quot;\"/>"
         "<OTHER/></ATTENDEE><ATTENDEE COL=\"x\"/><NOTE/></ATTENDEES></MAIN>",
         "<DATASET><ATTENDEES><ATTENDEE CODECOL=\"customerid\" ERI=\".CUSTOMER.ATTENDEE\" ACTION=\"DEFAULT\" "
         "ATTCODE=\"customerid\" AUTOFRESH=\"TRUE\" MULTISELECT=\"FALSE\"><DATACOL CODE=\"C1\" COL=\"custname\" "
         "DSINDEX=\"1\" ATTVALUE=\"[ename]\"/><CODECOL ATTPARAM=\"ecode\" DSINDEX=\"2\" VALUE=\"[custcode]\" "
         "REQUIRED=\"TRUE\"/><DATACOL CODE=\"C3\" COL=\"custcode\" DSINDEX=\"1\" "
         "ATTVALUE=\"'&lt;'+[ecode]+&quot;&amp;&quot;\"/></ATTENDEE><ATTENDEE CODECOL=\"x\" ERI=\"..\" ACTION=\"\" "
         "ATTCODE=\"\" AUTOFRESH=\"\" MULTISELECT=\"\"/></ATTENDEES><EDITABLECOLS/><REQUIREDCOLS/></DATASET>"},
        {"calculation: C1, C2 before EXPRESSION, a deleted first source not left as a gap",
         "<SUB><COMPUTERS><COMPUTER DESTCOL=\"amount\"><SOURCECOL CODE=\"C2\" COLCODE=\"qty\" DSINDEX=\"2\" "
         "VALUE=\"[qty]\"/><SOURCECOL CODE=\"C3\" COLCODE=\"price\" DSINDEX=\"2\" VALUE=\"[price]\"/><EXPRESSION>"
         "[:C1] * [:C2] &lt; 'a&amp;b'</EXPRESSION></COMPUTER></COMPUTERS></SUB>",
         "<DATASET><COMPUTERS><COMPUTER DESTCOL=\"amount\"><SOURCECOL CODE=\"C1\" COLCODE=\"qty\" DSINDEX=\"2\" "
         "VALUE=\"[qty]\"/><SOURCECOL CODE=\"C2\" COLCODE=\"price\" DSINDEX=\"2\" VALUE=\"[price]\"/><EXPRESSION>"
         "[:C1] * [:C2] &lt; 'a&amp;b'</EXPRESSION></COMPUTER></COMPUTERS><EDITABLECOLS/><REQUIREDCOLS/></DATASET>"},
        {"editable and required: ywid and ID never, read-only never required, ecode like any other",
         "<MAIN><COLUMNS><COL CODE=\"ywid\" REQUIRED=\"TRUE\"/><COL CODE=\"ID\"/><COL CODE=\"estatus\"/><COL "
         "CODE=\"ecode\" REQUIRED=\" true \"/><COL CODE=\"custname\" READONLY=\"TRUE\" REQUIRED=\"TRUE\"/><COL "
         "CODE=\"amount\" READONLY=\"FALSE\"/><col CODE=\"memo\" REQUIRED=\"1\"/><OTHER CODE=\"z\"/></COLUMNS>"
         "</MAIN>",
         "<DATASET><EDITABLECOLS>ecode~amount~memo</EDITABLECOLS><REQUIREDCOLS>ecode</REQUIREDCOLS></DATASET>"},
        {"a part without lists", "<MAIN/>", "<DATASET><EDITABLECOLS/><REQUIREDCOLS/></DATASET>"},
    };
    // FillEditDataSet() works on the two nodes handed to it, so an empty definition is enough and
    // one wizard serves all cases.
    auto w = wizardOn(QStringLiteral("<DEFS/>"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PCXML part{QString::fromUtf8(c.part)};
        // The two column lists start out with the text "old", so a case that expects them empty
        // also proves that the former content is replaced and not added to.
        PCXML dataSet{QStringLiteral("<DATASET><EDITABLECOLS>old</EDITABLECOLS><REQUIREDCOLS>old</REQUIREDCOLS>"
                                     "</DATASET>")};
        w->FillEditDataSet(part.DocumentElement(), dataSet.DocumentElement());
        // The lists come first in a generated data set; here they were there before.
        XMLNode got = dataSet.DocumentElement();
        // The lists found are copied in a fixed order, so the comparison does not depend on where
        // FillEditDataSet() put the new ones. A list that is absent is skipped and stays absent in
        // the comparison.
        PCXML reordered{QStringLiteral("<DATASET/>")};
        for (const char* name : {"ATTENDEES", "COMPUTERS", "EDITABLECOLS", "REQUIREDCOLS"})
            if (XMLNode n = got.FindNode(QLatin1String(name)))
                reordered.DocumentElement().AppendCopy(n);
        EXPECT_EQ(reordered.DocumentElement().XML(), normal(QString::fromUtf8(c.dataSet)));
        // It is the part that gains the empty elements, not the data set: after the call "<MAIN/>"
        // holds all three, while its data set is expected without ATTENDEES and COMPUTERS.
        for (const char* name : {"ATTENDEES", "COMPUTERS", "COLUMNS"})
            EXPECT_TRUE(part.DocumentElement().FindNode(QLatin1String(name))) << name;
    }
}

namespace {

// The text of the first element of that name below the node, in document order; null when none.
XMLNode firstNamed(const XMLNode& node, const QString& name) {
    // Depth first: a child is tested before its own descendants, and those before its next
    // sibling. The node passed in is not tested itself, and the name has to match in case.
    for (XMLNode c = node.FirstChild(); c; c = c.NextSibling()) {
        if (!c.IsElement())
            continue;
        if (c.NodeName() == name)
            return c;
        if (XMLNode found = firstNamed(c, name))
            return found;
    }
    // An empty node, which tests as false; the recursion above relies on that to go on with the
    // next sibling.
    return XMLNode();
}

} // namespace

// Adds the generation of the EDIT attribute to the fixture. The check of the result is a method
// and not a test body, so that the fixture for the other engine can run the same steps.
class WizardEditAttributeTest : public WizardAttendeesTest {
protected:
    // 仅生成编辑 with 双编辑 on what describe() built; the stored EDIT item.
    PPDomainModelItem* generated(TPPFormEntityMngr* w) {
        // The name typed here becomes the ename of the stored item, and the double edit box
        // decides that the lines get a data set of their own besides the head's.
        w->ed_EntityName->setText(QStringLiteral("向导单据"));
        w->cbx_DoubleEdit->setChecked(true);
        user.boxAnswers = {6};
        w->cxButton13->click();
        // EXPECT and not ASSERT, since a fatal assertion can only be used in a function returning
        // void. The callers check the returned item for null instead.
        EXPECT_TRUE(user.asked.filter(QStringLiteral("sys:")).isEmpty()) << user.asked.join('|').toStdString();
        EXPECT_TRUE(user.asked.contains(QStringLiteral("box:系统信息:是否生成编辑属性,这将删除现有的实体定义内容:4")));
        // Looked up anew on each call: a generation replaces the EDIT item, so a pointer from
        // before it must not be used afterwards.
        return child(entity, QStringLiteral("EDIT"));
    }

    void generatesAndResolves() {
        auto w = wizardOn(QString::fromUtf8(kDefs));
        describe(w.get());
        PPDomainModelItem* edit = generated(w.get());
        ASSERT_NE(edit, nullptr);
        ASSERT_FALSE(edit->ID.isEmpty());

        // Read back through the server.
        const PCXML stored(facade()->GetAttDefInfo(edit->ID));
        const XMLNode root = stored.DocumentElement();
        EXPECT_EQ(root.Attributes("ecode"), QStringLiteral("EDIT"));
        EXPECT_EQ(root.Attributes("ename"), QStringLiteral("向导单据"));
        EXPECT_EQ(stored.GetSubNode(QStringLiteral("DEF.ATTRIBUTE")).Attributes("PROGID"),
                  QStringLiteral("PPDomainEditReqDouble"));
        // wizdocid is the IDCOL of the first table in kDefs, the head table.
        EXPECT_EQ(stored.GetSubNode(QStringLiteral("DEF.ATTRIBUTE.DATASETS.IDPARAMCODE")).Attributes("BROWSE"),
                  QStringLiteral("wizdocid"));
        const XMLNode print = stored.GetSubNode(QStringLiteral("DEF.ATTRIBUTE.DATASETS.EDITDS.PRINT"));
        // Both attributes are joined into one text and compared together, ERI first and FORMATS
        // directly behind it.
        EXPECT_EQ(print.Attributes("ERI") + print.Attributes("FORMATS"), QStringLiteral("..INVOICEDSINVOICE"));
        const XMLNode editDS = stored.GetSubNode(QStringLiteral("DEF.ATTRIBUTE.DATASETS.EDITDS"));
        // One line per data set: code, editable columns, required columns and the first reference
        // column. The blanks around the texts are trimmed because the store may have put line
        // breaks there.
        QStringList sets;
        for (XMLNode ds = editDS.FirstChild(); ds; ds = ds.NextSibling())
            if (ds.NodeName() == QLatin1String("DATASET"))
                sets << ds.Attributes("CODE") + ':' + ds.FindNode("EDITABLECOLS").Text().trimmed() + ':' +
                            ds.FindNode("REQUIREDCOLS").Text().trimmed() + ':' +
                            ds.FindNode("REFCOLS").FirstChild().Attributes("COLCODE");
        // Of the head's seven columns estatus, the read-only custname, and customerid and
        // wizdocid, whose codes end in id, are left out. The lines lose wizdocid, the read-only
        // amount and wizdoclineid in the same way. Only the lines have a reference column,
        // wizdocid, the code they share with the head.
        EXPECT_EQ(sets,
                  (QStringList{"EDITDS:ecode~custcode~amount:ecode:", "EDITDSSUB:product~qty~price:product:wizdocid"}));
        // The formula with quotes, "<" and "&" arrives as typed.
        // The designer's re-indentation puts line breaks around texts when it stores the item.
        EXPECT_EQ(firstNamed(editDS, QStringLiteral("EXPRESSION")).Text().trimmed(), QString::fromUtf8(kFormula));
        EXPECT_EQ(firstNamed(editDS, QStringLiteral("ATTENDEE")).Attributes("ERI"),
                  QStringLiteral(".CUSTOMER.ATTENDEE"));
        QStringList actions;
        for (const char* code : {"DEFAULT", "READ"}) {
            PPDomainModelItem* action = child(edit, QLatin1String(code));
            ASSERT_NE(action, nullptr) << code;
            const PCXML a(facade()->GetActionDefInfo(action->ID));
            const XMLNode def = a.GetSubNode(QStringLiteral("DEF.ACTION"));
            actions << a.DocumentElement().Attributes("ename") + ':' + def.Attributes("RIGHT") + ':' +
                           def.Attributes("DISABLECMDS");
        }
        // Both actions are subject to rights. They differ in their name and in the commands
        // disabled: none for DEFAULT, three for READ.
        EXPECT_EQ(actions, (QStringList{"读写:TRUE:", "只读:TRUE:EdtModify~EdtNew~EdtPast"}));

        // Through the client's definitions after the cache notice: the participation resolves to
        // the customer lookup, whose data set retrieves the sample's customers.
        PPEnterpriseServer::of(QStringLiteral("QVDEMO"))
            .GetEnterprise()
            ->getCache()
            ->EntityDefUpdated(QStringLiteral("WIZDOC"), QString());
        // Asked for only after the cache notice above, so that the client's definition includes
        // the EDIT just stored.
        PCAttributeDef* def =
            market.GetEntityByERI(QStringLiteral("QVDEMO.WIZDOC"))->GetAttDefByCode(QStringLiteral("EDIT"));
        ASSERT_NE(def, nullptr);
        EXPECT_NE(def->GetActionDef(QStringLiteral("READ")), nullptr);
        const XMLNode attendee = firstNamed(def->GetDefNode(), QStringLiteral("ATTENDEE"));
        // The stored ERI leaves the enterprise empty, ".CUSTOMER.ATTENDEE", and GetFullERI() takes
        // it from the ERI of the attribute that holds it.
        const QString lookup = PCTools::GetFullERI(def->GetERI(), attendee.Attributes("ERI"));
        EXPECT_EQ(lookup, QStringLiteral("QVDEMO.CUSTOMER.ATTENDEE"));
        EXPECT_NE(w->GetActionDataSet(lookup, attendee.Attributes("ACTION")), nullptr);
        PPEntity* customer = market.GetEntityByERI(QStringLiteral("QVDEMO.CUSTOMER"));
        services.push_back(std::make_unique<WatchedDataSetSvr>(customer, QStringLiteral("LOOKUPDS")));
        services.back()->Retrieve();
        // The expected number is counted directly in the table, so the check does not depend on
        // how many customers the sample has.
        EXPECT_EQ(services.back()->GetDataSet()->GetDS()->recordCount(),
                  one(QStringLiteral("select count(*) from t_customer")).toInt());

        // A second generation replaces the whole item by a fresh one.
        const QString first = edit->ID;
        edit = generated(w.get());
        ASSERT_NE(edit, nullptr);
        // A new ID shows that the item was made afresh and not updated; the old one was copied
        // beforehand because the item it came from is replaced.
        EXPECT_NE(edit->ID, first);
        // Counted over all children of the entity, because child() would return an EDIT just as
        // well if the former one had been left beside it.
        int edits = 0;
        for (int i = 0; i < entity->SubItemCount(); ++i)
            edits += entity->SubItem(i)->GetCode() == QLatin1String("EDIT") ? 1 : 0;
        EXPECT_EQ(edits, 1);
        EXPECT_EQ(edit->SubItemCount(), 2);
    }
};

TEST_F(WizardEditAttributeTest, IsGeneratedStoredAndResolved) {
    generatesAndResolves();
}

// What stops an edit: each with its text, the working definition or the stored EDIT unchanged.
TEST_F(WizardEditAttributeTest, BadInputIsRefused) {
    auto w = wizardOn(QString::fromUtf8(kDefs));
    describe(w.get());
    PPDomainModelItem* edit = generated(w.get());
    ASSERT_NE(edit, nullptr);
    // Taken before any refused step, so that the checks after the loop can tell an untouched item
    // from one that was deleted and generated again.
    const QString editID = edit->ID;
    const QString editText = facade()->GetAttDefInfo(editID);
    PCXML* defs = defsOf(w.get());
    const auto choose = [&](int part, const QString& column) {
        // With the signals blocked the boxes change without their handlers running. The handlers
        // could load the tab or raise an error of their own, and the step under test would then no
        // longer be the one that fails.
        const QSignalBlocker a(w->db_DataSet), b(w->db_AttCol);
        w->db_DataSet->setCurrentIndex(part);
        w->db_AttCol->setEditText(column);
    };
    // The step run with the part taken out of the working definition, then put back in its place.
    const auto without = [&](const char* part, const std::function<void()>& then) {
        // The returned function runs long after without() has returned, so the part's name and the
        // step are captured by value. Only defs is held by reference, and it outlives the table of
        // cases.
        return [=, &defs] {
            const XMLNode node = defs->GetSubNode(QLatin1String(part));
            // The position is noted before the removal, because the comparison after each case
            // covers the order of the parts too. The copy is made from the text for the same
            // reason: the node is about to leave the document.
            const int at = defs->DocumentElement().IndexOf(node);
            const PCXML kept(node.XML());
            defs->DocumentElement().RemoveChild(node);
            // A guard and not a plain statement at the end, since the step is expected to throw
            // and the part has to come back all the same.
            const auto restore = qScopeGuard([&] { defs->DocumentElement().InsertCopy(at, kept.DocumentElement()); });
            then();
        };
    };
    // The steps are only stored here and run one by one in the loop below, each with its own
    // answers.
    const struct {
        const char* what;
        QList<int> answers;
        std::function<void()> step;
        const char* error; // "*": the library's own text
    } cases[] = {
        {"a memo that is not well-formed",
         {6},
         [&] {
             choose(0, QStringLiteral("customerid"));
             w->mem_AttCal->setPlainText(QStringLiteral("<ATTENDEES><ATTENDEE COL=\"a\"></ATTENDEES>"));
             w->cxButton17Click();
         },
         "*"},
        {"reference column without participation",
         {},
         [&] {
             choose(0, QStringLiteral("nobody"));
             w->cb_AttRefColUpdateClick();
         },
         "错误参与列"},
        {"fill column without participation",
         {},
         [&] {
             choose(0, QStringLiteral("nobody"));
             w->db_AttDataCol->setEditText(QStringLiteral("custname"));
             w->cb_AttFillUpdateClick();
         },
         "错误参与列"},
        {"reference delete without participation",
         {6},
         [&] {
             // The answer 6 takes the delete past its question, so that the missing participation
             // is what stops it.
             choose(0, QStringLiteral("nobody"));
             w->cb_AttRefDeleteClick();
         },
         "错误参与列"},
        {"fill delete without participation",
         {6},
         [&] {
             choose(0, QStringLiteral("nobody"));
             w->cb_AttFillDeleteClick();
         },
         "错误参与列"},
        {"column picker on a part without COLUMNS",
         {},
         [&] {
             choose(0, QString());
             // The part is chosen first and taken out afterwards, so the picker runs with MAIN
             // selected but no longer in the definition. The pair of brackets at the end runs the
             // wrapped step at once.
             without("MAIN", [&] { w->cxButton29Click(); })();
         },
         "没有定义查询SQL"},
        {"value formula picker on a part without COLUMNS",
         {},
         [&] {
             choose(0, QString());
             without("MAIN", [&] { w->ed_CalExpPropertiesButtonClick(); })();
         },
         "没有定义查询SQL"},
        {"edit generation without MAIN",
         {},
         without("MAIN", [&] { w->GenerateEditAttribute("x", false); }),
         "错误定义内容"},
        {"edit generation without a table with an identity column",
         {},
         without("TABLES", [&] { w->GenerateEditAttribute("x", false); }),
         "*"},
        {"double edit generation without SUB",
         {},
         without("SUB", [&] { w->GenerateEditAttribute("x", true); }),
         "错误定义内容"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set for each case, so that an answer left over from the one before cannot confirm a
        // question here.
        user.boxAnswers = c.answers;
        const QString before = defs->DocumentElement().XML();
        const QString error = errorOf(c.step);
        // The wording of these errors is not the wizard's own, so it is only required that there
        // is one.
        if (QLatin1String(c.error) == QLatin1String("*"))
            EXPECT_FALSE(error.isEmpty());
        else
            EXPECT_EQ(error, QString::fromUtf8(c.error));
        // By now the guard of a case that took a part out has put it back, so this also fails if
        // the part returned to the wrong place.
        EXPECT_EQ(defs->DocumentElement().XML(), before);
    }
    // The same object, the same ID and the same text on the server: a generation that was refused
    // must fail before it deletes the existing item.
    EXPECT_EQ(child(entity, QStringLiteral("EDIT")), edit);
    EXPECT_EQ(edit->ID, editID);
    EXPECT_EQ(facade()->GetAttDefInfo(editID), editText);

    // A stored participation naming an entity or attribute the client cannot resolve: the client's
    // lookup of the enterprise's definitions raises its own text.
    const struct {
        const char* entityCode;
        const char* attribute;
        const char* error;
    } unknown[] = {{"NOWHERE", "ATTENDEE", "无法获得属性定义:QVDEMO.NOWHERE.ATTENDEE"},
                   {"CUSTOMER", "NOWHERE", "属性定义不存在QVDEMO.CUSTOMER.NOWHERE"}};
    for (const auto& u : unknown) {
        auto other = wizardOn(QStringLiteral("<DEFS><MAIN><ATTENDEES><ATTENDEE COL=\"a\" ENTITYCODE=\"%1\" "
                                             "ATTRIBUTE=\"%2\" ACTION=\"DEFAULT\"/></ATTENDEES></MAIN></DEFS>")
                                  .arg(QLatin1String(u.entityCode), QLatin1String(u.attribute)));
        {
            // Blocked so that the handler runs only inside errorOf() below, where its exception is
            // caught.
            const QSignalBlocker a(other->db_DataSet), b(other->db_AttCol);
            other->db_DataSet->setCurrentIndex(0);
            other->db_AttCol->setEditText(QStringLiteral("a"));
        }
        const QString error = errorOf([&] { other->db_AttColPropertiesChange(); });
        // Only the beginning is compared, as the message may go on after the name.
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(u.error))) << error.toStdString();
        // The name stays empty even where the entity CUSTOMER exists and only its attribute is
        // unknown.
        EXPECT_EQ(other->ed_AttEntityName->text(), QString());
    }
}

// The same generation and store on PostgreSQL.
class WizardEditAttributePostgreSQLTest : public WizardEditAttributeTest {
protected:
    void SetUp() override {
        // The engine has to be chosen before the base SetUp opens the world; set after it, the
        // choice would come too late.
        engine = TestEngine::PostgreSQL;
        WizardEditAttributeTest::SetUp();
    }
};

// Deriving from a fixture does not bring its tests along, so of the edit tests only this one runs
// on PostgreSQL; the refused inputs are not repeated here.
TEST_F(WizardEditAttributePostgreSQLTest, IsGeneratedStoredAndResolved) {
    generatesAndResolves();
}
