/*
 * Keeps the registry of metadata managers by normalised code and answers ERI lookups by finding
 * the manager first and then asking it for the entity. Load creates and registers the presentation
 * manager; OnAfterLogin then refreshes the window and connects its timer, whose ticks reach the
 * registered listeners through a guard against re-entry. Settings are read from and written to one
 * XML file in the user's folder. PPRunUserAction is the barrier where errors of user actions and
 * timer ticks are logged and shown.
 */
#include "client/base/kernel/PPMarketplace.h"

#include "client/base/kernel/PPAttribute.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPFrame.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/PPServerLink.h"
#include "client/base/kernel/PPTimerListener.h"
#include "client/base/kernel/QVECLogging.h"
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"
#include "core/gui/QVUserInteraction.h"
#include "core/tools/PCTools.h"
#include "platform/QVSettings.h"
#include "platform/QVText.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include <memory>

Q_LOGGING_CATEGORY(lcECBase, "qv.client.base", QtInfoMsg)

PPMarketplace* Marketplace = nullptr;
std::atomic<int> PPMarketplace::serialNumber_{0};

namespace {

const QString kClassName = QStringLiteral("PPMarketplace");

QString sectionElement(const QString& section) {
    // "grid.main" becomes "ERIGRID_MAIN". The prefix keeps a section that starts with a digit
    // valid as an XML element name; "A.B" and "A_B" share one element.
    return QStringLiteral("ERI") + qv::upTrim(section).replace(QLatin1Char('.'), QLatin1Char('_'));
}

} // namespace

PPMarketplace::PPMarketplace(QObject* owner, const QString&)
    : PCObject(owner, QStringLiteral("MARKETPLACE")), managers_(std::make_unique<PCStringList>()),
      errorLog_(std::make_unique<PCStringList>()), copyValues_(std::make_unique<PCValueList>()),
      timerListeners_(std::make_unique<PCSet<PPTimerListener>>(false)), language_(QStringLiteral("cn")) {
    userPath_ = QVSettings::userProfileFolder() + QStringLiteral("/Quorvane/");
    if (!QDir().mkpath(userPath_))
        PCException::raise(kClassName, userPath_, QStringLiteral("无法创建用户文件路径") + userPath_);
    settingsFile_ = userPath_ + QStringLiteral("SET.XML");
    // Reads through settingsFile_, so it must come after that path is set. Without a settings file
    // the answer is empty and the flag becomes false.
    hideWinWhenMinimize_ =
        GetLocalParam(QStringLiteral("default"), QStringLiteral("hidewinwhenminimize")) == QLatin1String("TRUE");
}

PPMarketplace::~PPMarketplace() {
    // Cleared before the base class destroys the child managers, so code running in their
    // destructors finds null instead of a half-destroyed marketplace.
    if (Marketplace == this)
        Marketplace = nullptr;
}

// ---- virtual operations ----

void PPMarketplace::setTaskBarVisible(bool visible) {
    taskBarVisible_ = visible;
}

void PPMarketplace::InitialLang() {}

void PPMarketplace::About() {}

void PPMarketplace::SheetOpened(PPSheetHost*) {}

void PPMarketplace::OnAfterLogin(const QString& enterpriseCode) {
    if (presentationMngr_)
        presentationMngr_->OnAfterLogin(enterpriseCode);
    // The status line shows who is logged in where.
    if (PPMetaDataMngrCOMP* manager = GetMetaDataMngrCOMP(enterpriseCode))
        manager->CheckValid();
    PPFrame* frame = PPFrame::current();
    if (frame)
        frame->LanguageChanged();
    ready_ = true;
    if (frame) {
        // This runs after each login, and without the unique connection a second login would make
        // every tick arrive twice.
        connect(frame->GetMarketTimer(), &QTimer::timeout, this, &PPMarketplace::timer2Tick, Qt::UniqueConnection);
        frame->GetMarketTimer()->stop();
    }
}

