#pragma once
// The panel format: the current record of a data-set service in a panel of editors. On its host
// it lays out one caption and one line editor per column object of the format text, in document
// order; the editors show the current record and write what is typed into it.
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/kernel/PPOwned.h"

#include <QPointer>

#include <vector>

class QLineEdit;
class QVTable;

class PPDataSetCFormatPanel : public PPDataSetCFormat {
    Q_OBJECT

public:
    explicit PPDataSetCFormatPanel(PPDomainDataSetSvr* service);
    // The editors leave the host with the format.
    ~PPDataSetCFormatPanel() override;

    int GetKindCode() override { return 0; }
    // TYPE "TEXT" (trimmed, any case): a text label; any other: a plain column.
    PPDataSetCObject* CreateObjectByType(const QString& type, const XMLNode& node) override;

    // Also lists the columns not marked READONLY="TRUE" as the editable ones; on a host the
    // editors are made again.
    void SetFormatStr(const QString& text) override;
    // With a host: the editors are put on it, showing the current record, read-only while the
    // service is. None: they leave the host they were on.
    void SetControl(QWidget* control) override;
    // The editors show the current record again (a changed field: its editor only).
    void FreshData(bool reread) override;
    void DataChange(PPDataSetService* service, QVField* field) override;
    void DataContentChange() override;
    // Writes what was typed into the editors to the current record.
    void AcceptText() override;
    void SetReadOnly(bool readOnly) override;
    void setEnabled(bool enabled) override;
    // The column's editor takes the focus.
    void SetActiveColName(const QString& code) override;
    QString GetActiveColName() override;
    bool GetFocus() override;
    void SetFocus(bool focus) override;
    // Moves to the record number (from 1) when it is not the current one.
    void ScrollToRec(int recNo) override;
    // Only the current record counts as selected: its key, a field's value, its number; empty
    // without rows or past the last one.
    QString GetSelectedIDs() override;
    QString GetSelectedValues(const QString& code) override;
    QString GetSelectedRecNo() override;
    // Moves to the first of the "~"-joined record numbers when it is within the records.
    void SetSelectedRecNo(const QString& recNos) override;

    // The editor of the column (any case); none off a host.
    QLineEdit* GetEditor(const QString& code) const;

private:
    struct Editor {
        QString code;
        bool editable;
        QPointer<QLineEdit> edit;
    };
    void buildForm();
    void dropForm();
    void showRecord(const QString& code = QString());
    void applyReadOnly();
    // The editor's text into its field; an error is shown and the field's value shown again.
    void writeBack(const Editor& editor);
    QVTable* table() const;
    bool hasRecord() const;

    PPOwned<QWidget> form_; // on the host; goes when dropped or with the host
    std::vector<Editor> editors_;
    QString activeCol_;
    bool showing_ = false; // editors being filled from the record
};
