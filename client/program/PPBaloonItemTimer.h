#pragma once
// The tray balloon queue: services post messages faster than a balloon can be read, so they wait
// here and the marketplace timer shows one after another, each for its own time. A click on a
// balloon acts on the message shown last, also after its balloon has faded.
#include "client/base/kernel/PPTimerListener.h"
#include "core/base/PCSet.h"

#include <QString>

#include <memory>

class PPBaloonMessageItem : public PCObject {
    Q_OBJECT

public:
    PPBaloonMessageItem() : PCObject(nullptr) {}

    QString ERI;      // empty: a click only focuses the browser item FocusID
    QString Commands; // verbs joined by "~"
    QString IDs;      // record IDs of ERI the commands act on
    QString Title;
    QString Text;
    int IconKind = 1; // information
    QString FocusID;
    int TimeOut = 0; // seconds the balloon stays
};

class PPBaloonItemTimer : public PPTimerListener {
    Q_OBJECT

public:
    // Empty queue, no current message, disabled.
    PPBaloonItemTimer();
    // Disables itself; the waiting messages (last first) and the current one go with it.
    ~PPBaloonItemTimer() override;

    // Shows the next message on the tray; the next one follows one second after its time ran out.
    void OnTimer(PPTimerListener* sender) override;
    // Acts on the message shown last: its commands through the global command service with its
    // record IDs, or the browser item focused. Nothing without an open sheet. Errors of the
    // commands pass on to the caller.
    virtual void BalloonClicked(QObject* sender);
    // Queues a message (every balloon is an information one: the icon kind given is not used); a
    // quiet queue shows it at the next tick.
    virtual void ShowBalloon(const QString& eri, const QString& commands, const QString& ids, const QString& title,
                             const QString& text, int iconKind, int timeOutSeconds, const QString& focusId);

    int QueuedCount() const { return queue_->Count(); }
    const PPBaloonMessageItem* CurrentMessage() const { return current_.get(); }

private:
    std::unique_ptr<PCSet<PPBaloonMessageItem>> queue_; // owning
    std::unique_ptr<PPBaloonMessageItem> current_;
};
