#pragma once
// The sample enterprise QVDEMO served in this process with the administrator logged in, one
// sheet, and the sample's start view (QVDEMO.ENTERPRISE.VIEW, action DEFAULT) beside test views
// of their own actions on the same attribute; the browser service is made by its class name.
#include "tests/client/DataSetTestWorld.h"

#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPSheet.h"
#include "client/browse/browser/PPDomainBrowserReqRes.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItem.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemRoot.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemTreeView.h"
#include "client/browse/browser/PPDomainBrowserSvr.h"
#include "client/browse/browser/PPNavBar.h"
#include "client/browse/browser/TPPFrameDomainBrowserRes.h"
#include "samples/SampleInstallation.h"

#include <QTabWidget>

#include <utility>
#include <vector>

const QString kView = QStringLiteral("QVDEMO.ENTERPRISE.VIEW");

class BrowserWorld : public DataSetWorld {
protected:
    void SetUp() override {
        DataSetWorld::SetUp();
        if (IsSkipped())
            return;
        SampleInstallation::writePictures(profile.home(), true);
        int id = 900;
        for (const auto& [code, body] : views()) {
            exec(QStringLiteral("insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionright, "
                                "estatus) values (%1, 48, '%2', '%2', '<ACTION RIGHT=\"TRUE\">%3</ACTION>', '1', 1)")
                     .arg(id)
                     .arg(code, body));
            exec(QStringLiteral("insert into s_roleaction (roleid, actionid) values (1, %1)").arg(id));
            ++id;
        }
        prepare();
        ASSERT_NE(login("admin", "admin"), nullptr);
        enterprise = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))->GetEntity(QStringLiteral("ENTERPRISE"));
        window = std::make_unique<TPPSheet>();
        window->resize(1000, 700);
        sheet = std::make_unique<PPDomainSheetSvr>(enterprise, QStringLiteral("SHEET"), window.get());
        sheet->MetaDataMngr = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"));
    }
    void TearDown() override {
        sheet.reset();
        window.reset();
        DataSetWorld::TearDown();
    }
    // The test views, (action code, view text), added to the enterprise view and granted to the
    // administrator's role.
    virtual std::vector<std::pair<QString, QString>> views() const { return {}; }
    // Statements of the test before the login.
    virtual void prepare() {}

    // A browser service on the sheet, which destroys it.
    PPDomainBrowserSvr* make() {
        PPClassMaker maker = PPClassRegistry::find(QStringLiteral("PPDomainBrowserSvr"));
        PPEntity* browse = market.GetEntityByERI(QStringLiteral("_PP.BWR.SVRBWR"));
        return maker ? qobject_cast<PPDomainBrowserSvr*>(
                           maker(browse, QStringLiteral("SVRBWR"), static_cast<PPSheetHost*>(sheet.get())))
                     : nullptr;
    }
    static void run(PPService* service, const QString& verb, const QString& action = QStringLiteral("DEFAULT"),
                    const QString& eri = kView) {
        PPCommand command(eri, action, verb);
        PPDataPack packet(dptCommand);
        service->DoCommand(&command, &packet);
    }
    static bool enabled(PPService* service, const QString& verb) {
        PPCommand command(kView, QStringLiteral("DEFAULT"), verb);
        service->UpdCommand(&command);
        return command.EnabledState;
    }
    // The service with the view of the action open.
    PPDomainBrowserSvr* opened(const QString& action = QStringLiteral("DEFAULT")) {
        PPDomainBrowserSvr* service = make();
        if (service)
            run(service, QStringLiteral("BrsOpenView"), action);
        return service;
    }
    static PPDomainBrowserReqRes* resourceOf(PPDomainBrowserSvr* service) {
        return qobject_cast<PPDomainBrowserReqRes*>(service->GetCurReq());
    }
    static QString currentID(PPDomainBrowserSvr* service) {
        PPDomainBrowserReqRes* r = resourceOf(service);
        return r && r->GetCurItem() ? r->GetCurItem()->GetID() : QStringLiteral("<none>");
    }
    static QStringList groups(PPDomainBrowserReqRes* r) {
        QStringList out;
        for (int i = 0; i < r->GetResFrame()->dxNavBar1->GroupCount(); ++i)
            out << r->GetResFrame()->dxNavBar1->Group(i)->Caption;
        return out;
    }
    // The nodes of a tree, depth first, indented by their level with "-"; "+" marks an expanded
    // node with children.
    static QStringList nodes(QTreeWidget* tree) {
        QStringList out;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            int level = 0;
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                ++level;
            out << QString(level, QLatin1Char('-')) + (*it)->text(0) +
                       ((*it)->childCount() > 0 && (*it)->isExpanded() ? "+" : "");
        }
        return out;
    }
    QString tabCaption(PPDomainBrowserSvr* service) const {
        return window->PageControl1->tabText(window->PageControl1->indexOf(service->GetTabSheet()));
    }

    PPEntity* enterprise = nullptr;
    std::unique_ptr<TPPSheet> window;
    std::unique_ptr<PPDomainSheetSvr> sheet;
};
