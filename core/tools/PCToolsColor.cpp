// Colours written by name or number, as the deploy file and the display formats hold them. The
// system colours stand for the usual desktop scheme: this system has no desktop to ask.
#include "core/tools/PCTools.h"

#include "platform/QVText.h"

namespace {

// One name the table knows. The rgb value is laid out as 0xRRGGBB, the same order StringToColor
// hands to its caller.
struct Named {
    const char* name;
    quint32 rgb;
    int systemIndex; // -1: not a system colour
};

// Names stand in upper case because StringToColor compares them exactly with a text that has been
// through qv::upTrim; a lower-case entry would not be found. No two system colours share an index,
// so the order of the rows does not affect a lookup.
const Named kColours[] = {
    {"CLBLACK", 0x000000, -1},         {"CLMAROON", 0x800000, -1},
    {"CLGREEN", 0x008000, -1},         {"CLOLIVE", 0x808000, -1},
    {"CLNAVY", 0x000080, -1},          {"CLPURPLE", 0x800080, -1},
    {"CLTEAL", 0x008080, -1},          {"CLGRAY", 0x808080, -1},
    {"CLSILVER", 0xC0C0C0, -1},        {"CLRED", 0xFF0000, -1},
    {"CLLIME", 0x00FF00, -1},          {"CLYELLOW", 0xFFFF00, -1},
    {"CLBLUE", 0x0000FF, -1},          {"CLFUCHSIA", 0xFF00FF, -1},
    {"CLAQUA", 0x00FFFF, -1},          {"CLWHITE", 0xFFFFFF, -1},
    {"CLMONEYGREEN", 0xC0DCC0, -1},    {"CLSKYBLUE", 0xA6CAF0, -1},
    {"CLCREAM", 0xFFFBF0, -1},         {"CLMEDGRAY", 0xA4A0A0, -1},
    {"CLLTGRAY", 0xC0C0C0, -1},        {"CLDKGRAY", 0x808080, -1},
    {"CLSCROLLBAR", 0xC8C8C8, 0},      {"CLBACKGROUND", 0x000000, 1},
    {"CLACTIVECAPTION", 0x99B4D1, 2},  {"CLINACTIVECAPTION", 0xBFCDDB, 3},
    {"CLMENU", 0xF0F0F0, 4},           {"CLWINDOW", 0xFFFFFF, 5},
    {"CLWINDOWFRAME", 0x646464, 6},    {"CLMENUTEXT", 0x000000, 7},
    {"CLWINDOWTEXT", 0x000000, 8},     {"CLCAPTIONTEXT", 0x000000, 9},
    {"CLACTIVEBORDER", 0xB4B4B4, 10},  {"CLINACTIVEBORDER", 0xF4F7FC, 11},
    {"CLAPPWORKSPACE", 0xABABAB, 12},  {"CLHIGHLIGHT", 0x3399FF, 13},
    {"CLHIGHLIGHTTEXT", 0xFFFFFF, 14}, {"CLBTNFACE", 0xF0F0F0, 15},
    {"CLBTNSHADOW", 0xA0A0A0, 16},     {"CLGRAYTEXT", 0x6D6D6D, 17},
    {"CLBTNTEXT", 0x000000, 18},       {"CLINACTIVECAPTIONTEXT", 0x434E54, 19},
    {"CLBTNHIGHLIGHT", 0xFFFFFF, 20},  {"CL3DDKSHADOW", 0x696969, 21},
    {"CL3DLIGHT", 0xE3E3E3, 22},       {"CLINFOTEXT", 0x000000, 23},
    {"CLINFOBK", 0xFFFFE1, 24},
};

// Exchanges the lowest and the third byte and keeps the middle one: 0x0000FF becomes 0xFF0000, and
// 0x123456 becomes 0x563412. The top byte is dropped.
quint32 fromBGR(quint32 bgr) {
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

} // namespace

// Tries the names first, then "#" with six hex digits, then a plain number. The output rgb is
// written only when the result is true, so a caller's default survives a failed reading.
bool PCTools::StringToColor(const QString& text, quint32& rgb) {
    const QString t = qv::upTrim(text);
    if (t.isEmpty())
        return false;
    for (const Named& c : kColours)
        if (t == QLatin1String(c.name)) {
            rgb = c.rgb;
            return true;
        }
    bool ok = false;
    qint64 number = 0;
    // This form is already in red, green, blue order, so it skips fromBGR. The length test demands
    // the full seven characters: "#FFF" is refused.
    if (t.startsWith(QLatin1Char('#'))) {
        const quint32 value = t.mid(1).toUInt(&ok, 16);
        if (!ok || t.size() != 7)
            return false;
        rgb = value;
        return true;
    }
    // The numeric forms hold blue in the third byte and red in the lowest. The prefix is tested as
    // "0X" since the text is in upper case by now.
    if (t.startsWith(QLatin1Char('$')))
        number = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0X")))
        number = t.mid(2).toLongLong(&ok, 16);
    else
        number = t.toLongLong(&ok, 10);
    if (!ok)
        return false;
    // Narrowing keeps the low 32 bits, which lets a negative decimal carry the marker byte:
    // -16777211 becomes 0xFF000005, index 5, and yields the CLWINDOW colour.
    const auto value = quint32(number);
    // A system colour by number: the marker byte and the index of the colour.
    if ((value & 0xFF000000u) == 0xFF000000u) {
        const int index = int(value & 0xFF);
        // The index lies between 0 and 255, so the rows marked -1 cannot match; an index without a
        // row is refused below.
        for (const Named& c : kColours)
            if (c.systemIndex == index) {
                rgb = c.rgb;
                return true;
            }
        return false;
    }
    // Another non-zero top byte is neither a system colour nor a plain one.
    if (value > 0xFFFFFFu)
        return false;
    rgb = fromBGR(value);
    return true;
}
