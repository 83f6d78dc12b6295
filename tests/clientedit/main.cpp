// The client's widgets need a QApplication before the first test runs.
#include "tests/WidgetTestMain.h"

int main(int argc, char** argv) {
    return runWidgetTests(argc, argv);
}
