#pragma once
// The editable cross table of an edit form (TYPE CROSSTABLE): its rows pivoted into one column per value of a column
// group, kept in step with a source data set. Until it is built it behaves as a plain editable data set.
#include "client/edit/form/PPEditDSEditable.h"

class PPEditDSEditableCrossTable : public PPEditDSEditable {
public:
    using PPEditDSEditable::PPEditDSEditable;
};
