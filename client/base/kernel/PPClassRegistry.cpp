#include "client/base/kernel/PPClassRegistry.h"

#include "client/base/kernel/PPNamedMakers.h"

PPClassMaker PPClassRegistry::find(const QString& className) {
    return PPNamedMakers<PPClassMaker>::find(className);
}

QStringList PPClassRegistry::names() {
    return PPNamedMakers<PPClassMaker>::names();
}

PPClassRegistration::PPClassRegistration(const char* className, PPClassMaker maker)
    : name_(QString::fromLatin1(className)), maker_(maker) {
    PPNamedMakers<PPClassMaker>::add(name_, maker_);
}

PPClassRegistration::~PPClassRegistration() {
    PPNamedMakers<PPClassMaker>::remove(name_, maker_);
}
