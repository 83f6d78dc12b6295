#pragma once
// A workflow task list in the browser (TYPE TASK): a data-set list whose rows the server gathers
// from the TASKLIST of the item's view action (`PPEnterpriseServer::GetTaskList`), with the
// browser's "TASK" menu. Retrieving with conditions and refreshing reload the list through the
// server, the refresh with the parameters of the last retrieval; these verbs and the task verbs
// are the list's own and are not checked against its action's disabled commands. A task's record
// opens in the edit form the item names: OPENERI (the edit attribute, completed against REFERI)
// under OPENACTION, with the task's "tranid" as the record's ID.
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemDataSet.h"

class PPDomainBrowserReqRes_ViewItemTaskList : public PPDomainBrowserReqRes_ViewItemDataSet {
    Q_OBJECT

public:
    // Reads OPENERI and OPENACTION after the data-set list's own attributes.
    PPDomainBrowserReqRes_ViewItemTaskList(PPDomainBrowserReqRes* requirement, PPDomainBrowserReqRes_ViewItem* parent,
                                           const XMLNode& node);

    // The "TASK" menu follows the list, whether or not the page is active.
    void SetVisible(bool visible) override;
    void SetActive(bool active) override;
    // "BrsResRetrieve", "BrsReFresh": reload through the server; "BrsOpenRec": the packet's
    // "TRANID" IDs open in the item's edit form ("EdtOpen" through the global command service,
    // with the IDs under the form's entity), nothing without IDs or without OPENERI;
    // "BrsInstInfo", "BrsOpenTask": nothing (a task's flow information has no window here); any
    // other verb as the data-set list runs it.
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
    // The selected IDs of the item's view ERI, and the selected rows' "tranid" values as the IDs
    // of "TRANID".
    void PrepareSelectedIDs(PPDataPack* packet) override;

    QString GetOpenERI() const { return openERI_; }
    QString GetOpenAction() const { return openAction_; }

private:
    void showTaskMenu(bool show);
    // The server's rows for the parameter text, read-only.
    void load(QString params);
    void openRecord(PPDataPack* packet);

    QString openERI_;    // the edit attribute that opens a task's record; empty: none
    QString openAction_; // its action; empty: the one the user may run
};
