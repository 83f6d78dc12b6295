#pragma once
// A colour column: its editor offers the colours and lets the user pick any.
#include "client/base/formats/PPDataSetColumnEQ.h"

class PPDataSetColumnEQColorComboBox : public PPDataSetColumnEQ {
public:
    using PPDataSetColumnEQ::PPDataSetColumnEQ;

    Editor GetEditor() const override { return Editor::Color; }
};
