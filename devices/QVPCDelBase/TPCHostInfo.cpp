#include "devices/QVPCDelBase/TPCHostInfo.h"

#include "core/tools/PCTools.h"

TPCHostInfo::TPCHostInfo(QObject* owner) : QObject(owner) {}

TPCHostInfo::~TPCHostInfo() = default;

QString TPCHostInfo::getAdapters() {
    return PCTools::GetLocalMac();
}
