#pragma once
// The edit service's listener on one editable data set: a new row of a new or modified record
// gets its defaults (the columns' DEFAULTVALUE, then the definition's default column values,
// then the user's own defaults; "@" stands for the last record's value), the focus column and
// its row number; data changes go to the requirement; every changed field runs the service's
// field-change chain, and a deleted row recomputes the columns its data set's DELETE definition
// names (COMPUTERCOL) while the record is new or modified. A new row's ID is temporary (negative,
// from one counter of the process) until the server gives the saved row its own.
#include "client/base/dataset/PPDataSetEventListener.h"

class PPDomainEditSvr;

class PPEditSvrEditDSEventListener : public PPDataSetEventListener {
    Q_OBJECT

public:
    // Follows the service of editable data set index; "没有创建数据集" when it has none.
    PPEditSvrEditDSEventListener(PPDomainEditSvr* editSvr, int index);

    void dataChange(QVField* field) override;
    void afterFieldChange(QVField* field) override;
    // "列定义不存在" + the code for a COMPUTERCOL column the data set does not have.
    void afterDeleteRec(const QString& id) override;
    // Nothing while a record exchange loads rows, nor with no record or one in view.
    void onNewRecord() override;

    int GetIndex() const { return index_; }

private:
    void fillNewRow();

    PPDomainEditSvr* editSvr_; // not owned: the service owns this listener
    int index_;
};
