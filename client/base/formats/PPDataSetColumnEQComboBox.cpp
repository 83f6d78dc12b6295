/*
 * Maps stored codes to shown names and back through ValueList. GetFieldText looks up the name of a
 * code, and SetFieldText searches the names for the code to store. A non-empty PopupEvent switches
 * the mapping off in both, so they have to test it alike.
 */
#include "client/base/formats/PPDataSetColumnEQComboBox.h"

#include "client/base/formats/PPDataSetCFormat.h"
#include "core/data/PCDataSet.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

PPDataSetColumnEQComboBox::PPDataSetColumnEQComboBox(PPDataSetCFormat* format, const XMLNode& node)
    : PPDataSetColumnEQ(format, node) {
    const QString list = qv::upTrim(Code) == QLatin1String("ESTATUS") ? PCTools::StatusNameList() : valueMapText();
    setFieldValueNameList(list);
}

void PPDataSetColumnEQComboBox::setFieldValueNameList(const QString& list) {
    ValueList.SetSeparatorString(list);
}

QStringList PPDataSetColumnEQComboBox::Items() const {
    QStringList names;
    for (int i = 0; i < ValueList.Count(); ++i)
        names << ValueList.ValueFromIndex(i);
    return names;
}

void PPDataSetColumnEQComboBox::GetDisplayText(QObject*, int, QString& text) const {
    if (ValueList.Count() > 0)
        text = ValueList.Values(text);
}

void PPDataSetColumnEQComboBox::GetFieldText(QVField* field, QString& text, bool) {
    if (!ShowContent) {
        text.clear();
        return;
    }
    // With the list "1=Open~2=Closed" a stored 2 shows as "Closed" and a 9 as empty; with a popup
    // event the 2 stays "2". The password mask comes last and so hides the name, not the code.
    text = field ? field->asString() : QString();
    if (!PopupEvent)
        text = ValueList.Values(text);
    if (Password && !text.isEmpty())
        text = QString(text.size(), QLatin1Char('*'));
}

void PPDataSetColumnEQComboBox::SetFieldText(QVField* field, const QString& text) {
    if (!field)
        return;
    if (text.trimmed().isEmpty()) {
        field->clear();
    } else if (PopupEvent) {
        field->setAsString(text);
    } else {
        // Typed "closed " matches the name "Closed" and stores its code. If two items share a
        // name, the first in the list wins.
        const QString wanted = qv::upTrim(text);
        for (int i = 0; i < ValueList.Count(); ++i)
            if (qv::upTrim(ValueList.ValueFromIndex(i)) == wanted) {
                field->setAsString(ValueList.Names(i));
                break;
            }
    }
    if (PCDataSet* dataSet = Format ? Format->GetDataSource() : nullptr)
        dataSet->endEdit();
}

void PPDataSetColumnEQComboBox::SetFieldFormat(QVTable* dataSet, QVField* field, const QString& displayFormat) {
    PPDataSetColumnEQ::SetFieldFormat(dataSet, field, displayFormat);
}

void PPDataSetColumnEQComboBox::setInitialPopupEvent(std::function<void(QObject*)> handler, PCDataSet*, const QString&,
                                                     const QString&, int) {
    // Only the handler is used. An empty one counts as no popup event and brings the mapping back.
    PopupEvent = std::move(handler);
}
