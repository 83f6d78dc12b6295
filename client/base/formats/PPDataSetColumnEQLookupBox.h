#pragma once
// A lookup column (TYPE "LOOKUP"): its drop-down list shows fields of a list source. The edit
// package gives the list with setInitialPopupEvent: fields as "name:width~…" (the first is the
// key), and a handler that refreshes the list before it opens.
#include "client/base/formats/PPDataSetColumnEQ.h"

#include <QStringList>
#include <QVector>

class PPDataSetColumnEQLookupBox : public PPDataSetColumnEQ {
public:
    using PPDataSetColumnEQ::PPDataSetColumnEQ;

    Editor GetEditor() const override { return Editor::Lookup; }
    // A field list without any field raises the list's index error; a width that is no integer
    // the conversion error.
    void setInitialPopupEvent(std::function<void(QObject*)> handler, PCDataSet* dataSource, const QString& fields,
                              const QString& key, int listFieldIndex) override;
    // The handler of the list opening: the popup event, when one was given, with the sender.
    void OnInitPopup(QObject* sender);

    std::function<void(QObject*)> PopupEvent;
    PCDataSet* ListSource = nullptr;
    QString ListFieldNames; // joined with ";"
    QString KeyFieldNames;
    int ListFieldIndex = 0;
    QVector<int> ListColumnWidths; // 0: the default width
};
