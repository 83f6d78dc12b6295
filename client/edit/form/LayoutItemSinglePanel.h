#pragma once
// PANEL: the item's data set shown by its panel format in the frame's group box PanelDS, under
// CAPTION; the frame's resizes resize the format.
#include "client/edit/form/LayoutItem.h"

#include "client/edit/form/TPPFrameDomainEditMutiPanel.h"

#include <QPointer>

class LayoutItemSinglePanel : public LayoutItem {
    Q_OBJECT

public:
    LayoutItemSinglePanel(PPDomainEditReqMutiDouble* requirement, const XMLNode& node);
    LayoutItemSinglePanel(PPDomainEditReqMutiDouble* requirement, int dataSetIndex, bool edit);
    ~LayoutItemSinglePanel() override;

    void SetParent(QWidget* parent) override;
    void Arrange() override;
    void Resize() override;

    TPPFrameDomainEditMutiPanel* GetFrame() const { return frame_; }

private:
    void makeFrame();

    QPointer<TPPFrameDomainEditMutiPanel> frame_; // owned by the requirement's frame
};
