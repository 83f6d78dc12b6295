/*
 * Runs the client's session from start to the opened main window. Load does the base loading,
 * applies the skin, asks for the login and prepares the main frame and the balloon queue;
 * OnAfterLogin opens the enterprise's sheet, executes its first command and then takes the splash
 * away. The splash and the balloon queue are owned here, while the global PPSplash merely points
 * to the splash and is cleared along with it. Balloon requests made before Load has built the
 * queue are dropped.
 */
#include "client/program/ECMarketplace.h"

#include "client/base/kernel/PPAttribute.h"
#include "client/base/kernel/PPDomainAppSvr.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/login/PPDomainRightSvr.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/base/shell/TPPSheet.h"
#include "client/program/PPBaloonItemTimer.h"
#include "client/program/PPSkins.h"
#include "client/program/QVEC70Logging.h"
#include "client/program/TAboutBox.h"
#include "client/program/TECMainForm.h"
#include "client/program/TPPSplash.h"
#include "core/base/PCException.h"
#include "core/base/PCXML.h"
#include "platform/QVText.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPointer>

#include <memory>

Q_LOGGING_CATEGORY(lcEC70, "qv.client.program", QtInfoMsg)

TPPSplash* PPSplash = nullptr;

namespace {

const QString kDefaultSkin = QStringLiteral("Office2007Black");

// Gives null both without a presentation manager and when its frame service is of another class,
// so callers have to test the result.
PPDomainMDIFrmSvr* frameService(PPMarketplace* market) {
    PPMetaDataMngrPP* pp = market->GetPresentationMngr();
    return pp ? qobject_cast<PPDomainMDIFrmSvr*>(pp->MDIFrmSvr) : nullptr;
}

} // namespace

ECMarketplace::ECMarketplace(TECMainForm* owner) : PPMarketplace(owner, QStringLiteral("PR")), mainForm_(owner) {
    PPSplash = nullptr;
}

ECMarketplace::~ECMarketplace() {
    // Both objects are released before the base class is torn down, and the global pointer is
    // cleared so that it does not outlive the splash.
    balloons_.reset();
    splash_.reset();
    PPSplash = nullptr;
}

void ECMarketplace::setTaskBarVisible(bool visible) {
    if (PPMDIForm) {
        if (visible) {
            PPMDIForm->showNormal();
            PPMDIForm->raise();
        } else {
            PPMDIForm->hide();
        }
    }
    PPMarketplace::setTaskBarVisible(visible);
}

void ECMarketplace::About() {
    TAboutBox box(nullptr);
    box.exec();
}

void ECMarketplace::ShowSplash() {
    if (!splash_) {
        // Built on the first call and reused while it exists; after CloseSplash has freed it, the
        // next call builds a new one.
        splash_ = std::make_unique<TPPSplash>(this);
        PPSplash = splash_.get();
    }
    splash_->show();
    // Lets the window paint now, as the loading that follows may keep the event loop waiting.
    QApplication::processEvents();
}

void ECMarketplace::CloseSplash() {
    if (!splash_ || !splash_->isVisible())
        return;
    splash_->close();
    // Cleared before the object is freed, so the global does not point to a deleted splash.
    PPSplash = nullptr;
    splash_.reset();
}

void ECMarketplace::ShortCutAction() {}

void ECMarketplace::SetSkinName(const QString& skinName) {
    // The name is remembered only when the skin was applied, so skinName_ keeps the last one that
    // worked.
    if (PPSkins::Apply(skinName))
        skinName_ = skinName;
}

void ECMarketplace::ShowTrayBalloon(const QString& title, const QString& text, int timeOutSeconds, int flags) {
    // The caller gives seconds and the tray icon takes milliseconds: 5 becomes 5000.
    if (mainForm_ && mainForm_->TrayIcon)
        mainForm_->TrayIcon->ShowBalloon(Translate(title, QString()), Translate(text, QString()), timeOutSeconds * 1000,
                                         flags);
}

void ECMarketplace::PostBalloonMessage(const QString& eri, const QString& commands, const QString& ids,
                                       const QString& title, const QString& text, int flags, int timeOutSeconds,
                                       const QString& focusId) {
    if (balloons_)
        balloons_->ShowBalloon(eri, commands, ids, title, text, flags, timeOutSeconds, focusId);
}

void ECMarketplace::SheetOpened(PPSheetHost*) {}