int PPMarketplace::Load() {
    // Ours until the registry holds it.
    std::unique_ptr<PPMetaDataMngrPP> made;
    try {
        ShowSplash();
        made = std::make_unique<PPMetaDataMngrPP>(this);
        // Set before the manager's own Load, so GetPresentationMngr already answers while that
        // runs; the handler below takes it back on failure.
        presentationMngr_ = made.get();
        presentationMngr_->Load();
        RegisterMDM(presentationMngr_);
        // Released only after registration: if RegisterMDM refuses a duplicate code, made still
        // owns the manager and the handler destroys it.
        made.release();
        return 1;
    } catch (const std::exception& e) {
        // An unregistered manager would shadow a later load: it goes now.
        if (made && managers_->IndexOfObject(made.get()) < 0) {
            presentationMngr_ = nullptr;
            made.reset();
        } else {
            // Either nothing was made yet, or the registry already lists the manager and
            // destroying it would leave a dangling entry.
            made.release();
        }
        MessageBoxA(qv::messageOf(e), 0);
        UnLoad();
        return -1;
    }
}

void PPMarketplace::UnLoad() {}

// ---- registry ----

void PPMarketplace::RegisterMDM(PPMetaDataMngr* manager) {
    // Stored trimmed and in upper case because the lookups normalise their codes the same way
    // before searching.
    const QString code = qv::upTrim(manager->ObjectNo);
    if (managers_->IndexOf(code) >= 0)
        PCException::raise(kClassName, code, QStringLiteral("不能重复注册MetaDataMngr"));
    managers_->AddObject(code, manager);
    forgetDictionaries(nullptr);
}

void PPMarketplace::CloseMDM(PPMetaDataMngr* manager) {
    const int i = managers_->IndexOfObject(manager);
    if (i < 0)
        return;
    // Taken out of the registry before UnLoad, so lookups made during unloading no longer find it.
    managers_->Delete(i);
    // The cache is keyed by manager address, which a later manager could reuse once this one is
    // destroyed.
    forgetDictionaries(nullptr);
    if (manager == presentationMngr_)
        presentationMngr_ = nullptr;
    std::unique_ptr<PPMetaDataMngr> closing(manager); // destroyed also when UnLoad raises
    manager->UnLoad();
}

PPMetaDataMngr* PPMarketplace::GetMetaDataMngr(const QString& codeOrERI) const {
    QString code = qv::upTrim(codeOrERI);
    // "M1.ORDER.AMOUNT" is searched as "M1".
    if (code.contains(QLatin1Char('.')))
        code = PCTools::ERIMDMCode(code);
    return managers_->ObjectOf<PPMetaDataMngr>(code);
}

PPMetaDataMngrCOMP* PPMarketplace::GetMetaDataMngrCOMP(const QString& codeOrERI) const {
    // A registered manager of another class answers null, just like an unknown code.
    return qobject_cast<PPMetaDataMngrCOMP*>(GetMetaDataMngr(codeOrERI));
}

int PPMarketplace::GetMetaDataMngrCount() const {
    return managers_->Count();
}

PPEntity* PPMarketplace::GetEntityByERI(const QString& eri) const {
    const QString e = qv::upTrim(eri);
    QString mdm, entity, att;
    PCTools::GetPartOfERI(e, mdm, entity, att);
    PPMetaDataMngr* manager = managers_->ObjectOf<PPMetaDataMngr>(mdm);
    if (!manager)
        PCException::raise(kClassName, e, QStringLiteral("错误ERI，实体不存在") + e);
    return manager->GetEntity(entity);
}

PCAttributeDef* PPMarketplace::GetAttDefByERI(const QString& eri) const {
    return GetEntityByERI(eri)->GetAttDefByCode(eri);
}

bool PPMarketplace::AttDefExists(const QString& eri) const {
    return PPServerLink::of(PCTools::ERIMDMCode(eri)).AttDefExists(eri);
}

// ---- flags, settings and counters ----

