#pragma once
// A row colour of an editable data set (COLOR): rows whose condition holds are shown in its colour. Until it is built
// it does nothing.
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

class PPEditDSEditable;

class PPEditDSEditableColor : public PCObject {
public:
    PPEditDSEditableColor(PPEditDSEditable* dataSet, const XMLNode& node) : dataSet_(dataSet), node_(node) {}

private:
    PPEditDSEditable* dataSet_; // not owned
    XMLNode node_;
};
