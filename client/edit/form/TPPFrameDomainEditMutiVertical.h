#pragma once
// The frame of a vertical split: the top pane gb_Top over the bottom pane gb_Bottom, with the 8-pixel splitter
// cxSplitter1 between them. One pane keeps the size it was given as the frame grows or shrinks;
// the other takes the rest. Until the splitter has room the size waits for its first resize.
#include "client/edit/form/PPEditSplitFrame.h"

class TPPFrameDomainEditMutiVertical : public PPEditSplitFrame {
    Q_OBJECT

public:
    explicit TPPFrameDomainEditMutiVertical(QWidget* owner = nullptr);

    void SetTopHeight(int size);
    void SetBottomHeight(int size);

    QWidget* gb_Top;
    QWidget* gb_Bottom;
};
