// The results text as the client reads every answer: read, written, and the written text must
// read back to itself.
#include "core/base/PCResults.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString written;
    try {
        written = PCResults(qvfuzz::text(data, size), nullptr).GetStr();
    } catch (const Exception&) {
        return 0;
    }
    QString again;
    try {
        again = PCResults(written, nullptr).GetStr();
    } catch (const Exception& e) {
        qvfuzz::require(false, "written results do not read back", written, e.message());
    }
    qvfuzz::require(again == written, "written results read back otherwise", written, again);
    return 0;
}
