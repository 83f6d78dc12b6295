// qvec70: the desktop client.
#include "client/base/dialogs/TPPSysMessage.h"
#include "client/program/QVEC70.h"
#include "platform/Exception.h"
#include "platform/QVHost.h"

int main(int argc, char** argv) {
    QVHost::keepLargeBlocksInHeap();
    TPPApplication app(argc, argv);
    try {
        if (StartProgram())
            TPPApplication::exec();
    } catch (const Exception& e) {
        TPPSysMessage window(nullptr, e);
        window.exec();
    } catch (...) {
        TPPSysMessage window(nullptr, QString());
        window.exec();
    }
    // Reached after a failed start or a caught error too. It must run while app exists, since the
    // windows it destroys are widgets that need the application object.
    EndProgram();
    return 0;
}
