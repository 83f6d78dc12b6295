#include "client/base/kernel/PPDataSetFormat.h"

#include "client/base/kernel/PPNamedMakers.h"

PPDataSetFormat::~PPDataSetFormat() = default;

PPDataSetFormat* PPDataSetFormat::make(const QString& className, PPDataSetService* service) {
    const PPDataSetFormatMaker maker = PPNamedMakers<PPDataSetFormatMaker>::find(className);
    return maker ? maker(service) : nullptr;
}

PPDataSetFormatRegistration::PPDataSetFormatRegistration(const char* className, PPDataSetFormatMaker maker)
    : name_(QString::fromLatin1(className)), maker_(maker) {
    PPNamedMakers<PPDataSetFormatMaker>::add(name_, maker_);
}

PPDataSetFormatRegistration::~PPDataSetFormatRegistration() {
    PPNamedMakers<PPDataSetFormatMaker>::remove(name_, maker_);
}
