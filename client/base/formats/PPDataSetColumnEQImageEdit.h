#pragma once
// A picture column (JPEG pictures of a blob field).
#include "client/base/formats/PPDataSetColumnEQ.h"

class PPDataSetColumnEQImageEdit : public PPDataSetColumnEQ {
public:
    using PPDataSetColumnEQ::PPDataSetColumnEQ;

    Editor GetEditor() const override { return Editor::Image; }
};
