#pragma once

// A serial queue on a thread of its own: the platform queue on which the
// peer service calls session and browser delegates. Tasks run one at a
// time in the order posted; those still waiting when the queue is
// destroyed are dropped.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace cw::peer {

class DeliveryQueue {
public:
    DeliveryQueue();
    ~DeliveryQueue();
    DeliveryQueue(DeliveryQueue const&) = delete;
    DeliveryQueue& operator=(DeliveryQueue const&) = delete;

    void post(std::function<void()>);

private:
    void work(std::stop_token);

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::jthread m_thread;
};

}
