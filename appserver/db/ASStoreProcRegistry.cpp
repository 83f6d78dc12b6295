/*
 * Keeps scripts in one map for the whole process, which Register and Find reach only under the
 * same lock.
 */
#include "appserver/db/ASStoreProcRegistry.h"

#include <QHash>

#include <mutex>

namespace {

std::mutex& registryLock() {
    static std::mutex lock;
    return lock;
}

QHash<QString, QString>& procedures() {
    static QHash<QString, QString> map;
    return map;
}

QString keyOf(const QString& database, const QString& name) {
    // The line break keeps the parts apart, so "ab" with "c" differs from "a" with "bc". Only the
    // name ignores case.
    return database + QLatin1Char('\n') + name.trimmed().toUpper();
}

} // namespace

void ASStoreProcRegistry::Register(const QString& database, const QString& name, const QString& script) {
    const std::lock_guard<std::mutex> hold(registryLock());
    procedures().insert(keyOf(database, name), script);
}

std::optional<QString> ASStoreProcRegistry::Find(const QString& database, const QString& name) {
    const std::lock_guard<std::mutex> hold(registryLock());
    const auto found = procedures().constFind(keyOf(database, name));
    if (found == procedures().constEnd())
        return std::nullopt;
    // The text is copied out before the lock is released.
    return found.value();
}
