#pragma once
// The panel format: the current record of a data-set service on a plain panel of editors, each
// placed where its OBJECT puts it (X, Y, WIDTH, HEIGHT less 8, stretched by SIZERATIO on a wider
// host); the host takes the FORMAT's HEIGHT. TYPE chooses the object: COL (a date editor for a
// date-time field, else a line editor), NATCOL, TEXT, MEMO, RICH, DL, CBX, DT, IMG, COLOR,
// LOOKUP, RFID. The editors follow the record themselves. Enter walks the editable columns in
// document order, Down and Up prefer the editor below or above, and both wrap at the ends unless
// a listener of the service keeps the focus.
#include "client/base/formats/PPDataSetCFormat.h"

class QVField;
class QVTable;

class PPDataSetCFormatPanel : public PPDataSetCFormat {
    Q_OBJECT

public:
    explicit PPDataSetCFormatPanel(PPDomainDataSetSvr* service);
    ~PPDataSetCFormatPanel() override;

    int GetKindCode() override { return 0; }
    // The object of the TYPE (trimmed, any case); "必须指定列的数据类型" and the CODE for a COL
    // whose field has no DATATYPE, "错误控件类型" and the OBJECT's XML for any other TYPE.
    PPDataSetCObject* CreateObjectByType(const QString& type, const XMLNode& node) override;
    // The base's objects, then onto the host when there is one.
    void LoadFormat() override;
    // With a host: every control onto it, read-only as the service is, the host as high as the
    // FORMAT. None: the controls leave the host they were on.
    void SetControl(QWidget* control) override;
    // The editors follow the record: a changed field's editor, or all of them.
    void DataChange(PPDataSetService* service, QVField* field) override;
    void DataContentChange() override;
    // Nothing: the editors show the record by themselves.
    void FreshData(bool reread) override;
    // While writable, with data and an edit pending: the editors' pending texts go into the
    // record, which is posted and edited again.
    void AcceptText() override;
    void SetReadOnly(bool readOnly) override;
    // Moves to the record number (from 1) when it is not the current one.
    void ScrollToRec(int recNo) override;
    // Only the current record counts as selected: its key, a field's value, its number; empty
    // without rows or past the last one.
    QString GetSelectedIDs() override;
    QString GetSelectedValues(const QString& code) override;
    QString GetSelectedRecNo() override;
    // Moves to the first of the "~"-joined record numbers when it is not past the records; a
    // first item that is no integer raises the conversion error.
    void SetSelectedRecNo(const QString& recNos) override;
    void EventColKeyDown(PPDataSetCObject* object, unsigned short& key, Qt::KeyboardModifiers shift) override;
    // The code of the editable column below (downwards) or above the one at the position of the
    // editable columns, by the left edges as loaded; empty for none.
    virtual QString findNeigbor(int position, bool downwards);
    // The controls onto the host, read-only as the service is.
    void LoadCurFormat();

    // The control of the column (any case); none for no such column.
    QWidget* GetEditor(const QString& code) const;

signals:
    // The record or a field (none: the whole record) changed; the editors' links hear it.
    void recordChanged(QVField* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVTable* table() const;
};
