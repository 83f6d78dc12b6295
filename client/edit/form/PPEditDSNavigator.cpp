/*
 * Turns key presses and lost focus reported by one data set's service into Navigate calls on the
 * data-set manager. keyDown first sorts the key into an action by the format and the row position,
 * then makes one call for it; focusLost needs no sorting and calls at once. Both set goOn to false
 * when they navigate.
 */
#include "client/edit/form/PPEditDSNavigator.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "client/edit/form/PPEditDS.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "platform/QVTable.h"

namespace {

// Windows virtual-key codes, as the formats report keys.
constexpr unsigned short kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kUp = 38, kDown = 40, kF4 = 115;

} // namespace

PPEditDSNavigator::PPEditDSNavigator(PPEditDS* dataSet)
    : PPDataSetEventListener(dataSet->GetDataSetSvr(), QString()), dataSet_(dataSet) {}

void PPEditDSNavigator::focusLost(bool forward, bool& goOn) {
    dataSet_->GetManager()->Navigate(this, forward, QString(), false, false);
    goOn = false;
}

void PPEditDSNavigator::keyDown(const QString&, unsigned short& key, Qt::KeyboardModifiers shift, bool& goOn) {
    const bool ctrl = shift.testFlag(Qt::ControlModifier);
    PPDomainDataSetSvr* service = dataSet_->GetDataSetSvr();
    PPDataSetFormat* format = service ? service->GetFormat() : nullptr;
    const bool grid = format && format->IsGridFormat();
    QVTable* rows = dataSet_->GetDataSet();
    const bool open = rows && rows->active();
    // Stay ends the chain for a plain grid key that belongs to the grid. With 10 rows in a
    // read-only grid, Down on row 4 gives Stay and on row 10 gives Next.
    enum { None, Next, Previous, First, Last, Stay } action = None;
    if (key == kF4)
        action = Next;
    else if ((key == kPageDown || key == kDown) && ctrl)
        action = Next;
    else if (key == kUp && grid)
        action = open && (rows->bof() || rows->recNo() <= 1) ? Previous : Stay;
    else if (key == kDown && grid)
        action = open && (rows->eof() || rows->recNo() >= rows->recordCount()) &&
                         (service->GetReadOnly() || !service->getEnableEdit())
                     ? Next
                     : Stay;
    else if ((key == kPageUp || key == kUp) && ctrl)
        action = Previous;
    else if (key == kEnd && ctrl)
        action = Last;
    else if (key == kHome && ctrl)
        action = First;
    // Key and goOn stay as they came, so the key keeps its usual effect.
    if (action == None || action == Stay)
        return;
    key = 0;
    goOn = false;
    dataSet_->GetManager()->Navigate(this, action != Previous, QString(), action == First, action == Last);
}
