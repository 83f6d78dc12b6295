#pragma once
// A read-only rule of an editable data set (READONLYSTATUS): while the record is new or modified,
// the columns of each TARGET (a data set of the form, this one included) are locked while EXP holds
// on this data set's current row and editable otherwise. It is worked out again when the current
// row changes and when one of the watched columns COLS changes. A convenience of the form: the
// server's save does not rely on it.
#include "client/base/dataset/PPDataSetEventListener.h"
#include "core/base/PCObject.h"
#include "core/base/PCSet.h"
#include "core/base/XMLNode.h"

#include <memory>

class PCStringList;
class PPEditDSEditable;

class PPEditReadOnlyStatusManagerTarget : public PCObject {
    Q_OBJECT

public:
    PPEditReadOnlyStatusManagerTarget(const QString& dataSetCode, const QString& columns);
    ~PPEditReadOnlyStatusManagerTarget() override;
    QString GetDataSetCode() const { return dataSetCode_; }
    PCStringList* GetColumns() const { return columns_.get(); }

private:
    QString dataSetCode_;
    std::unique_ptr<PCStringList> columns_;
};

class PPEditReadOnlyStatusManager : public PPDataSetEventListener {
    Q_OBJECT

public:
    PPEditReadOnlyStatusManager(PPEditDSEditable* dataSet, const XMLNode& node);
    ~PPEditReadOnlyStatusManager() override;

    void dataChange(QVField* field) override;
    void afterFieldChange(QVField* field) override;
    void Apply();

    PCSet<PPEditReadOnlyStatusManagerTarget>* GetTargets() const { return targets_.get(); }

private:
    bool editing() const;

    std::unique_ptr<PCSet<PPEditReadOnlyStatusManagerTarget>> targets_;
    std::unique_ptr<PCStringList> watched_;
    QString expression_;
    PPEditDSEditable* dataSet_; // not owned
};
