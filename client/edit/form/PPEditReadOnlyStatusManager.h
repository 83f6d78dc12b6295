#pragma once
// A read-only rule of an editable data set (READONLYSTATUS): the data set or its columns read-only in the listed
// states. Until it is built it does nothing.
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

class PPEditDSEditable;

class PPEditReadOnlyStatusManager : public PCObject {
public:
    PPEditReadOnlyStatusManager(PPEditDSEditable* dataSet, const XMLNode& node) : dataSet_(dataSet), node_(node) {}

private:
    PPEditDSEditable* dataSet_; // not owned
    XMLNode node_;
};
