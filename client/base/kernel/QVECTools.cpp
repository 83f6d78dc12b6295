#include "client/base/kernel/QVECTools.h"

#include "core/base/PCStringList.h"
#include "core/gui/QVUserInteraction.h"

QString QVECTools::PromptForValue(const QString& caption, const QString& label, const QString& items, bool freeText) {
    PCStringList list(items);
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << list.Names(i);
    // The prompt window belongs to the shell: it is reached through the user-interaction seam.
    QString result;
    QVUserInteraction::current().promptForValue(caption, label, names, freeText, result);
    return freeText ? result : list.Values(result);
}
