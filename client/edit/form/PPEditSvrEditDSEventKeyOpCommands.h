#pragma once
// A key operation of a data set (KEYCOMMAND): shortcut keys that run commands of the form. Until it is built it does
// nothing.
#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/edit/form/PPEditDS.h"
#include "core/base/XMLNode.h"

class PPEditSvrEditDSEventKeyOpCommands : public PPDataSetEventListener {
public:
    PPEditSvrEditDSEventKeyOpCommands(PPEditDS* dataSet, const XMLNode& node)
        : PPDataSetEventListener(dataSet->GetDataSetSvr(), QString()), dataSet_(dataSet), node_(node) {}

private:
    PPEditDS* dataSet_; // not owned
    XMLNode node_;
};
