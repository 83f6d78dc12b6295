#pragma once
// A key operation of a data set (KEYNAVI): keys that move to the named data set or column. Until it is built it does
// nothing.
#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/edit/form/PPEditDS.h"
#include "core/base/XMLNode.h"

class PPEditSvrEditDSEventKeyOpNavi : public PPDataSetEventListener {
public:
    PPEditSvrEditDSEventKeyOpNavi(PPEditDS* dataSet, const XMLNode& node)
        : PPDataSetEventListener(dataSet->GetDataSetSvr(), QString()), dataSet_(dataSet), node_(node) {}

private:
    PPEditDS* dataSet_; // not owned
    XMLNode node_;
};
