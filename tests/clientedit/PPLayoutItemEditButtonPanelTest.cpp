// The button panel of an edit form, in process on SQLite: where its buttons stand as the panel
// grows, when they are enabled, what a click runs and in which order, and the definition errors.
#include "EditFormTestWorld.h"

#include "client/edit/form/PPEditButtonEditCommand.h"
#include "client/edit/form/PPLayoutItemEditButtonPanel.h"
#include "client/edit/form/TPPFrameDomainEditMutiPanel.h"

#include <QGroupBox>
#include <QPushButton>

namespace {

// Builds button panels from short XML fragments and checks what comes of them on a real edit form.
// The fixture wraps the fragment in a LAYOUT or BUTTON element and hands back the live object. The
// tests then give it a size, a status or a click and read the resulting QPushButton, the command
// trace or the recorded user dialogs. Every test calls open() first, because the panels and the
// form service svr are used on an opened form. Most tests walk a table of cases and build a fresh
// panel for each; the last one uses the form's own buttons instead.
class ButtonWorld : public EditFormWorld {
protected:
    PPLayoutItemEditButtonPanel* panel(const QString& buttons, const QString& attributes = QString()) {
        // Both values go in with one arg() call, which replaces the markers in a single pass. Text
        // such as HEIGHT='%20' inside the buttons therefore survives; chained arg() calls would
        // take its %20 for another marker.
        return item<PPLayoutItemEditButtonPanel>(
            QStringLiteral("<LAYOUT TYPE='BUTTONPANEL' %1>%2</LAYOUT>").arg(attributes, buttons));
    }
    // A panel of one button, its first.
    PPEditButtonEditCommand* button(const QString& attributes, const QString& children = QString()) {
        // The attributes follow CAPTION inside the tag and the children become the element's
        // content, so a case can add CMDLINK, CMDLOCAL or COMMANDS below the button.
        return panel(QStringLiteral("<BUTTON CAPTION='按钮' %1>%2</BUTTON>").arg(attributes, children))->GetButton(0);
    }
    // Stands in for the person at the screen: windows and message boxes end as text lines in
    // user.asked, which the click tests compare.
    ScriptedUserInstalled user;
};

} // namespace

TEST_F(ButtonWorld, ButtonsMoveAndGrowWithTheWidthBeyondThePanelsWidth) {
    open();
    // The extra width is frameWidth minus panelWidth, and SIZERATIO gives the percentages of it
    // added to left and to width. For 400, 600 and "50,25" the extra is 200, so left is 10 + 100 =
    // 110 and width is 80 + 50 = 130. With no panel width, 350 at 10 percent adds 35 and left is
    // 45.
    const struct {
        int panelWidth; // WIDTH of the panel
        int frameWidth; // the width it is given
        const char* ratio;
        int left, width;
    } cases[] = {
        {400, 600, "50,0", 110, 80}, // X 10, WIDTH 80 throughout
        {400, 600, "0,25", 10, 130}, {400, 600, "50,25", 110, 130},     {400, 500, "33,33", 43, 113}, // truncated
        {400, 300, "50,25", 10, 80},                            // narrower: nothing moves
        {400, 400, "50,25", 10, 80}, {0, 350, "10,0", 45, 80},  // no WIDTH: the whole width is extra
        {400, 600, "", 10, 80},      {400, 600, ",50", 10, 80}, // a comma first counts as no ratio
        {400, 600, "50", 10, 80},    {400, 600, " 50 , 25 ", 110, 130},
    };
    for (const auto& c : cases) {
        PPLayoutItemEditButtonPanel* made =
            panel(QStringLiteral("<BUTTON X='10' Y='20' WIDTH='80' HEIGHT='30' SIZERATIO='%1'/>")
                      .arg(QString::fromLatin1(c.ratio)),
                  QStringLiteral("WIDTH='%1'").arg(c.panelWidth));
        QWidget host;
        place(made, host, c.frameWidth, 200);
        // The expected bounds are worked out from this width, so a frame that did not take it
        // would make the checks below meaningless.
        ASSERT_EQ(made->GetFrame()->width(), c.frameWidth);
        const QRect bounds = made->GetButton(0)->GetButton()->geometry();
        const std::string name = std::to_string(c.panelWidth) + "/" + std::to_string(c.frameWidth) + " " + c.ratio;
        // Top and height stay at 20 and 30 in every case: SIZERATIO acts on the horizontal bounds
        // only.
        EXPECT_EQ(bounds, QRect(c.left, 20, c.width, 30)) << name;
        EXPECT_EQ(made->GetButton(0)->GetButton()->parentWidget(), made->GetFrame()->PanelDS) << name;
        EXPECT_TRUE(made->GetButton(0)->GetButton()->isVisible()) << name;
    }
}

