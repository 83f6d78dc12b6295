#pragma once
// The sub-entity requirement: the approval opinions on the current document, listed in its
// browse data set, one of them edited in its compact editor. Neither is owned here.
#include "client/base/kernel/PPRequirement.h"
#include "client/edit/form/PPEditStatus.h"

class PPDomainDataSetSvr;
class PPEditor;

class PPDomainSubEntityIReq : public PPRequirement {
    Q_OBJECT

public:
    using PPRequirement::PPRequirement;

    // The approval list (DATASETS.BROWSEDS.DATASET); null while none is read.
    PPDomainDataSetSvr* GetBrowseDataSetSvr() const { return browse_; }
    void SetBrowseDataSetSvr(PPDomainDataSetSvr* service) { browse_ = service; }
    PPEditor* GetEditor() const { return editor_; }
    void SetEditor(PPEditor* editor) { editor_ = editor; }
    // The panel's buttons and captions follow the edit state; the last state given is kept.
    virtual void UpdateStatus(PPEditStatus status) { shownStatus_ = status; }
    PPEditStatus GetShownStatus() const { return shownStatus_; }

private:
    PPDomainDataSetSvr* browse_ = nullptr;
    PPEditor* editor_ = nullptr;
    PPEditStatus shownStatus_ = psNone;
};
