#include "appserver/db/ASFileWatch.h"

#include "appserver/db/ASLog.h"

#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <mutex>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// What happens to the file itself (its links change when it is replaced by a rename), and what
// happens to names in its folder.
constexpr uint32_t kFileEvents = IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

std::atomic<quint64> gGenerations{0};

quint64 nextGeneration() {
    return gGenerations.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

// The process's watches: one system watch list, read whenever a generation is asked for.
class ASFileWatchSet {
public:
    static ASFileWatchSet& instance() {
        static ASFileWatchSet* set = new ASFileWatchSet; // used until exit, never destroyed
        return *set;
    }

    std::shared_ptr<ASFileWatch> of(const QString& path) {
        if (fd_ < 0 || path.isEmpty())
            return nullptr;
        const QFileInfo info(path);
        QString canonical = info.canonicalFilePath();
        if (canonical.isEmpty())
            return nullptr;
        std::lock_guard<std::mutex> guard(lock_);
        if (std::shared_ptr<ASFileWatch> known = byPath_.value(canonical).lock(); known && !known->lost_)
            return known;
        const QFileInfo file(canonical);
        const QByteArray filePath = QFile::encodeName(canonical);
        const QByteArray folderPath = QFile::encodeName(file.absolutePath());
        const int fileWd = inotify_add_watch(fd_, filePath.constData(), kFileEvents | IN_MASK_ADD);
        const int folderWd = inotify_add_watch(fd_, folderPath.constData(), kFolderEvents | IN_MASK_ADD);
        if (fileWd < 0 || folderWd < 0) {
            qvWarning(lcASDB, QStringLiteral("cannot watch %1 (%2): its name is looked at before every batch")
                                  .arg(canonical, QString::fromLocal8Bit(strerror(errno))));
            return nullptr;
        }
        byPath_.removeIf([](const auto& it) { return it.value().expired(); });
        auto watch = std::make_shared<ASFileWatch>(file.fileName());
        files_[fileWd].push_back(watch);
        folders_[folderWd].push_back(watch);
        byPath_.insert(canonical, watch);
        return watch;
    }

    // Reads what the system reported since the last read and moves the generations it touches.
    void drain() {
        std::lock_guard<std::mutex> guard(lock_);
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return; // EAGAIN: nothing more
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                handle(*event);
            }
        }
    }

private:
    ASFileWatchSet() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

    void touch(std::vector<std::weak_ptr<ASFileWatch>>& list, const QString& name, bool lost) {
        std::erase_if(list, [&](const std::weak_ptr<ASFileWatch>& weak) {
            std::shared_ptr<ASFileWatch> watch = weak.lock();
            if (!watch)
                return true;
            if (name.isNull() || watch->name_ == name) {
                watch->generation_.store(nextGeneration(), std::memory_order_release);
                if (lost)
                    watch->lost_.store(true, std::memory_order_release);
            }
            return lost;
        });
    }

    void handle(const inotify_event& event) {
        if (event.mask & IN_Q_OVERFLOW) {
            // Events were dropped: anything may have happened to any file.
            for (auto& list : files_)
                touch(list, QString(), false);
            return;
        }
        const bool lost = event.mask & IN_IGNORED; // the system stopped watching it
        if (auto it = files_.find(event.wd); it != files_.end()) {
            touch(*it, QString(), lost);
            if (lost || it->empty())
                files_.erase(it);
        }
        if (auto it = folders_.find(event.wd); it != folders_.end()) {
            // A name in the folder, or the folder itself.
            const bool self = event.len == 0 || (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF));
            touch(*it, self ? QString() : QString::fromLocal8Bit(event.name), lost);
            if (lost || it->empty())
                folders_.erase(it);
        }
    }

    int fd_;
    std::mutex lock_;
    QHash<int, std::vector<std::weak_ptr<ASFileWatch>>> files_;
    QHash<int, std::vector<std::weak_ptr<ASFileWatch>>> folders_;
    QHash<QString, std::weak_ptr<ASFileWatch>> byPath_;
};

std::shared_ptr<ASFileWatch> ASFileWatch::of(const QString& path) {
    return ASFileWatchSet::instance().of(path);
}

quint64 ASFileWatch::Generation() {
    ASFileWatchSet::instance().drain();
    if (lost_.load(std::memory_order_acquire))
        return nextGeneration();
    return generation_.load(std::memory_order_acquire);
}
