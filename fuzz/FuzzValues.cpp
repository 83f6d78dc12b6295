// The values text: read whole and through the message reader's in-place form; what is written
// must read back to the same names and values, and every entry stored under its normal name is found by it.
#include "core/base/PCValueList.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The names and values of a list, in order: what a read must give back of a written text (text
// between the elements, "#text" by index, is the document's spacing, not an entry).
QString entriesOf(const PCValueList& list) {
    QString out;
    for (int i = 0; i < list.GetCount(); ++i)
        if (!list.GetValueNameByIndex(i).startsWith(QLatin1Char('#')))
            // Whitespace-only text is dropped on parsing: such a value reads back empty.
            out += list.GetValueNameByIndex(i) + QLatin1Char('=') +
                   (list.GetValueByIndex(i).trimmed().isEmpty() ? QString() : list.GetValueByIndex(i)) +
                   QLatin1Char('\n');
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input = qvfuzz::text(data, size);
    {
        // Told beforehand whether it reads the text in place, without spoiling it.
        const bool takes = PCValueList::takesValuesStr(input);
        PCValueList taken;
        bool took = false;
        try {
            took = taken.takeValuesStr(input);
        } catch (const Exception&) {
        }
        qvfuzz::require(took == takes, "a values text is told to read in place otherwise", input);
    }
    QString written;
    QString entries;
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
        entries = entriesOf(list);
    } catch (const Exception&) {
        return 0;
    }
    if (written.trimmed().isEmpty())
        return 0;
    QString again;
    try {
        again = entriesOf(PCValueList(written));
    } catch (const Exception& e) {
        qvfuzz::require(false, "a written values text does not read back", written, e.message());
    }
    qvfuzz::require(again == entries, "a written values text reads back otherwise",
                    entries + QStringLiteral("--- written\n") + written, again);
    return 0;
}
