#include "sources/SourceWorkers.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {
struct Joiner {
    std::mutex lock;
    std::condition_variable retired;  // a worker was handed over
    std::condition_variable joined;   // one ended
    std::deque<std::thread> waiting;
    int left = 0;  // waiting, and the one being joined
    bool started = false;
};

// Never destroyed: a thread object still joinable when statics are torn down
// would end the process with std::terminate.
Joiner& TheJoiner() {
    static Joiner* joiner = new Joiner();
    return *joiner;
}

void JoinRetired() {
    Joiner& j = TheJoiner();
    std::unique_lock<std::mutex> guard(j.lock);
    for (;;) {
        j.retired.wait(guard, [&] { return !j.waiting.empty(); });
        std::thread worker = std::move(j.waiting.front());
        j.waiting.pop_front();
        guard.unlock();
        worker.join();
        guard.lock();
        --j.left;
        j.joined.notify_all();
    }
}
}  // namespace

void RetireSourceWorker(std::thread worker) {
    if (!worker.joinable()) return;
    Joiner& j = TheJoiner();
    std::lock_guard<std::mutex> guard(j.lock);
    if (!j.started) {
        std::thread(JoinRetired).detach();  // the one thread that lives as long as the process
        j.started = true;
    }
    j.waiting.push_back(std::move(worker));
    ++j.left;
    j.retired.notify_one();
}

bool JoinSourceWorkers(double seconds) {
    Joiner& j = TheJoiner();
    std::unique_lock<std::mutex> guard(j.lock);
    return j.joined.wait_for(guard, std::chrono::duration<double>(seconds), [&] { return j.left == 0; });
}

int SourceWorkersLeft() {
    Joiner& j = TheJoiner();
    std::lock_guard<std::mutex> guard(j.lock);
    return j.left;
}
