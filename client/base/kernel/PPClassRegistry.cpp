#include "client/base/kernel/PPClassRegistry.h"

#include "platform/QVText.h"

#include <QHash>

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

struct Entry {
    QString name; // as registered
    PPClassMaker maker = nullptr;
};

struct Registry {
    std::mutex lock;
    QHash<QString, Entry> byKey; // upper-case trimmed name -> entry
};

// Made on first use, so registrations of any file of the library find it.
Registry& registry() {
    static Registry instance;
    return instance;
}

QString keyOf(const QString& name) {
    return qv::upTrim(name);
}

} // namespace

PPClassMaker PPClassRegistry::find(const QString& className) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto it = r.byKey.constFind(keyOf(className));
    return it == r.byKey.constEnd() ? nullptr : it->maker;
}

QStringList PPClassRegistry::names() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    QStringList names;
    for (const Entry& entry : std::as_const(r.byKey))
        names << entry.name;
    std::sort(names.begin(), names.end());
    return names;
}

PPClassRegistration::PPClassRegistration(const char* className, PPClassMaker maker)
    : name_(QString::fromLatin1(className)), maker_(maker) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.byKey.insert(keyOf(name_), Entry{name_, maker});
}

PPClassRegistration::~PPClassRegistration() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto it = r.byKey.find(keyOf(name_));
    if (it != r.byKey.end() && it->maker == maker_)
        r.byKey.erase(it);
}
