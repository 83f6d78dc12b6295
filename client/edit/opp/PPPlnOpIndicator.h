#pragma once
// One indicator of an operation plan: a data set related to the plan's tasks, shown in a small
// frame on a tab of the plan's page. Made from an INDICATOR definition (CODE, TYPE, DSERI,
// DSALIAS, DSFORMAT, PATH, CAPTION and what its kind reads); the kinds differ in how they refresh.
#include "client/base/kernel/PPOwned.h"
#include "client/edit/opp/TPPFrameDomainOpIndicator.h"
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

#include <memory>

class PPDomainDataSetSvr;
class PPDomainOppIReq;

class PPPlnOpIndicator : public PCObject {
    Q_OBJECT

public:
    // Builds the frame and the data set (CreateView); nothing is retrieved.
    PPPlnOpIndicator(PPDomainOppIReq* requirement, const XMLNode& definition);
    ~PPPlnOpIndicator() override;

    virtual void CreateView();
    virtual void FreeView();
    // The plan's refresh.
    virtual void AutoRetrieve() = 0;
    // The frame's button "刷新".
    virtual void UserRetrieve() = 0;
    virtual void SaveView();
    virtual void RestoreView();
    // The EVENT filters (SOURCE "TASK") evaluated on the changed task data set become the
    // display format's filter; nothing while the indicator has no rows.
    virtual void TaskDataChanged(PPDomainDataSetSvr* changed);
    virtual bool GetHasData() const;
    // Whether the plan's refreshes reach the indicator: the personal parameter named by RETRIEVE
    // is "TRUE" (trimmed, any case).
    bool IsAutoRetrieve() const;

    PPDomainDataSetSvr* GetDataSetSvr() const { return dsSvr_.get(); }
    TPPFrameDomainOpIndicator* GetFrame() const { return frame_.get(); }
    const QString& GetCaption() const { return caption_; }
    const XMLNode& GetDefNode() const { return defNode_; }
    PPDomainOppIReq* GetRequirement() const { return req_; }

protected:
    // A SHARE indicator follows every refresh.
    virtual bool followsAlways() const { return false; }
    // The task data set has rows.
    bool tasksHaveRows() const;

private:
    PPOwned<TPPFrameDomainOpIndicator> frame_;
    std::unique_ptr<PPDomainDataSetSvr> dsSvr_;
    QString caption_;
    XMLNode defNode_;
    PPDomainOppIReq* req_; // not owned
};
