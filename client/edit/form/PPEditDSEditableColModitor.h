#pragma once
// A column modifier of an editable data set (EDITABLECON): whenever the current row changes or a
// row is added, the columns COL are editable while EXP holds on that row and read-only otherwise.
#include "client/base/dataset/PPDataSetEventListener.h"
#include "core/base/XMLNode.h"

#include <memory>

class PCStringList;
class PPDomainDataSetSvr;

class PPEditDSEditableColModitor : public PPDataSetEventListener {
    Q_OBJECT

public:
    PPEditDSEditableColModitor(PPDomainDataSetSvr* service, const XMLNode& node);
    ~PPEditDSEditableColModitor() override;

    void afterdataChange(QVField* field) override;
    void afternewRecord(const QString& field) override;
    void Apply();

private:
    QString expression_;
    std::unique_ptr<PCStringList> columns_;
};
