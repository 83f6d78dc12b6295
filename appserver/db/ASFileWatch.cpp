#include "appserver/db/ASFileWatch.h"

#include "appserver/db/ASLog.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include <linux/io_uring.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/syscall.h>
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

// A thread's own notice of the system's watch list: a ring of the kernel's asynchronous interface
// (io_uring) whose one request waits, again and again, for the list to become readable. The
// kernel marks the ring, in memory this thread reads, within the very call that puts a report in
// the list (the rename, the delete), whichever thread or process makes it. So a thread that finds
// its ring unmarked knows, without a system call, that the list holds nothing it has not read;
// a system call costs about as much as a small read of the file. Where the system offers no such
// ring, the list is read at every ask.
class ThreadNotice {
public:
    explicit ThreadNotice(int listFd) : listFd_(listFd) { arm(); }
    ~ThreadNotice() { disarm(); }
    ThreadNotice(const ThreadNotice&) = delete;
    ThreadNotice& operator=(const ThreadNotice&) = delete;

    // True when the list reported nothing since the last call; false when it may have (or at the
    // first call of a ring), the ring being ready for the next report by the time it answers.
    bool quiet() {
        if (ringFd_ < 0)
            return false;
        const unsigned flags = std::atomic_ref<unsigned>(*sqFlags_).load(std::memory_order_acquire);
        const unsigned tail = std::atomic_ref<unsigned>(*cqTail_).load(std::memory_order_acquire);
        const unsigned head = *cqHead_;
        if (!fresh_ && !(flags & (IORING_SQ_TASKRUN | IORING_SQ_CQ_OVERFLOW)) && tail == head)
            return true;
        fresh_ = false;
        // A request that stopped waiting (its last answer without "more", or answers lost to a full
        // ring) is made again in a new ring; the caller reads the list after this in any case.
        bool waiting = !(flags & IORING_SQ_CQ_OVERFLOW);
        for (unsigned at = head; at != tail; ++at)
            if (!(cqes_[at & cqMask_].flags & IORING_CQE_F_MORE))
                waiting = false;
        std::atomic_ref<unsigned>(*cqHead_).store(tail, std::memory_order_release);
        if (!waiting) {
            disarm();
            arm();
        }
        return false;
    }

private:
    void arm() {
        io_uring_params params;
        std::memset(&params, 0, sizeof params);
        // Completions run when the thread next leaves the kernel, never interrupting it; the mark
        // in the ring's flags is set at once.
        params.flags = IORING_SETUP_COOP_TASKRUN | IORING_SETUP_TASKRUN_FLAG;
        const int fd = int(syscall(__NR_io_uring_setup, 1, &params));
        if (fd < 0)
            return;
        ringFd_ = fd;
        if (!(params.features & IORING_FEAT_SINGLE_MMAP)) {
            disarm();
            return;
        }
        ringBytes_ = std::max<size_t>(params.sq_off.array + params.sq_entries * sizeof(unsigned),
                                      params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe));
        sqeBytes_ = params.sq_entries * sizeof(io_uring_sqe);
        void* ring =
            mmap(nullptr, ringBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, IORING_OFF_SQ_RING);
        void* sqes = mmap(nullptr, sqeBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, IORING_OFF_SQES);
        ring_ = ring == MAP_FAILED ? nullptr : static_cast<char*>(ring);
        sqes_ = sqes == MAP_FAILED ? nullptr : static_cast<io_uring_sqe*>(sqes);
        if (!ring_ || !sqes_) {
            disarm();
            return;
        }
        sqFlags_ = reinterpret_cast<unsigned*>(ring_ + params.sq_off.flags);
        cqHead_ = reinterpret_cast<unsigned*>(ring_ + params.cq_off.head);
        cqTail_ = reinterpret_cast<unsigned*>(ring_ + params.cq_off.tail);
        cqMask_ = *reinterpret_cast<const unsigned*>(ring_ + params.cq_off.ring_mask);
        cqes_ = reinterpret_cast<const io_uring_cqe*>(ring_ + params.cq_off.cqes);
        io_uring_sqe& sqe = sqes_[0];
        std::memset(&sqe, 0, sizeof sqe);
        sqe.opcode = IORING_OP_POLL_ADD;
        sqe.fd = listFd_;
        sqe.poll32_events = POLLIN;
        sqe.len = IORING_POLL_ADD_MULTI;
        auto* sqTail = reinterpret_cast<unsigned*>(ring_ + params.sq_off.tail);
        const unsigned sqMask = *reinterpret_cast<const unsigned*>(ring_ + params.sq_off.ring_mask);
        reinterpret_cast<unsigned*>(ring_ + params.sq_off.array)[*sqTail & sqMask] = 0;
        std::atomic_ref<unsigned>(*sqTail).store(*sqTail + 1, std::memory_order_release);
        if (syscall(__NR_io_uring_enter, fd, 1, 0, 0, nullptr, 0) != 1) {
            disarm();
            return;
        }
        fresh_ = true;
    }

    void disarm() {
        if (sqes_)
            munmap(sqes_, sqeBytes_);
        if (ring_)
            munmap(ring_, ringBytes_);
        if (ringFd_ >= 0)
            close(ringFd_);
        ringFd_ = -1;
        ring_ = nullptr;
        sqes_ = nullptr;
    }

    int listFd_;
    int ringFd_ = -1;
    char* ring_ = nullptr;
    size_t ringBytes_ = 0;
    io_uring_sqe* sqes_ = nullptr;
    size_t sqeBytes_ = 0;
    unsigned* sqFlags_ = nullptr;
    unsigned* cqHead_ = nullptr;
    unsigned* cqTail_ = nullptr;
    unsigned cqMask_ = 0;
    const io_uring_cqe* cqes_ = nullptr;
    bool fresh_ = false;
};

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

    // Whether the list holds nothing that this thread has not seen read: its ring is unmarked and
    // no other thread is between taking reports out of the list and moving their generations.
    bool quiet() {
        if (fd_ < 0)
            return false;
        thread_local ThreadNotice notice(fd_);
        return notice.quiet() && draining_.load(std::memory_order_acquire) == 0;
    }

    // Reads what the system reported since the last read and moves the generations it touches.
    void drain() {
        // Counted before the list is read: a thread whose ring was marked by a report that this
        // read takes away sees the count, or the generations it moved.
        draining_.fetch_add(1, std::memory_order_seq_cst);
        struct Done {
            std::atomic<int>& count;
            ~Done() { count.fetch_sub(1, std::memory_order_release); }
        } done{draining_};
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
    std::atomic<int> draining_{0};
    std::mutex lock_;
    QHash<int, std::vector<std::weak_ptr<ASFileWatch>>> files_;
    QHash<int, std::vector<std::weak_ptr<ASFileWatch>>> folders_;
    QHash<QString, std::weak_ptr<ASFileWatch>> byPath_;
};

std::shared_ptr<ASFileWatch> ASFileWatch::of(const QString& path) {
    return ASFileWatchSet::instance().of(path);
}

quint64 ASFileWatch::Generation() {
    ASFileWatchSet& set = ASFileWatchSet::instance();
    if (!set.quiet())
        set.drain();
    if (lost_.load(std::memory_order_acquire))
        return nextGeneration();
    return generation_.load(std::memory_order_acquire);
}
