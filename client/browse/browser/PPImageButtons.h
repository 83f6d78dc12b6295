#pragma once
// A picture board on a panel: the labels and image buttons of a GRAPH element, placed on its
// design grid (WIDTH x HEIGHT) and scaled with the panel. A board without a positive design
// width and height keeps its elements at their design rectangles.
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class PPImageItem;
class QWidget;

class PPImageButtons : public PCObject {
    Q_OBJECT

public:
    // WIDTH and HEIGHT of the node (the conversion error for no integer), then an element per
    // ITEM or TEXT child in order; from then on the panel's resizes scale the board.
    PPImageButtons(QWidget* panel, const XMLNode& node);
    // The elements go, the last first.
    ~PPImageButtons() override;

    // Raises the conversion error the board of the node would raise: WIDTH, HEIGHT and the
    // elements' LEFT, TOP, WIDTH and HEIGHT that are no integers.
    static void CheckNode(const XMLNode& node);
    // ITEM (trimmed, any case) an image button, TEXT a label, on the board's panel; null for
    // other names. The element's clicks reach OnItemClicked.
    std::unique_ptr<PPImageItem> CreateItemByNode(const XMLNode& node);
    void OnItemClicked(QObject* sender);
    // Every element scaled by the panel's size over the design size.
    void Resize();

    const std::vector<std::unique_ptr<PPImageItem>>& GetItems() const { return items_; }
    int GetDesignWidth() const { return width_; }
    int GetDesignHeight() const { return height_; }
    QWidget* GetPanel() const { return panel_; }

    std::function<void(QObject*)> OnImageItemClicked;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<std::unique_ptr<PPImageItem>> items_;
    QPointer<QWidget> panel_;
    int width_ = 0;
    int height_ = 0;
};
