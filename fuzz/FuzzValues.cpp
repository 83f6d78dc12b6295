// The values text: read whole and through the message reader's in-place form; what is written
// must read back to itself, and every entry stored under its normal name is found by it.
#include "core/base/PCValueList.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input = qvfuzz::text(data, size);
    {
        PCValueList taken;
        try {
            taken.takeValuesStr(input);
        } catch (const Exception&) {
        }
    }
    QString written;
    try {
        PCValueList list(input);
        for (int i = 0; i < list.GetCount(); ++i) {
            // Names are looked up in their stored (upper-case) form: a loaded lower-case element
            // is read by index only.
            const QString name = list.GetValueNameByIndex(i);
            if (name == PCValueList::normName(name))
                qvfuzz::require(list.ExistName(name), "an entry is not found by its name", name);
        }
        written = list.GetValuesStr();
    } catch (const Exception&) {
        return 0;
    }
    if (written.trimmed().isEmpty())
        return 0;
    QString again;
    try {
        again = PCValueList(written).GetValuesStr();
    } catch (const Exception& e) {
        qvfuzz::require(false, "a written values text does not read back", written, e.message());
    }
    qvfuzz::require(again == written, "a written values text reads back otherwise", written, again);
    return 0;
}
