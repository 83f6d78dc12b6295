#pragma once
// A plain text column; SetPromptButtonOn gives it the prompt button (an ellipsis in the
// cell's editor) that asks the service's lookup.
#include "client/base/formats/PPDataSetColumnEQ.h"

class PPDataSetColumnEQEdit : public PPDataSetColumnEQ {
public:
    using PPDataSetColumnEQ::PPDataSetColumnEQ;

    Editor GetEditor() const override { return Editor::Edit; }
    void SetPromptButtonOn() override { PromptButton = true; }

    bool PromptButton = false;
};
