/*
 * Queues messages and hands them one at a time to the marketplace's tray balloon, paced by the
 * class's own timer. ShowBalloon adds a message and starts the timer if it is stopped. OnTimer
 * moves the first message from the queue into current_, shows it and sets the wait for the next.
 * BalloonClicked works from current_, which stays until another message replaces it.
 */
#include "client/program/PPBaloonItemTimer.h"

#include "client/base/kernel/PPBrowserFocus.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPFrame.h"
#include "client/base/kernel/PPGlobleCommands.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/PPSheetHost.h"
#include "client/program/QVEC70Logging.h"
#include "core/base/PCStringList.h"
#include "platform/QVText.h"

PPBaloonItemTimer::PPBaloonItemTimer()
    : PPTimerListener(0, false), queue_(std::make_unique<PCSet<PPBaloonMessageItem>>(true)) {}

PPBaloonItemTimer::~PPBaloonItemTimer() {
    Enabled = false;
    queue_->FreeAll();
    current_.reset();
}

void PPBaloonItemTimer::ShowBalloon(const QString& eri, const QString& commands, const QString& ids,
                                    const QString& title, const QString& text, int, int timeOutSeconds,
                                    const QString& focusId) {
    auto message = std::make_unique<PPBaloonMessageItem>();
    message->ERI = eri;
    message->Commands = commands;
    message->IDs = ids;
    message->Title = title;
    message->Text = text;
    message->TimeOut = timeOutSeconds;
    message->FocusID = qv::trimStr(focusId);
    const QString key = message->GetObjectIDStr();
    // The set owns its objects, so the message is released to it; the key is taken first, while
    // the message is still held here.
    queue_->Add(key, message.release());
    // A running timer is left alone, since a new Interval would cut short the balloon on show.
    if (!Enabled) {
        Interval = 1;
        Enabled = true;
    }
}

void PPBaloonItemTimer::OnTimer(PPTimerListener*) {
    if (queue_->Count() == 0) {
        Enabled = false;
        return;
    }
    PPBaloonMessageItem* shown = queue_->Items(0);
    // Out of the queue before anything can raise, so a failing tray never shows it twice.
    queue_->SetObjects(0, nullptr);
    // The slot was set to null first, so the owning set does not free the message that current_
    // takes over next.
    queue_->Delete(0);
    current_.reset(shown);
    // A TimeOut of 5 gives a wait of 6. When nothing is left the timer stops until ShowBalloon
    // starts it again.
    if (queue_->Count() > 0)
        Interval = shown->TimeOut + 1;
    else
        Enabled = false;
    if (Marketplace)
        Marketplace->ShowTrayBalloon(shown->Title, shown->Text, shown->TimeOut, shown->IconKind);
}

void PPBaloonItemTimer::BalloonClicked(QObject*) {
    PPFrame* frame = PPFrame::current();
    if (!current_ || !Marketplace || !frame || frame->MDIChildCount() == 0)
        return;
    // This refers into current_, which a later balloon destroys, so nothing is read through it
    // once the commands run.
    const PPBaloonMessageItem& message = *current_;
    const QString eri = qv::trimStr(message.ERI);
    if (eri.isEmpty()) {
        if (!message.FocusID.isEmpty() && Marketplace->BrowserSvr)
            Marketplace->BrowserSvr->FocusItemByID(message.FocusID);
        return;
    }
    PPMetaDataMngrCOMP* manager = Marketplace->GetMetaDataMngrCOMP(eri);
    if (!manager || !manager->getSheetSvr())
        return;
    PPMetaDataMngrPP* presentation = Marketplace->GetPresentationMngr();
    PPGlobleCommands* service = presentation ? presentation->GlobleCommandSvr : nullptr;
    if (!service)
        return;
    PPDataPack packet(dptCommand);
    packet.SetSource(manager->getSheetSvr(), eri, QString());
    packet.SetIDsOfERI(eri, message.IDs);
    // A copy: a command may post or show another balloon meanwhile.
    const QString commands = message.Commands;
    const PCStringList verbs(commands, QStringLiteral("~"));
    for (int i = 0; i < verbs.Count(); ++i)
        service->ExeCommand(eri, verbs.Strings(i), QString(), &packet);
}
