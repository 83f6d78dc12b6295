#pragma once
// Makers of one kind by class name, for the classes that a library above registers and a library
// below makes (client classes, display formats). Names compare trimmed, in any case; a second
// registration of a name replaces the first, and one that ends takes its name away only while
// the name is still its own. Made on first use, so registrations of any file find it.
#include "platform/QVText.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <mutex>

template <typename Maker> class PPNamedMakers {
public:
    static Maker find(const QString& name) {
        PPNamedMakers& r = instance();
        std::lock_guard<std::mutex> guard(r.lock_);
        const auto it = r.byKey_.constFind(qv::upTrim(name));
        return it == r.byKey_.constEnd() ? nullptr : it->maker;
    }

    // The names registered, as they were written, sorted.
    static QStringList names() {
        PPNamedMakers& r = instance();
        std::lock_guard<std::mutex> guard(r.lock_);
        QStringList names;
        for (const Entry& entry : std::as_const(r.byKey_))
            names << entry.name;
        std::sort(names.begin(), names.end());
        return names;
    }

    static void add(const QString& name, Maker maker) {
        PPNamedMakers& r = instance();
        std::lock_guard<std::mutex> guard(r.lock_);
        r.byKey_.insert(qv::upTrim(name), Entry{name, maker});
    }

    static void remove(const QString& name, Maker maker) {
        PPNamedMakers& r = instance();
        std::lock_guard<std::mutex> guard(r.lock_);
        const auto it = r.byKey_.find(qv::upTrim(name));
        if (it != r.byKey_.end() && it->maker == maker)
            r.byKey_.erase(it);
    }

private:
    struct Entry {
        QString name; // as registered
        Maker maker = nullptr;
    };

    static PPNamedMakers& instance() {
        static PPNamedMakers registry;
        return registry;
    }

    std::mutex lock_;
    QHash<QString, Entry> byKey_; // upper-case trimmed name -> entry
};
