#pragma once
// The frame of a horizon split: the left pane gb_Left beside the right pane gb_Right, with the 8-pixel splitter
// cxSplitter1 between them. One pane keeps the size it was given as the frame grows or shrinks;
// the other takes the rest. Until the splitter has room the size waits for its first resize.
#include <QWidget>

class QSplitter;

class TPPFrameDomainEditMutiHorizon : public QWidget {
    Q_OBJECT

public:
    explicit TPPFrameDomainEditMutiHorizon(QWidget* owner = nullptr);

    void SetLeftWidth(int size);
    void SetRightWidth(int size);
    // The handle between the panes, shown or hidden (0 pixels, not draggable).
    void SetSplitterVisible(bool visible);
    bool GetSplitterVisible() const { return splitterVisible_; }
    // The width one side keeps (first: the left), hiding nothing.
    void SetPaneSize(bool first, int size) { fix(first, size); }

    QSplitter* cxSplitter1;
    QWidget* gb_Left;
    QWidget* gb_Right;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fix(bool first, int size);
    void apply();

    bool firstFixed_ = true;
    int size_ = 185;
    bool pending_ = true;
    bool stretchSet_ = false;
    bool splitterVisible_ = true;
};
