#pragma once
// A workflow task list in the browser (TYPE TASK): a data-set list whose rows the server gathers
// from the TASKLIST of the item's view action (`PPEnterpriseServer::GetTaskList`), with the
// browser's "TASK" menu. Retrieving with conditions and refreshing reload the list through the
// server, the refresh with the parameters of the last retrieval; these verbs and the task verbs
// are the list's own and are not checked against its action's disabled commands.
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemDataSet.h"

class PPDomainBrowserReqRes_ViewItemTaskList : public PPDomainBrowserReqRes_ViewItemDataSet {
    Q_OBJECT

public:
    using PPDomainBrowserReqRes_ViewItemDataSet::PPDomainBrowserReqRes_ViewItemDataSet;

    // The "TASK" menu follows the list, whether or not the page is active.
    void SetVisible(bool visible) override;
    void SetActive(bool active) override;
    // "BrsResRetrieve", "BrsReFresh": reload through the server; "BrsInstInfo", "BrsOpenTask",
    // "BrsOpenRec": nothing yet (a task's record has no command that opens it); any other verb as
    // the data-set list runs it.
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
    // The selected IDs of the item's view ERI, and the selected rows' "tranid" values as the IDs
    // of "TRANID".
    void PrepareSelectedIDs(PPDataPack* packet) override;

private:
    void showTaskMenu(bool show);
    // The server's rows for the parameter text, read-only.
    void load(QString params);
};
