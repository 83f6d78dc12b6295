#pragma once
// A data-set list in the browser's content area (TYPE DATASET): the records of one metadata data
// set shown in the page's shared grid, with the browser's data-set menus, the user's default
// format and conditions, an optional condition bar above the grid, navigators that open other
// lists with a value of the current record, double-click commands, and timers. The data-set
// service is made the first time something needs it, so a list never selected costs no retrieval.
#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/base/kernel/PPOwned.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItem.h"
#include "core/base/PCSet.h"

#include <memory>
#include <vector>

class PCXML;
class PPDomainDataSetSvr;
class PPDomainBrowserReqRes_ViewItemDataSet;
class PPViewItemDetail;
class PPViewItemTimer;
class TPPFrameViewItemCondition;

// A jump from a list to another list (LINKER, NEXT, PRE): the target's parameter PARAM is set to
// the value of VALUEEXP on the source's first selected record for one retrieval.
class PPDomainBrowserReqRes_ViewItemDataSetNavi {
public:
    PPDomainBrowserReqRes_ViewItemDataSetNavi(PPDomainBrowserReqRes_ViewItemDataSet* owner, const XMLNode& node);

    // True for every field without FIELDS, else for a listed one (trimmed, any case).
    bool HasField(const QString& name) const;
    // Without a selected record, or for a missing target or one that is no list, nothing. The
    // target's parameters are put back after its retrieval; a target left without rows beeps
    // twice and is not focused.
    void Navigate();

    QString Param;
    QString ValueExp;
    QString ViewID;
    QString Fields;

private:
    PPDomainBrowserReqRes_ViewItemDataSet* owner_; // not owned
};

// Follows the item's data-set service: record changes, double clicks and Ctrl-clicks.
class PPDomainBrowserDataSetEventListener : public PPDataSetEventListener {
    Q_OBJECT

public:
    explicit PPDomainBrowserDataSetEventListener(PPDomainBrowserReqRes_ViewItemDataSet* item);

    void dblClickRecord(QVField* field) override;
    // Enter on a row of a browsed (read-only) list opens it as a double click on the current
    // cell does, so a keyboard user reaches the record too; the key is used up.
    void keyDown(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift, bool& handled) override;
    void dataChange(QVField* field) override;
    void beforeRetrieve() override {}
    void afterRetrieve() override {}
    // The grid raises it for a click with Ctrl held (flag false).
    void ClickRecord(QVField* field) override;
    void cellClick(QVField* field, bool flag, Qt::KeyboardModifiers shift);

private:
    PPDomainBrowserReqRes_ViewItemDataSet* item_; // not owned
};

class PPDomainBrowserReqRes_ViewItemDataSet : public PPDomainBrowserReqRes_ViewItem {
    Q_OBJECT

public:
    // Reads the item's attributes and builds its timers, navigators, double-click definition and
    // first DETAIL; an error of a child ends the construction. No service yet.
    PPDomainBrowserReqRes_ViewItemDataSet(PPDomainBrowserReqRes* requirement, PPDomainBrowserReqRes_ViewItem* parent,
                                          const XMLNode& node);
    // The timers first, then the listener, the service, the condition bar and the rest.
    ~PPDomainBrowserReqRes_ViewItemDataSet() override;

    void SetVisible(bool visible) override;
    bool HasView() override { return true; }
    bool FocusFirst() override;
    void SetActive(bool active) override;
    // The detail pane follows the current record.
    void Idle() override;
    // "无权限执行此命令" for a verb the item's action does not enable, before anything runs.
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
    void UpdCommand(PPCommand* command) override;
    void PrepareSelectedIDs(PPDataPack* packet) override;
    // Packets of the service's own entity update its rows with the controls off once.
    void BroadcastMsg(PPDataPack* packet) override;

    // The service, made on first use; an error of its making leaves none and passes on.
    PPDomainDataSetSvr* GetDataSetSvr();
    virtual void CreateDataSetSvr();
    // The current record reported to the menus while the item is visible.
    virtual void RecordChange();
    virtual void ReFresh();
    virtual void ResRetrieve();

    // What the definition says, as read.
    QString GetERI() const { return eri_; }
    QString GetMenuERI() const { return menuERI_; }
    QString GetMenuAction() const { return menuAction_; }
    QString GetAliases() const { return aliases_; }
    QString GetFormates() const { return formates_; }
    QString GetPrintFormats() const { return printFormats_; }
    QString GetPath() const { return path_; }
    QString GetParams() const { return params_; }
    QString GetDoubleClickCmd() const { return doubleClickCmd_; }
    bool GetShowCondFrm() const { return showCondFrm_; }
    bool GetFirstSelect() const { return firstSelect_; }
    PPDomainDataSetSvr* GetService() const { return service_.get(); }
    TPPFrameViewItemCondition* GetConditionBar() const;
    const std::vector<std::unique_ptr<PPDomainBrowserReqRes_ViewItemDataSetNavi>>& GetLinkers() const {
        return linkers_;
    }
    PPDomainBrowserReqRes_ViewItemDataSetNavi* GetNext() const { return next_.get(); }
    PPDomainBrowserReqRes_ViewItemDataSetNavi* GetPre() const { return pre_.get(); }
    PCXML* GetDoubleClick() const { return doubleClick_.get(); }
    XMLNode GetDetailNode() const { return detail_; }
    PPViewItemDetail* GetDetail() const { return detailPane_.get(); }
    PCSet<PPViewItemTimer>* GetTimers() const { return timers_.get(); }

protected:
    // For items that make their service another way: the item takes the service and makes its
    // listener, which follows the service once attachListener is called.
    void adoptService(std::unique_ptr<PPDomainDataSetSvr> service);
    void attachListener();

private:
    // The current record reported to the menus; without an open data set the status panel clears.
    void reportRecord(int panel);
    void showMenus(bool show);
    void retrieveDefault();

    QString eri_;
    QString menuERI_;
    QString menuAction_;
    QString aliases_;
    QString formates_;
    QString printFormats_;
    QString path_;
    QString params_;
    QString doubleClickCmd_;
    bool showCondFrm_ = false;
    bool firstSelect_ = true;
    std::unique_ptr<PCSet<PPViewItemTimer>> timers_;
    std::unique_ptr<PPDomainBrowserDataSetEventListener> listener_;
    std::unique_ptr<PPDomainDataSetSvr> service_;
    PPOwned<TPPFrameViewItemCondition> condition_;
    std::vector<std::unique_ptr<PPDomainBrowserReqRes_ViewItemDataSetNavi>> linkers_;
    std::unique_ptr<PPDomainBrowserReqRes_ViewItemDataSetNavi> next_;
    std::unique_ptr<PPDomainBrowserReqRes_ViewItemDataSetNavi> pre_;
    std::unique_ptr<PCXML> doubleClick_;
    XMLNode detail_; // the first DETAIL child, the detail pane's definition
    std::unique_ptr<PPViewItemDetail> detailPane_;
};
