// The results text as the client reads every answer: read, written, and the written text must
// read back to itself. A text handed over (read in place) must read as one its caller keeps.
#include "core/base/PCResults.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = qvfuzz::text(data, size);
    QString written, handed, writtenError, handedError;
    bool refused = false, handedRefused = false;
    try {
        written = PCResults(text, nullptr).GetStr();
    } catch (const Exception& e) {
        refused = true;
        writtenError = e.message();
    }
    try {
        handed = PCResults(QString(text.constData(), text.size()), nullptr).GetStr();
    } catch (const Exception& e) {
        handedRefused = true;
        handedError = e.message();
    }
    qvfuzz::require(handed == written && handedRefused == refused && handedError == writtenError,
                    "a handed-over results text reads otherwise", written + writtenError, handed + handedError);
    if (refused)
        return 0;
    QString again;
    try {
        again = PCResults(written, nullptr).GetStr();
    } catch (const Exception& e) {
        qvfuzz::require(false, "written results do not read back", written, e.message());
    }
    qvfuzz::require(again == written, "written results read back otherwise", written, again);
    return 0;
}
