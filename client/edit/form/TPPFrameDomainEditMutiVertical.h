#pragma once
// The frame of a vertical split: the top pane gb_Top over the bottom pane gb_Bottom, with the 8-pixel splitter
// cxSplitter1 between them. One pane keeps the size it was given as the frame grows or shrinks;
// the other takes the rest. Until the splitter has room the size waits for its first resize.
#include <QWidget>

class QSplitter;

class TPPFrameDomainEditMutiVertical : public QWidget {
    Q_OBJECT

public:
    explicit TPPFrameDomainEditMutiVertical(QWidget* owner = nullptr);

    void SetTopHeight(int size);
    void SetBottomHeight(int size);
    // The handle between the panes, shown or hidden (0 pixels, not draggable).
    void SetSplitterVisible(bool visible);
    bool GetSplitterVisible() const { return splitterVisible_; }

    QSplitter* cxSplitter1;
    QWidget* gb_Top;
    QWidget* gb_Bottom;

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
