#pragma once
// A SUBITEMVISIBLE rule of a layout item: it follows the data set of DSCODE (FIELDS: the fields
// that count, empty for all) and, when a counted field changes or the whole record does, shows
// or hides each child of ITEMINDEX (1-based, "~"-separated) by the truth of EXPRESSION on the
// current record. Only tabs act on it.
#include "client/base/dataset/PPDataSetEventListener.h"
#include "core/base/XMLNode.h"
#include "platform/QVTable.h"

class LayoutItem;

class LayoutItemVisibleMngr : public PPDataSetEventListener {
    Q_OBJECT

public:
    // "布局的可见性管理定义不完全" without EXPRESSION or ITEMINDEX; "没有数据集" and the code when
    // DSCODE names none of the requirement's data sets.
    LayoutItemVisibleMngr(LayoutItem* owner, const XMLNode& node);

    void afterdataChange(QVField* field) override;
    void afterFieldChange(QVField* field) override;
    // The rule applied to the current record.
    void Evaluate();

private:
    LayoutItem* owner_; // not owned
    QString expression_;
    QString itemIndexes_;
    QVTableState editing_ = QVTableState::Browse; // the state of the edit under way
};
