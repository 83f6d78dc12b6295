/*
 * Turns the drop-down's field description into matching lists of names and widths with the first
 * field as key, and runs the stored handler when the list is about to open.
 */
#include "client/base/formats/PPDataSetColumnEQLookupBox.h"

#include "core/base/PCStringList.h"
#include "core/tools/PCTools.h"

// With fields "code:60~name" the key becomes "code", ListFieldNames "code;name" and
// ListColumnWidths 60 and 0. The column only keeps the dataSource pointer.
void PPDataSetColumnEQLookupBox::setInitialPopupEvent(std::function<void(QObject*)> handler, PCDataSet* dataSource,
                                                      const QString& fields, const QString&, int listFieldIndex) {
    PopupEvent = std::move(handler);
    const PCStringList items(fields);
    QStringList names;
    QStringList widths;
    for (int i = 0; i < items.Count(); ++i) {
        const QString item = items.Strings(i);
        if (item.contains(QLatin1Char(':'))) {
            QString name, width;
            PCTools::SeparateStr(item, QLatin1Char(':'), name, width);
            names << name;
            widths << width;
        } else {
            names << item;
            // An empty width keeps both lists the same length, so width n belongs to name n.
            widths << QString();
        }
    }
    // The key is the first field: a list without any has none (the list's index error).
    KeyFieldNames = items.Strings(0);
    KeyFieldNames = names.first();
    ListSource = dataSource;
    ListFieldNames = names.join(QLatin1Char(';'));
    ListFieldIndex = listFieldIndex;
    ListColumnWidths.clear();
    for (const QString& width : widths)
        ListColumnWidths << (width.trimmed().isEmpty() ? 0 : PCTools::StrToInt(width.trimmed()));
}

void PPDataSetColumnEQLookupBox::OnInitPopup(QObject* sender) {
    if (PopupEvent)
        PopupEvent(sender);
}
