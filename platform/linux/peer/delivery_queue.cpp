/*
 * A serial task queue on one `std::jthread`. `post` appends under the mutex and wakes the worker.
 * The worker takes one task at a time and runs it with the lock released, so a task may itself
 * post.
 */
#include "delivery_queue.h"

namespace cw::peer {

DeliveryQueue::DeliveryQueue()
    : m_thread([this](std::stop_token stop) { work(stop); })
{
}

DeliveryQueue::~DeliveryQueue()
{
    m_thread.request_stop();
    m_thread.join();
}

void DeliveryQueue::post(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void DeliveryQueue::work(std::stop_token stop)
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            // The stop-aware wait returns false only once stop has been requested with no task
            // left in the deque. That ends the worker; it otherwise keeps taking tasks.
            if (!m_wake.wait(lock, stop, [&] { return !m_tasks.empty(); }))
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

}
