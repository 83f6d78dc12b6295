#pragma once
// The upgrade check of the program, once per run after the login.
#include <QString>

class PPUpgrader {
public:
    virtual ~PPUpgrader();
    // Compares the installed version with the published one at the UPGRADE address of the deploy
    // file; nothing without an address.
    void Check();
};
