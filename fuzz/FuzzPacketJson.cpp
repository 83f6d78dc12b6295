// The JSON form of a data set's changes ("DATA" rows with "__OPERATION" add, set or del), as an
// edit request carries them, plain or as compressed text (bit 2 of the first byte), applied to
// a loaded head table with or without version checks (bits 0 and 1), then written as a page.
#include "core/base/PCCompressor.h"
#include "core/data/PCDataSet.h"
#include "fuzz/FuzzSupport.h"
#include "platform/QVTable.h"

#include <json/json.h>

#include <memory>
#include <string>

namespace {} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    QByteArray json(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (flags & 4) {
        PCCompressor::setMaxDecompressedSize(qint64(16) * 1024 * 1024);
        try {
            json = PCCompressor::decompressBytes(json);
        } catch (const Exception&) {
            return 0;
        }
    }
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value rows;
    std::string errors;
    try {
        if (!reader->parse(json.constData(), json.constData() + json.size(), &rows, &errors))
            return 0;
    } catch (const std::exception&) {
        return 0; // the JSON library's own depth limit
    }
    qvfuzz::installTransferDefinitions();
    PCDataSet ds(globleVariableGetAttDef("DEMO.XFER.HEAD"));
    qvfuzz::fillHead(ds, 4);
    try {
        ds.fromJSON(rows, flags & 1, flags & 2);
    } catch (const Exception&) {
    }
    Json::Value page;
    ds.toJSON(page, 0, 0);
    return 0;
}
