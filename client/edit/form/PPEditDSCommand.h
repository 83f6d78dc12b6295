#pragma once
// The command bar of a data set (EDITCOMMANDS): buttons of the data set's row commands. Until it is built it does
// nothing.
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

class PPEditDS;

class PPEditDSCommand : public PCObject {
public:
    PPEditDSCommand(PPEditDS* dataSet, const XMLNode& node) : dataSet_(dataSet), node_(node) {}

private:
    PPEditDS* dataSet_; // not owned
    XMLNode node_;
};
