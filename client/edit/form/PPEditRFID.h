#pragma once
// An RFID field of an editable data set (its RFID child): tags read by the reader service fill
// the field while the record is being edited. Until it is built it reads nothing.
#include "client/edit/form/PPEditEventListener.h"
#include "core/base/XMLNode.h"

class PPEditDSEditable;

class PPEditRFID : public PPEditEventListener {
public:
    PPEditRFID(PPEditDSMngr* manager, const XMLNode& node, PPEditDSEditable* dataSet)
        : PPEditEventListener(manager), node_(node), dataSet_(dataSet) {}

private:
    XMLNode node_;
    PPEditDSEditable* dataSet_; // not owned
};
