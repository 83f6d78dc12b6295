#pragma once
// The entry-row editor that posts each entered row into another data set of the form (TYPE POSTEDIT). Until it is built
// it behaves as a plain editable data set.
#include "client/edit/form/PPEditDSEditable.h"

class PPEditDSEditablePosEditorPostToTarget : public PPEditDSEditable {
public:
    using PPEditDSEditable::PPEditDSEditable;
};
