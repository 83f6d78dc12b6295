#pragma once
// The two-pane split of an edit form's vertical and horizontal layout frames: the panes in the
// 8-pixel splitter cxSplitter1. One pane keeps the size it was given as the frame grows or
// shrinks; the other takes the rest. Until the splitter has room the size waits for its first
// resize.
#include <QWidget>

class QSplitter;

class PPEditSplitFrame : public QWidget {
    Q_OBJECT

public:
    // The handle between the panes, shown or hidden (0 pixels, not draggable).
    void SetSplitterVisible(bool visible);
    bool GetSplitterVisible() const { return splitterVisible_; }
    // The size one pane keeps (first: the top or left one), hiding nothing.
    void SetPaneSize(bool first, int size) { fix(first, size); }

    QSplitter* cxSplitter1;

protected:
    // The panes take the given object names.
    PPEditSplitFrame(Qt::Orientation orientation, const QString& firstName, const QString& secondName, QWidget* owner);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void fix(bool first, int size);

    QWidget* first_;
    QWidget* second_;

private:
    void apply();

    Qt::Orientation orientation_;
    bool firstFixed_ = true;
    int size_ = 185;
    bool pending_ = true;
    bool stretchSet_ = false;
    bool splitterVisible_ = true;
};
