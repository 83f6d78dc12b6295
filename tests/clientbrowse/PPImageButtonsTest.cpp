// Picture boards: scaling from the design grid, pictures and sounds under the pointer, names
// that would leave the picture folder, and clicks that focus an item and post commands for the
// next idle moment.
#include "BrowserTestWorld.h"

#include "client/base/shell/PPDomainGlobleCommandSvr.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemGraphView.h"
#include "client/browse/browser/PPImageButtons.h"
#include "client/browse/browser/PPImageItem.h"
#include "core/base/PCXML.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTest>

namespace {

// All but the last test build a board straight from GRAPH text on a bare panel, with no browser
// opened. Only the last test opens a service and reaches its boards through the current item, and
// it alone uses the BOARDS view below.
class BoardTest : public BrowserWorld {
protected:
    // In board B the button with the unmatched TARGETID must stay the first element, because the
    // last test picks it by index 0.
    std::vector<std::pair<QString, QString>> views() const override {
        // A button to an ID no item has, with a command back to the home page.
        return {{"BOARDS",
                 QStringLiteral(
                     "<ITEM TYPE=\"FOLDER\"><ITEM TYPE=\"FOLDER\" LABEL=\"组\"><ITEM TYPE=\"GRAPH\" "
                     "ID=\"HOMEPAGE\" LABEL=\"首页\"/><ITEM TYPE=\"GRAPH\" ID=\"B\" LABEL=\"板\" "
                     "WIDTH=\"800\" HEIGHT=\"600\"><ITEM IMAGE=\"BoardHome.png\" LEFT=\"100\" TOP=\"60\" "
                     "WIDTH=\"200\" HEIGHT=\"90\" TARGETID=\"NOSUCH\"><COMMANDS><CMD VERB=\"BrsHomePage\" "
                     "DOMAIN=\".ENTERPRISE.VIEW\" ACTION=\"DEFAULT\"/></COMMANDS></ITEM><ITEM IMAGE=\"BoardHome.png\">"
                     "<COMMANDS><CMD VERB=\"BrsHomePage\" DOMAIN=\".ENTERPRISE.VIEW\" ACTION=\"NOTGRANTED\"/>"
                     "</COMMANDS></ITEM></ITEM></ITEM></ITEM>")}};
    }
    // A board on a panel of that size, from the GRAPH text.
    std::unique_ptr<PPImageButtons> board(const QString& graph, int width, int height) {
        // Each call replaces the document and the panel of the call before, so a caller has to be
        // done with its earlier board first. A board that fails to build still leaves the new
        // document and panel in the fixture.
        doc = std::make_unique<PCXML>(graph);
        panel = std::make_unique<QWidget>();
        // The panel is still hidden here, so Qt holds the resize event back until it is shown. A
        // test can therefore look at the board both before and after scaling.
        panel->resize(width, height);
        return std::make_unique<PPImageButtons>(panel.get(), doc->DocumentElement());
    }
    // sendEvent delivers synchronously and does not take ownership, so the event can live on the
    // stack and its effects can be checked as soon as this returns.
    static void send(QWidget* to, QEvent::Type type) {
        QEvent event(type);
        QCoreApplication::sendEvent(to, &event);
    }
    // Nothing is put between home() and pic/, so home() has to end in a separator.
    QString pic(const char* name) const { return profile.home() + QStringLiteral("pic/") + QLatin1String(name); }

    std::unique_ptr<PCXML> doc;
    // Declared after doc, so it is destroyed first. A board held in a test's local variable goes
    // before both.
    std::unique_ptr<QWidget> panel;
};

} // namespace