void PPMarketplace::setHideWinWhenMinimize(bool hide) {
    // The flag changes before the file is written, so it holds for this run even when saving
    // raises.
    hideWinWhenMinimize_ = hide;
    SetLocalParam(QStringLiteral("default"), QStringLiteral("hidewinwhenminimize"),
                  hide ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

int PPMarketplace::GetSerialNumber() {
    return ++serialNumber_;
}

void PPMarketplace::SetLocalParam(const QString& section, const QString& key, const QString& value) {
    // The empty root serves the first save; otherwise the existing file replaces it, so the other
    // sections and keys survive the rewrite.
    PCXML doc(QStringLiteral("<SET/>"));
    if (QFileInfo::exists(settingsFile_))
        doc.LoadFromFile(settingsFile_);
    const XMLNode root = doc.DocumentElement();
    const QString sectionName = sectionElement(section);
    XMLNode sectionNode = root.FindNode(sectionName);
    if (!sectionNode)
        sectionNode = root.AddChild(sectionName);
    const QString keyName = qv::upTrim(key);
    XMLNode keyNode = sectionNode.FindNode(keyName);
    if (!keyNode)
        keyNode = sectionNode.AddChild(keyName);
    keyNode.SetText(value);
    // Written aside and renamed into place, so a failed write never leaves half a file.
    QSaveFile file(settingsFile_);
    const QByteArray bytes = qv::toGB(doc.documentText());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        PCException::raise(kClassName, settingsFile_,
                           QStringLiteral("无法写入文件") + settingsFile_ + QStringLiteral(":") + file.errorString());
}

// A missing file, section or key and a stored empty value all answer an empty string, so callers
// cannot tell them apart.
QString PPMarketplace::GetLocalParam(const QString& section, const QString& key) const {
    if (!QFileInfo::exists(settingsFile_))
        return QString();
    PCXML doc;
    doc.LoadFromFile(settingsFile_);
    const XMLNode sectionNode = doc.DocumentElement().FindNode(sectionElement(section));
    if (!sectionNode)
        return QString();
    const XMLNode keyNode = sectionNode.FindNode(qv::upTrim(key));
    return keyNode ? keyNode.Text() : QString();
}

// ---- timer listeners ----

void PPMarketplace::switchTimer(bool on) {
    PPFrame* frame = PPFrame::current();
    if (!frame)
        return;
    if (on)
        frame->GetMarketTimer()->start();
    else
        frame->GetMarketTimer()->stop();
}

void PPMarketplace::RegTimerListener(PPTimerListener* listener) {
    timerListeners_->Add(listener->GetObjectIDStr(), listener);
    // Starting a QTimer that already runs restarts its interval, so a registration delays the next
    // tick for the listeners already there.
    switchTimer(true);
}

void PPMarketplace::UnRegTimerListener(PPTimerListener* listener) {
    const int i = timerListeners_->IndexOfObject(listener);
    if (i < 0)
        PCException::raise(kClassName, listener->GetObjectIDStr(), QStringLiteral("没有发现指定的对象"));
    timerListeners_->Delete(i);
    // The timer stops with the last listener, so an idle client gets no ticks.
    if (timerListeners_->Count() == 0)
        switchTimer(false);
}

bool PPMarketplace::HasTimerListener(PPTimerListener* listener) const {
    return timerListeners_->IndexOfObject(listener) >= 0;
}

int PPMarketplace::GetTimerListenerCount() const {
    return timerListeners_->Count();
}

void PPMarketplace::timer2Tick() {
    // A listener's error is shown; the listeners run again at the next tick.
    QObject* timer = sender();
    PPRunUserAction([this, timer] { Timer2Timer(timer); });
}

void PPMarketplace::Timer2Timer(QObject*) {
    // A handler that runs an event loop, for instance in a modal window, can let another tick in
    // before this dispatch has ended.
    if (timerGuard_)
        return;
    timerGuard_ = true;
    // Resets the guard also when a handler raises; otherwise every later tick would return at
    // once.
    struct Release {
        bool& guard;
        ~Release() { guard = false; }
    } release{timerGuard_};
    // The count is read again on each pass because a handler may register or unregister listeners
    // during the walk.
    for (int i = 0; i < timerListeners_->Count(); ++i) {
        PPTimerListener* listener = timerListeners_->Items(i);
        if (listener->Enabled && listener->isTimeOut())
            listener->OnTimer(listener);
    }
}

namespace {

void showUserError(Exception& error) {
    if (Marketplace) {
        // Logged first, because ShowSysMessage translates the message in place and LogException
        // translates it itself; the other order would translate it twice.
        Marketplace->LogException(error);
        Marketplace->ShowSysMessage(error);
    } else {
        QVUserInteraction::current().sysMessage(error.message());
    }
}

} // namespace

void PPRunUserAction(const std::function<void()>& action) {
    try {
        action();
    } catch (Exception& e) {
        showUserError(e);
    } catch (const std::exception& e) {
        // Other standard exceptions are wrapped, since showUserError needs an Exception whose
        // message can be changed.
        Exception shown(qv::messageOf(e));
        showUserError(shown);
    }
}
