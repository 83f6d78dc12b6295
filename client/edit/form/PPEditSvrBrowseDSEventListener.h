#pragma once
// The edit service's listener on one browse data set: a double click on the record history (the
// first browse data set) opens that record through the menu command "EdtOpenHis".
#include "client/base/dataset/PPDataSetEventListener.h"

class PPDomainEditSvr;

class PPEditSvrBrowseDSEventListener : public PPDataSetEventListener {
    Q_OBJECT

public:
    // Follows the service of browse data set index; "没有创建数据集" when it has none.
    PPEditSvrBrowseDSEventListener(PPDomainEditSvr* editSvr, int index);

    void dblClickRecord(QVField* field) override;
    void dataChange(QVField*) override {}

private:
    PPDomainEditSvr* editSvr_; // not owned: the service owns this listener
    int index_;
};
