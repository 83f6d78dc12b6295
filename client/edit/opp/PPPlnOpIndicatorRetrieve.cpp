/*
 * Copies values of the current task into the retrieve parameters of the indicator's data set and
 * then retrieves it. The button takes the same path as the plan's refresh.
 */
#include "client/edit/opp/PPPlnOpIndicatorRetrieve.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/edit/opp/PPDomainOppIReq.h"
#include "core/base/PCVariantConvert.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"

void PPPlnOpIndicatorRetrieve::AutoRetrieve() {
    // Without tasks there is nothing to compute the parameters on, so the rows shown stay as they
    // are.
    if (!tasksHaveRows())
        return;
    PPDomainDataSetSvr* tasks = GetRequirement()->GetTaskSvr();
    PCDataSetParams* params = GetDataSetSvr()->GetDataSet()->GetParams();
    for (XMLNode c = GetDefNode().FirstChild(); c; c = c.NextSibling())
        if (c.IsElementNamed("PARAM"))
            params->SetParams(c.Attributes(QStringLiteral("CODE")),
                              VariantToString(tasks->GetValues(c.Attributes(QStringLiteral("VALUE")))));
    GetDataSetSvr()->Retrieve();
}

void PPPlnOpIndicatorRetrieve::UserRetrieve() {
    AutoRetrieve();
}
