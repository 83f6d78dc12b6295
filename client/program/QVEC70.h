#pragma once
// The start of the client program: the application object whose event handlers' errors reach the
// program's error handler, and the steps that make the main window and the tray window.
#include <QApplication>

class TPPApplication : public QApplication {
    Q_OBJECT

public:
    TPPApplication(int& argc, char** argv);
    // An error that escapes an event handler goes to the program's error handler; the program
    // goes on.
    bool notify(QObject* receiver, QEvent* event) override;
};

// Title and icon, the title "qv" while starting, the main window, the tray window with the
// marketplace's load (splash and login). True when the message loop is to run; false when the
// start ended the program (no window is left then).
bool StartProgram();
// Destroys the tray window (and with it, after a failed start, what is left).
void EndProgram();
