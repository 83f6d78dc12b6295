#pragma once
// The commands of a command list (its COMMANDS element): each CMD names the browser verb after
// which it runs (ORIGINAL) and the column whose selected values it is given (IDFIELD; blank: the
// selected record IDs). They run through the global command service, every matching one in
// document order; an empty selection runs none.
#include "core/base/PCObject.h"

#include <QString>

#include <memory>

class PCXML;
class PPDomainBrowserReqRes_ViewItemDataSet;
class XMLNode;

class PPViewCommand : public PCObject {
    Q_OBJECT

public:
    // commands: the item's COMMANDS element, kept as a document of its text; the item is not owned.
    PPViewCommand(PPDomainBrowserReqRes_ViewItemDataSet* item, const XMLNode& commands);
    ~PPViewCommand() override;

    void Execute(const QString& verb);
    PCXML* GetCommands() const { return commands_.get(); }

private:
    std::unique_ptr<PCXML> commands_;
    PPDomainBrowserReqRes_ViewItemDataSet* item_; // not owned
};
