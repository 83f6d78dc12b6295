// The condition bar over a list of the sample's orders: the layout of its editors, what they
// show and send, the calendar and the lookups of its "..." buttons, and layouts that cannot be
// read.
#include "BrowserTestWorld.h"
#include "tests/client/UserTestWorld.h"

#include "client/base/conditions/TPPDataSetCond_Param.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/lookup/PPDomainAttendeeSvr.h"
#include "client/browse/browser/PPParamMngr.h"
#include "client/browse/browser/TPPFrameViewItemCondition.h"
#include "core/base/PCValueList.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"

#include <QLineEdit>
#include <QToolButton>

namespace {

// Five parameters of the order list; p2 is a date. The aliases are the bars of the tests.
const char* const barList =
    "insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, estatus) values (1190, 2, "
    "'BARTEST', '条件栏', '<ATTRIBUTE TYPE=\"DS\" PROGID=\"PPDOMAINDATASETSVR\"><RETRIEVE><SQL>select orderid, "
    "ecode from t_order</SQL><IDCOLS>orderid</IDCOLS><COLUMNS><COL CODE=\"orderid\" DBNAME=\"orderid\" "
    "DATATYPE=\"3\" NAME=\"ID\"/><COL CODE=\"ecode\" DBNAME=\"ecode\" DATATYPE=\"1\" NAME=\"订单号\"/></COLUMNS>"
    "<PARAMS><PARAM CODE=\"p1\" TYPE=\"ADDON\" DATATYPE=\"1\" NAME=\"甲\">ecode = :p1</PARAM><PARAM CODE=\"p2\" "
    "TYPE=\"ADDON\" DATATYPE=\"9\" NAME=\"乙\">orderdate &gt;= :p2</PARAM><PARAM CODE=\"p3\" DATATYPE=\"1\" "
    "NAME=\"丙\"/><PARAM CODE=\"p4\" DATATYPE=\"1\" NAME=\"丁\"/><PARAM CODE=\"p5\" DATATYPE=\"1\" "
    "NAME=\"戊\"/></PARAMS></RETRIEVE><ALIASES>"
    "<ALIAS CODE=\"FOUR\"><PARAMS><PARAM CODE=\"p1\" VISIBLE=\" true \" VALUE=\"{&apos;S&apos; + &apos;O&apos;}\"/>"
    "<PARAM CODE=\"p2\" VISIBLE=\"TRUE\"/><PARAM CODE=\"p3\" VISIBLE=\"TRUE\"/><PARAM CODE=\"p4\" VISIBLE=\"TRUE\"/>"
    "<PARAM CODE=\"p5\"/></PARAMS></ALIAS>"
    "<ALIAS CODE=\"FIVE\"><PARAMS COLPERROW=\"2\"><PARAM CODE=\"p1\" VISIBLE=\"TRUE\"/><PARAM CODE=\"p2\" "
    "VISIBLE=\"TRUE\"/><PARAM CODE=\"p3\" VISIBLE=\"TRUE\"/><PARAM CODE=\"p4\" VISIBLE=\"TRUE\"/><PARAM "
    "CODE=\"p5\" VISIBLE=\"TRUE\"/></PARAMS></ALIAS>"
    "<ALIAS CODE=\"ZERO\"><PARAMS HGAP=\"0\" VGAP=\" 0 \" COLPERROW=\"0\" COLHEIGHT=\"\"><PARAM CODE=\"p1\" "
    "VISIBLE=\"TRUE\"/></PARAMS></ALIAS>"
    "<ALIAS CODE=\"NONE\"><PARAMS><PARAM CODE=\"p1\" VISIBLE=\"YES\"/></PARAMS></ALIAS>"
    "<ALIAS CODE=\"BADGAP\"><PARAMS HGAP=\"wide\"><PARAM CODE=\"p1\" VISIBLE=\"TRUE\"/></PARAMS></ALIAS>"
    "<ALIAS CODE=\"LOOKUP\"><PARAMS><PARAM CODE=\"p1\" VISIBLE=\"TRUE\"><ATTENDEE ERI=\".CUSTOMER.ATTENDEE\" "
    "ACTION=\"DEFAULT\" VALUE=\"ecode\" MUTISELECT=\"TRUE\"><CODECOL ATTPARAM=\"day\" VALUE=\"P2\"/></ATTENDEE>"
    "</PARAM><PARAM CODE=\"p2\" VISIBLE=\"TRUE\"/><PARAM CODE=\"p3\" VISIBLE=\"TRUE\" NOQUOT=\" true \"><ATTENDEE "
    "ERI=\".CUSTOMER.ATTENDEE\" ACTION=\"DEFAULT\" VALUE=\"ecode\" MUTISELECT=\"TRUE\"/></PARAM><PARAM "
    "CODE=\"p4\" VISIBLE=\"TRUE\"><ATTENDEE ERI=\".CUSTOMER.ATTENDEE\" ACTION=\"DEFAULT\" VALUE=\"ecode\"><CODECOL "
    "ATTPARAM=\"x\" VALUE=\"p5\"/></ATTENDEE></PARAM><PARAM CODE=\"p5\"><ATTENDEE ERI=\".CUSTOMER.ATTENDEE\" "
    "ACTION=\"DEFAULT\" VALUE=\"ecode\"/></PARAM></PARAMS></ALIAS>"
    "<ALIAS CODE=\"REQ\"><PARAMS><PARAM CODE=\"p1\" VISIBLE=\"TRUE\"><ATTENDEE ERI=\".CUSTOMER.ATTENDEE\" "
    "ACTION=\"DEFAULT\" VALUE=\"ecode\"><CODECOL ATTPARAM=\"d\" VALUE=\"p2\" REQUIRED=\"TRUE\"/></ATTENDEE>"
    "</PARAM><PARAM CODE=\"p2\" VISIBLE=\"TRUE\"/><PARAM CODE=\"p3\" VISIBLE=\"TRUE\"><ATTENDEE "
    "ERI=\".CUSTOMER.ATTENDEE\" ACTION=\"DEFAULT\" VALUE=\"ecode\"><CODECOL ATTPARAM=\"d\" VALUE=\"p2\" "
    "REQUIRED=\"TRUE\" MESSAGE=\" 请先选日期 \"/></ATTENDEE></PARAM></PARAMS></ALIAS>"
    "</ALIASES></ATTRIBUTE>', 1)";

// A lookup service that answers as told and notes its calls.
class AnsweringLookups : public PPDomainAttendeeSvr {
public:
    using PPDomainAttendeeSvr::PPDomainAttendeeSvr;
    // Replaces the real lookup dialog: nothing is shown, the answer comes straight from the
    // member, and the arguments the tests check go into calls. A click that fails before the
    // lookup leaves no entry, so the size of calls tells whether a lookup was reached.
    void prompt(const QString& eri, const QString& action, PCValueList* params, const QString& valueColumn, bool,
                QString& answer, bool multiple, QString&, const QString&, bool, const QString&,
                PCSet<PPAttendeeRecord>*, QWidget*, bool) override {
        // One arg() call with several strings fills the places in a single pass, so a "%1" inside
        // a parameter value would not be replaced again.
        calls << QStringLiteral("%1/%2/%3/%4/%5")
                     .arg(eri, action, valueColumn, params->GetValuesStr(), multiple ? "multi" : "one");
        // The output parameter hides the member of the same name, so this-> is needed to read the
        // prepared text.
        answer = this->answer;
    }
    QStringList calls;
    QString answer;
};

// Builds bars over the BARTEST list, one alias per layout or lookup case. The fixture owns the
// data set service and a test owns its frame; bar() puts a new service in place of the last one,
// so service belongs to the bar made most recently.
class ConditionBarTest : public BrowserWorld {
protected:
    // The definition is XML inside a quoted SQL literal, which is why its own quotes are written
    // &apos;. It holds Chinese labels as UTF-8 bytes, so fromUtf8 is needed to keep them readable.
    void prepare() override { exec(QString::fromUtf8(barList)); }
    // A bar of the design's width over the order list under the alias.
    std::unique_ptr<TPPFrameViewItemCondition> bar(const char* alias) {
        service = PPDomainDataSetSvr::CreateOf(QStringLiteral("QVDEMO.ORDER.BARTEST"));
        // The alias carries the PARAMS block with the visible parameters and the gaps, so it is
        // chosen before the frame is attached and lays out its editors.
        service->SetCurAlias(QLatin1String(alias));
        auto frame = std::make_unique<TPPFrameViewItemCondition>(nullptr);
        // The expected positions in these tests are worked out from this width: 684 leaves 601 for
        // Panel1 and 83 for the rest.
        frame->resize(684, 35);
        frame->show();
        frame->AttachDataSetSvr(service.get());
        return frame;
    }
    // Gives null for a parameter that has no editor, such as p5 under FOUR, which has no VISIBLE
    // attribute.
    static TPPDataSetCond_Param* editor(TPPFrameViewItemCondition* frame, const char* code) {
        return frame->GetParamMngr()->GetParams()->Find(QLatin1String(code));
    }
    // Writes each editor as "x,y widthxheight" in the order of the set, so one list comparison
    // checks both the places and the order. A bar without editors gives an empty list.
    static QStringList geometry(TPPFrameViewItemCondition* frame) {
        QStringList out;
        PCSet<TPPDataSetCond_Param>* editors = frame->GetParamMngr()->GetParams();
        for (int i = 0; i < editors->Count(); ++i) {
            const QRect r = editors->Items(i)->geometry();
            out << QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        }
        return out;
    }
    std::unique_ptr<PPDomainDataSetSvr> service;
    ScriptedUserInstalled user;
};

TEST_F(ConditionBarTest, EditorsAreLaidOutInRowsOfEqualColumns) {
    // Column width is Panel1's 601 less the gaps of 20, divided by the columns: (601 - 3 * 20) / 4
    // = 135 for FOUR and (601 - 20) / 2 = 290 for FIVE, rounded down. Rows are 35 apart and the
    // height is 4 + 35 * rows: 39 for one row, 109 for three, 4 for none. ZERO comes out like FOUR
    // because zero or empty numbers fall back to the defaults, and NONE has no editor because
    // "YES" does not count as true.
    const struct {
        const char* alias;
        QStringList editors;
        int height;
    } cases[] = {
        {"FOUR", {"5,2 135x33", "160,2 135x33", "315,2 135x33", "470,2 135x33"}, 39},
        {"FIVE", {"5,2 290x33", "315,2 290x33", "5,37 290x33", "315,37 290x33", "5,72 290x33"}, 109},
        {"ZERO", {"5,2 135x33"}, 39},
        {"NONE", {}, 4},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TPPFrameViewItemCondition> frame = bar(c.alias);
        EXPECT_EQ(frame->Panel1->width(), 601) << c.alias;
        EXPECT_EQ(geometry(frame.get()), c.editors) << c.alias;
        EXPECT_EQ(frame->GetParamMngr()->GetBarHeight(), c.height) << c.alias;
        EXPECT_EQ(frame->height(), c.height) << c.alias;
    }
    // A wider frame widens Panel1 and the columns with it; the button keeps to the right.
    std::unique_ptr<TPPFrameViewItemCondition> frame = bar("FOUR");
    // The 80 extra pixels all go to Panel1: 601 + 80 = 681, and (681 - 60) / 4 = 155 per column.
    // The button stays 6 to the right of the panel, at 687.
    frame->resize(684 + 80, 39);
    EXPECT_EQ(frame->Panel1->width(), 681);
    EXPECT_EQ(geometry(frame.get()).first(), QStringLiteral("5,2 155x33"));
    EXPECT_EQ(frame->cxButton1->x(), 687);
}

TEST_F(ConditionBarTest, EditorsShowTheirParametersAndSendWhatWasTyped) {
    std::unique_ptr<TPPFrameViewItemCondition> frame = bar("FOUR");
    EXPECT_EQ(editor(frame.get(), "p1")->Label1->text(), QStringLiteral("甲"));
    // The alias gives p1 the value {'S' + 'O'}; the braces mark an expression, so the box shows
    // its result and not its text.
    EXPECT_EQ(editor(frame.get(), "p1")->getValue(), QStringLiteral("SO"));
    // The "..." button needs something to open: p1 is plain text without an ATTENDEE here, while
    // p2 gets the calendar from its date type. isHidden() reads the widget's own flag, so the
    // answer does not depend on the parents being visible.
    EXPECT_TRUE(editor(frame.get(), "p1")->BitBtn1->isHidden());
    EXPECT_FALSE(editor(frame.get(), "p2")->BitBtn1->isHidden()); // a date
    EXPECT_EQ(editor(frame.get(), "p5"), nullptr);
    EXPECT_TRUE(editor(frame.get(), "p1")->objectName().startsWith(QStringLiteral("PARAM_")));
    editor(frame.get(), "p1")->MaskEdit1->setText(QStringLiteral("SO202401-0003"));
    frame->cxButton1->click();
    EXPECT_EQ(column(service->GetDataSet(), "ecode"), QStringList{"SO202401-0003"});
    // Another retrieval shows the values it used; the bar's own copy leaves the data set alone.
    editor(frame.get(), "p1")->MaskEdit1->setText(QStringLiteral("typed"));
    // Called on the service and not through the button, so "typed" is never sent and the box
    // returns to the value of the last click.
    service->Retrieve();
    EXPECT_EQ(editor(frame.get(), "p1")->getValue(), QStringLiteral("SO202401-0003"));
    // The calendar writes the day it gives; closed without one, the text stays.
    user.dateAnswer = QStringLiteral("2024-01-10");
    editor(frame.get(), "p2")->BitBtn1->click();
    EXPECT_EQ(editor(frame.get(), "p2")->MaskEdit1->text(), QStringLiteral("2024-01-10"));
    user.dateAnswer.clear();
    editor(frame.get(), "p2")->BitBtn1->click();
    EXPECT_EQ(editor(frame.get(), "p2")->MaskEdit1->text(), QStringLiteral("2024-01-10"));
}

TEST_F(ConditionBarTest, LookupsWriteTheirChoicesAndRefuseMissingInput) {
    std::unique_ptr<TPPFrameViewItemCondition> frame = bar("LOOKUP");
    PPMetaDataMngrPP* pp = Marketplace->GetPresentationMngr();
    // The replacement is a local object, so the former service has to be put back before the test
    // ends. The checks in between are EXPECTs for that reason: a failed ASSERT would return before
    // the last line.
    PPService* previous = pp->AttendeeSvr;
    AnsweringLookups lookups(market.GetEntityByERI(QStringLiteral("_PP.ATD.SVRATD")), QStringLiteral("SVRATD"));
    pp->AttendeeSvr = &lookups;
    // The answer is split at "~" and its parts trimmed. p3 has NOQUOT and gets them joined
    // plainly, p1 gets each one in quotes. p4 passes on p5, which is not visible in this alias, so
    // the click reports a wrong reference and C001 is never written. p1 must stay the last row
    // that reaches the lookup, because calls.last() is read below.
    const struct {
        const char* code;
        const char* answer;
        const char* text;  // in the box afterwards
        const char* error; // shown by the click
    } cases[] = {
        {"p3", "A~ B ", "A,B", ""},
        {"p1", "A~B", "'A','B'", ""},
        {"p4", "C001", "", "sys:报表参数引用错误"},
    };
    // p1 hands this date to its lookup as "day". Its definition names the source "P2" in capitals,
    // so the check below also shows that case does not matter.
    editor(frame.get(), "p2")->MaskEdit1->setText(QStringLiteral("2024-01-01"));
    for (const auto& c : cases) {
        lookups.answer = QLatin1String(c.answer);
        TPPDataSetCond_Param* e = editor(frame.get(), c.code);
        // Cleared for each click, so a message of an earlier row cannot count for this one.
        user.asked.clear();
        e->BitBtn1->click();
        EXPECT_EQ(user.asked.filter(QStringLiteral("sys:")).join(QString()), QString::fromUtf8(c.error)) << c.code;
        EXPECT_EQ(e->MaskEdit1->text(), QString::fromUtf8(c.text)) << c.code;
    }
    // Three clicks but two lookups: p4 fails before prompt() is called.
    EXPECT_EQ(lookups.calls.size(), 2);
    EXPECT_TRUE(lookups.calls.last().contains(QStringLiteral("2024-01-01"))) << lookups.calls.last().toStdString();
    // A required value missing: the message, no lookup shown, the text kept.
    std::unique_ptr<TPPFrameViewItemCondition> required = bar("REQ");
    lookups.calls.clear();
    // Both lookups require p2, which is empty in this new bar. p1 has no MESSAGE and shows the
    // general text; p3 shows its own, trimmed.
    const struct {
        const char* code;
        const char* error;
    } missing[] = {{"p1", "sys:输入不完全"}, {"p3", "sys:请先选日期"}};
    for (const auto& c : missing) {
        editor(required.get(), c.code)->MaskEdit1->setText(QStringLiteral("kept"));
        user.asked.clear();
        editor(required.get(), c.code)->BitBtn1->click();
        EXPECT_EQ(user.asked.filter(QStringLiteral("sys:")).join(QString()), QString::fromUtf8(c.error));
        EXPECT_EQ(editor(required.get(), c.code)->MaskEdit1->text(), QStringLiteral("kept"));
    }
    EXPECT_TRUE(lookups.calls.isEmpty());
    pp->AttendeeSvr = previous;
}

TEST_F(ConditionBarTest, ALayoutNumberThatIsNoIntegerFailsTheBar) {
    // HGAP="wide" raises an error while the frame is being attached, unlike the zero and empty
    // numbers of ZERO. Only the presence of an error is checked, not its wording.
    EXPECT_NE(errorText([&] { bar("BADGAP"); }), QStringLiteral("<no error>"));
}

} // namespace
