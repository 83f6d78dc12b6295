/*
 * Translates between field values and check states: the constructor reads three values from the
 * map, StateOf goes from value to state and ValueOf back.
 */
#include "client/base/formats/PPDataSetColumnEQCheckBox.h"

#include "core/base/PCStringList.h"

PPDataSetColumnEQCheckBox::PPDataSetColumnEQCheckBox(PPDataSetCFormat* format, const XMLNode& node)
    : PPDataSetColumnEQ(format, node) {
    QString map = valueMapText();
    if (map.isEmpty())
        map = QStringLiteral("TRUE=1~FALSE=0");
    const PCStringList items(map);
    ValueChecked = items.Values(QStringLiteral("TRUE"));
    ValueUnchecked = items.Values(QStringLiteral("FALSE"));
    ValueGrayed = items.Values(QStringLiteral("GRAY"));
}

// Compares exactly, in the order ticked, cleared, greyed. With the default map "1" is ticked, "0"
// cleared and "" greyed, as GRAY is missing. "2" also returns the greyed state, and only known,
// set to false, tells the two apart.
Qt::CheckState PPDataSetColumnEQCheckBox::StateOf(const QString& value, bool* known) const {
    if (known)
        *known = true;
    if (value == ValueChecked)
        return Qt::Checked;
    if (value == ValueUnchecked)
        return Qt::Unchecked;
    if (value == ValueGrayed)
        return Qt::PartiallyChecked;
    if (known)
        *known = false;
    return Qt::PartiallyChecked;
}

QString PPDataSetColumnEQCheckBox::ValueOf(Qt::CheckState state) const {
    switch (state) {
    case Qt::Checked:
        return ValueChecked;
    case Qt::Unchecked:
        return ValueUnchecked;
    default:
        return ValueGrayed;
    }
}
