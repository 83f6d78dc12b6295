#include "client/edit/opp/PPPlnOpIndicatorShare.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/edit/opp/PPDomainOppIReq.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

void PPPlnOpIndicatorShare::AutoRetrieve() {
    if (!tasksHaveRows())
        return;
    QVTable* tasks = GetRequirement()->GetTaskSvr()->GetDataSet()->GetDS();
    // The clone shares the task rows; its cursor and sort are its own.
    GetDataSetSvr()->GetDataSet()->GetDS()->cloneCursor(*tasks, true);
    // A sort shows the rows afresh itself.
    const QString sort = qv::trimStr(GetDefNode().Attributes(QStringLiteral("SORT")));
    if (sort.isEmpty() || GetDataSetSvr()->Sort(sort).isEmpty())
        GetDataSetSvr()->FreshData(true);
}

void PPPlnOpIndicatorShare::UserRetrieve() {
    AutoRetrieve();
}
