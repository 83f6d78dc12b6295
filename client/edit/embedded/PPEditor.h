#pragma once
// The compact record editor that other panels embed, as far as its neighbours read it: the
// data-set services of its editable data sets (not owned) and its edit state.
#include "client/edit/form/PPEditStatus.h"

#include <vector>

class PPDomainDataSetSvr;

class PPEditor {
public:
    virtual ~PPEditor() = default;

    // The service of editable data set i (from 0); null beyond the last.
    virtual PPDomainDataSetSvr* GetDataSetSvr(int index) const;
    void AddDataSetSvr(PPDomainDataSetSvr* service) { dataSets_.push_back(service); }

    PPEditStatus GetEditStatus() const { return editStatus_; }
    void SetEditStatus(PPEditStatus status) { editStatus_ = status; }

private:
    std::vector<PPDomainDataSetSvr*> dataSets_;
    PPEditStatus editStatus_ = psNone;
};
