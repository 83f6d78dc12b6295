/*
 * Registers a function with ASEditSvr when the program starts; called for an edit, it goes through
 * the ADAPTER elements and makes a temporary adapter object for each one whose OPERATION fits. The
 * constructor settles the key expression, and Execute evaluates it on the first data set and hands
 * the key to GenerateMessage.
 */
#include "appserver/posting/ASMessageAdapterEditAfterSave.h"

#include "appserver/data/ASDataSetSvr.h"
#include "appserver/edit/ASEditSvr.h"
#include "core/data/PCDataSet.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/Exception.h"
#include "platform/PCVariant.h"
#include "platform/QVText.h"

ASMessageAdapterEditAfterSave::ASMessageAdapterEditAfterSave(ASEditSvr* editSvr, const XMLNode& node)
    : ASMessageAdapter(editSvr->GetDBConnection(), editSvr->GetERI(), node, editSvr->findBatchContext()),
      EditSvr(editSvr) {
    IDExp = node.Attributes(QStringLiteral("IDEXP")).trimmed();
    if (IDExp.isEmpty())
        IDExp = node.Attributes(QStringLiteral("PARAMVALUE")).trimmed();
    if (IDExp.isEmpty())
        IDExp = editSvr->getDataSetByIndex(0)->getDataSet()->GetIDCols();
}

int ASMessageAdapterEditAfterSave::Execute() {
    const QString key = EditSvr->getDataSetByIndex(0)->GetValues(IDExp).toString();
    if (key.isEmpty())
        return 0;
    return GenerateMessage(key);
}

namespace {

void afterSaveAdapter(ASEditSvr& edit) {
    const XMLNode editDS = edit.GetAttributeDef()->getSubDefNode(QStringLiteral("DATASETS.EDITDS"));
    for (XMLNode child = editDS.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement() || qv::upTrim(child.NodeName()) != QLatin1String("ADAPTER"))
            continue;
        const QString operation = child.Attributes(QStringLiteral("OPERATION")).trimmed();
        const QString op = operation.toUpper();
        // An unknown OPERATION throws, so a misspelt one is reported and not skipped. Adapters
        // earlier in the list have already run by then.
        bool run = op.isEmpty();
        if (op == QLatin1String("NEW"))
            run = edit.IsNewData();
        else if (op == QLatin1String("MODIFY"))
            run = !edit.IsNewData();
        else if (!op.isEmpty())
            throw Exception(QStringLiteral("错误Adapter操作类型") + operation);
        if (run)
            ASMessageAdapterEditAfterSave(&edit, child).Execute();
    }
}

struct Installer {
    Installer() { ASEditSvr::setAfterSaveAdapterHook(afterSaveAdapter); }
    // An empty hook replaces the function, so ASEditSvr holds no reference to it once this object
    // is gone.
    ~Installer() { ASEditSvr::setAfterSaveAdapterHook({}); }
};
const Installer installer;

} // namespace
