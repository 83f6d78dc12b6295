#pragma once
// A shortcut that runs commands with the record IDs that IDEXP gives on the current row: the
// edit verbs of VERBS on the edit service, then the children of the element in order: COMMANDS
// through the global command service (the walk stops at one when there are no IDs), CMDLOCAL's
// VERB on the edit service, CMDLINK's address in a web-page window. Verbs run through the
// service's DoCommand, so the rights of a menu command apply to them.
#include "client/edit/form/PPEditSvrEditDSEventKeyOp.h"

class PCXML;

class PPEditSvrEditDSEventKeyOpCommands : public PPEditSvrEditDSEventKeyOp {
    Q_OBJECT

public:
    PPEditSvrEditDSEventKeyOpCommands(PPEditDS* dataSet, const XMLNode& node);
    ~PPEditSvrEditDSEventKeyOpCommands() override;

    void ExeKeyOp() override;

    PCStringList* GetVerbs() const { return verbs_.get(); }
    QString GetIDERI() const { return idERI_; }

private:
    std::unique_ptr<PCStringList> verbs_;
    QString idExpression_;
    std::unique_ptr<PCXML> definition_;
    QString idERI_;
};
