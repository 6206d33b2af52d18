#include "watch_link.h"

namespace cw {

WatchLink::WatchLink(RunLoop& loop, double reply_wait_seconds)
    : m_loop(loop)
    , m_reply_wait(reply_wait_seconds)
{
}

// Senders still waiting hear nothing more; the web server, their only
// caller, is gone by then.
WatchLink::~WatchLink() = default;

// Work from a companion's thread, run on the main loop unless the link is
// gone by then.
void WatchLink::on_main_loop(std::function<void()> work)
{
    m_loop.post([owner = m_alive.handle(), work = std::move(work)] {
        if (owner.alive())
            work();
    });
}

void WatchLink::activate()
{
    m_activation_wanted = true;
    // Activation completes later, never inside the request.
    on_main_loop([this] {
        if (m_companions == 0)
            return;
        m_state = WatchActivationState::Activated;
        if (m_delegate)
            m_delegate->sessionActivationDidCompleteWithStateError(m_state, {});
    });
}

void WatchLink::activate_if_wanted()
{
    if (!m_activation_wanted || m_state == WatchActivationState::Activated)
        return;
    m_state = WatchActivationState::Activated;
    if (m_delegate)
        m_delegate->sessionActivationDidCompleteWithStateError(m_state, {});
}

void WatchLink::companion_connected()
{
    on_main_loop([this] {
        if (++m_companions == 1)
            activate_if_wanted();
    });
}

void WatchLink::companion_left()
{
    on_main_loop([this] {
        if (m_companions == 0 || --m_companions > 0 || m_state != WatchActivationState::Activated)
            return;
        m_state = WatchActivationState::Inactive;
        if (m_delegate)
            m_delegate->sessionDidBecomeInactive();
        m_state = WatchActivationState::NotActivated;
        if (m_delegate)
            m_delegate->sessionDidDeactivate();
    });
}

void WatchLink::receive(Record message, bool wants_reply, Outcome outcome)
{
    on_main_loop([this, message = std::move(message), wants_reply, outcome = std::move(outcome)] {
        deliver(message, wants_reply, outcome);
    });
}

void WatchLink::deliver(Record const& message, bool wants_reply, Outcome const& outcome)
{
    auto tell = [&](WatchOutcome const& what) {
        if (outcome)
            outcome(what);
    };
    if (!m_activation_wanted) {
        tell({ WatchOutcome::Kind::NotDelivered, "the watch session was never activated", {} });
        return;
    }
    if (!m_delegate) {
        tell({ WatchOutcome::Kind::NotDelivered, "nothing is listening to the watch: no prompter is open", {} });
        return;
    }
    // The sender hears "delivered" once the delegate has the message.
    if (!wants_reply) {
        m_delegate->sessionDidReceiveMessage(message);
        tell({ WatchOutcome::Kind::Delivered, {}, {} });
        return;
    }
    // The sender waits for a reply that only the delegate can give; the
    // wait is timed on the main loop, in every mode, so a drag on the
    // screen does not hold it.
    auto id = m_next_id++;
    auto& waiting = m_waiting[id];
    waiting.outcome = outcome;
    waiting.timer = m_loop.schedule_timer(m_reply_wait, false, LoopMode::Common, [this, id] {
        finish(id, { WatchOutcome::Kind::ReplyTimedOut, "no reply came", {} });
    });
    // A reply handler may be kept and called later, from any thread, even
    // after the link is gone; the loop outlives the link.
    auto& loop = m_loop;
    m_delegate->sessionDidReceiveMessageReplyHandler(message, [this, &loop, owner = m_alive.handle(), id](Record reply) {
        loop.post([this, owner, id, reply = std::move(reply)] {
            if (owner.alive())
                finish(id, { WatchOutcome::Kind::Replied, {}, reply });
        });
    });
    tell({ WatchOutcome::Kind::Delivered, {}, {} });
}

void WatchLink::finish(std::uint64_t id, WatchOutcome const& what)
{
    auto it = m_waiting.find(id);
    if (it == m_waiting.end())
        return;
    auto outcome = std::move(it->second.outcome);
    m_waiting.erase(it);
    if (outcome)
        outcome(what);
}

}
