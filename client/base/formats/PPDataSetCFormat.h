#pragma once
// The display format of one data-set service: shows its rows in a host control. This is the part
// of it that the data-set service and its listeners reach; the grid, panel and card formats
// derive from it. Every operation here does nothing.
#include "core/base/PCObject.h"

#include <QString>

class PPDomainDataSetSvr;
class QVField;

class PPDataSetCFormat : public PCObject {
    Q_OBJECT

public:
    explicit PPDataSetCFormat(PPDomainDataSetSvr* service);
    ~PPDataSetCFormat() override;

    PPDomainDataSetSvr* GetDataSetSvr() const { return service_; }

    // The rows changed (a field, or the whole record for none).
    virtual void DataChange(PPDomainDataSetSvr* service, QVField* field);
    // The rows were replaced by a retrieval.
    virtual void DataContentChange();
    // The cell colours of the field, or of all rows after they changed.
    virtual void updateCellColor(QVField* field);
    virtual void updateCellColorByRetrieve();
    // Takes over the text being typed in an editor.
    virtual void AcceptText();
    virtual void FreshData(bool reread);
    virtual void SetActiveColName(const QString& code);
    virtual QString GetActiveColName();
    // The record numbers (from 1) of the selected rows, "~"-joined.
    virtual QString GetSelectedRecNo();
    virtual bool GetFocus();
    virtual void SetFocus(bool focus);
    virtual void DisableControls();
    virtual void EnableControls();

private:
    PPDomainDataSetSvr* service_; // not owned
};
