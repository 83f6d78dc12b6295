#pragma once
// The client's central registry, one per process, reached through `Marketplace`: metadata
// managers by MDM code, entities and attribute definitions by ERI, the factory of client
// objects by class name, the start-up and after-login steps, the user's folder and settings
// file, the language and the translation of texts, and the timer listeners.
#include "core/base/PCObject.h"
#include "core/base/PCSet.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

class Exception;
class PCAttributeDef;
class PCStringList;
class PCValueList;
class PPBrowserFocus;
class PPDataPack;
class XMLNode;
class PPAttribute;
class PPEntity;
class PPMetaDataMngr;
class PPMetaDataMngrCOMP;
class PPMetaDataMngrPP;
class PPSheetHost;
class PPTimerListener;

class PPMarketplace : public PCObject {
    Q_OBJECT

public:
    // Creates the user folder ("Quorvane/" under the per-user folder) when missing: "无法创建用户
    // 文件路径" + folder when it cannot be made. The text is not used.
    PPMarketplace(QObject* owner, const QString& text);
    // The managers still registered go with the marketplace (they are its children).
    ~PPMarketplace() override;

    // ---- virtual operations ----
    virtual void setTaskBarVisible(bool visible);
    virtual void InitialLang();
    virtual void About();
    virtual void ShowSplash() = 0;
    virtual void CloseSplash() = 0;
    virtual void ShortCutAction() = 0;
    virtual void SetSkinName(const QString& skinName) = 0;
    virtual void ShowTrayBalloon(const QString& title, const QString& text, int timeOutSeconds, int flags) = 0;
    // Queues a tray balloon: (ERI and "~"-joined command verbs run on a click, record IDs of the
    // ERI, title, text, icon kind, seconds shown, ID of the browser item a click focuses when the
    // ERI is empty).
    virtual void PostBalloonMessage(const QString& eri, const QString& commands, const QString& ids,
                                    const QString& title, const QString& text, int flags, int timeOutSeconds,
                                    const QString& focusId) = 0;
    virtual void SheetOpened(PPSheetHost* sheet);
    virtual void OnAfterLogin(const QString& enterpriseCode);
    // 1 on success; -1 after the error was shown and UnLoad ran.
    virtual int Load();
    virtual void UnLoad();
    // Makes the client object of the class (compared trimmed, any case): (entity, ERI, class
    // name, parameter); PCException "错误ERI" + ERI (kind 3) for a class it does not know.
    virtual PPAttribute* CreateAtt(PPEntity* entity, const QString& eri, const QString& className, void* param);
    // A message box with the flags of the standard Windows one, through the user-interaction
    // seam; the text and the caption "系统信息" translated. The answer is the pressed button's
    // identifier (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No).
    virtual int MessageBoxA(const QString& text, int flags);
    // The modal pop-up browser of that size, centred on the desktop, at the address.
    virtual void showWebPage(const QString& caption, const QString& address, int height, int width);

    // ---- global commands and the user (PPMarketplaceUser.cpp) ----
    // Runs each CMD child of the node, in order, on the sheet through the global command
    // service: DOMAIN completed with the sheet's enterprise code, the sheet as environment,
    // the packet given or a new selection packet for each. "全局命令执行,必须制定SheetSvr"
    // without a sheet once there is a command; an error of a command ends the walk.
    void ExeGlobleCommand(PPSheetHost* sheet, const XMLNode& node, PPDataPack* packet);
    // The line-input window; a confirmed text replaces the text (trimmed), a cancel keeps it.
    void GetLineInput(const QString& caption, QString& text);
    // One of the "~"-joined choices (with free entry: any typed text); empty when cancelled or
    // when the choices are blank (nothing is shown then).
    QString PromptForSelect(const QString& caption, const QString& choices, bool freeEntry);
    // With free entry the list's items are the choices; without, the list holds name=value
    // items: the values are shown and the name of the first item of the chosen value answers.
    QString PromptForSelect(const QString& caption, PCStringList* list, bool freeEntry);
    // Translates the error's message (in place) and shows it in the system message window.
    void ShowSysMessage(Exception& error);
    // Appends the translated message to the error log; the error is not changed.
    void LogException(const Exception& error);
    void SetStatusMsg(int panel, const QString& text);
    // 1 to 99 show the main window's progress bar at that position; other values hide it.
    void SetProgress(int value);
    // Lets the application handle pending events.
    void FreshMDIForm();
    bool GetTaskTimer() const;
    void SetTaskTimer(bool on);
    QString GetTaskName() const;
    void SetTaskName(const QString& name);
    QString GetTaskMessage() const;
    // Answers 1 and does nothing else.
    int PictureMetaFileClipboard(const QString& text, int& width, int& height);
    // With the access code of the settings (item SYSINFOCODE of SOFTWARE\Quorvane), the result
    // becomes the day number of now, Base64 three times, "~", the first text Base64 eight times,
    // "~", the second text Base64 five times; with another code it is left as it was. The
    // layers hide the texts from a casual look only: they are no protection.
    void GetSystemInfo(const QString& text, const QString& accessCode, const QString& first, const QString& second,
                       QString& result);
    // The access code GetSystemInfo asks for.
    static QString SystemInfoAccessCode();

