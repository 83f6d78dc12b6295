#pragma once
// The service behind a browser page: one page of a sheet showing the frame of the current
// resource browser, one requirement per view opened with "BrsOpenView", the browser's menus
// while its page is active, and the focus of a view item by its ID for the rest of the client
// (the balloon's click reaches it through the marketplace).
#include "client/base/kernel/PPBrowserFocus.h"
#include "client/base/kernel/PPOwned.h"
#include "client/base/kernel/PPService.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/browse/browser/TPPFrameDomainBrowser.h"

#include <QPointer>
#include <QString>

class PPDomainBrowserIReq;
class QWidget;

class PPDomainBrowserSvr : public PPServiceVisible, public PPBrowserFocus {
    Q_OBJECT

public:
    // sheet: the PPDomainSheetSvr the page opens in ("没有页面" without one). One service per
    // sheet; the marketplace's browser service from now on.
    PPDomainBrowserSvr(PPEntity* entity, const QString& code, void* sheet);
    // The page deactivated, the requirements (the last first), the frame, the page; the
    // marketplace forgets the service only while it is this one.
    ~PPDomainBrowserSvr() override;

    // "BrsOpenView" opens the view of the command's DOMAIN and ACTION; other verbs go to the
    // current requirement.
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
    // Disabled first; "BrsPreTab" and "BrsNextTab" by the tabs before and after the selected one,
    // the others by the current requirement.
    void UpdCommand(PPCommand* command) override;
    // The requirement of the ERI's attribute, made through its entity, shown and made current;
    // on an error it goes again (a tab it got stays) and the error passes on.
    void OpenView(const QString& eri, const QString& action);
    // The requirement becomes current, its tab selected (added when missing) and its frame shown.
    void ActiveReq(PPDomainBrowserIReq* requirement);
    // The user's choice of a tab: its requirement becomes current.
    void TabSetChange(int index);
    // The item of the ID in the current view focused, then the page brought forward when it is
    // not active; nothing without a view.
    void FocusItemByID(const QString& id) override;
    // The page's caption: the view's caption and "(text)".
    void SetTabCaption(const QString& text);
    // The browser's menus "_PP.BWR.REQMTB" DEFAULT (800), then the current requirement.
    void PageActive() override;
    void PageDeactive() override;
    bool isPageActive() const;
    // The first negative answer of a requirement, else the last one; 1 without requirements.
    int CanCloseAnswer();
    bool CanClose() override { return CanCloseAnswer() > 0; }
    void Resize() override;
    void Idle() override;
    void PrepareSelectedIDs(PPDataPack* packet) override;
    void BroadcastMsg(PPDataPack* packet) override;
    bool EnvIDChanged(PPCommand*, PPDataPack*) override { return true; }

    PPDomainBrowserIReq* GetCurReq() const { return curReq_; }
    int GetReqCount() const;
    PPDomainBrowserIReq* GetReq(int index) const;
    TPPFrameDomainBrowser* GetFrame() const { return frame_.get(); }
    QWidget* GetTabSheet() const { return tabSheet_; }
    PPDomainSheetSvr* GetSheetSvr() const { return sheet_; }
    QString GetBaseCaption() const { return baseCaption_; }
    bool GetIdleSeen() const { return idleSeen_; }

private:
    QPointer<PPDomainSheetSvr> sheet_; // not owned
    QPointer<QWidget> tabSheet_;       // the sheet's page
    PPOwned<TPPFrameDomainBrowser> frame_;
    PPDomainBrowserIReq* curReq_ = nullptr; // one of the requirements
    QString baseCaption_;
    bool executing_ = false;
    bool idleSeen_ = false;
};
