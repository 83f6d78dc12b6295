#pragma once
// The retrieve entry editor (TYPE POSTRETRIEVE): a condition row whose values fetch rows into another data set of the
// form. Until it is built it behaves as a plain editable data set.
#include "client/edit/form/PPEditDSEditable.h"

class PPEditDSEditablePosEditorRetrieveTarget : public PPEditDSEditable {
public:
    using PPEditDSEditable::PPEditDSEditable;
};
