#pragma once
// The card format: the grid turned on its side, one record per card (a column of the view) and
// one field per line; the fields' titles head the lines. It has no view order of columns to
// report (printing shows every column).
#include "client/base/formats/PPDataSetCFormatEQGrid.h"

class PPDataSetCFormatEQGridCard : public PPDataSetCFormatEQGrid {
    Q_OBJECT

public:
    explicit PPDataSetCFormatEQGridCard(PPDomainDataSetSvr* service);
    ~PPDataSetCFormatEQGridCard() override;

    int GetKindCode() override { return 3; }
    QString getVisibleColumns() override { return QString(); }
};
