#include "client/base/framework/QVECTools.h"

#include "client/base/shell/TPPPromptForValue.h"
#include "core/base/PCStringList.h"

#include <QComboBox>
#include <QLabel>

QString QVECTools::PromptForValue(const QString& caption, const QString& label, const QString& items, bool freeText) {
    PCStringList list(items);
    QString result;
    TPPPromptForValue dialog(nullptr, result);
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    if (!label.isEmpty())
        dialog.lb_Name->setText(label);
    dialog.cb_Editor->clear();
    for (int i = 0; i < list.Count(); ++i)
        dialog.cb_Editor->addItem(list.Names(i));
    // Free text: anything may be typed; otherwise only an item of the list can be chosen.
    dialog.cb_Editor->setEditable(freeText);
    dialog.exec();
    return freeText ? result : list.Values(result);
}