    // ---- HTTP calls (PPMarketplaceHttp.cpp) ----
    // Posts the form fields ("name=value" each: the value after the first "=") and answers the
    // body of a 2xx answer; certificates checked, redirects followed but never from https to
    // http, the servers' cookies kept for the run. Errors raise.
    static QString HttpPost(const QString& address, const QStringList& fields);
    // Posts the form fields ("name=value" each) and answers the JSON answer's message when its
    // result is ok; errors are shown in a message window, then raised.
    QString HttpCall(const QString& address, const QStringList& fields);
    // The same without showing anything; answers returnvalue (empty when absent).
    QString HttpCallSrp(const QString& address, const QStringList& fields);
    // Whether the enterprise's deployment server is configured (SRP with URL, DPLID, SYSTEMID).
    bool hasSrp(const QString& enterpriseCode);
    // hasSrp and RELOAD "TRUE": updates carry the definitions.
    bool reloadSrp(const QString& enterpriseCode);
    QString HttpCallSrpMetaInfo(const QString& enterpriseCode);
    void HttpCallSrpUpdateMeta(const QString& enterpriseCode, const QString& definitions, bool fullUpdate);
    void HttpCallSrpSynMeta(const QString& enterpriseCode, const QString& text);
    QString HttpCallSrpExportJasper(const QString& enterpriseCode, const QString& dataSetERI,
                                    const QString& formatCode);

    // ---- registry ----
    // "不能重复注册MetaDataMngr" when a manager of the code is there already.
    void RegisterMDM(PPMetaDataMngr* manager);
    // Unregisters, unloads and destroys a registered manager; an unknown one is left alone.
    void CloseMDM(PPMetaDataMngr* manager);
    // By MDM code or ERI (trimmed, any case); null when none (never raises).
    PPMetaDataMngr* GetMetaDataMngr(const QString& codeOrERI) const;
    PPMetaDataMngrCOMP* GetMetaDataMngrCOMP(const QString& codeOrERI) const;
    int GetMetaDataMngrCount() const;
    // "错误ERI，实体不存在" + ERI when no manager serves the ERI's MDM code; never null.
    PPEntity* GetEntityByERI(const QString& eri) const;
    PCAttributeDef* GetAttDefByERI(const QString& eri) const;
    // Asks the definition cache of the ERI's enterprise in the in-process server.
    bool AttDefExists(const QString& eri) const;
    PPMetaDataMngrPP* GetPresentationMngr() const { return presentationMngr_; }
    // Opens the edit form of the records through the global command service ("edtOpen" on the
    // enterprise's last sheet); nothing without IDs, an open window or a sheet of the enterprise.
    void openEntityEditor(const QString& eri, const QString& ids);

    // The program's download of a file of a URL blob column: (folder, file name, address) -> the
    // local path, empty when the download failed. Set by the program before Load.
    std::function<QString(const QString& folder, const QString& fileName, const QString& url)> DownloadHandler;

    // The browser service made last (set and cleared by that service); not owned.
    PPBrowserFocus* BrowserSvr = nullptr;

    // ---- flags, settings and counters ----
    bool getHideWinWhenMinimize() const { return hideWinWhenMinimize_; }
    void setHideWinWhenMinimize(bool hide);
    bool getTaskBarVisible() const { return taskBarVisible_; }
    bool getReady() const { return ready_; }
    // The next number of one counter shared by the whole process, from 1.
    static int GetSerialNumber();
    // The user folder, ending with "/".
    QString GetUserPath() const { return userPath_; }
    QString GetSettingsFile() const { return settingsFile_; }
    // The per-user settings file SET.XML: root SET, one element per section ("ERI" + section
    // upper case, "." as "_"), one element per key (upper case) holding the value.
    void SetLocalParam(const QString& section, const QString& key, const QString& value);
    QString GetLocalParam(const QString& section, const QString& key) const;
    // The messages LogException collected, kept in memory only.
    PCStringList* GetErrorLog() const { return errorLog_.get(); }

