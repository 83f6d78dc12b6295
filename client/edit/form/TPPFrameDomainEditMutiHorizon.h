#pragma once
// The frame of a horizon split: the left pane gb_Left beside the right pane gb_Right, with the 8-pixel splitter
// cxSplitter1 between them. One pane keeps the size it was given as the frame grows or shrinks;
// the other takes the rest. Until the splitter has room the size waits for its first resize.
#include "client/edit/form/PPEditSplitFrame.h"

class TPPFrameDomainEditMutiHorizon : public PPEditSplitFrame {
    Q_OBJECT

public:
    explicit TPPFrameDomainEditMutiHorizon(QWidget* owner = nullptr);

    void SetLeftWidth(int size);
    void SetRightWidth(int size);

    QWidget* gb_Left;
    QWidget* gb_Right;
};
