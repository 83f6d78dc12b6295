#pragma once
// One PARAM of a retrieve entry editor's RETRIEVEDS: the value of a formula over the current row
// of its source (SOURCEDS, else the query line itself) becomes the named parameter (CODE) of the
// data set to retrieve. A blank value stops the query with MESSAGE, or "必须提供参数" + CODE.
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

class PPEditDS;
class PPEditDSRetrieveTargetObject;

class PPEditDSRetrieveTargetObjectParam : public PCObject {
    Q_OBJECT

public:
    // "无法创建数据集,没有指定来源数据集代码" + the element's XML when SOURCEDS names no data set or
    // CODE or VALUE is blank.
    PPEditDSRetrieveTargetObjectParam(PPEditDSRetrieveTargetObject* object, const XMLNode& node);

    // The value set on the target's parameter; a blank one raises the message and sets nothing.
    void Run();

    PPEditDS* GetSource() const { return source_; }
    QString GetCode() const { return code_; }
    QString GetMessage() const { return message_; }
    // REQUIRED is kept, yet every blank value stops the query.
    bool GetRequired() const { return required_; }

private:
    PPEditDS* source_ = nullptr; // not owned
    PPEditDS* target_ = nullptr; // not owned
    QString code_;
    QString value_;
    bool required_ = false;
    QString message_;
};
