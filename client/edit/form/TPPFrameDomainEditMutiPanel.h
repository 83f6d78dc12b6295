#pragma once
// The frame of a panel layout item: a scroll box ScrollBox1 holding the group box PanelDS at its
// top, the host of the item's panel format. Its own resizes reach the item through onResize.
#include <QWidget>

#include <functional>

class QGroupBox;
class QScrollArea;

class TPPFrameDomainEditMutiPanel : public QWidget {
    Q_OBJECT

public:
    explicit TPPFrameDomainEditMutiPanel(QWidget* owner = nullptr);

    void SetCaption(const QString& text);

    QScrollArea* ScrollBox1;
    QGroupBox* PanelDS;
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
