// The main window's own behaviour: the saved font, the status line's panels, the exit request at
// the idle moment and the close that takes the marketplace with it.
#include "UserTestWorld.h"

#include "client/base/kernel/PPDomainAppSvr.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/shell/TPPMDIForm.h"

#include <QFont>
#include <QPointer>

TEST(TPPMDIForm, TheSavedFontComesBackAtTheNextStart) {
    TestProfile profile;
    TestMarketplace market;
    // The default font, read from a throwaway form, is the expected value where the stored text is
    // blank and must be ignored.
    const QFont original = TPPMDIForm().Style_Normal.Font;
    const struct {
        const char* stored; // null: saved by the window
        bool applied;
    } cases[] = {{"   ", false}, {"", false}, {nullptr, true}};
    for (const auto& c : cases) {
        QFont chosen(QStringLiteral("Noto Sans CJK SC"));
        chosen.setPointSize(17);
        {
            // The inner scope destroys the first window before the next one is built, so the font
            // can only travel through what was stored in the marketplace.
            TPPMDIForm form;
            Marketplace = &market;
            if (c.stored)
                market.SetLocalParam(QStringLiteral("default"), QStringLiteral("font"), QString::fromLatin1(c.stored));
            else
                form.setFont(chosen, true);
        }
        TPPMDIForm next;
        Marketplace = &market;
        next.recoverfont();
        EXPECT_EQ(next.Style_Normal.Font.pointSize(), c.applied ? 17 : original.pointSize()) << c.stored;
        EXPECT_EQ(next.Style_RequiredCol.Font, next.Style_Normal.Font);
    }
}

TEST(TPPMDIForm, StatusPanelsTakeTextsOnlyWhereShown) {
    TPPMDIForm form;
    // The rows share one form and build on each other. At progress 50 panel 1 refuses new text and
    // keeps the one from the first row, while panel 2 still accepts its own; at 100 panel 1 takes
    // text again.
    const struct {
        int progress;
        int panel;
        const char* text;
        const char* shown; // the panel's text afterwards
    } cases[] = {{0, 1, "空闲", "空闲"},
                 {50, 1, "被挡住", "空闲"},
                 {50, 2, "[admin]", "[admin]"},
                 {100, 1, "又显示", "又显示"},
                 {0, 3, "日期", "日期"}};
    for (const auto& c : cases) {
        form.ShowProgress(c.progress);
        form.ShowStatusMsg(c.panel, QString::fromUtf8(c.text));
        EXPECT_EQ(form.GetStatusText(c.panel), QString::fromUtf8(c.shown)) << c.text;
    }
    // Indexes 4 and -1 must be dropped without landing in some other panel, hence the sweep over
    // every panel.
    form.ShowStatusMsg(4, QStringLiteral("无"));
    form.ShowStatusMsg(-1, QStringLiteral("无"));
    for (int i = 0; i < TPPMDIForm::StatusPanelCount; ++i)
        EXPECT_NE(form.GetStatusText(i), QStringLiteral("无"));
}

TEST(TPPMDIForm, AnExitRequestClosesTheWindowWithItsMarketplace) {
    TestProfile profile;
    copyPresentationFiles(profile);
    TPPMDIForm form;
    // Allocated on the heap because closing the window deletes it; a local object would be
    // destroyed twice.
    auto* market = new TestMarketplace;
    ASSERT_EQ(market->Load(), 1);
    form.show();
    form.Timer1->start();
    form.ApplicationEvents1Idle();
    EXPECT_TRUE(form.isVisible()); // running: nothing happens
    // Run state 3 is what the idle handler takes as the exit request.
    market->GetPresentationMngr()->AppSvr->RunState = 3;
    // QPointer turns null when its object is destroyed, so the deletion can be checked without
    // touching freed memory.
    QPointer<TestMarketplace> watch(market);
    form.ApplicationEvents1Idle();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.Closing());
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(Marketplace, nullptr);
}
