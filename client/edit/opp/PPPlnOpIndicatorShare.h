#pragma once
// A second view of the task rows themselves: the task data set's cursor cloned (the rows shared,
// its own current row and sort), sorted by SORT.
#include "client/edit/opp/PPPlnOpIndicator.h"

class PPPlnOpIndicatorShare : public PPPlnOpIndicator {
    Q_OBJECT

public:
    using PPPlnOpIndicator::PPPlnOpIndicator;

    void AutoRetrieve() override;
    void UserRetrieve() override;

protected:
    bool followsAlways() const override { return true; }
};
