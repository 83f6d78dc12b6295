#pragma once
// Work that its owner hands to one helper of the shared thread pool while it goes on with its
// own part: a reader inflating ahead, a fill loading its rows. A helper takes its job from a
// queue kept here, under this queue's lock, rather than from what the pool hands it: the pool
// passes its tasks under Qt's own locks, which a thread checker of our code does not see, so the
// job is handed over where it does. The queue is kept for the whole process, as helpers may
// start while it ends.
//
// Job has a std::mutex m, a std::condition_variable cv, a member holder whose enumerators
// Nobody, Helper and Reader say who holds the job (Reader: its owner), and work(), the helper's
// part, which it runs once it holds the job.
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>

template <typename Job> class PCPoolHelper {
public:
    PCPoolHelper() = delete;

    // Offers the job to a helper. False when it stays its owner's: the pool had no idle thread and
    // no helper of another job took it meanwhile. True when a helper holds it or may still come;
    // see helperCame.
    static bool offer(const std::shared_ptr<Job>& job) {
        {
            Queue& q = queue();
            std::lock_guard lock(q.m);
            q.jobs.push_back(job);
        }
        const bool started = QThreadPool::globalInstance()->tryStart(&help);
        std::lock_guard lock(job->m);
        if (!started && job->holder == Job::Nobody)
            job->holder = Job::Reader;
        if (job->holder != Job::Reader)
            return true;
        drop(job);
        return false;
    }

    // With lock holding the job's m: whether a helper holds the job, waiting up to wait for one
    // to come. When none has, the job is its owner's from now on, no helper will take it, and the
    // lock is let go.
    static bool helperCame(const std::shared_ptr<Job>& job, std::unique_lock<std::mutex>& lock,
                           std::chrono::milliseconds wait) {
        if (job->holder != Job::Nobody || job->cv.wait_for(lock, wait, [&job] { return job->holder != Job::Nobody; }))
            return true;
        job->holder = Job::Reader;
        lock.unlock();
        drop(job);
        return false;
    }

private:
    struct Queue {
        std::mutex m;
        std::deque<std::shared_ptr<Job>> jobs;
    };

    static Queue& queue() {
        static Queue* const q = new Queue;
        return *q;
    }

    static void drop(const std::shared_ptr<Job>& job) {
        Queue& q = queue();
        std::lock_guard lock(q.m);
        std::erase(q.jobs, job);
    }

    // The task of one helper: the first waiting job no one holds yet, worked on to its end.
    static void help() {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                Queue& q = queue();
                std::lock_guard lock(q.m);
                if (q.jobs.empty())
                    return;
                job = std::move(q.jobs.front());
                q.jobs.pop_front();
            }
            {
                std::lock_guard lock(job->m);
                if (job->holder != Job::Nobody)
                    continue;
                job->holder = Job::Helper;
                job->cv.notify_all();
            }
            job->work();
            return;
        }
    }
};
