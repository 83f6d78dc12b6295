// Task lists of the browser: one data-set definition run once per TASK of a view action, each
// time for that TASK's workflow, filter, parameters and description; the rows of every run are
// answered as one data set, in task order.
#include "appserver/data/ASBrowserSvr.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/data/ASDataSvr.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "core/base/PCStringList.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <memory>

namespace {

PCAttributeDef* definitionOf(ASEnterprise* enterprise, const QString& eri) {
    PCAttributeDef* def = enterprise->getAttDef(eri);
    if (!def)
        throw Exception(QStringLiteral("属性定义不存在") + eri);
    return def;
}

} // namespace

QString ASBrowserSvr::GetTaskList(const QString& asERI, const QString& asAction, const QString& asParams) {
    const QString eri = PCTools::GetFullERI(FERI, asERI);
    // The action named here is the one that runs, whatever action the command carries.
    CheckActionRight(eri, asAction);
    PCActionDef* actionDef = definitionOf(enterprise_, eri)->GetActionDef(asAction);
    if (!actionDef)
        throw Exception(QStringLiteral("任务列表动作定义不存在:") + eri + QLatin1Char('.') + asAction);
    XMLNode root;
    for (XMLNode child = actionDef->GetActionNode().FirstChild(); child && root.isNull(); child = child.NextSibling())
        if (child.IsElement())
            root = child;
    if (root.isNull())
        throw Exception(QStringLiteral("任务列表定义为空:") + eri + QLatin1Char('.') + asAction);
    const QString taskERI = PCTools::GetFullERI(eri, root.Attributes(QStringLiteral("ERI")));

    auto tasks = std::make_unique<ASDataSetSvr>(dbConnection_, taskERI);
    tasks->setBatchContext(findBatchContext());
    std::unique_ptr<ASDataSetSvr> result;
    ASDataSvr workflow(dbConnection_, taskERI);
    workflow.setBatchContext(findBatchContext());
    const bool resetParams = !qv::trimStr(asParams).isEmpty();
    for (XMLNode task = root.FirstChild(); task; task = task.NextSibling()) {
        if (!task.IsElement())
            continue;
        PCDataSetParams* params = tasks->getDataSet()->GetParams();
        // An empty text is no parameter text: the parameters stay as the last task left them.
        if (resetParams)
            params->SetParamsStr(asParams);
        if (qv::upTrim(task.NodeName()) != QLatin1String("TASK"))
            continue;
        const QString flowERI = PCTools::GetFullERI(eri, task.Attributes(QStringLiteral("FLOWERI")));
        workflow.SetEntityCode(PCTools::ERIEntityCode(flowERI));
        params->SetFilter(qv::trimStr(task.Attributes(QStringLiteral("FILTER"))));
        const PCStringList items(qv::trimStr(task.Attributes(QStringLiteral("PARAMS"))), QStringLiteral("~"));
        QStringList names;
        QStringList formulas;
        for (int i = 0; i < items.Count(); ++i) {
            QString name, formula;
            PCTools::SeparateStr(qv::trimStr(items.Strings(i)), QLatin1Char('='), name, formula);
            if (name.isEmpty())
                continue;
            // A name given twice keeps the formula of its first item.
            const qsizetype first = names.indexOf(name);
            names.append(name);
            formulas.append(first >= 0 ? formulas[first] : formula);
        }
        for (qsizetype i = 0; i < names.size(); ++i)
            params->SetParams(names[i], tasks->GetValues(formulas[i]).toString());
        const QString description = qv::trimStr(task.Text());
        params->SetParams(QStringLiteral("TABLE"), workflow.GetTableName(0));
        params->SetParams(QStringLiteral("ID"), workflow.GetIDName(0));
        params->SetParams(QStringLiteral("ATTID"), definitionOf(enterprise_, flowERI)->GetAttID());
        params->SetParams(QStringLiteral("SM"), description.isEmpty() ? QStringLiteral("''") : description);
        tasks->Retrieve();
        if (!tasks->getDataSet()->GetHasData())
            continue;
        if (result) {
            result->getDataSet()->CopyDataFrom(tasks->getClientDS(), 0, 0);
            continue;
        }
        // The first rows found make the result, with their fields and sub data sets, as they
        // stand; the next task queries run on a new service that starts from the same parameters.
        const QString carried = params->GetParamsStr();
        result = std::move(tasks);
        tasks = std::make_unique<ASDataSetSvr>(dbConnection_, taskERI);
        tasks->setBatchContext(findBatchContext());
        tasks->getDataSet()->GetParams()->SetParamsStr(carried);
    }
    return result ? result->getDataSet()->GetXMLData() : QString();
}
