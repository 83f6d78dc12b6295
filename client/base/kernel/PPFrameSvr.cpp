/*
 * Gives a frame service without pictures its default answers: index -1 and a null icon.
 */
#include "client/base/kernel/PPFrameSvr.h"

PPFrameSvr::PPFrameSvr(PPEntity* entity, const QString& code) : PPService(entity, code, nullptr) {}

int PPFrameSvr::GetImageIndex16(const QString&) {
    return -1;
}

QIcon PPFrameSvr::GetImage16(int) const {
    return QIcon();
}
