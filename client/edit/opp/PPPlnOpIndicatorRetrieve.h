#pragma once
// The rows its data set returns for retrieve parameters computed on the current task (PARAM
// children: CODE, VALUE a formula over the task data set).
#include "client/edit/opp/PPPlnOpIndicator.h"

class PPPlnOpIndicatorRetrieve : public PPPlnOpIndicator {
    Q_OBJECT

public:
    using PPPlnOpIndicator::PPPlnOpIndicator;

    void AutoRetrieve() override;
    void UserRetrieve() override;
};
