#pragma once
// The card format: a grid that shows each record as a card.
#include "client/base/formats/PPDataSetCFormatEQGrid.h"

class PPDataSetCFormatEQGridCard : public PPDataSetCFormatEQGrid {
    Q_OBJECT

public:
    explicit PPDataSetCFormatEQGridCard(PPDomainDataSetSvr* service);
    ~PPDataSetCFormatEQGridCard() override;

    int GetKindCode() override { return 3; }
};
