#pragma once
// The password that protects the sheets of report pages and cell templates against typing. It is
// a setting of the user (section "default", key "sheetpassword" of the settings file) with a
// default for installations that never set it; it goes only to the workbook model, which keeps
// and compares its hash. Never log or show it.
#include <QString>

class PPDocSheetProtection {
public:
    // The user's setting, else the default; the default also without a logged-in client.
    static QString Password();
};
