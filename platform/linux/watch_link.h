#pragma once

// The watch link of the live program: the application's one watch session,
// whose watches are companions outside the process (the companion page,
// the command-line remote, a Stream Deck key through the HTTP endpoint).
//
// Companions talk to the link from other threads (the web server's). What
// they send is handed to the main loop with `RunLoop::post`, where the
// session's delegate receives it, as a platform queue would deliver it:
//
//   - a message that expects a reply goes to the reply-handler form of the
//     delegate call; one that does not goes to the plain form, which the
//     prompter does not implement, so it changes nothing there;
//   - a message is delivered only once activation was asked for and while
//     the session has a delegate; otherwise the sender hears that it was not
//     delivered, and nothing else happens;
//   - the sender of a message that expects a reply waits for it; the reply
//     comes only if the delegate calls its reply handler, and otherwise the
//     wait ends after `reply_wait_seconds` with a time-out.
//
// Activation follows the companions that stay connected (watch pages).
// Asking for activation while one is connected completes at once, on the
// main loop, with the session active; asking while none is connected
// leaves the request standing, and the first companion to connect
// completes it. When the last companion leaves, the session becomes
// inactive and then deactivated; a standing request activates it again
// when a companion comes back, as pairing a watch again would. A companion
// that only sends one message (an HTTP request) does not count as
// connected: any sender is, for that moment, a reachable watch.

#include "platform/foundation/alive_token.h"
#include "platform/foundation/run_loop.h"
#include "platform/services/watch_session.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace cw {

// What became of a message, told to its sender on the main loop: first
// Delivered or NotDelivered, then, for a delivered message that expects a
// reply, Replied or ReplyTimedOut.
struct WatchOutcome {
    enum class Kind { Delivered, NotDelivered, Replied, ReplyTimedOut };
    Kind kind;
    std::string reason;
    Record reply;
};

class WatchLink final : public WatchSession {
public:
    using Outcome = std::function<void(WatchOutcome const&)>;

    static constexpr double default_reply_wait_seconds = 3;

    explicit WatchLink(RunLoop&, double reply_wait_seconds = default_reply_wait_seconds);
    ~WatchLink() override;
    WatchLink(WatchLink const&) = delete;
    WatchLink& operator=(WatchLink const&) = delete;

    // The session, on the main loop.
    bool is_supported() const override { return true; }
    void set_delegate(WatchSessionDelegate* delegate) override { m_delegate = delegate; }
    WatchSessionDelegate* delegate() const override { return m_delegate; }
    void activate() override;
    WatchActivationState activation_state() const override { return m_state; }

    // The companions' side; thread-safe.
    void companion_connected();
    void companion_left();
    void receive(Record message, bool wants_reply, Outcome);

    // On the main loop.
    int companions() const { return m_companions; }

private:
    void on_main_loop(std::function<void()>);
    void activate_if_wanted();
    void deliver(Record const& message, bool wants_reply, Outcome const&);
    void finish(std::uint64_t id, WatchOutcome const&);

    RunLoop& m_loop;
    double m_reply_wait;
    WatchSessionDelegate* m_delegate { nullptr };
    WatchActivationState m_state { WatchActivationState::NotActivated };
    bool m_activation_wanted { false };
    int m_companions { 0 };

    struct Waiting {
        LoopHandle timer;
        Outcome outcome;
    };
    std::map<std::uint64_t, Waiting> m_waiting;
    std::uint64_t m_next_id { 1 };
    AliveToken m_alive;
};

}
