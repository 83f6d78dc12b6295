/*
 * Carries a change heard on one of two services to the handler for the other side. Each service
 * has a listener that reports to the manager, which checks its active flag and direction and then
 * runs the handler between beginSync and endSync. The active flag breaks the loop: a change
 * written by a handler is heard again, but finds the manager inactive and is dropped.
 */
#include "client/base/dataset/PPDataSetSyncMngr.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "core/data/PCDataSet.h"
#include "platform/QVText.h"

#include <exception>

namespace {

// Sets the noted filter back when the data set's filter has changed since.
void restoreFilter(PPDomainDataSetSvr* service, const QString& noted) {
    PCDataSet* dataSet = service->GetDataSet();
    // Filters that differ only in case or outer blanks count as equal, so " x=1 " against "X=1"
    // does not set the filter again.
    if (qv::upTrim(dataSet->GetFilter()) != qv::upTrim(noted))
        dataSet->SetFilter(noted);
}

} // namespace

PPDataSetSyncMngr::PPDataSetSyncMngr(PPDomainDataSetSvr* destination, PPDomainDataSetSvr* source)
    : source_(source), destination_(destination) {
    sourceListener_ = new PPDataSetSyncEvent(source_, this);
    destListener_ = new PPDataSetSyncEvent(destination_, this);
}

PPDataSetSyncMngr::~PPDataSetSyncMngr() = default;

void PPDataSetSyncMngr::renewSourceListener() {
    // The direction is not applied to the new listener; only setDirection switches listeners on or
    // off.
    sourceListener_ = new PPDataSetSyncEvent(source_, this);
}

void PPDataSetSyncMngr::setDirection(PPDataSetSyncDirection direction) {
    direction_ = direction;
    // Both go off first, so a switch from sdBoth to sdSourceToDest leaves the destination's
    // listener disabled.
    sourceListener_->setEnabled(false);
    destListener_->setEnabled(false);
    if (direction == sdSourceToDest || direction == sdBoth)
        sourceListener_->setEnabled(true);
    if (direction == sdDestToSource || direction == sdBoth)
        destListener_->setEnabled(true);
}

// The listeners' enabled state is not relied on alone: the direction is checked against the
// service as well. With sdSourceToDest, a change reported by the destination runs beginSync and
// endSync but no handler.
template <typename Source, typename Dest>
void PPDataSetSyncMngr::carry(PPDomainDataSetSvr* service, Source&& source, Dest&& dest) {
    if (!active_ || direction_ == sdNone)
        return;
    try {
        beginSync();
        switch (direction_) {
        case sdSourceToDest:
            if (service == source_)
                source();
            break;
        case sdDestToSource:
            if (service == destination_)
                dest();
            break;
        case sdBoth:
            if (service == source_)
                source();
            if (service == destination_)
                dest();
            break;
        case sdNone:
            break;
        }
    } catch (...) {
        try {
            endSync();
        } catch (...) {
            // The error of the carrying is the one that passes on.
        }
        throw;
    }
    endSync();
}

void PPDataSetSyncMngr::afterFieldChange(PPDomainDataSetSvr* service, QVField* field) {
    carry(
        service, [&] { onSourceFieldChange(service, field); }, [&] { onDestFieldChange(service, field); });
}

void PPDataSetSyncMngr::afterDeleteRec(PPDomainDataSetSvr* service, const QString& id) {
    carry(
        service, [&] { onSourceDeleteRec(service, id); }, [&] { onDestDeleteRec(service, id); });
}

void PPDataSetSyncMngr::beginSync() {
    // Goes first so that nothing set off by the following steps is carried. Each side has one
    // noted filter, so a second beginSync before endSync would overwrite the first note.
    setActive(false);
    source_->DisableControls();
    destination_->DisableControls();
    sourceFilter_ = source_->GetDataSet()->GetFilter();
    destFilter_ = destination_->GetDataSet()->GetFilter();
}

void PPDataSetSyncMngr::endSync() {
    // A step left out would leave the lists without display or the manager deaf for good.
    std::exception_ptr error;
    // Runs one step and keeps only the first error: if restoring the source filter throws A and
    // enabling the destination throws B, the remaining steps still run and A is rethrown.
    const auto step = [&error](auto&& action) {
        try {
            action();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    };
    step([this] { restoreFilter(source_, sourceFilter_); });
    step([this] { restoreFilter(destination_, destFilter_); });
    step([this] { source_->EnableControls(); });
    step([this] { destination_->EnableControls(); });
    // Last, so that changes caused by restoring filters and display still find the manager
    // inactive.
    step([this] { setActive(true); });
    if (error)
        std::rethrow_exception(error);
}

// ---- the listener ----

PPDataSetSyncEvent::PPDataSetSyncEvent(PPDomainDataSetSvr* service, PPDataSetSyncMngr* manager)
    : PPDataSetEventListener(service, QString()), manager_(manager) {}

void PPDataSetSyncEvent::afterFieldChange(QVField* field) {
    // The service goes along because the manager tells the two sides apart by comparing it with
    // its source and destination.
    manager_->afterFieldChange(getDataSetSvr(), field);
}

void PPDataSetSyncEvent::afterDeleteRec(const QString& id) {
    manager_->afterDeleteRec(getDataSetSvr(), id);
}

// ---- the summary manager ----

PPDataSetSyncSummary::PPDataSetSyncSummary(PPDomainDataSetSvr* destination, PPDomainDataSetSvr* source)
    : PPDataSetSyncMngr(destination, source) {
    renewSourceListener();
}