void ECMarketplace::OnAfterLogin(const QString& enterpriseCode) {
    QApplication::processEvents();
    // Declared outside the try block so that the handler can discard a sheet opened before a later
    // step failed.
    PPDomainSheetSvr* sheet = nullptr;
    try {
        PPMarketplace::OnAfterLogin(enterpriseCode);
        PPDomainMDIFrmSvr* frame = frameService(this);
        sheet = frame ? frame->OpenSheet(enterpriseCode) : nullptr;
        if (!sheet)
            throw PCException(3, enterpriseCode, QStringLiteral("ECMarketplace"), QStringLiteral("无法打开窗口"));
        PPMetaDataMngrCOMP* manager = GetMetaDataMngrCOMP(enterpriseCode);
        if (!manager)
            throw PCException(3, enterpriseCode, QStringLiteral("ECMarketplace"), QStringLiteral("无法打开窗口"));
        const PCXML commands(manager->getLoginFirstCommand());
        ExeGlobleCommand(sheet, commands.DocumentElement(), nullptr);
    } catch (...) {
        // The sheet goes before the login closes the enterprise's manager.
        if (sheet)
            PPDomainMDIFrmSvr::DiscardSheet(sheet, sheet->GetWindow());
        throw;
    }
    // Reached only when everything above succeeded; after a failure the exception goes on to the
    // caller and the splash is left as it is.
    CloseSplash();
    if (mainForm_) {
        if (mainForm_->TrayIcon)
            mainForm_->TrayIcon->show();
        mainForm_->TranslateMenu();
    }
}

int ECMarketplace::Load() {
    const int loaded = PPMarketplace::Load();
    if (loaded < 0)
        return loaded;
    const QString skin = GetLocalParam(QStringLiteral("default"), QStringLiteral("skinname"));
    if (PPMDIForm)
        PPMDIForm->recoverfont();
    // A missing or blank local setting selects the default skin.
    SetSkinName(qv::trimStr(skin).isEmpty() ? kDefaultSkin : skin);
    auto* rights = qobject_cast<PPDomainRightSvr*>(presentationMngr_->RightSvr);
    // Without a rights service the answer is -1 and is treated like a refused login: anything
    // below 1 closes the splash and is returned before the frame is prepared.
    const int answer = rights ? rights->Login() : -1;
    if (answer < 1) {
        CloseSplash();
        return answer;
    }
    PPDomainAppSvr* app = presentationMngr_->AppSvr;
    // RunState is 1 while the main frame is prepared and becomes 2 after the pending events have
    // been handled.
    if (app)
        app->RunState = 1;
    if (PPDomainMDIFrmSvr* frame = frameService(this))
        frame->PrepareMDIFrm();
    QApplication::processEvents();
    if (app)
        app->RunState = 2;
    // The old queue unregisters from the marketplace timer before the new one registers.
    balloons_.reset();
    balloons_ = std::make_unique<PPBaloonItemTimer>();
    if (mainForm_ && mainForm_->TrayIcon) {
        // The tray icon may outlive the queue: a click after that does nothing.
        const QPointer<PPBaloonItemTimer> queue(balloons_.get());
        mainForm_->TrayIcon->OnBalloonClick = [queue](QObject* sender) {
            if (queue)
                queue->BalloonClicked(sender);
        };
    }
    return answer;
}

void ECMarketplace::UnLoad() {}

PPAttribute* ECMarketplace::CreateAtt(PPEntity* entity, const QString& eri, const QString& className, void* param) {
    // Both names are trimmed and put in upper case before the base sees them, so the spelling in a
    // definition does not matter.
    const QString e = qv::upTrim(eri);
    const QString name = qv::upTrim(className);
    try {
        // Every library registers its classes under the names the definitions give them, some
        // under several (PPClassRegistration); the base makes them from its registry.
        return PPMarketplace::CreateAtt(entity, e, name, param);
    } catch (Exception& error) {
        LogException(error);
        ShowSysMessage(error);
    } catch (const std::exception& error) {
        Exception shown(qv::messageOf(error));
        LogException(shown);
        ShowSysMessage(shown);
    }
    // Reached only after one of the handlers above; a null returned by the base without an
    // exception leaves earlier, without this warning. Callers must expect null in both cases.
    qvWarning(lcEC70, QStringLiteral("no client object of class ") + name + QStringLiteral(" for ") + e);
    return nullptr;
}
