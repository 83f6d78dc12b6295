#pragma once
// A picture board in the browser's content area (TYPE GRAPH): its panel in the frame's picture
// area holds the board; a click on an element focuses the view item of its TARGETID and queues
// its COMMANDS for the next idle moment.
#include "client/base/kernel/PPOwned.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItem.h"

#include <QFrame>

#include <memory>

class PPImageButtons;

class PPDomainBrowserReqRes_ViewItemGraphView : public PPDomainBrowserReqRes_ViewItem {
    Q_OBJECT

public:
    // The board's numbers are read now (the conversion error for a text that is no integer); its
    // panel in the frame's Panel_Graph, filling it, and the board on it are made when the item is
    // first shown, so a view of thousands of boards opens quickly.
    PPDomainBrowserReqRes_ViewItemGraphView(PPDomainBrowserReqRes* requirement, PPDomainBrowserReqRes_ViewItem* parent,
                                            const XMLNode& node);
    // The board before the panel.
    ~PPDomainBrowserReqRes_ViewItemGraphView() override;

    // Shown: the tab's caption names the label, the picture area replaces the grid, the panel
    // shows. Hidden: the picture area and the panel hide.
    void SetVisible(bool visible) override;
    bool HasView() override { return true; }
    bool FocusFirst() override;

    // The element's TARGETID focused (when some item has it), then its COMMANDS queued on the
    // browser's sheet.
    void ImageItemClicked(QObject* sender);

    // Null until the item was first shown.
    QFrame* GetPanel() const { return panel_.get(); }
    PPImageButtons* GetBoard() const { return board_.get(); }

private:
    void makeBoard();

    XMLNode node_; // in the requirement's view document, which outlives the items
    PPOwned<QFrame> panel_;
    std::unique_ptr<PPImageButtons> board_;
};
