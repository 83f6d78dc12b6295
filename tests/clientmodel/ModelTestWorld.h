#pragma once
// The sample enterprise QVDEMO served in this process with a user logged in, one sheet, and the
// model designer made by its class name and opened on the enterprise with "MdlOpen" of the
// sample's designer attribute.
#include "tests/client/DataSetTestWorld.h"

#include "appserver/db/ASQuery.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPSheet.h"
#include "client/model/designer/PPDomainModelItem.h"
#include "client/model/designer/PPDomainModelSvr.h"
#include "client/model/designer/TPPFormEntityMngr.h"
#include "client/model/designer/TPPFrameDomainModel.h"
#include "client/model/designer/TPPFrameDomainModelViewItemMemo.h"
#include "core/base/PCXML.h"
#include "samples/SampleInstallation.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

const QString kDesigner = QStringLiteral("QVDEMO.ENTERPRISE.DESIGNER");

class ModelWorld : public DataSetWorld {
protected:
    void SetUp() override {
        start(engine);
        if (IsSkipped())
            return;
        prepare();
        ASSERT_NE(login(user(), password()), nullptr);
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
    // The database engine of the sample, set before SetUp.
    TestEngine engine = TestEngine::SQLite;
    // Statements of the test before the login.
    virtual void prepare() {}
    virtual const char* user() const { return "admin"; }
    virtual const char* password() const { return "admin"; }
    void versioning(bool on) {
        exec(QStringLiteral("update s_attribute set attributedef = '<ATTRIBUTE TYPE=\"PS\" PROGID=\"\"><VERSIONING "
                            "STATUS=\"%1\"/></ATTRIBUTE>' where attributeid = 9")
                 .arg(on ? "TRUE" : "FALSE"));
    }

    // A designer on the sheet, which destroys it, with the model open.
    PPDomainModelSvr* opened() {
        PPClassMaker maker = PPClassRegistry::find(QStringLiteral("PPDomainModelSvr"));
        PPEntity* service = market.GetEntityByERI(QStringLiteral("_PP.MDL.SVRMDL"));
        auto* made = maker ? qobject_cast<PPDomainModelSvr*>(
                                 maker(service, QStringLiteral("SVRMDL"), static_cast<PPSheetHost*>(sheet.get())))
                           : nullptr;
        if (made)
            run(made, QStringLiteral("MdlOpen"));
        return made;
    }
    static void run(PPService* service, const QString& verb) {
        PPCommand command(kDesigner, QStringLiteral("DEFAULT"), verb);
        PPDataPack packet(dptCommand);
        service->DoCommand(&command, &packet);
    }
    static bool enabled(PPService* service, const QString& verb) {
        PPCommand command(kDesigner, QStringLiteral("DEFAULT"), verb);
        service->UpdCommand(&command);
        return command.EnabledState;
    }
    // The child of the item whose code is given, or null.
    static PPDomainModelItem* child(PPDomainModelItem* item, const QString& code) {
        for (int i = 0; item && i < item->SubItemCount(); ++i)
            if (item->SubItem(i)->GetCode() == code)
                return item->SubItem(i);
        return nullptr;
    }
    // The node expanded as the user does it.
    static void expand(PPDomainModelItem* item) { item->Node->setExpanded(true); }
    static QPlainTextEdit* memo(PPDomainModelSvr* svr) {
        for (auto* page : svr->Frame->Panel1->findChildren<TPPFrameDomainModelViewItemMemo*>())
            if (page->isVisibleTo(svr->Frame.get()))
                return page->Memo1;
        return nullptr;
    }
    static QStringList tabs(PPDomainModelSvr* svr) {
        QStringList out;
        for (int i = 0; i < svr->Frame->TabSet1->count(); ++i)
            out << svr->Frame->TabSet1->tabText(i);
        return out;
    }
    // The wizard's window closed when it shows; the times it showed are counted.
    void closeWizards() {
        auto* timer = new QTimer(window.get());
        QObject::connect(timer, &QTimer::timeout, [this] {
            if (auto* wizard = qobject_cast<TPPFormEntityMngr*>(QApplication::activeModalWidget())) {
                ++wizards;
                wizard->reject();
            }
        });
        timer->start(10);
    }
    QString one(const QString& sql) {
        ASDBConnection db(nullptr, constr_, 0, 0);
        ASQuery q(&db);
        q.SQL = sql;
        q.Open();
        return q.Eof() ? QStringLiteral("<none>") : q.AsString(0);
    }

    int wizards = 0;
    PPEntity* enterprise = nullptr;
    std::unique_ptr<TPPSheet> window;
    std::unique_ptr<PPDomainSheetSvr> sheet;
};
