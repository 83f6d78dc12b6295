#pragma once
// A barcode setter of an editable data set (ATTENDEES/BARCODE): a code written into the column COL
// (a scan) is split at SEPARATOR ("~" when empty) and its parts go into the columns VALUES names
// (name=position, positions counted from 0); a position beyond the parts (or below 0), or an emptied code,
// clears its column. The writes land on the same row.
#include "client/base/dataset/PPDataSetEventListener.h"
#include "core/base/PCObject.h"
#include "core/base/PCSet.h"

#include <memory>

class PPDomainDataSetSvr;

class PPBarCodeFieldSetterFieldValue : public PCObject {
    Q_OBJECT

public:
    PPBarCodeFieldSetterFieldValue(const QString& fieldName, int position)
        : PCObject(nullptr, fieldName), fieldName_(fieldName), position_(position) {}
    QString GetFieldName() const { return fieldName_; }
    int GetPosition() const { return position_; }

private:
    QString fieldName_;
    int position_;
};

class PPBarCodeFieldSetter : public PPDataSetEventListener {
    Q_OBJECT

public:
    // A position that is no whole number is the conversion error naming the text.
    PPBarCodeFieldSetter(PPDomainDataSetSvr* service, const QString& column, const QString& values,
                         const QString& separator);
    ~PPBarCodeFieldSetter() override;

    // A grid's edit reaches the setter as a field change, other writes as a data change too:
    // either splits the code (a second time gives the same columns).
    void dataChange(QVField* field) override;
    void afterFieldChange(QVField* field) override;

    // The parts of a code: the whole text trimmed, split at every separator, each part trimmed.
    static QStringList Split(const QString& code, const QString& separator);
    PCSet<PPBarCodeFieldSetterFieldValue>* GetFieldValues() const { return fieldValues_.get(); }

private:
    void split(QVField* field);

    QString column_;
    QString separator_;
    PPDomainDataSetSvr* service_; // not owned
    std::unique_ptr<PCSet<PPBarCodeFieldSetterFieldValue>> fieldValues_;
    bool splitting_ = false; // its own writes are no scans
};
