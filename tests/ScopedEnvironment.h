#pragma once
// Environment variables set for a while: each name keeps the value it had before, and they are
// put back, the last set first, when the object goes. The test worlds point the installation
// (QV_HOME), the user folder (USERPROFILE) and the settings store (QV_REGISTRY) at temporary
// folders this way.
#include <QByteArray>
#include <QString>

#include <string>
#include <utility>
#include <vector>

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second.isNull())
                qunsetenv(it->first.c_str());
            else
                qputenv(it->first.c_str(), it->second);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const char* name, const QString& value) {
        saved_.emplace_back(name, qgetenv(name));
        qputenv(name, value.toLocal8Bit());
    }

private:
    std::vector<std::pair<std::string, QByteArray>> saved_;
};
