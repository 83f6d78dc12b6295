#pragma once
// A shortcut that moves the cursor to a column (DSCOL) of a data set of the form (DSCODE); the
// move is left to the edit service's next idle moment, after the key's own handling.
#include "client/edit/form/PPEditSvrEditDSEventKeyOp.h"

class PPEditSvrEditDSEventKeyOpNavi : public PPEditSvrEditDSEventKeyOp {
    Q_OBJECT

public:
    // "按键导航定义错误" + the element's XML when DSCODE names no data set or DSCOL is blank.
    PPEditSvrEditDSEventKeyOpNavi(PPEditDS* dataSet, const XMLNode& node);

    void ExeKeyOp() override;

    PPEditDS* GetTargetDS() const { return target_; }
    QString GetTargetColumn() const { return column_; }

private:
    PPEditDS* target_ = nullptr; // not owned
    QString column_;
};
