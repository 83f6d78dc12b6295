#pragma once
// The display format of one data-set service: shows its rows in a host control. This is the part
// of it that the data-set service and its listeners reach; the grid, panel and card formats
// derive from it. A format is made for its service, which owns it from then on: the service
// destroys the formats it still holds when it goes, and a format destroyed earlier leaves its
// service first. Every view operation here does nothing.
#include "client/base/kernel/PPDataSetFormat.h"
#include "core/base/PCObject.h"

#include <QString>

#include <memory>

class PCStringList;
class PPDomainDataSetSvr;
class QVField;

class PPDataSetCFormat : public PCObject, public PPDataSetFormat {
    Q_OBJECT

public:
    // Registers with the service, which takes it over (none: a format of no service).
    explicit PPDataSetCFormat(PPDomainDataSetSvr* service);
    // Leaves the service, which forgets it (also as its current format).
    ~PPDataSetCFormat() override;

    PPDomainDataSetSvr* GetDataSetSvr() const { return service_; }

    void DataChange(PPDataSetService* service, QVField* field) override;
    void DataContentChange() override;
    // The cell colours of the field, or of all rows after they changed.
    virtual void updateCellColor(QVField* field);
    virtual void updateCellColorByRetrieve();
    void AcceptText() override;
    void FreshData(bool reread) override;
    void SetActiveColName(const QString& code) override;
    QString GetActiveColName() override;
    bool GetFocus() override;
    void SetFocus(bool focus) override;
    void DisableControls() override;
    void EnableControls() override;
    QString GetSelectedIDs() override;
    QString GetSelectedValues(const QString& code) override;
    QString GetSelectedRecNo() override;
    void SetSelectedRecNo(const QString& recNos) override;
    // Empty until a format text is loaded.
    PCStringList* GetColumnList() override { return columnList_.get(); }

private:
    PPDomainDataSetSvr* service_; // not owned
    std::unique_ptr<PCStringList> columnList_;
};
