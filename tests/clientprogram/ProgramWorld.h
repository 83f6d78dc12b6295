#pragma once
// A test installation of the program: the sample enterprise QVDEMO on SQLite in this process, a
// deploy file with SYSTEM flags, KEYS and an UPGRADE address, the sample's client files.
#include "UserTestWorld.h"

#include "appserver/market/ASMarketplace.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPService.h"
#include "client/base/login/TPPLogin.h"
#include "client/program/ECMarketplace.h"
#include "client/program/QVEC70.h"
#include "client/program/TPPSplash.h"
#include "samples/SampleInstallation.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <functional>

// Works each modal window of class T as it comes, until stopped (the window is given; answer
// false to stop).
template <typename T> class ModalDriver {
public:
    explicit ModalDriver(std::function<bool(T*)> act) : act_(std::move(act)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
            if (window && window != last_) {
                last_ = window;
                if (!act_(window))
                    timer_.stop();
            }
        });
        timer_.start();
    }

private:
    std::function<bool(T*)> act_;
    QTimer timer_;
    T* last_ = nullptr;
};

class ProgramWorld : public ::testing::Test {
protected:
    static inline const QString kDeployExtra =
        QStringLiteral("<SYSTEM APPNAME='青岚企业管理' APPICON='app.png' MENU=' false ' TOOLBAR='FALSE' "
                       "SMALLICON='TRUE' COLORREADONLY='clYellow' COLORREQUIRE='$00E0E0FF' COLORNORMAL=' '/>"
                       "<KEYS ATTENDEEOPEN='Ctrl+F2' ATTENDEECLOSE='Esc' EMPTY=' '/>");

    void SetUp() override {
        profile.writeSampleEnterprise();
        // The administrator's login opens only the start view here: the period closing that the
        // sample's first commands also open is the journey's to walk, and would hold every other
        // test at its modal dialog.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("programworld"));
            db.setDatabaseName(profile.home() + QStringLiteral("demo.db"));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("update s_employee set longinfirstcommand = '<COMMANDS><CMD "
                                              "VERB=\"BrsOpenView\" PARAM=\"\" DOMAIN=\".ENTERPRISE.VIEW\" "
                                              "ACTION=\"\"/></COMMANDS>' where employeeid = 1")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("programworld"));
        QString deploy = TestProfile::readFile(profile.home() + QStringLiteral("SET/QV.XML"));
        deploy.replace(QStringLiteral("</ENTERPRISES>"), deployExtra() + QStringLiteral("</ENTERPRISES>"));
        // Written in the client's code page, as the declaration says.
        profile.writeHomeFile(QStringLiteral("SET/QV.XML"),
                              QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>") + deploy);
        // The sample's client files as the set-up installs them.
        SampleInstallation::writeClientFiles(profile.home(), true);
    }
    void TearDown() override {
        EndProgram();
        FreeMarketplace();
    }
    virtual QString deployExtra() const { return kDeployExtra; }

    // Logs in as the user when the login window comes (and notes whether the splash showed then).
    void scriptLogin(const QString& user, const QString& password, bool cancel = false) {
        login_ = std::make_unique<ModalDriver<TPPLogin>>([=, this](TPPLogin* window) {
            splashDuringLogin = PPSplash && PPSplash->isVisible();
            titleDuringLogin = QApplication::applicationDisplayName();
            ++loginWindows;
            if (cancel) {
                window->btCancel->click();
                return false;
            }
            window->EnterpriseCode->setCurrentText(QStringLiteral("QVDEMO"));
            window->UserCode->setCurrentText(user);
            window->UserPass->setText(password);
            window->btLogin->click();
            // A failed login leaves the window open with the error shown: the user gives up.
            if (window->isVisible()) {
                ++failedLogins;
                window->btCancel->click();
            }
            return false;
        });
    }

    TestProfile profile;
    ScriptedUserInstalled user;
    std::unique_ptr<ModalDriver<TPPLogin>> login_;
    bool splashDuringLogin = false;
    QString titleDuringLogin;
    int loginWindows = 0;
    int failedLogins = 0;
};