TEST_F(BoardTest, ElementsAreScaledFromTheDesignGridTruncated) {
    struct Case {
        int designWidth, designHeight, panelWidth, panelHeight;
        int left, top, width, height;
        QRect placed;
    };
    // A position or size becomes value * panel / design on its own axis: 100 * 400 / 800 is 50 and
    // 60 * 300 / 600 is 30. In the second case 10 * 10 / 30 is 3.33 and lands on 3. One design
    // size of zero or less switches off scaling on both axes: with 0 by 600 the top stays 60,
    // although the height alone would give 30.
    const Case cases[] = {
        {800, 600, 400, 300, 100, 60, 200, 90, QRect(50, 30, 100, 45)},
        {30, 30, 10, 10, 10, 10, 30, 30, QRect(3, 3, 10, 10)},
        // Without a design size the board is not scaled.
        {0, 600, 400, 300, 100, 60, 200, 90, QRect(100, 60, 200, 90)},
        {800, -1, 400, 300, 100, 60, 200, 90, QRect(100, 60, 200, 90)},
    };
    for (const Case& c : cases) {
        // The markup also varies its form: blanks surround the width and the picture name, the
        // item tag is in lower case, and NOTE is a tag that makes no element.
        const QString graph = QStringLiteral("<GRAPH WIDTH=\" %1 \" HEIGHT=\"%2\"><item IMAGE=\" BoardHome.png \" "
                                             "LEFT=\"%3\" TOP=\"%4\" WIDTH=\"%5\" HEIGHT=\"%6\"/><NOTE/></GRAPH>")
                                  .arg(c.designWidth)
                                  .arg(c.designHeight)
                                  .arg(c.left)
                                  .arg(c.top)
                                  .arg(c.width)
                                  .arg(c.height);
        // The board lives for one pass of the loop, so it is gone before the next call replaces
        // its panel.
        std::unique_ptr<PPImageButtons> b = board(graph, c.panelWidth, c.panelHeight);
        ASSERT_EQ(b->GetItems().size(), 1u);
        auto* button = qobject_cast<PPImageButton*>(b->GetItems()[0].get());
        ASSERT_TRUE(button && button->GetPicture());
        // Made at its design rectangle; the panel's resize scales it.
        EXPECT_EQ(button->GetPicture()->geometry(), QRect(c.left, c.top, c.width, c.height));
        panel->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(button->GetPicture()->geometry(), c.placed) << c.designWidth << "x" << c.designHeight;
    }
    // A coordinate that is no integer fails the board.
    EXPECT_EQ(errorText([&] { board(QStringLiteral("<GRAPH><TEXT TOP=\"1.5\"/></GRAPH>"), 10, 10); }),
              QStringLiteral("'1.5' is not a valid integer value"));
    // This GRAPH has no elements, so the error can only come from its own size.
    EXPECT_EQ(errorText([&] { board(QStringLiteral("<GRAPH WIDTH=\"w\"/>"), 10, 10); }),
              QStringLiteral("'w' is not a valid integer value"));
}

