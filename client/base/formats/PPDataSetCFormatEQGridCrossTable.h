#pragma once
// The cross-table format: a grid over a data set turned into a cross table.
#include "client/base/formats/PPDataSetCFormatEQGrid.h"

class PPDataSetCFormatEQGridCrossTable : public PPDataSetCFormatEQGrid {
    Q_OBJECT

public:
    explicit PPDataSetCFormatEQGridCrossTable(PPDomainDataSetSvr* service);
    ~PPDataSetCFormatEQGridCrossTable() override;

    int GetKindCode() override { return 3; }
};
