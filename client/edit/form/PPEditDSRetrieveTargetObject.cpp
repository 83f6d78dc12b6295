/*
 * Runs one query from an entry line: it sets the parameters on the target data set, retrieves it
 * and, if so defined, opens a record in the edit form. The constructor resolves the target before
 * it builds the parameters, because each of them asks this object for its target and its editor.
 * Run works in definition order, and an error in a parameter ends it before anything is retrieved.
 */
#include "client/edit/form/PPEditDSRetrieveTargetObject.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditablePosEditorRetrieveTarget.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "client/edit/form/PPEditDSRetrieveTargetObjectParam.h"
#include "client/edit/form/PPEditSvrEditDSEventKeyOp.h"
#include "core/base/PCException.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

namespace {

bool named(const XMLNode& child, const char* name) {
    return child.IsElement() && qv::upTrim(child.NodeName()) == QLatin1String(name);
}

} // namespace

PPEditDSRetrieveTargetObject::PPEditDSRetrieveTargetObject(PPEditDSEditablePosEditorRetrieveTarget* editor,
                                                           const XMLNode& node)
    : PCObject(nullptr), editor_(editor) {
    PPEditDSMngr* manager = editor->GetManager();
    target_ = PPEditSvrEditDSEventKeyOp::DataSetOfCode(manager, node.Attributes(QStringLiteral("POSTTO")));
    if (!target_)
        throw Exception(manager->Translate(QStringLiteral("无法创建数据集,没有指定目标数据集代码")) + node.XML());
    params_ = std::make_unique<PCSet<PPEditDSRetrieveTargetObjectParam>>(true);
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling())
        if (named(child, "PARAM")) {
            // Held by the unique pointer until Add has returned, so a parameter that fails to
            // build or to be added is still freed; afterwards the set owns it.
            auto param = std::make_unique<PPEditDSRetrieveTargetObjectParam>(this, child);
            params_->Add(param->GetObjectIDStr(), param.get());
            param.release();
        }
    idExpression_ = node.Attributes(QStringLiteral("IDEXP"));
    openFirst_ = qv::upTrim(node.Attributes(QStringLiteral("OPENFIRST"))) == QLatin1String("TRUE");
}

PPEditDSRetrieveTargetObject::~PPEditDSRetrieveTargetObject() = default;

void PPEditDSRetrieveTargetObject::Run() {
    for (int i = 0; i < params_->Count(); ++i)
        params_->Items(i)->Run();
    PPDomainDataSetSvr* service = target_->GetDataSetSvr();
    service->Retrieve();
    if (!openFirst_)
        return;
    PPDomainEditSvr* editSvr = PPEditSvrEditDSEventKeyOp::EditSvrOf(editor_->GetManager());
    if (!editSvr)
        return;
    QVTable* rows = target_->GetDataSet();
    if (!service->GetHasData() || !rows || rows->isEmpty()) {
        editSvr->OpenRec(QStringLiteral("-1"), false);
        return;
    }
    // The expression is worked out on the current row, so the cursor has to be on the first one
    // before it. A blank result opens nothing and leaves the form as it is.
    rows->first();
    const QString id = service->GetValues(idExpression_).toString();
    if (!qv::trimStr(id).isEmpty())
        editSvr->OpenRec(id, false);
}
