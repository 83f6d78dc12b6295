#pragma once
// The display format of one data-set service: shows its rows in a host control. This is the part
// of it that the data-set service and its listeners reach; the grid, panel and card formats
// derive from it. A format is made for its service, which owns it from then on: the service
// destroys the formats it still holds when it goes, and a format destroyed earlier leaves its
// service first. The base keeps the format text and document, the host widget and the flags;
// every view operation here does nothing.
#include "client/base/kernel/PPDataSetFormat.h"
#include "core/base/PCObject.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class PCStringList;
class PCXML;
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

    // Keeps the text and loads it into the format document (the empty text empties it); the
    // column list becomes the CODEs of the document's OBJECTs of TYPE "COL", in order.
    void SetFormatStr(const QString& text) override;
    QString GetFormatStr() override { return formatStr_; }
    QString GetFormatCode() override;
    PCXML* GetFormatDoc() override { return formatDoc_.get(); }
    void RestoreView(const QString& text) override;
    // -1: the base is no kind of format.
    int GetKindCode() override { return -1; }
    bool IsGridFormat() override { return false; }
    void SetControl(QWidget* control) override { control_ = control; }
    QWidget* GetControl() override { return control_.data(); }
    void Resize() override;
    bool getEnabled() override { return enabled_; }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    void SetReadOnly(bool readOnly) override { readOnly_ = readOnly; }
    bool GetReadOnly() const { return readOnly_; }
    void ScrollToRec(int recNo) override;
    // The column list, "~"-joined.
    QString getVisibleColumns() override;
    void DataSetSort(const QString& sortText) override;
    void SetPromptButton(const QString& columns) override;
    void SetFilter(const QString& filter) override;
    void setRowSelection(bool on) override;
    PCStringList* GetEditableColsList() override { return editableCols_.get(); }
    void SetEnableDelete(bool on) override;
    void SetEnableInert(bool on) override;
    void SetEnableEdit(bool on) override;
    // Every record of the service's data set, in record order.
    QVector<int> GetViewRecordIndexes() override;

private:
    PPDomainDataSetSvr* service_; // not owned
    std::unique_ptr<PCStringList> columnList_;
    std::unique_ptr<PCStringList> editableCols_;
    std::unique_ptr<PCXML> formatDoc_;
    QString formatStr_;
    QPointer<QWidget> control_; // the host widget; not owned
    bool enabled_ = true;
    bool readOnly_ = false;
};