TEST_F(ButtonWorld, ThePanelShowsItsCaptionAndHeightAndItsButtonsInOrder) {
    open();
    // The lower-case button element counts and OTHER makes no button, so there are two buttons and
    // 新建 has index 1.
    auto* made = panel(QStringLiteral("<BUTTON CAPTION='保存' X='10' Y='24' WIDTH='90' HEIGHT='30'/><OTHER/>"
                                      "<button CAPTION='新建' X='110' Y='24' WIDTH='90' HEIGHT='30'/>"),
                       QStringLiteral("CAPTION='操作' HEIGHT='64' WIDTH='400'"));
    QWidget host;
    place(made, host, 400, 200);
    ASSERT_EQ(made->GetButtonCount(), 2);
    EXPECT_EQ(made->GetButton(0)->GetButton()->text(), QStringLiteral("保存"));
    EXPECT_EQ(made->GetButton(1)->GetButton()->text(), QStringLiteral("新建"));
    EXPECT_EQ(made->GetFrame()->PanelDS->title(), QStringLiteral("操作"));
    EXPECT_EQ(made->GetFrame()->PanelDS->height(), 64);
    // Without HEIGHT the box still holds its lowest button.
    auto* low = panel(QStringLiteral("<BUTTON X='0' Y='40' WIDTH='50' HEIGHT='30'/>"));
    QWidget other;
    place(low, other, 300, 300);
    // The button starts at 40 and is 30 high, so its lower edge is at 70.
    EXPECT_GE(low->GetFrame()->PanelDS->height(), 70);
}

