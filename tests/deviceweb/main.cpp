// The tooth-position window's tests: a real window under Xvfb.
#include "tests/WebEngineTestMain.h"

int main(int argc, char** argv) {
    return runWebEngineTests(argc, argv);
}
