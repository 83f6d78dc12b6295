#pragma once
// One RETRIEVEDS of a retrieve entry editor: its parameters set from the query line, then the
// data set named by POSTTO retrieved; with OPENFIRST "TRUE" the edit form opens the record whose
// ID IDEXP gives on the first row found, or the record "-1" (none) when nothing was found.
#include "core/base/PCObject.h"
#include "core/base/PCSet.h"
#include "core/base/XMLNode.h"

#include <memory>

class PPEditDS;
class PPEditDSEditablePosEditorRetrieveTarget;
class PPEditDSRetrieveTargetObjectParam;

class PPEditDSRetrieveTargetObject : public PCObject {
    Q_OBJECT

public:
    // "无法创建数据集,没有指定目标数据集代码" + the element's XML when POSTTO names no data set of
    // the form (editable or browse).
    PPEditDSRetrieveTargetObject(PPEditDSEditablePosEditorRetrieveTarget* editor, const XMLNode& node);
    ~PPEditDSRetrieveTargetObject() override;

    void Run();

    PPEditDS* GetTarget() const { return target_; }
    PPEditDSEditablePosEditorRetrieveTarget* GetEditor() const { return editor_; }
    PCSet<PPEditDSRetrieveTargetObjectParam>* GetParams() const { return params_.get(); }
    bool GetOpenFirst() const { return openFirst_; }

private:
    PPEditDS* target_ = nullptr;                      // not owned
    PPEditDSEditablePosEditorRetrieveTarget* editor_; // not owned: it owns this object
    std::unique_ptr<PCSet<PPEditDSRetrieveTargetObjectParam>> params_;
    QString idExpression_;
    bool openFirst_ = false;
};
