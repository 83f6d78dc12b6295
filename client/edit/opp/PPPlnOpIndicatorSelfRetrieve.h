#pragma once
// Rows the user asks for with conditions of their own; the plan's refreshes leave it alone.
#include "client/edit/opp/PPPlnOpIndicator.h"

class PPPlnOpIndicatorSelfRetrieve : public PPPlnOpIndicator {
    Q_OBJECT

public:
    using PPPlnOpIndicator::PPPlnOpIndicator;

    void AutoRetrieve() override;
    void UserRetrieve() override;
};
