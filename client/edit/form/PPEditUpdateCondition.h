#pragma once
// The modify condition of an edit form (DATASETS MODIFYCONDITION): while CONDITION does not hold on
// the current row of the first editable data set, the record cannot be taken into modify; the
// refusal names why with MESSAGEEXP. It is a convenience of the form: the server's own status
// check still refuses saving a record it may not change.
#include "client/edit/form/PPEditEventListener.h"
#include "core/base/XMLNode.h"

class PPEditUpdateCondition : public PPEditEventListener {
    Q_OBJECT

public:
    PPEditUpdateCondition(PPEditDSMngr* manager, const XMLNode& node);
    XMLNode GetDefNode() const { return node_; }

    // True when the condition is empty or holds on the main data set's current row.
    bool Holds() const;
    // Raises "(*不符合修改条件*) " + the message's value (translated) when the condition fails.
    void beforeModify() override;

    QString GetCondition() const { return condition_; }
    QString GetMessageExp() const { return messageExp_; }

private:
    XMLNode node_;
    QString condition_;
    QString messageExp_;
};
