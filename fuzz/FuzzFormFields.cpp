// The URL-encoded form fields of an HTTP request ("a=1&b=%C4%E3", read as GB18030 bytes): parsed
// alone, and looked up by the names the HTTP interface reads, from the body of a POST or the
// query string of a GET (the first byte chooses).
#include "fuzz/FuzzSupport.h"
#include "web/common/QVWebExchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto fields = QVWebExchange::parseFields(text);
    qvfuzz::require(fields.size() <= text.count('&') + 1, "more fields than separated items");
    if (size == 0)
        return 0;
    const QByteArray rest = text.mid(1);
    QVWebControlBlock block{};
    block.size = sizeof block;
    const bool get = data[0] & 1;
    block.method = get ? "GET" : "POST";
    block.pathInfo = "/exeRestfulCommand";
    block.queryString = get ? rest.constData() : "";
    block.body = get ? nullptr : rest.constData();
    block.bodyLength = get ? 0 : size_t(rest.size());
    QVWebExchange exchange(&block);
    for (const char* name : {"asSessionID", "asERI", "asOperation", "asParams", "asEnterpriseCode", "asUserCode"})
        exchange.field(QString::fromLatin1(name));
    return 0;
}
