#pragma once
// The panel a preview page is drawn into: it paints itself as a panel, then hands itself to
// OnPaintPage, during which Painter() draws on it.
#include <QFrame>

#include <functional>

class QPainter;

class TPanelPrintPreview : public QFrame {
    Q_OBJECT

public:
    explicit TPanelPrintPreview(QWidget* parent);

    // Called with the panel as the sender after the panel painted itself; empty at first.
    std::function<void(TPanelPrintPreview*)> OnPaintPage;
    // The painter on the panel while OnPaintPage runs from a paint; null otherwise.
    QPainter* Painter() const { return painter_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void Paint();

private:
    QPainter* painter_ = nullptr;
};
