#pragma once
// FRAME: a plain frame in the layout, shown empty; what it hosts is not made yet.
#include "client/edit/form/LayoutItem.h"

class TTPPFrameDomainEditMutiPlain;

class LayoutItemFrame : public LayoutItem {
    Q_OBJECT

public:
    LayoutItemFrame(PPDomainEditReqMutiDouble* requirement, const XMLNode& node);

    void SetParent(QWidget* parent) override;

    TTPPFrameDomainEditMutiPlain* GetFrame() const { return frame_; }

private:
    TTPPFrameDomainEditMutiPlain* frame_; // owned by the requirement's frame
};
