#pragma once
// A value-list column (TYPE "DL"): the field stores codes, the cell shows and offers their names.
// The list is the platform's status names for the field "estatus", else EXPRESSION, else the
// field's value list of the record operations ("code=name~…"). Once a popup event is given (the
// edit package refreshes a drop-down list with it) the column shows and stores texts unmapped.
#include "client/base/formats/PPDataSetColumnEQ.h"

#include "core/base/PCStringList.h"

class PPDataSetColumnEQComboBox : public PPDataSetColumnEQ {
public:
    PPDataSetColumnEQComboBox(PPDataSetCFormat* format, const XMLNode& node);

    Editor GetEditor() const override { return Editor::ComboBox; }
    bool MapsText() const override { return true; }
    // The name of the field's code; empty while the content is hidden or for a code of no item.
    void GetFieldText(QVField* field, QString& text, bool display) override;
    // Blanks clear the field; a name (trimmed, any case) stores its code; a text of no name
    // changes nothing. The record is posted in every case.
    void SetFieldText(QVField* field, const QString& text) override;
    void SetFieldFormat(QVTable* dataSet, QVField* field, const QString& displayFormat) override;
    void setFieldValueNameList(const QString& list) override;
    void setInitialPopupEvent(std::function<void(QObject*)> handler, PCDataSet* dataSource, const QString& text1,
                              const QString& text2, int value) override;
    // A code's name, the empty text for a code of no item (the text as it is without a list).
    void GetDisplayText(QObject* sender, int record, QString& text) const;
    // The names offered, in list order.
    QStringList Items() const;

    PCStringList ValueList;
    std::function<void(QObject*)> PopupEvent;
};
