#pragma once
// The panel format: the current record of a data-set service in a panel of editors.
#include "client/base/formats/PPDataSetCFormat.h"

class PPDataSetCFormatPanel : public PPDataSetCFormat {
    Q_OBJECT

public:
    explicit PPDataSetCFormatPanel(PPDomainDataSetSvr* service);
    ~PPDataSetCFormatPanel() override;

    int GetKindCode() override { return 0; }
};
