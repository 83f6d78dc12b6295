#pragma once
// The multi-record editor: on one page of a sheet a tree of records (PPDSTreeViewMngr) beside one
// edit service per record type (PPQVEditorMngr). The first command fixes the definition (its
// DSTREE and EDITORS) and opens the editors; every command then goes to the current editor or to
// the editor of its record's type; an editor's "EdtOpen", "EdtOpenHis" and "EdtSave" load that
// record's node in the tree again.
#include "client/base/kernel/PPOwned.h"
#include "client/base/kernel/PPService.h"
#include "client/edit/embedded/TPPDomainMultiEditMain.h"

#include <QPointer>

#include <memory>

class PPDSTreeViewMngr;
class PPQVEditorMngr;

class PPDomainMultiEditSvr : public PPServiceVisible {
    Q_OBJECT

public:
    // sheet: the hosting sheet service; "无法打开Frame界面" without one that gives a page.
    PPDomainMultiEditSvr(PPEntity* entity, const QString& code, void* sheet);
    // Frees the tree, the editors and the frame, then closes its page.
    ~PPDomainMultiEditSvr() override;

    void UpdCommand(PPCommand* command) override;
    void PrepareSelectedIDs(PPDataPack* packet) override;
    bool EnvIDChanged(PPCommand* command, PPDataPack* packet) override;
    void BroadcastMsg(PPDataPack* packet) override;
    bool CanClose() override;
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
    void Idle() override;
    bool HasRequirement(const QString& eri) override;
    bool HasReqAction(const QString& eri, const QString& actionCode) override;
    void PageActive() override;
    void PageDeactive() override;
    void Resize() override;

    // Reads the definition: "错误属性定义:DSTREE" or "错误属性定义:EDITORS" when one is missing.
    void OpenEditors(const QString& eri, const QString& actionCode);
    void AfterEditCommand(PPCommand* command, PPDataPack* packet);
    void UpdateTree(const QString& id);
    void PageControlChange();
    void FrameResize() { Resize(); }

    QWidget* GetTabSheet() const { return tabSheet_.data(); }
    TPPDomainMultiEditMain* GetFrame() const { return frame_.get(); }
    PPQVEditorMngr* GetEditorMngr() const { return editorMngr_.get(); }
    PPDSTreeViewMngr* GetTreeMngr() const { return treeMngr_.get(); }
    const QString& GetReqERI() const { return reqERI_; }

private:
    QPointer<QWidget> tabSheet_;
    PPOwned<TPPDomainMultiEditMain> frame_; // shown in the tab sheet
    std::unique_ptr<PPQVEditorMngr> editorMngr_;
    QString reqERI_;
    QString action_;
    bool closing_ = false;
    std::unique_ptr<PPDSTreeViewMngr> treeMngr_;
};
