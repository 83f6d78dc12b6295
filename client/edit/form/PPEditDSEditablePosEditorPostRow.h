#pragma once
// The entry-row editor that appends each entered row to another data set of the form (TYPE POSTEDITROW). Until it is
// built it behaves as a plain editable data set.
#include "client/edit/form/PPEditDSEditable.h"

class PPEditDSEditablePosEditorPostRow : public PPEditDSEditable {
public:
    using PPEditDSEditable::PPEditDSEditable;
};
