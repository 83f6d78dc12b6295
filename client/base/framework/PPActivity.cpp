/*
 * Supplies the neutral defaults of an activity's steps: nothing happens around a command, the
 * command stays enabled, and a message counts as not handled.
 */
#include "client/base/framework/PPActivity.h"

PPActivity::PPActivity(PPService* service, const QString& attERI, const QString& actionCode)
    : PCObject(nullptr), service_(service), attERI_(attERI), actionCode_(actionCode) {}

PPActivity::~PPActivity() = default;

void PPActivity::BeforeInstCommand(PPCommand*, PPDataPack*) {}

void PPActivity::AfterInstCommand(PPCommand*, PPDataPack*) {}

bool PPActivity::EnvIDChanged(PPCommand*, PPDataPack*) {
    return true;
}

bool PPActivity::BroadcastMsg(PPDataPack*) {
    return false;
}
