#pragma once
// What the wizard's 参与/计算 tab shares between its participation and calculation halves: the
// strict whole numbers of its definitions and the list boxes it fills without their signals.
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace wizardlists {

// A whole number of a definition, blanks around it allowed; anything else is the conversion error.
inline int indexOf(const QString& text) {
    bool ok = false;
    const int value = qv::trimStr(text).toInt(&ok);
    if (!ok)
        throw VariantConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

inline void setShown(QComboBox* box, const QString& text) {
    const QSignalBlocker quiet(box);
    box->setEditText(text);
}

// The first item of the key, compared as the keys are, leaves the list; the text shown stays.
inline void removeListed(QComboBox* box, const QString& text) {
    const QSignalBlocker quiet(box);
    const QString shown = box->currentText();
    for (int i = 0; i < box->count(); ++i)
        if (qv::upTrim(box->itemText(i)) == qv::upTrim(text)) {
            box->removeItem(i);
            break;
        }
    box->setEditText(shown);
}

// The item joins the list (once only when unique); the text shown stays.
inline void addListed(QComboBox* box, const QString& text, bool unique) {
    const QSignalBlocker quiet(box);
    const QString shown = box->currentText();
    if (!unique || box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
        box->addItem(text);
    box->setEditText(shown);
}

} // namespace wizardlists