TEST_F(ButtonWorld, BoundsThatAreNoNumbersKeepTheFormFromOpening) {
    open();
    // Blanks around a number are accepted, blanks inside it are not. An empty WIDTH passes, but an
    // empty part after the comma of SIZERATIO is an error, unlike the empty part before it.
    const struct {
        const char* attributes;
        const char* error;
    } cases[] = {
        {"X='1a'", "'1a' is not a valid integer value"},
        {"Y='top'", "'top' is not a valid integer value"},
        {"WIDTH='8 0'", "'8 0' is not a valid integer value"},
        {"HEIGHT='%20'", "'%20' is not a valid integer value"},
        {"SIZERATIO='5,x'", "'x' is not a valid integer value"},
        {"SIZERATIO='a,5'", "'a' is not a valid integer value"},
        {"SIZERATIO='5,'", "'' is not a valid integer value"},
        {"X=' 12 ' WIDTH='' SIZERATIO='1,2'", "<no error>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure([&] { button(QString::fromLatin1(c.attributes)); }), QString::fromUtf8(c.error))
            << c.attributes;
    // A CMDLINK's sizes are read when it is clicked: the click ends with the error.
    PPEditButtonEditCommand* link =
        button(QString(), QStringLiteral("<CMDLINK URL='https://example.com/' WIDTH='wide'/>"));
    // OnClick is called directly so that the exception reaches failure(); Qt does not support
    // exceptions that leave a slot through its signal delivery.
    EXPECT_EQ(failure([&] { link->OnClick(); }), QStringLiteral("'wide' is not a valid integer value"));
}

TEST_F(ButtonWorld, AButtonIsEnabledInTheStatusesItListsWhileNewRecordsAreAllowed) {
    open();
    // The list is split at "~" and compared without regard to case or surrounding blanks. NONE
    // names the status psNone and is not an empty list, while ALL covers psNone too. An unknown
    // word such as "edit" matches no status.
    const struct {
        const char* statuses;
        bool none, fresh, modify, view;
    } cases[] = {
        {"new~modify", false, true, true, false}, {" New ~ MODIFY ", false, true, true, false},
        {"ALL", true, true, true, true},          {"view~all", true, true, true, true},
        {"NONE", true, false, false, false},      {"", false, false, false, false},
        {"edit", false, false, false, false},
    };
    for (const auto& c : cases) {
        PPEditButtonEditCommand* made =
            button(QStringLiteral("ENABLESTATUS='%1'").arg(QString::fromLatin1(c.statuses)));
        // Enabled until the first status arrives.
        EXPECT_TRUE(made->GetButton()->isEnabled()) << c.statuses;
        const std::pair<PPEditStatus, bool> expected[] = {
            {psNone, c.none}, {psNew, c.fresh}, {psModify, c.modify}, {psView, c.view}};
        for (const auto& [status, enabled] : expected) {
            made->UpdateEnabled(status, true);
            EXPECT_EQ(made->GetButton()->isEnabled(), enabled) << c.statuses << " in " << int(status);
            // The second argument overrules the list: with false even ALL leaves the button
            // disabled.
            made->UpdateEnabled(status, false);
            EXPECT_FALSE(made->GetButton()->isEnabled()) << c.statuses << " not allowed in " << int(status);
        }
    }
}

TEST_F(ButtonWorld, AnEnablingExpressionCountsOnlyOverItsDataSet) {
    open();
    // Order 1 becomes the current record of DATA, so "orderid < 2" holds and "orderid > 1" does
    // not.
    svr->OpenRec(QStringLiteral("1"), false);
    // The lower-case 'data' case also proves that the name is matched without regard to case: an
    // unmatched name, like NONE, would skip the expression and leave the button enabled.
    const struct {
        const char* attributes;
        bool enabled;
    } cases[] = {
        {"DATASET='DATA' ENABLEEXP='orderid &lt; 2'", true},
        {"DATASET='data' ENABLEEXP='orderid &gt; 1'", false},
        {"DATASET='CUSTORDERS' ENABLEEXP='orderid &gt; 100000'", false}, // a browse data set
        {"DATASET='CUSTORDERS' ENABLEEXP='orderid &gt; 0'", true},
        {"ENABLEEXP='orderid &gt; 1'", true}, // no data set: not evaluated
        {"DATASET='NONE' ENABLEEXP='orderid &gt; 1'", true},
        {"DATASET='DATA' ENABLEEXP=''", true},
    };
    for (const auto& c : cases) {
        PPEditButtonEditCommand* made =
            button(QStringLiteral("ENABLESTATUS='ALL' %1").arg(QString::fromLatin1(c.attributes)));
        // Status and switch both allow the button here, so the expression alone decides.
        made->UpdateEnabled(psView, true);
        EXPECT_EQ(made->GetButton()->isEnabled(), c.enabled) << c.attributes;
    }
}

TEST_F(ButtonWorld, TheFormsStatusAndItsNewRecordSwitchReachTheButtons) {
    open();
    PPEditButtonEditCommand* save = button(QStringLiteral("ENABLESTATUS='NEW~MODIFY'"));
    PPEditButtonEditCommand* all = button(QStringLiteral("ENABLESTATUS='ALL'"));
    PPEditDSMngr* manager = req()->getEditDSMngr();
    // The pair is the NEW~MODIFY button first, then the ALL button. The test never calls
    // UpdateEnabled itself; the changes arrive through the form.
    const auto states = [&] { return std::make_pair(save->GetButton()->isEnabled(), all->GetButton()->isEnabled()); };
    svr->OpenRec(QStringLiteral("3"), false);
    EXPECT_EQ(states(), std::make_pair(false, true));
    svr->ModifyRec();
    EXPECT_EQ(states(), std::make_pair(true, true));
    manager->SetNewEnabled(false);
    EXPECT_EQ(states(), std::make_pair(false, false));
    // A status change while new records are off keeps every button off.
    svr->SetEditStatus(psView);
    EXPECT_EQ(states(), std::make_pair(false, false));
    // The buttons follow the status set in the meantime: psView applies, so save stays disabled
    // although it was enabled in psModify before.
    manager->SetNewEnabled(true);
    EXPECT_EQ(states(), std::make_pair(false, true));
}

TEST_F(ButtonWorld, AClickRunsTheVerbsThenTheChildrenInOrder) {
    open();
    svr->OpenRec(QStringLiteral("1"), false);
    QStringList trace;
    new TraceListener(req()->getEditDSMngr(), &trace, "t");
    // {ecode} is filled from the current record of the button's data set. The recorded entry gives
    // height before width, so WIDTH 500 and HEIGHT 300 read as 300x500.
    const char* link = "<CMDLINK TITLE='订单' URL='https://example.com/o?c={ecode}' WIDTH='500' HEIGHT='300'/>";
    // COMMANDS that cannot run stop the children after them, so TestC is missing there, but verbs
    // of the VERBS attribute have already run by then. A link that cannot be opened just shows no
    // window.
    const struct {
        const char* name;
        const char* attributes;
        const char* children;
        QStringList done; // doCommand verbs, the windows and boxes shown
    } cases[] = {
        {"verbs then local verbs and links",
         "VERBS='TestA~TestB'",
         "<CMDLOCAL VERB=' TestC '/><CMDLOCAL VERB=''/>"
         "<CMDLINK TITLE='首页' URL='https://example.com/' WIDTH='640' HEIGHT='480'/><OTHER VERB='TestX'/>",
         {"t:doCommand:TESTA", "t:doCommand:TESTB", "t:doCommand:TESTC", "web:首页:https://example.com/:480x640"}},
        {"a link with a value and its data set",
         "DATASET='DATA'",
         link,
         {"web:订单:https://example.com/o?c=SO202401-0001:300x500"}},
        {"a link with a value but no data set", "", link, {}},
        {"a link to another scheme", "", "<CMDLINK URL='file:///etc/passwd'/>", {}},
        {"commands without a data set end the click",
         "VERBS='TestA'",
         "<COMMANDS><CMD DOMAIN='.ORDER.EDIT' VERB='EdtOpen'/></COMMANDS><CMDLOCAL VERB='TestC'/>",
         {"t:doCommand:TESTA"}},
        {"commands without IDs end the click",
         "DATASET='DATA' IDEXP='&apos;&apos;'",
         "<COMMANDS><CMD DOMAIN='.ORDER.EDIT' VERB='EdtOpen'/></COMMANDS><CMDLOCAL VERB='TestC'/>",
         {}},
        {"commands with IDs run, here without a sheet",
         "DATASET='DATA' IDEXP='orderid'",
         "<COMMANDS><CMD DOMAIN='.ORDER.EDIT' VERB='EdtOpen'/></COMMANDS><CMDLOCAL VERB='TestC'/>",
         {"sys:全局命令执行,必须制定SheetSvr"}},
    };
    for (const auto& c : cases) {
        // ALL keeps the button enabled whatever status the form sends; click() on a disabled
        // QPushButton does nothing.
        PPEditButtonEditCommand* made = button(QString::fromUtf8(c.attributes) + QStringLiteral(" ENABLESTATUS='ALL'"),
                                               QString::fromUtf8(c.children));
        // Cleared after the button is built, so that only the effects of the click are compared.
        trace.clear();
        user.asked.clear();
        made->GetButton()->click();
        QStringList done;
        // The listener notes other events as well; only commands count. They come before the
        // windows and boxes in done, whatever their order in time, and the expected lists are
        // written the same way.
        for (const QString& t : trace)
            if (t.startsWith(QLatin1String("t:doCommand")))
                done << t;
        done << user.asked;
        EXPECT_EQ(done, c.done) << c.name;
    }
}

TEST_F(ButtonWorld, TheSampleOrderFormsButtonsSaveTheOrderAndStartTheNext) {
    open();
    // Returns the first button below the form's frame with this text, or null when there is none.
    const auto named = [this](const char* caption) -> QPushButton* {
        for (QPushButton* b : svr->GetPlainFrame()->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(caption))
                return b;
        return nullptr;
    };
    QPushButton* save = named("保存");
    QPushButton* fresh = named("新建");
    ASSERT_TRUE(save && fresh);
    EXPECT_TRUE(save->isVisible());
    EXPECT_FALSE(save->isEnabled());
    fresh->click();
    ASSERT_EQ(svr->GetEditStatus(), psNew);
    EXPECT_TRUE(save->isEnabled());
    QVTable* head = svr->getEditDataSetByIndex(0)->GetDataSet()->GetDS();
    head->edit();
    head->fieldByName(u"memo").setAsString(QStringLiteral("按钮保存"));
    head->post();
    QVTable* lines = svr->getEditDataSetByIndex(1)->GetDataSet()->GetDS();
    // The new order may or may not come with a line already; either way the table must be in an
    // editing state before its fields are set.
    if (lines->isEmpty())
        lines->append();
    else
        lines->edit();
    lines->fieldByName(u"product").setAsString(QStringLiteral("垫圈"));
    lines->fieldByName(u"qty").setAsString(QStringLiteral("2"));
    lines->post();
    save->click();
    // An empty list means that the save raised no message box.
    EXPECT_EQ(user.asked, QStringList());
    EXPECT_EQ(svr->GetEditStatus(), psView);
    // Read before the next click on 新建, which starts another order.
    const QString saved = svr->GetCurID();
    EXPECT_FALSE(saved.isEmpty());
    EXPECT_FALSE(save->isEnabled());
    fresh->click();
    EXPECT_EQ(svr->GetEditStatus(), psNew);
    // The saved order is there to open again.
    svr->SetEditStatus(psNone);
    ASSERT_TRUE(svr->OpenRec(saved, false));
    // The head table fetched before the save is read again after the reopening, so the check
    // relies on the data set keeping the same table object.
    EXPECT_EQ(head->fieldByName(u"memo").asString(), QStringLiteral("按钮保存"));
}
