#pragma once
// The expression cell of a template: one formula written as its value, optionally as text, with
// an optional record link and row height.
#include "client/base/documents/PPDocCell.h"

class PPDocCellUnknow : public PPDocCell {
public:
    PPDocCellUnknow(PPDocRange* range, int colOffset, int rowOffset, const QString& body, bool repeat,
                    const QString& options, bool asText);

    bool Fill(bool blank, const QPoint& origin) override;
    bool GetAsText() const { return asText_; }

private:
    bool asText_;
};
