// Switching the active page 1,000 times between two pages of 300 commands each through the menu
// service (hide one page's menu, show the other's, idle refresh of the main window's file menu
// and toolbar), timed (manual time) beside clearing a QMenu and a QToolBar and adding the same
// page's 300 actions to each directly, in the same run. The counter "ratio" is service time /
// direct time (aim: 3 or less).
#include "BenchClientMarketplace.h"
#include "BenchWidgetApplication.h"

#include "client/base/kernel/PPDomainMenuAndToolBarIReq.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/PPService.h"
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/base/shell/TPPMDIForm.h"
#include "platform/QVText.h"
#include "samples/SampleInstallation.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>

#include <benchmark/benchmark.h>

namespace {

// Two pages of 300 commands, each in one file-menu group and one toolbar group.
QString pages() {
    QString xml = QStringLiteral("<ENTITY CODE=\"TST\">");
    for (const char* page : {"PA", "PB"}) {
        QString commands, items;
        for (int i = 0; i < 300; ++i) {
            commands +=
                QStringLiteral("<CMD CODE=\"C%1\" VERB=\"V%1\" NAME=\"%2 %1\"/>").arg(i).arg(QLatin1String(page));
            items += QStringLiteral("<ITEM COMMAND=\"C%1\"/>").arg(i);
        }
        xml += QStringLiteral("<ATTRIBUTE CODE=\"%1\" PROGID=\"PPDomainMenuAndToolBarReqLMC\"><COMMANDS>%2</COMMANDS>"
                              "<ACTIONS><ACTION CODE=\"DEFAULT\"><MENU><GROUP INDEX=\"1\">%3</GROUP></MENU>"
                              "<TOOLBAR><GROUP>%3</GROUP></TOOLBAR></ACTION></ACTIONS></ATTRIBUTE>")
                   .arg(QLatin1String(page), commands, items);
    }
    return xml + QStringLiteral("</ENTITY>");
}

void BM_SwitchPages300Commands(benchmark::State& state) {
    benchWidgetApplication();

    // The presentation files in a throw-away installation folder.
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("QV_HOME");
    qputenv("QV_HOME", home.path().toLocal8Bit());
    // The sample's presentation files, in the client's code page as the program finds them.
    SampleInstallation::writePresentationFiles(home.path() + QLatin1Char('/'));
    auto write = [&](const QString& file, const QString& text) {
        QFile out(home.path() + QStringLiteral("/XML/") + file);
        if (out.open(QIODevice::WriteOnly))
            out.write(qv::toGB(text));
    };
    write(QStringLiteral("_PP_TST.xml"), pages());
    {
        TPPMDIForm form;
        BenchClientMarketplace market{QStringLiteral("PR"), true};
        if (market.Load() != 1) {
            state.SkipWithError("presentation not loaded");
            return;
        }
        PPEntity* entity = market.GetPresentationMngr()->GetEntity(QStringLiteral("TST"));
        PPService page(entity, QStringLiteral("PAGE"), nullptr);
        PPDomainMenuAndToolBarSvr menus(entity, QStringLiteral("MTB"));
        const QString eris[2] = {QStringLiteral("_PP.TST.PA"), QStringLiteral("_PP.TST.PB")};
        // Both loaded once, as after the first visit of each page.
        for (const QString& eri : eris) {
            menus.ShowMenuAndToolBar(eri, QStringLiteral("DEFAULT"), &page, &page, 1000);
            menus.Idle();
            menus.HideMenuAndToolBar(eri, QStringLiteral("DEFAULT"), &page, &page);
        }
        QList<QAction*> actions[2];
        for (int p = 0; p < 2; ++p) {
            PPDomainMenuAndToolBarIReq* r = menus.GetMTBRequirement(eris[p], QStringLiteral("DEFAULT"));
            for (PPCommand* c : r->ActionList)
                actions[p] << c;
        }
        QMenu menu;
        QToolBar bar;

        double serviceTotal = 0, directTotal = 0;
        int active = 0;
        for (auto _ : state) {
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < 1000; ++i) {
                menus.BeginUpdate();
                menus.HideMenuAndToolBar(eris[active], QStringLiteral("DEFAULT"), &page, &page);
                active = 1 - active;
                menus.ShowMenuAndToolBar(eris[active], QStringLiteral("DEFAULT"), &page, &page, 1000);
                menus.EndUpdate();
                menus.Idle();
                // What a turn of the event loop does between two switches: layouts, and the toolbar's
                // buttons of removed actions go.
                QCoreApplication::sendPostedEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            const double s = double(t.nsecsElapsed()) / 1e9;
            state.SetIterationTime(s);
            serviceTotal += s;
            t.restart();
            for (int i = 0; i < 1000; ++i) {
                menu.clear();
                bar.clear();
                const QList<QAction*>& list = actions[i % 2];
                menu.addActions(list);
                bar.addActions(list);
                QCoreApplication::sendPostedEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            directTotal += double(t.nsecsElapsed()) / 1e9;
        }
        state.counters["direct_ms"] = directTotal * 1e3 / double(state.iterations());
        state.counters["ratio"] = serviceTotal / directTotal;
    }
    Marketplace = nullptr;
    qputenv("QV_HOME", oldHome);
}

} // namespace

BENCHMARK(BM_SwitchPages300Commands)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
