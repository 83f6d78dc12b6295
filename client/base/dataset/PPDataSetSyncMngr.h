#pragma once
// Keeps two data-set services in step: a manager listens to a source and a destination service
// and carries the changes of one into the other in the directions it is set to. While it carries
// a change it is inactive, its services' controls are off and their filters are noted, so the
// change it makes on the other side does not come back; afterwards the filters are as they were,
// the controls on and the manager active again. The base only gives this frame; subclasses say
// what a change means on the other side (the cross-table manager, for one).
#include "client/base/dataset/PPDataSetEventListener.h"
#include "core/base/PCObject.h"
#include "core/base/PCPtr.h"

#include <QString>

class PPDataSetSyncEvent;
class PPDomainDataSetSvr;
class QVField;

enum PPDataSetSyncDirection {
    sdNone = 0,         // nothing is carried over
    sdSourceToDest = 1, // changes of the source reach the destination
    sdDestToSource = 2, // changes of the destination go back to the source
    sdBoth = 3,
};

class PPDataSetSyncMngr : public PCObject {
    Q_OBJECT

public:
    // Listens to both services (neither owned; both must outlive the manager) with enabled
    // listeners; no direction, inactive.
    PPDataSetSyncMngr(PPDomainDataSetSvr* destination, PPDomainDataSetSvr* source);
    // Frees both listeners, which leave their services.
    ~PPDataSetSyncMngr() override;

    // Stores the direction and enables the listener of each side it carries from, only those.
    virtual void setDirection(PPDataSetSyncDirection direction);
    // A change heard on one of the services: carried by the direction between beginSync and
    // endSync; nothing while inactive or without direction. An error of the carrying passes on
    // once endSync has restored the filters, the controls and the active flag.
    virtual void afterFieldChange(PPDomainDataSetSvr* service, QVField* field);
    virtual void afterDeleteRec(PPDomainDataSetSvr* service, const QString& id);
    virtual void setActive(bool active) { active_ = active; }
    // What a change of one side means on the other; nothing here.
    virtual void onSourceFieldChange(PPDomainDataSetSvr*, QVField*) {}
    virtual void onSourceDeleteRec(PPDomainDataSetSvr*, const QString&) {}
    virtual void onDestFieldChange(PPDomainDataSetSvr*, QVField*) {}
    virtual void onDestDeleteRec(PPDomainDataSetSvr*, const QString&) {}

    // Inactive, the controls of the source and then of the destination off, both filters noted.
    void beginSync();
    // Each filter changed since beginSync (trimmed, any case) set back, the source first; the
    // controls on again, the source first; active. Every step is taken even when one fails; the
    // first error then passes on.
    void endSync();

    PPDataSetSyncDirection getDirection() const { return direction_; }
    bool getActive() const { return active_; }
    PPDomainDataSetSvr* getSource() const { return source_; }
    PPDomainDataSetSvr* getDestination() const { return destination_; }
    PPDataSetSyncEvent* getSourceListener() const { return sourceListener_.Ptr(); }
    PPDataSetSyncEvent* getDestListener() const { return destListener_.Ptr(); }

protected:
    // Gives the source a new listener in place of the one it has (the old one leaves first).
    void renewSourceListener();

private:
    // Runs the carrying of one change between beginSync and endSync.
    template <typename Source, typename Dest> void carry(PPDomainDataSetSvr* service, Source&& source, Dest&& dest);

    PPDomainDataSetSvr* source_ = nullptr;      // not owned
    PPDomainDataSetSvr* destination_ = nullptr; // not owned
    PPDataSetSyncDirection direction_ = sdNone;
    PCPtr<PPDataSetSyncEvent> sourceListener_;
    PCPtr<PPDataSetSyncEvent> destListener_;
    QString sourceFilter_;
    QString destFilter_;
    bool active_ = false;
};

// The manager's ear on one service: it hears every field and hands each field change and each
// deletion to the manager with its own service.
class PPDataSetSyncEvent : public PPDataSetEventListener {
    Q_OBJECT

public:
    PPDataSetSyncEvent(PPDomainDataSetSvr* service, PPDataSetSyncMngr* manager);

    void afterFieldChange(QVField* field) override;
    void afterDeleteRec(const QString& id) override;

private:
    PPDataSetSyncMngr* manager_; // not owned
};

// A manager with a listener of its own making on the source; it adds no behaviour.
class PPDataSetSyncSummary : public PPDataSetSyncMngr {
    Q_OBJECT

public:
    PPDataSetSyncSummary(PPDomainDataSetSvr* destination, PPDomainDataSetSvr* source);
};
