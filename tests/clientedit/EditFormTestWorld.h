#pragma once
// The sample's order form on a plain frame of its own service, in process on SQLite, with items
// of the test's own made by the form's requirement and placed on a host widget of the test.
#include "EditTestWorld.h"

#include "client/edit/form/LayoutItem.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "core/meta/PCAttributeDef.h"

class EditFormWorld : public EditWorld {
protected:
    void TearDown() override {
        items.clear();
        svr.reset();
        EditWorld::TearDown();
    }
    PCAttributeDef* editDef() { return order->GetAttDefByCode(QStringLiteral("EDIT")); }
    // The form under the action, shown at 900 x 700 and idled once.
    PPDomainEditSvr* open(const QString& action = QStringLiteral("DEFAULT")) {
        items.clear();
        svr.reset();
        svr = std::make_unique<PPDomainEditSvr>(order, QStringLiteral("EDITSVR"), nullptr);
        QWidget* host = svr->GetPlainFrame();
        host->setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
        host->resize(900, 700);
        svr->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), action);
        host->show();
        QCoreApplication::processEvents();
        svr->Idle();
        QCoreApplication::processEvents();
        return svr.get();
    }
    PPDomainEditReqMutiDouble* req() { return static_cast<PPDomainEditReqMutiDouble*>(svr->GetRequirement()); }
    // An item of the form's requirement made from a layout text; it lives until the form goes.
    template <typename T = LayoutItem> T* item(const QString& xml) {
        PCXML doc(xml);
        items.push_back(req()->CreateItem(req(), doc.DocumentElement()));
        return static_cast<T*>(items.back().get());
    }
    // The item placed on a host of the width and height, shown, and resized once.
    void place(LayoutItem* made, QWidget& host, int width, int height) {
        host.resize(width, height);
        made->SetParent(&host);
        host.show();
        QCoreApplication::processEvents();
        made->Resize();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<PPDomainEditSvr> svr;
    std::vector<std::unique_ptr<LayoutItem>> items;
};
