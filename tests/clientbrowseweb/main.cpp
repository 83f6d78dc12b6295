// The browser's web-page items: a real browser engine under Xvfb.
#include "tests/WebEngineTestMain.h"

int main(int argc, char** argv) {
    return runWebEngineTests(argc, argv);
}
