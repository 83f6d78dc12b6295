// The batch text as the server reads every request: read, written, and the written text must
// read back to itself.
#include "core/base/PCCommands.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString written;
    try {
        written = PCCommands(qvfuzz::text(data, size)).GetStr();
    } catch (const Exception&) {
        return 0;
    }
    QString again;
    try {
        again = PCCommands(written).GetStr();
    } catch (const Exception& e) {
        qvfuzz::require(false, "a written batch does not read back", written, e.message());
    }
    qvfuzz::require(again == written, "a written batch reads back otherwise", written, again);
    return 0;
}
