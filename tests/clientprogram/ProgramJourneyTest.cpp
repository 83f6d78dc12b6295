// One user's journey through the program's windows on the sample installation: with the embedded
// database served in this process, and as a client of a web host that the test starts.
#include "ProgramJourney.h"
#include "OrderAuditStub.h"

#include <gtest/gtest.h>

namespace {

// Walks the whole program journey under two deployments and requires the same ordered list of
// steps from both. Each test prepares its deployment first, then calls walk, which builds a
// journey, runs it and checks the steps it recorded. The journey is held by the fixture rather
// than by walk, so it lives on after the checks until a test or TearDown resets it. It has to go
// before FreeMarketplace is called, an order kept in both places.
class ProgramJourneyTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT in the test body returned early; journey may then still be null,
    // and reset does nothing.
    void TearDown() override {
        journey.reset();
        FreeMarketplace();
    }
    // Every step was taken and showed what the user expects; the pictures are in the build folder.
    void walk(const QString& deployment) {
        // The deployment goes into the second argument, so walk("db") passes "journey-db" and
        // walk("ws") passes "journey-ws", while both share "screenshots".
        journey =
            std::make_unique<ProgramJourney>(QStringLiteral("screenshots"), QStringLiteral("journey-") + deployment);
        journey->run();
        QStringList taken;
        for (const ProgramJourney::Step& step : journey->steps) {
            taken << step.name;
            // EXPECT rather than ASSERT keeps the loop going after a bad step, so one run reports
            // every failing step and taken is complete for the comparison below. Two failures "a"
            // and "b" in "order memo" print as "order memo: a; b", followed by the picture in
            // brackets.
            EXPECT_TRUE(step.failures.isEmpty())
                << step.name.toStdString() << ": " << step.failures.join(QStringLiteral("; ")).toStdString() << " ("
                << step.picture.toStdString() << ")";
        }
        // Equality covers names, number and order, so a journey that stops early fails here even
        // if each step it took was clean. A step added, renamed or moved in the journey needs the
        // same change here, and it applies to both deployments.
        EXPECT_EQ(taken, (QStringList{"login",
                                      "period closing",
                                      "main window",
                                      "browser page",
                                      "order list",
                                      "rights manager",
                                      "user lookup",
                                      "lookup columns",
                                      "rights manager closed",
                                      "closing from the menu",
                                      "model designer",
                                      "order list page",
                                      "order list layout",
                                      "order list audit",
                                      "order list entry",
                                      "order list groups",
                                      "order list preview",
                                      "order head panel",
                                      "order cards",
                                      "designer data set",
                                      "order find page",
                                      "designer items",
                                      "order posting",
                                      "browser report and messages",
                                      "order list template",
                                      "order invoice",
                                      "order memo",
                                      "order invoice printing",
                                      "order form",
                                      "order form lookup",
                                      "detail pane",
                                      "designer format files",
                                      "entity wizard",
                                      "order report page",
                                      "entity wizard lookups",
                                      "order form behaviours",
                                      "order form buttons",
                                      "order form print and broadcast",
                                      "order form copy and tree",
                                      "order fast entry",
                                      "order form lookup keys",
                                      "order form menu",
                                      "order line attachment",
                                      "entity wizard posting",
                                      "order delivery note",
                                      "order approval opinion",
                                      "order audit record",
                                      "catalogue editor",
                                      "salesman login",
                                      "salesman order list",
                                      "salesman order change",
                                      "salesman list shows the change",
                                      "order clerk new order",
                                      "order clerk history",
                                      "administrator back",
                                      "bookkeeper posting",
                                      "operation plan",
                                      "log off"}));
    }

    JourneyFolders folders;
    std::unique_ptr<ProgramJourney> journey;
};

} // namespace

TEST_F(ProgramJourneyTest, OnTheEmbeddedDatabase) {
    // An empty string means the set-up succeeded; other text ends the test before walk and is
    // printed as the reason.
    ASSERT_EQ(ProgramJourney::setUpInProcess(), QString());
    // The server has no audit service: the embedded database's journey brings one of its own.
    const ASServiceRegistration audit(QStringLiteral("ASTProcessSvr"), ASServiceFactoryOf<OrderAuditStub>());
    walk(QStringLiteral("db"));
}

TEST_F(ProgramJourneyTest, ThroughAWebHost) {
    // Declared before host, so it is destroyed after it and the folder outlasts the host object.
    QTemporaryDir hostHome;
    JourneyWebHost host;
    ASSERT_EQ(ProgramJourney::setUpThroughHost(hostHome.path() + QLatin1Char('/'), host), QString());
    walk(QStringLiteral("ws"));
    // The client side is taken down while the host is still running, and only then is the host
    // stopped. TearDown repeats the first two calls, so both must bear being run twice.
    journey.reset();
    FreeMarketplace();
    host.stop();
}
