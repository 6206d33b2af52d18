#pragma once

// One thread of the back end that runs posted tasks in order, some of them
// after a delay. The GStreamer back ends do their pipeline changes and
// deliver their completions here, so callers never block on a camera or a
// file copy, and a completion never runs on a streaming thread.
//
// Destruction runs the tasks already due, drops delayed ones and joins.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace cw::gst {

class WorkerThread {
public:
    using Clock = std::chrono::steady_clock;

    WorkerThread();
    ~WorkerThread();
    WorkerThread(WorkerThread const&) = delete;
    WorkerThread& operator=(WorkerThread const&) = delete;

    void post(std::function<void()> task) { post_after(Clock::duration::zero(), std::move(task)); }
    void post_after(Clock::duration delay, std::function<void()> task);
    // Runs the task on the worker and waits for it; runs it at once when
    // called from the worker itself.
    void run_and_wait(std::function<void()> task);
    bool is_current() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Ordered by due time, then by posting order.
    std::multimap<Clock::time_point, std::function<void()>> m_tasks;
    bool m_quit { false };
    std::thread m_thread;
};

}
