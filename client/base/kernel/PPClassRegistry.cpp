/*
 * Keeps class makers in the shared PPNamedMakers table: a registration object adds its names when
 * constructed and removes them when destroyed, so it must live as long as the names are needed.
 */
#include "client/base/kernel/PPClassRegistry.h"

#include "client/base/kernel/PPNamedMakers.h"

PPClassMaker PPClassRegistry::find(const QString& className) {
    return PPNamedMakers<PPClassMaker>::find(className);
}

QStringList PPClassRegistry::names() {
    return PPNamedMakers<PPClassMaker>::names();
}

// The braces select the initializer_list constructor; without them this one would delegate to
// itself.
PPClassRegistration::PPClassRegistration(const char* className, PPClassMaker maker)
    : PPClassRegistration({className}, maker) {}

PPClassRegistration::PPClassRegistration(std::initializer_list<const char*> classNames, PPClassMaker maker)
    : maker_(maker) {
    for (const char* name : classNames) {
        names_ << QString::fromLatin1(name);
        PPNamedMakers<PPClassMaker>::add(names_.back(), maker_);
    }
}

PPClassRegistration::~PPClassRegistration() {
    for (const QString& name : std::as_const(names_))
        PPNamedMakers<PPClassMaker>::remove(name, maker_);
}
