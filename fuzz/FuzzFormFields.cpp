// The URL-encoded form fields of an HTTP request ("a=1&b=%C4%E3", read as GB18030 bytes).
#include "fuzz/FuzzSupport.h"
#include "web/common/QVWebExchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto fields = QVWebExchange::parseFields(text);
    qvfuzz::require(fields.size() <= text.count('&') + 1, "more fields than separated items");
    return 0;
}
