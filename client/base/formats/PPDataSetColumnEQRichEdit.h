/*
 * Selects the rich-text editor for the column and otherwise keeps the base column's behaviour.
 */
#pragma once
// A column of formatted texts.
#include "client/base/formats/PPDataSetColumnEQ.h"

class PPDataSetColumnEQRichEdit : public PPDataSetColumnEQ {
public:
    using PPDataSetColumnEQ::PPDataSetColumnEQ;

    Editor GetEditor() const override { return Editor::RichEdit; }
};