TEST_F(BoardTest, ThePointerSwapsPicturesAndPlaysTheSound) {
    // The elements cover both pictures with a sound, an active picture alone, a normal picture
    // with a sound file that is not there, and a text label. The checks below rely on GetItems
    // keeping this order.
    std::unique_ptr<PPImageButtons> b =
        board(QStringLiteral(
                  "<GRAPH><ITEM IMAGE=\"BoardHome.png\" ACTIVEIMAGE=\"BoardHomeOn.png\" SOUND=\" BoardHover.wav \" "
                  "WIDTH=\"20\" HEIGHT=\"20\"/><ITEM ACTIVEIMAGE=\"BoardHomeOn.png\"/><ITEM IMAGE=\"BoardHome.png\" "
                  "SOUND=\"nosuch.wav\"/><TEXT TEXT=\"&lt;b&gt;标题&lt;/b&gt;\" SOUND=\"BoardHover.wav\" TARGETID=\" X "
                  "\"/></GRAPH>"),
              400, 300);
    ASSERT_EQ(b->GetItems().size(), 4u);
    auto* both = qobject_cast<PPImageButton*>(b->GetItems()[0].get());
    auto* activeOnly = qobject_cast<PPImageButton*>(b->GetItems()[1].get());
    auto* imageOnly = qobject_cast<PPImageButton*>(b->GetItems()[2].get());
    auto* text = qobject_cast<PPImageText*>(b->GetItems()[3].get());
    ASSERT_TRUE(both && activeOnly && imageOnly && text);
    // isVisible is true only when the ancestors are shown too, so the visibility checks need the
    // panel on screen.
    panel->show();
    // Each element with a sound stopped any sound as it was made.
    EXPECT_EQ(user.sounds, (QStringList{"stop", "stop"}));
    // The two stops came from the first item and the label; nosuch.wav added none. Clearing them
    // leaves only what the pointer causes.
    user.sounds.clear();
    EXPECT_EQ(both->GetSoundPath(), pic("BoardHover.wav"));
    EXPECT_TRUE(both->GetPicture()->isVisible());
    EXPECT_FALSE(both->GetActivePicture()->isVisible());
    send(both->GetPicture(), QEvent::Enter);
    EXPECT_TRUE(both->GetActive());
    EXPECT_FALSE(both->GetPicture()->isVisible());
    EXPECT_TRUE(both->GetActivePicture()->isVisible());
    // After the swap the active picture is the one under the pointer, so the Leave goes to it and
    // not to the picture that got the Enter.
    send(both->GetActivePicture(), QEvent::Leave);
    EXPECT_TRUE(both->GetPicture()->isVisible());
    EXPECT_FALSE(both->GetActivePicture()->isVisible());
    EXPECT_EQ(user.sounds, (QStringList{"play:" + pic("BoardHover.wav"), "stop"}));
    // ACTIVEIMAGE alone shows nothing and nothing receives the pointer; IMAGE alone stays; a
    // missing sound is silent.
    EXPECT_EQ(activeOnly->GetPicture(), nullptr);
    EXPECT_FALSE(activeOnly->GetActivePicture()->isVisible());
    // With no active picture to swap in, hiding the normal one would leave a gap under the
    // pointer.
    send(imageOnly->GetPicture(), QEvent::Enter);
    EXPECT_TRUE(imageOnly->GetPicture()->isVisible());
    EXPECT_EQ(imageOnly->GetSoundPath(), QString());
    // A label turns bold and underlined under the pointer, with its sound.
    user.sounds.clear();
    send(text->GetLabel(), QEvent::Enter);
    EXPECT_TRUE(text->GetLabel()->font().bold() && text->GetLabel()->font().underline());
    send(text->GetLabel(), QEvent::Leave);
    EXPECT_FALSE(text->GetLabel()->font().bold() || text->GetLabel()->font().underline());
    EXPECT_EQ(user.sounds, (QStringList{"play:" + pic("BoardHover.wav"), "stop"}));
    // The target ID keeps its blanks, unlike the picture and sound names, which are trimmed.
    EXPECT_EQ(text->GetTargetID(), QStringLiteral(" X "));
    // The caption shows as written, never as markup.
    EXPECT_EQ(text->GetLabel()->text(), QStringLiteral("<b>标题</b>"));
    // QLabel's default format detects markup by itself and would render the tags as bold text.
    EXPECT_EQ(text->GetLabel()->textFormat(), Qt::PlainText);
}

TEST_F(BoardTest, NamesThatWouldLeaveThePictureFolderCountAsMissing) {
    // A file beside the picture folder, and a link inside it that leads there.
    profile.writeHomeFile(QStringLiteral("secret.png"), QString());
    // The outside file is a real picture, so an empty result means the name was refused and not
    // that the file was absent.
    QFile::copy(pic("BoardHome.png"), profile.home() + QStringLiteral("outside.png"));
    // The link's own name looks harmless; only following it shows that it leads outside. Were the
    // link not made, link.png would count as missing for the wrong reason, hence the assertion.
    ASSERT_TRUE(QFile::link(profile.home() + QStringLiteral("outside.png"), pic("link.png")));
    // The names climb with either kind of slash, pass through a link, start at a root or a drive,
    // or climb from a subfolder: sub/../../outside.png under pic ends beside pic.
    const char* const names[] = {"../outside.png", "..\\outside.png", "link.png",
                                 "/etc/hostname",  "C:\\outside.png", "sub/../../outside.png"};
    for (const char* name : names) {
        EXPECT_EQ(PPImageItem::PictureFile(QLatin1String(name)), QString()) << name;
        // A refused name does not fail the board: the button is still made, with no picture and an
        // empty sound path.
        std::unique_ptr<PPImageButtons> b =
            board(QStringLiteral("<GRAPH><ITEM IMAGE=\"%1\" SOUND=\"%1\"/></GRAPH>").arg(QLatin1String(name)), 10, 10);
        auto* button = qobject_cast<PPImageButton*>(b->GetItems()[0].get());
        EXPECT_EQ(button->GetPicture(), nullptr) << name;
        EXPECT_EQ(button->GetSoundPath(), QString()) << name;
    }
    // An ordinary name still resolves to its full path, blanks trimmed, so the refusals above do
    // not come from a function that refuses everything.
    EXPECT_EQ(PPImageItem::PictureFile(QStringLiteral(" BoardHome.png ")), pic("BoardHome.png"));
}

