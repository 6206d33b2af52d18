/*
 * Runs one thread over a multimap of tasks keyed by due time. post_after inserts under the mutex
 * and wakes the thread. run takes each due task and runs it unlocked; otherwise it sleeps until
 * the earliest due time, or until woken.
 */
#include "worker_thread.h"

#include <future>

namespace cw::gst {

WorkerThread::WorkerThread()
    : m_thread([this] { run(); })
{
}

WorkerThread::~WorkerThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_one();
    // After join, tasks still queued with a later due time are destroyed here without running.
    m_thread.join();
    // Dropping a task can post another (a pipeline that stops says so);
    // those go too.
    for (;;) {
        // Swaps the tasks out under the lock and destroys them outside it, because destroying a
        // task may call post_after, which takes the mutex.
        decltype(m_tasks) left;
        {
            std::lock_guard lock(m_mutex);
            left.swap(m_tasks);
        }
        if (left.empty())
            return;
        left.clear();
    }
}

void WorkerThread::post_after(Clock::duration delay, std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.emplace(Clock::now() + delay, std::move(task));
    }
    m_wake.notify_one();
}

void WorkerThread::run_and_wait(std::function<void()> task)
{
    // On the worker itself, waiting for a posted task would never end, so the task runs at once.
    if (is_current())
        return task();
    std::promise<void> done;
    // The references stay valid because this call does not return until done is set.
    post([&] {
        task();
        done.set_value();
    });
    done.get_future().wait();
}

void WorkerThread::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        auto now = Clock::now();
        if (!m_tasks.empty() && m_tasks.begin()->first <= now) {
            auto task = std::move(m_tasks.begin()->second);
            m_tasks.erase(m_tasks.begin());
            lock.unlock();
            task();
            lock.lock();
            continue;
        }
        // Quit is checked only after due tasks, so every task already due runs before the thread
        // ends.
        if (m_quit)
            return;
        if (m_tasks.empty())
            m_wake.wait(lock);
        else
            m_wake.wait_until(lock, m_tasks.begin()->first);
    }
}

}
