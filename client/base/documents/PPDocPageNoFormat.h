#pragma once
// The generated page: a plain sheet laid out from a display format of the data set, one header
// row of the labels of its COL objects and one row per record of their display texts. It fills
// from a copy of the document's service (same ERI, same data and parameters), so the service's
// own cursor, view and listeners never move; the copy goes when the fill ends, also after an
// error.
#include "client/base/documents/PPDocPage.h"

class PPDocPageNoFormat : public PPDocPage {
    Q_OBJECT

public:
    explicit PPDocPageNoFormat(PPDocFormula* document);

    // "错误格式代码" when the definition of the document's code is gone; a CODE naming no field
    // and a width that is no integer raise the data set's and the conversion's errors.
    void Fill() override;
};
