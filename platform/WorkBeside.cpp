#include "platform/WorkBeside.h"

#include <chrono>
#include <condition_variable>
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
            std::unique_lock<std::mutex> hold(lock);
            if (finished.wait_for(hold, std::chrono::milliseconds(5), [&done] { return done; })) break;
        }
        if (tick) tick();
    }
    worker.join();
}