    // ---- translation ----
    // Marked parts "(*" … "*)" replaced by the dictionaries (the presentation manager's, then
    // the enterprise's of the ERI or code), a text without markers looked up whole; unchanged
    // for the language cn (any case) or none. "翻译字符串没有关闭" + text for a marker left open.
    QString Translate(const QString& text, const QString& eri);
    QString TranslateToken(const QString& eri, const QString& token);
    // Appends the token as a line to Translate.txt of the installation folder (of the user folder
    // when that one cannot be written).
    void LogTranslate(const QString& token);
    // Also switches Qt's own texts to the language (useQtTranslation).
    void setLanguage(const QString& language);
    QString getLanguage() const { return language_; }
    // Qt's own texts (standard buttons, file and print dialogs) in the client's language: Chinese
    // for cn (any case) or none, as the client's own texts are written; for another code Qt's
    // translations of that locale when installed, else Qt's English. True when a translation is
    // in place.
    static bool useQtTranslation(const QString& language);
    // The TYPES attribute of the presentation dictionary ("~"-joined language codes).
    QString getAllLanguages();

    // ---- timer listeners ----
    void RegTimerListener(PPTimerListener* listener);
    // "没有发现指定的对象" for a listener that is not registered.
    void UnRegTimerListener(PPTimerListener* listener);
    bool HasTimerListener(PPTimerListener* listener) const;
    int GetTimerListenerCount() const;
    // One tick of the main window's timer; a tick that comes while a dispatch runs is lost.
    void Timer2Timer(QObject* sender);

    // Set when the model designer opens: from then on the lookups read the definitions anew.
    bool DefinitionsChanged = false;

    // The records copied in edit forms, one entry per form (the form's path name), kept as long
    // as the client runs; a later copy in the same form replaces the earlier one.
    PCValueList* GetCopyValues() const { return copyValues_.get(); }

protected:
    PPMetaDataMngrPP* presentationMngr_ = nullptr; // a child; null until Load

private:
    // Keyed by views, so a token is looked up where it stands in its text, without a copy.
    using Entries = QHash<QStringView, QString>;
    struct Dictionary {
        const void* node = nullptr; // the dictionary node the entries were read from
        QStringList codes;          // the texts the keys of entries view
        Entries entries;            // CODE -> translation (first entry of a code wins)
    };
    // The entries of the manager's dictionary for the current language; null without dictionary.
    const Entries* dictionaryOf(PPMetaDataMngr* manager);
    // Drops the entries read from one manager's dictionary (all of them for null).
    void forgetDictionaries(const PPMetaDataMngr* manager);
    static const QString* lookUp(const Entries* entries, QStringView token);
    // Appends the translation of one token (trimmed), collecting it when it has none.
    void appendToken(QString& out, const QString& eri, QStringView token, const Entries* presentation);
    void switchTimer(bool on);
    void timer2Tick();

    bool hideWinWhenMinimize_ = false;
    bool taskBarVisible_ = true;
    bool ready_ = false;
    std::unique_ptr<PCStringList> managers_; // code -> manager (not owned by the list)
    std::unique_ptr<PCStringList> errorLog_;
    std::unique_ptr<PCValueList> copyValues_;
    QString userPath_;
    QString settingsFile_;
    std::unique_ptr<PCSet<PPTimerListener>> timerListeners_; // not owning
    bool timerGuard_ = false;
    QString language_;
    bool translates_ = false; // the language is neither cn nor empty
    std::unordered_map<const PPMetaDataMngr*, Dictionary> dictionaries_;
    const PPMetaDataMngr* lastManager_ = nullptr; // the manager of the dictionary used last
    Dictionary* lastDictionary_ = nullptr;

    static std::atomic<int> serialNumber_;
};

// The process's marketplace; set by its creator, cleared when it is destroyed.
extern PPMarketplace* Marketplace;

// Runs the handler of a user action in a window: an error it raises ends there, logged and shown
// in the system message window (without a marketplace, shown through the user interaction), and
// is not passed on: nothing is thrown through Qt's event loop, and the window stays usable.
void PPRunUserAction(const std::function<void()>& action);

// The slot of a user's action (a click, a menu or tool button's action, a list's choice, a
// timer's tick), for connect: runs `action` through PPRunUserAction, handing it as many of the
// signal's first arguments as it takes. Every handler a signal reaches is connected this way:
//     connect(button, &QPushButton::clicked, this, PPUserAction([this] { SaveClick(); }));
template <typename F> struct PPUserActionSlot {
    F action;
    // Callable only with arguments the action takes: Qt drops the signal's last ones until it is.
    template <typename... A>
    auto operator()(A&&... arguments) const -> decltype(std::declval<const F&>()(arguments...), void()) {
        PPRunUserAction([&] { action(arguments...); });
    }
};
template <typename F> PPUserActionSlot<F> PPUserAction(F action) {
    return {std::move(action)};
}
