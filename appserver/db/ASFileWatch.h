#pragma once
// Tells cheaply whether anything may have happened to a file's name since a caller last looked:
// the file deleted, renamed, replaced by another under its name, or its links changed. A pooled
// connection to a database file checks before each batch that the file it holds open is still
// the one of the name, a look at the file system that costs as much as a small read; with a
// watch, the look is made only after something happened (or after a second without one, for
// changes the system cannot report, such as those made by another machine on a shared disk).
// Asking costs no system call while nothing was reported: each asking thread's ring of the
// kernel's asynchronous interface is marked within the call that makes a report, so a change made
// before the ask, by any thread or process, is seen at the ask.
#include <QString>

#include <atomic>
#include <memory>

class ASFileWatch {
public:
    // The watch of the file (made at the first ask; shared by every caller of the process); null
    // when the system cannot watch it.
    static std::shared_ptr<ASFileWatch> of(const QString& path);

    // A number that changes whenever something may have happened to the file or its name since
    // it was last answered; a new one at every ask once the watch was lost.
    quint64 Generation();

    explicit ASFileWatch(const QString& name) : name_(name) {}

private:
    friend class ASFileWatchSet;
    QString name_;
    std::atomic<quint64> generation_{0};
    std::atomic<bool> lost_{false};
};
