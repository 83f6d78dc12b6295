#pragma once
// The sub-entity requirement: the approval opinions on the current document in a frame of the
// sheet's bottom panel. Its SUBENTITY node names the opinions' edit definition (SUBERI,
// EDITACTION), the document's data set (MAINDSERI, MAINDSALIAS), the texts and the values a new
// opinion takes from its document (REFVALUE / COL). One opinion is edited in a compact editor;
// the opinions of the document and a free query over all opinions are listed beside it. Every
// button sends its verb through the owning service, so that the service's activity sees it.
#include "client/base/kernel/PPRequirement.h"
#include "client/edit/form/PPEditStatus.h"
#include "core/base/PCSet.h"
#include "core/base/XMLNode.h"

#include <memory>

class PCActionDef;
class PPCommand;
class PPDataPack;
class PPDomainDataSetSvr;
class PPDomainSubEntitySvr;
class PPEditor;
class PPSubEditReqBrowseDSEventListener;
class TPPFrameInPanel_SubEntity;

class PPDomainSubEntityIReq : public PPRequirement {
    Q_OBJECT

public:
    // owner: the sub-entity service (may be null in a bare set-up).
    PPDomainSubEntityIReq(PPEntity* entity, const QString& code, void* owner);
    ~PPDomainSubEntityIReq() override;

    // Builds the panel on the first call ("没有指定活动" without an action code, "没有指定的操作:"
    // + the code for one the definition does not declare); later calls dock it again.
    void OpenEditor();
    // "SubNew", "SubOpen", "SubOpenEntity", "SubModify", "SubSave", "SubDelete", "SubTaskMngr";
    // nothing at all for a verb the action disables.
    void ExeCommand(PPCommand* command, PPDataPack* packet);

    void NewRec(const QString& ids);
    void OpenRec(const QString& ids);
    void OpenEntity(const QString& id);
    void Modify();
    void Save();
    void Delete();
    // False when the user keeps a typed opinion ("是否保存数据?", Cancel).
    bool CanClose();
    // "main" or "main.sub": the document and the opinion; a new opinion's defaults follow.
    void SetID(const QString& ids);
    QString GetID() const;
    // The buttons follow the editor's state and what the service allows.
    virtual void UpdateStatus(PPEditStatus status);
    void EditorStatusChange(PPEditor* editor, PPEditStatus status);
    void FrameResize(QObject* sender);

    void OnFrame_btNewClicked(QObject* sender);
    void OnFrame_btSaveClicked(QObject* sender);
    void OnFrame_btDeleteClicked(QObject* sender);
    void OnFrame_btFlowClicked(QObject* sender);
    void OnFrame_btRetrieve(QObject* sender);
    void OnFrame_btOpen(QObject* sender);
    void OnFrame_btPrintPreview(QObject* sender);
    void OnFrame_btFreshEntity(QObject* sender);
    // A double click in one of the two lists.
    void ListDoubleClicked(PPDomainDataSetSvr* list);

    // The opinions of the current document (what the activity walks); null before the panel.
    PPDomainDataSetSvr* GetBrowseDataSetSvr() const { return recordList_ ? recordList_.get() : browse_; }
    void SetBrowseDataSetSvr(PPDomainDataSetSvr* service) { browse_ = service; }
    PPEditor* GetEditor() const { return editor_ ? editor_.get() : borrowedEditor_; }
    void SetEditor(PPEditor* editor) { borrowedEditor_ = editor; }
    PPDomainDataSetSvr* GetQueryList() const { return queryList_.get(); }
    PPDomainDataSetSvr* GetMainDataSet() const { return mainDS_.get(); }
    TPPFrameInPanel_SubEntity* GetFrame() const { return frame_.get(); }
    PPEditStatus GetShownStatus() const { return shownStatus_; }
    const QString& GetSubERI() const { return subERI_; }
    const QString& GetEditAction() const { return editAction_; }
    const QString& GetMainID() const { return mainID_; }
    const QString& GetSubID() const { return subID_; }
    const QString& GetIDColName() const { return idColName_; }
    const QString& GetPrintFormat() const { return printFormat_; }

private:
    PPDomainSubEntitySvr* service() const;
    PCActionDef* actionDef() const;
    XMLNode subEntityNode() const;
    // Sends the verb through the owning service with the IDs.
    void send(const QString& verb, const QString& ids);
    // A click's error goes to the system message window.
    void guarded(const std::function<void()>& act);
    // Opinions of the edit action TYPE "SIMPLE" with an employeeid belong to their writer:
    // "无权限执行此命令" for the editor's stored opinion of another employee.
    void checkOwnership();
    void updateLists(PPDataPack& packet);
    std::unique_ptr<PPDomainDataSetSvr> makeDataSet(const QString& eri);
    void openListAt(PPDomainDataSetSvr* list, QString& main, QString& sub);

    QString subERI_;
    QString editAction_;
    QString mainID_;
    QString subID_;
    QString idColName_;
    QString printFormat_;
    std::unique_ptr<TPPFrameInPanel_SubEntity> frame_;
    std::unique_ptr<PPEditor> editor_;
    std::unique_ptr<PPDomainDataSetSvr> recordList_;
    std::unique_ptr<PPDomainDataSetSvr> queryList_;
    std::unique_ptr<PPDomainDataSetSvr> mainDS_;
    std::unique_ptr<PCSet<PPSubEditReqBrowseDSEventListener>> listeners_;
    PPDomainDataSetSvr* browse_ = nullptr; // handed in by a test; not owned
    PPEditor* borrowedEditor_ = nullptr;   // handed in by a test; not owned
    PPEditStatus shownStatus_ = psNone;
};
