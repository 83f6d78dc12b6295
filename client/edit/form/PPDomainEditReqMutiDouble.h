#pragma once
// The edit requirement the definitions name. Its frame shows editable data set 0 in PanelMain
// with the status labels, and the edit and view pages as DATASETS.LAYOUT describes them:
// EDLAYOUT in the edit pages, BRLAYOUT (its WIDTH the view part's) in the view part, or
// FRLAYOUT's LAYOUT in the free-layout panel instead of the main panel and the edit pages.
// Without LAYOUT each further data set gets its own page. Sizes are redone at the next idle
// step after a resize, once however many came.
#include "client/edit/form/PPDomainEditIReq.h"

#include "client/base/kernel/PPOwned.h"
#include "core/base/XMLNode.h"

#include <memory>

class LayoutItem;
class PPCommand;
class PPDataPack;
class PPEditTreeMngr;
class TPPFrameDomainEditMutiDoubleLayout;

class PPDomainEditReqMutiDouble : public PPDomainEditIReq {
    Q_OBJECT

public:
    PPDomainEditReqMutiDouble(PPEntity* entity, const QString& code, void* owner);
    ~PPDomainEditReqMutiDouble() override;

    void OnFrameResize(QObject* sender) override;
    // Named "Frame" and the process's next serial number.
    void CreateFrame() override;
    QWidget* GetFrame() override;
    TPPFrameDomainEditMutiDoubleLayout* GetLayoutFrame() const;
    // The data sets read, then the layout built on the frame. A layout TYPE not known raises
    // "错误布局格式类型" and the TYPE; a bad WIDTH, HEIGHT, DSINDEX or TREE WIDTH the conversion
    // error.
    void Open() override;
    void Resize() override;
    // Resizes the data sets' displays and the layout once after a resize, then the items' idle.
    void Idle() override;
    // Label1: the status name (new; else of the record's estatus); Label2: the label the entity's
    // XSTATUS expression gives the record's xstatus.
    void SetEditStatus(PPEditStatus status) override;
    // The first edit page comes to the front.
    void OnNewRec(bool addRow) override;
    // The "DOUBLE" menu and toolbar of "_PP.EDT.REQMTB" for the owning service.
    void OnPageActive() override;
    void OnPageDeactive() override;
    // The tree, when the form has one, drops or refreshes the deleted record's node.
    void BeforeRecDeleted() override;
    // "EdtHideHistory" gives browse data set 0 the focus when the view part shows it.
    void ExeCommand(PPCommand* command);
    void BroadcastMsg(PPDataPack* pack) override;
    void OncxPageControl1Change(QObject*) {}

    // The item of the element's TYPE (trimmed, any case) for the requirement.
    std::unique_ptr<LayoutItem> CreateItem(PPDomainEditReqMutiDouble* requirement, const XMLNode& element);
    // Asks the edit, free and view layouts in turn to bring the data set's page forward.
    void focusDS(PPDomainDataSetSvr* service);

    LayoutItem* GetEditRoot() const { return editRoot_.get(); }
    LayoutItem* GetViewRoot() const { return viewRoot_.get(); }
    LayoutItem* GetFreeRoot() const { return freeRoot_.get(); }
    // The tree beside the form (the definition's TREE); null without one.
    PPEditTreeMngr* GetTree() const;
    // For a detail data set the row before the current one (untrimmed); the current row stays.
    QString SetLastRecordValue(int i, const QString& column) override;

private:
    // The action's element at the path, else the attribute's.
    XMLNode layoutNode(const QString& path) const;
    void setUpMainPanel();
    template <typename F> void eachRoot(F&& f, bool freeBeforeView = false);

    // Also when a host has taken it as its child: the requirement goes before its host.
    PPOwned<TPPFrameDomainEditMutiDoubleLayout> frame_;
    std::unique_ptr<LayoutItem> editRoot_;
    std::unique_ptr<LayoutItem> viewRoot_;
    std::unique_ptr<LayoutItem> freeRoot_;
    // Also one of the manager's listeners: whichever goes first, the other forgets it.
    PPOwned<PPEditTreeMngr> tree_;
};
