#pragma once
// A command list in the browser (TYPE DATASETCOMMAND): a data-set list whose COMMANDS run after a
// browser verb with the selected records, with the browser's command-list menu beside the
// data-set menus.
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemDataSet.h"

#include <memory>

class PPViewCommand;

class PPDomainBrowserReqRes_ViewItemDataSetCommand : public PPDomainBrowserReqRes_ViewItemDataSet {
    Q_OBJECT

public:
    // The data-set list, and the commands of its first COMMANDS child when it has one.
    PPDomainBrowserReqRes_ViewItemDataSetCommand(PPDomainBrowserReqRes* requirement,
                                                 PPDomainBrowserReqRes_ViewItem* parent, const XMLNode& node);
    ~PPDomainBrowserReqRes_ViewItemDataSetCommand() override;

    void SetVisible(bool visible) override;
    void SetActive(bool active) override;
    // The list's verb first (a refused verb runs no command), then the commands of that verb.
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;

    PPViewCommand* GetCommands() const { return commands_.get(); }

private:
    void showTaskMenu(bool show);

    std::unique_ptr<PPViewCommand> commands_;
};
