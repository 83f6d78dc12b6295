/*
 * Listens on the data set's own service, so entering any of its columns stores that data set as
 * currentEditds; which column it was does not matter.
 */
#include "client/edit/form/PPEditMngrColEnterListener.h"

#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"

PPEditMngrColEnterListener::PPEditMngrColEnterListener(PPEditDSEditable* dataSet)
    : PPDataSetEventListener(dataSet->GetDataSetSvr(), QString()), dataSet_(dataSet) {}

void PPEditMngrColEnterListener::colEnter(PPDataSetFormatColumn*) {
    dataSet_->GetManager()->currentEditds = dataSet_;
}
