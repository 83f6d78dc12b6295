// Posting after a save: the edit service's save with post true posts the saved document through
// each TRANJZ element of its EDITDS (ERI of the posting definition, ACTION, an optional CONDITION
// formula on the first edited data set), inside the save's transaction.
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/edit/ASEditSvr.h"
#include "appserver/posting/ASTranMngrJZSvr.h"
#include "core/data/PCDataSet.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/PCVariant.h"
#include "platform/QVText.h"

namespace {

void afterSaveTranJZ(ASEditSvr& edit) {
    const XMLNode editDS = edit.GetAttributeDef()->getSubDefNode(QStringLiteral("DATASETS.EDITDS"));
    for (XMLNode child = editDS.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement() || qv::upTrim(child.NodeName()) != QLatin1String("TRANJZ"))
            continue;
        const QString eri = child.Attributes(QStringLiteral("ERI")).trimmed();
        if (eri.isEmpty())
            continue;
        ASDataSetSvr* first = edit.getDataSetByIndex(0);
        const QString condition = child.Attributes(QStringLiteral("CONDITION")).trimmed();
        if (!condition.isEmpty() && !first->GetValues(condition).toBool())
            continue;
        ASTranMngrJZSvr manager(edit.GetDBConnection(), PCTools::GetFullERI(edit.GetERI(), eri));
        // A saving service's transaction keeps its isolation level.
        manager.SetCallService(&edit);
        manager.Process(child.Attributes(QStringLiteral("ACTION")), first->getDataSet()->GetIDs());
    }
}

struct Installer {
    Installer() { ASEditSvr::setAfterSaveTranJZHook(afterSaveTranJZ); }
    ~Installer() { ASEditSvr::setAfterSaveTranJZHook({}); }
};
const Installer installer;

} // namespace
