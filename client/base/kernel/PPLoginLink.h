#pragma once
// What the main window's frame verbs ask of the login folder: a login to a further enterprise
// and the log-off of one. The login folder implements it and installs it when the library loads,
// so the shell never names a class of the login.
class PPMetaDataMngrCOMP;

class PPLoginLink {
public:
    virtual ~PPLoginLink();

    // The login window, modal: 1 after a login there, -1 when it was cancelled or failed.
    virtual int Login() = 0;
    // Ends the enterprise's session at the server and closes its manager (and those of its
    // linked enterprises).
    virtual void LogOff(PPMetaDataMngrCOMP* manager) = 0;

    // The installed link; null before the library installed one.
    static PPLoginLink* current();
    static void install(PPLoginLink* link);
};
