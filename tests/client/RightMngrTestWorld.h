#pragma once
// The rights manager over the sample enterprise QVDEMO served in this process: a login (the
// administrator unless the test logs in as another user) and windows of the enterprise.
#include "DataSetTestWorld.h"

#include "client/base/rights/TPPRightMngr.h"

#include <QDir>
#include <QTabWidget>

class RightMngrWorld : public DataSetWorld {
protected:
    // The window as the frame opens it: made, then FormCreate (which may find it unusable).
    std::unique_ptr<TPPRightMngr> openWindow() {
        auto window = std::make_unique<TPPRightMngr>(nullptr, QStringLiteral("QVDEMO"));
        window->FormCreate();
        return window;
    }
    // A picture of the window showing the tab, for a reviewer.
    static void shoot(TPPRightMngr& window, QWidget* tab, const QString& picture) {
        window.cxPageControl1->setCurrentWidget(tab);
        window.show();
        QDir().mkpath(QStringLiteral("screenshots"));
        EXPECT_TRUE(window.grab().save(QStringLiteral("screenshots/") + picture));
    }
};
