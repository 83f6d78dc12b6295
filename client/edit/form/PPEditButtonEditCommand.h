#pragma once
// A BUTTON of a button panel that runs commands for the record: on a click first its VERBS on the
// edit service, then its children in order (COMMANDS: a global command list with the IDs that
// IDEXP gives on the current record of DATASET, ending the click when there are none; CMDLOCAL:
// one more verb; CMDLINK: a web page in a window, its address filled from that record). It is
// enabled in the edit statuses ENABLESTATUS lists ("ALL", "NEW", "MODIFY", "VIEW", "NONE"), while
// ENABLEEXP holds on that record, and never while the form takes no new records.
#include "client/edit/form/PPEditButton.h"

#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"

#include <memory>

class PPDataPack;
class PPDomainDataSetSvr;

class PPEditButtonEditCommand : public PPEditButton {
    Q_OBJECT

public:
    PPEditButtonEditCommand(PPLayoutItemEditButtonPanel* panel, const XMLNode& node);
    ~PPEditButtonEditCommand() override;

    void OnClick() override;
    void editStatusChanged(PPEditStatus status) override;
    void newEnabledChanged(bool on) override;

    void UpdateEnabled(PPEditStatus status, bool allowed);
    // The service of DATASET among the editable, then the browse data sets; null without one.
    PPDomainDataSetSvr* GetDataSetSvr() const;

    // Completed against the requirement's ERI; the packets of a click still carry the
    // requirement's own ERI.
    QString GetIDERI() const { return idERI_; }

private:
    void runVerb(const QString& verb, PPDataPack* packet);

    std::unique_ptr<PCStringList> verbs_;
    std::unique_ptr<PCStringList> enableStatuses_; // lower case
    std::unique_ptr<PCXML> node_;                  // the BUTTON node, for its children
    QString dataSet_;
    QString idExp_;
    QString idERI_;
    QString enableExp_;
};
