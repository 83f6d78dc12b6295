#pragma once
// Opening and printing a file of an edit form with the desktop's program for it, never through
// a shell: a program or script is started only after the user said yes, printing hands the path
// as one argument to lp and, when lp cannot be started, opens the file and says so.
#include <QString>

class PPEditFileOpening {
public:
    // False when the user refused or nothing could open it.
    static bool open(const QString& path);
    static bool print(const QString& path);
    // A file that runs as a program when opened: executable, or of a type that is run.
    static bool runsAsProgram(const QString& path);
};
