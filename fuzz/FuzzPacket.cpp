// The data-set packet as the server reads a client's changes: the XML data (a values text of
// compressed table packets, one per data set) or one compressed packet alone, chosen by the
// first byte. A loaded packet written again must load to the same packet.
#include "core/data/PCDataSet.h"
#include "fuzz/FuzzSupport.h"
#include "platform/QVTable.h"

namespace {

std::unique_ptr<PCDataSet> makeDataSet() {
    qvfuzz::installTransferDefinitions();
    return std::make_unique<PCDataSet>(globleVariableGetAttDef("DEMO.XFER.HEAD"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool single = data[0] & 1;
    const QString input = qvfuzz::text(data + 1, size - 1);
    auto ds = makeDataSet();
    if (single) {
        try {
            PCDataSet::fromStreamString(input, ds->DS);
        } catch (const Exception&) {
            return 0;
        }
        if (!ds->DS->active())
            return 0;
        const QString written = ds->toStreamString();
        auto again = makeDataSet();
        PCDataSet::fromStreamString(written, again->DS);
        qvfuzz::require(again->toStreamString() == written, "a written packet reads back otherwise", written,
                        again->toStreamString());
        return 0;
    }
    try {
        ds->SetXMLData(input);
    } catch (const Exception&) {
        return 0;
    }
    const QString written = ds->GetXMLData();
    auto again = makeDataSet();
    try {
        again->SetXMLData(written);
    } catch (const Exception& e) {
        qvfuzz::require(false, "written XML data does not read back", written, e.message());
    }
    qvfuzz::require(again->GetXMLData() == written, "written XML data reads back otherwise", written,
                    again->GetXMLData());
    return 0;
}
