#pragma once
// The edit form's service: it hosts one edit requirement (an attribute's edit definition under one
// action) and carries its record through the states none, new, modify and view. The modify state
// holds the server's edit mark of the record (advisory: another user is told who edits it and may
// go on). The host comes as the parameter of its maker, always a QObject: a sheet service (the
// service opens its own tab page there and closes it again), a given page widget or plain frame
// (used, never freed), or nothing (the service makes a plain frame of its own and frees it).
#include "client/base/kernel/PPOwned.h"
#include "client/base/kernel/PPService.h"
#include "client/edit/form/PPEditStatus.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class PPDomainDataSetSvr;
class PPDomainEditIReq;
class PPDomainSheetSvr;
class PPEditDSBrowse;
class PPEditDSEditable;
class PPEditDSMngr;
class PPDataSetEventListener;

class PPDomainEditSvr : public PPServiceVisible {
    Q_OBJECT

public:
    PPDomainEditSvr(PPEntity* entity, const QString& code, void* parent);
    // Errors while closing are logged, never thrown.
    ~PPDomainEditSvr() override;

    // "EdtOpen" (the packet's IDs of the requirement's entity), "EdtNew", "EdtModify", "EdtSave"
    // and "EdtSavePost"; a command of another service binds the requirement it names first.
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
    void Idle() override;
    void Resize() override;
    bool HasRequirement(const QString& eri) override;
    bool HasReqAction(const QString& eri, const QString& actionCode) override;
    // The data sets' own answers; leaving a modified record releases its edit mark.
    int CanCloseRec();
    virtual void PromptFromSelection() {}

    // The requirement of the attribute ERI for the action, on the host; "无法装载属性对象" when
    // the definition names no requirement class. Any error closes the requirement and the service.
    void OpenReq(const QString& eri, const QString& action);
    void CloseReq();
    void createFieldMonitors() {}
    // The record of the first of the "~" IDs, in view, or in modify when asked, allowed by the
    // definition's IMMODIFY, the action's right to "EdtModify" and the record's status; an ID the
    // server does not find leaves the form empty in the state none.
    void OpenRec(const QString& ids, bool tryModify);
    // 1 started, -1 when the open record may not be left.
    int NewRec(bool fill);
    // A new record filled from an XML text: below its root one element per editable data set,
    // named by its code, whose REC children are the rows (attributes: field values).
    void NewRecWithContent(const QString& content);
    void ModifyRec();
    // Sends the record (a new one even unchanged; a modified one only with changes), then shows
    // it in view and tells the open sheets: type 3 with the new ID, type 0 after a change.
    void SaveRec(bool post);

    void SetEditStatus(PPEditStatus status);
    // False when another user edits the record and the user chose not to go on.
    bool beginModify();
    void endModify();
    void RedirectEvents(bool on);
    // The IDs of the main data set in modify and view; empty otherwise.
    QString GetCurID();
    void IDChanged(bool tellActivity);

    PPDomainEditIReq* GetRequirement() const { return requirement_; }
    PPEditDSMngr* getEditDSMngr() const;
    int getEditdsCount() const;
    int getBrowsedsCount() const;
    PPEditDSEditable* getDSEditableByIndex(int i) const;
    PPEditDSBrowse* getDSBrowseByIndex(int i) const;
    PPDomainDataSetSvr* getEditDataSetByIndex(int i) const;
    PPDomainDataSetSvr* getBrowseDataSetByIndex(int i) const;
    PPEditStatus GetEditStatus() const { return editStatus_; }
    QWidget* GetTabSheet() const { return tabSheet_.data(); }
    QWidget* GetPlainFrame() const { return plainFrame_.data(); }
    QString GetCaption() const { return caption_; }

    // ---- the page's menus ----
    // The form's own menu "_PP.EDT.REQMTB" (with the definition's LOCALMENU) and the menu its
    // definition's MENU names, shown while the page is in front and told the record shown; a
    // form in a plain frame leaves the menus alone.
    void PageActive() override;
    void PageDeactive() override;
    // Without a requirement, or off for the record shown, a command is disabled; 保存 needs a new
    // or modified record, 修改 a record in view the action may change.
    void UpdCommand(PPCommand* command) override;

    bool raiseSaveError = false;
    bool skipNextLookup = false;
    bool isSaving = false;
    bool recomputeAll = false;
    int recomputeTarget = 0;
    bool hasPrevious = false;
    bool hasNext = false;

private:
    // After a save the history (browse data set 0) takes the saved record from the packet, or the
    // main data set's rows when it was never read.
    void refreshHistory(PPDataPack& packet);
    // The lock object of the record: the requirement's entity ERI and ".DATA".
    QString lockERI() const;
    void setControlsEnabled(bool on);

    QPointer<QWidget> plainFrame_;
    bool ownsPlainFrame_ = false;
    PPOwned<QWidget> ownPlainFrame_; // the plain frame the service made itself
    QString caption_;
    PPDomainEditIReq* requirement_ = nullptr; // owned by the service's requirements
    QPointer<QWidget> tabSheet_;
    PPEditStatus editStatus_ = psNone;
    QString pendingFocusColumn_;
    PPDomainDataSetSvr* pendingFocusDataSet_ = nullptr;
    bool ownsTabSheet_ = true;
    QStringList fieldChangesInProgress_;
    std::vector<std::unique_ptr<PPDataSetEventListener>> fieldMonitors_;
    QPointer<PPDomainSheetSvr> sheetService_;
    QString lockedKey_; // the key the edit mark was taken under
};
