/*
 * Prompts for conditions and retrieves with them; blank conditions retrieve nothing and leave the
 * rows as they are.
 */
#include "client/edit/opp/PPPlnOpIndicatorSelfRetrieve.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "platform/QVText.h"

void PPPlnOpIndicatorSelfRetrieve::AutoRetrieve() {}

void PPPlnOpIndicatorSelfRetrieve::UserRetrieve() {
    const QString conditions = GetDataSetSvr()->PromptForConditions(false);
    if (!qv::trimStr(conditions).isEmpty())
        GetDataSetSvr()->Retrieve(conditions);
}
