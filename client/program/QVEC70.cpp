#include "client/program/QVEC70.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPOwned.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/base/shell/TPPUserInteraction.h"
#include "client/program/PPUpgrader.h"
#include "client/program/QVEC70Logging.h"
#include "client/program/TECMainForm.h"
#include "core/gui/QVUserInteraction.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QProcess>

#include <memory>
#include <typeinfo>

namespace {

// The program's windows from its start to its end: the main window, which may go before by its
// closing (it is destroyed on close), and the hidden tray window.
PPOwned<TPPMDIForm>& mainWindow() {
    static PPOwned<TPPMDIForm> window;
    return window;
}

std::unique_ptr<TECMainForm>& trayWindow() {
    static std::unique_ptr<TECMainForm> window;
    return window;
}

} // namespace

TPPApplication::TPPApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The main window alone ends the program: closing a dialog while it sits in the tray must not.
    setQuitOnLastWindowClosed(false);
}

bool TPPApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        TECMainForm::ReportError(e);
    } catch (...) {
        TECMainForm::ReportError(Exception(QString()));
    }
    return false;
}

bool StartProgram() {
    // The desktop's windows answer questions, unless another seam (a test's) is in place.
    static TPPUserInteraction desktop;
    if (typeid(QVUserInteraction::current()) == typeid(QVUserInteraction))
        QVUserInteraction::install(&desktop);
    // Qt's own buttons speak the client's language from the first message on.
    PPMarketplace::useQtTranslation(QString());
    ApplyAppTitleAndIcon();
    QApplication::setApplicationDisplayName(QStringLiteral("qv"));
    mainWindow().reset(new TPPMDIForm);
    TPPMDIForm* form = mainWindow().get();
    form->setAttribute(Qt::WA_DeleteOnClose);
    // The program ends even when the tray window's closing fails.
    QObject::connect(form, &QObject::destroyed, qApp, [] {
        PPRunUserAction([] {
            if (ECMainForm)
                ECMainForm->FormClose();
        });
        QCoreApplication::quit();
    });
    form->FormCreate();
    trayWindow() = std::make_unique<TECMainForm>();
    if (trayWindow()->FormCreate()) {
        form->show();
        // The login window had the keyboard; it goes to the main window, also where no window
        // manager hands it on.
        form->activateWindow();
        return true;
    }
    mainWindow().reset();
    trayWindow().reset();
    return false;
}

void EndProgram() {
    // The checked files go in place once the program's windows are gone; the new program starts
    // from an argument vector, never through a shell.
    if (ECMainForm && ECMainForm->RestartRequested && ECMainForm->Upgrader && ECMainForm->Upgrader->Apply())
        QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    trayWindow().reset();
    mainWindow().reset();
}