// A click has two effects at different times: the focus moves within the click itself, while
// commands wait in the global command service until Idle runs them.
TEST_F(BoardTest, AClickFocusesTheTargetAndPostsTheCommandsForTheNextIdleMoment) {
    PPDomainBrowserSvr* service = opened();
    ASSERT_NE(service, nullptr);
    window->show();
    PPDomainBrowserReqRes* r = resourceOf(service);
    auto* home = qobject_cast<PPDomainBrowserReqRes_ViewItemGraphView*>(r->GetCurItem());
    ASSERT_NE(home, nullptr);
    PPImageButton* toSales = nullptr;
    for (const auto& element : home->GetBoard()->GetItems())
        if (auto* b = qobject_cast<PPImageButton*>(element.get()); b && b->GetTargetID() == QLatin1String("SALESBOARD"))
            toSales = b;
    ASSERT_TRUE(toSales && toSales->GetPicture());
    QTest::mouseClick(toSales->GetPicture(), Qt::LeftButton);
    EXPECT_EQ(currentID(service), QStringLiteral("SALESBOARD"));
    // Focusing through a board also moves the navigation bar to the target's group and changes the
    // tab caption.
    EXPECT_EQ(r->GetResFrame()->dxNavBar1->ActiveGroupIndex(), 1);
    EXPECT_EQ(tabCaption(service), QStringLiteral("企业首页(销售看板)"));
    // The sales board's button posts the home page command: nothing happens before the idle moment.
    auto* sales = qobject_cast<PPDomainBrowserReqRes_ViewItemGraphView*>(r->GetCurItem());
    PPImageButton* back = nullptr;
    for (const auto& element : sales->GetBoard()->GetItems())
        if (auto* b = qobject_cast<PPImageButton*>(element.get()); b && !b->GetCommands().isEmpty())
            back = b;
    ASSERT_TRUE(back && back->GetPicture());
    auto* commands = qobject_cast<PPDomainGlobleCommandSvr*>(pp->GlobleCommandSvr);
    QTest::mouseClick(back->GetPicture(), Qt::LeftButton);
    EXPECT_EQ(commands->PostedCount(), 1);
    EXPECT_EQ(currentID(service), QStringLiteral("SALESBOARD"));
    // The test calls Idle itself, so it decides when the queue runs and can check the state on
    // both sides of that moment.
    commands->Idle();
    EXPECT_EQ(commands->PostedCount(), 0);
    EXPECT_EQ(currentID(service), QStringLiteral("HOMEPAGE"));
    EXPECT_EQ(r->GetResFrame()->dxNavBar1->ActiveGroupIndex(), 0);

    // A target no item has is passed over; the commands still run.
    run(service, QStringLiteral("BrsOpenView"), QStringLiteral("BOARDS"));
    service->FocusItemByID(QStringLiteral("B"));
    // The resource is fetched again because r was taken before BOARDS was opened.
    PPDomainBrowserReqRes* boards = resourceOf(service);
    auto* b = qobject_cast<PPDomainBrowserReqRes_ViewItemGraphView*>(boards->GetCurItem());
    ASSERT_NE(b, nullptr);
    auto* lost = qobject_cast<PPImageButton*>(b->GetBoard()->GetItems()[0].get());
    QTest::mouseClick(lost->GetPicture(), Qt::LeftButton);
    // The unmatched target leaves B current, so the move to the home page after Idle can only come
    // from the posted command.
    EXPECT_EQ(currentID(service), QStringLiteral("B"));
    commands->Idle();
    EXPECT_EQ(currentID(service), QStringLiteral("HOMEPAGE"));
}
