#pragma once
// The picture cell of a template: one formula whose value names a picture file, optionally
// followed by "," width and "," height. The cell's text is cleared and the picture pasted there;
// an empty value, one starting with "0" or a missing file leaves the cell empty.
#include "client/base/documents/PPDocCell.h"

class PPDocCellPicture : public PPDocCell {
public:
    PPDocCellPicture(PPDocRange* range, int colOffset, int rowOffset, const QString& body, const QString& options);

    bool Fill(bool blank, const QPoint& origin) override;
};
