/*
 * Runs work on a second thread while the calling thread wakes about every 5 ms to tick or to ask
 * whether to go on. A wait ends either with the work done and its thread joined, or, in the
 * stoppable form, early, with the thread handed to a single background Dropper that joins it
 * later.
 */
#include "platform/WorkBeside.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

void RunBeside(const std::function<void()>& work, const std::function<void()>& tick)
{
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::thread worker([&] {
        if (work) work();
        const std::lock_guard<std::mutex> hold(lock);
        done = true;
        finished.notify_all();
    });
    for (;;) {
        {
            // The lock is released before tick runs, so a slow tick does not keep the worker from
            // reporting that it is done.
            std::unique_lock<std::mutex> hold(lock);
            if (finished.wait_for(hold, std::chrono::milliseconds(5), [&done] { return done; })) break;
        }
        if (tick) tick();
    }
    // The worker uses this call's locals by reference, so it must end before they go.
    worker.join();
}

namespace {

// The one thread that frees what finished work held.
class Dropper {
public:
    // Waits until the queued drops have run, since run leaves only on an empty queue.
    ~Dropper()
    {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            ending_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void add(std::function<void()> drop)
    {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            queue_.push_back(std::move(drop));
            // Started by the first drop, under the lock so that two callers cannot both start it.
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        }
        wake_.notify_all();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            wake_.wait(hold, [this] { return ending_ || !queue_.empty(); });
            if (queue_.empty()) return;
            std::function<void()> drop = std::move(queue_.front());
            queue_.pop_front();
            hold.unlock();
            drop();
            // Frees the captured objects while the lock is open, so a destructor that queues
            // another drop does not deadlock.
            drop = nullptr;
            hold.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool ending_ = false;
    std::thread thread_;
};

} // namespace

// After false the work may still be running: it must watch stop, and what it refers to must
// outlive this call. True means it ran to its end.
bool RunBesideUnlessStopped(const std::function<void(const std::atomic<bool>& stop)>& work,
                            const std::function<bool()>& keepGoing)
{
    struct Shared {
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;
        std::atomic<bool> stop{false};
    };
    // A stop asked already is answered before anything starts.
    if (keepGoing && !keepGoing()) return false;
    // Shared ownership and a copy of work let the thread outlive this call.
    auto shared = std::make_shared<Shared>();
    auto worker = std::make_shared<std::thread>([shared, work] {
        if (work) work(shared->stop);
        const std::lock_guard<std::mutex> hold(shared->lock);
        shared->done = true;
        shared->finished.notify_all();
    });
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(shared->lock);
            if (shared->finished.wait_for(hold, std::chrono::milliseconds(5), [&shared] { return shared->done; })) break;
        }
        if (keepGoing && !keepGoing()) {
            shared->stop = true;
            // Joined once it ends, by the thread that frees finished work.
            DropBeside([worker] { worker->join(); });
            return false;
        }
    }
    worker->join();
    return true;
}

// Drops run one after another, so a join on work that is slow to stop holds up those behind it.
void DropBeside(std::function<void()> drop)
{
    static Dropper dropper;
    if (drop) dropper.add(std::move(drop));
}
