#pragma once
// The grid format: the rows of a data-set service in a table view.
#include "client/base/formats/PPDataSetCFormat.h"

class PPDataSetCFormatEQGrid : public PPDataSetCFormat {
    Q_OBJECT

public:
    explicit PPDataSetCFormatEQGrid(PPDomainDataSetSvr* service);
    ~PPDataSetCFormatEQGrid() override;

    int GetKindCode() override { return 3; }
    bool IsGridFormat() override { return true; }
};
