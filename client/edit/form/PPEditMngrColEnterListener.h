#pragma once
// Tells the manager which editable data set the user works in: a column entered in the data
// set's display makes it the manager's current one.
#include "client/base/dataset/PPDataSetEventListener.h"

class PPEditDSEditable;

class PPEditMngrColEnterListener : public PPDataSetEventListener {
    Q_OBJECT

public:
    explicit PPEditMngrColEnterListener(PPEditDSEditable* dataSet);
    void colEnter(PPDataSetFormatColumn* column) override;

private:
    PPEditDSEditable* dataSet_; // not owned
};
