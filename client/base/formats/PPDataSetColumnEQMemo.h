#pragma once
// A column of long texts edited over several lines.
#include "client/base/formats/PPDataSetColumnEQ.h"

class PPDataSetColumnEQMemo : public PPDataSetColumnEQ {
public:
    using PPDataSetColumnEQ::PPDataSetColumnEQ;

    Editor GetEditor() const override { return Editor::Memo; }
};
