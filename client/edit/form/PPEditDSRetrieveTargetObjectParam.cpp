/*
 * Carries one value from a source row into a parameter of the data set about to be retrieved. The
 * constructor fixes source, target and texts once; Run evaluates the formula afresh, so each query
 * sees the source's current row.
 */
#include "client/edit/form/PPEditDSRetrieveTargetObjectParam.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/edit/form/PPEditDSEditablePosEditorRetrieveTarget.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "client/edit/form/PPEditDSRetrieveTargetObject.h"
#include "client/edit/form/PPEditSvrEditDSEventKeyOp.h"
#include "core/base/PCException.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "platform/QVText.h"

PPEditDSRetrieveTargetObjectParam::PPEditDSRetrieveTargetObjectParam(PPEditDSRetrieveTargetObject* object,
                                                                     const XMLNode& node)
    : PCObject(nullptr) {
    PPEditDSEditablePosEditorRetrieveTarget* editor = object->GetEditor();
    PPEditDSMngr* manager = editor->GetManager();
    // Built ahead because two checks below raise the same text, one for the source and one for
    // CODE or VALUE.
    const QString missing = manager->Translate(QStringLiteral("无法创建数据集,没有指定来源数据集代码")) + node.XML();
    const QString sourceCode = node.Attributes(QStringLiteral("SOURCEDS"));
    if (qv::trimStr(sourceCode).isEmpty()) {
        source_ = editor;
    } else {
        source_ = PPEditSvrEditDSEventKeyOp::DataSetOfCode(manager, sourceCode);
        if (!source_)
            throw Exception(missing);
    }
    target_ = object->GetTarget();
    code_ = node.Attributes(QStringLiteral("CODE"));
    value_ = node.Attributes(QStringLiteral("VALUE"));
    required_ = qv::upTrim(node.Attributes(QStringLiteral("REQUIRED"))) == QLatin1String("TRUE");
    message_ = node.Attributes(QStringLiteral("MESSAGE"));
    // The default names the parameter, so CODE has to be read before it.
    if (message_.isEmpty())
        message_ = manager->Translate(QStringLiteral("必须提供参数")) + code_;
    if (code_.isEmpty() || value_.isEmpty())
        throw Exception(missing);
}

void PPEditDSRetrieveTargetObjectParam::Run() {
    PPDomainDataSetSvr* from = source_->GetDataSetSvr();
    // A source without a service counts as a blank value and ends in the same message.
    const QString value = from ? qv::trimStr(from->GetValues(value_).toString()) : QString();
    if (value.isEmpty())
        throw Exception(message_);
    // Reached with a trimmed, non-blank text; parameters set by earlier PARAMs stay set when a
    // later one fails.
    target_->GetDataSetSvr()->GetDataSet()->GetParams()->SetParams(code_, value);
}
