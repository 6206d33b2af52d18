#pragma once

// The TCP side of peer connectivity: one poller thread that owns every
// socket of a device's sessions. Advertisers listen, inviters connect, and
// each connection walks through the invitation to a linked session, with a
// heartbeat both ways so that a peer that stops answering is let go within
// a few seconds.
//
// All state lives behind one mutex. The poller never calls out while it
// holds it: what sessions and the invitation observer are to hear is
// gathered in an outbox and handed to the platform queue (`post`) after the
// lock is released, always by the poller thread, so a session hears about
// its peers in the order things happened.
//
// Time comes from an injected clock, so tests move it by hand and then
// `sync` to see what the poller made of it.

#include "peer_frames.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

struct pollfd;

namespace cw::peer {

// One session's identity and delegate, shared with deliveries in flight.
// The delegate is called with `delegate_mutex` held, so clearing it waits
// for a call under way and no call starts afterwards.
struct SessionCore {
    explicit SessionCore(PeerID peer)
        : me(std::move(peer))
    {
    }
    PeerID const me;
    std::recursive_mutex delegate_mutex;
    PeerSessionDelegate* delegate { nullptr };
};

struct PendingInvitation {
    std::uint64_t id { 0 };
    std::string from; // the inviter's display name
    std::string to;   // the invited session's display name
};

struct EngineOptions {
    std::function<double()> clock;                    // seconds, never going back
    std::function<void(std::function<void()>)> post;  // the platform queue
    std::function<void(std::string const&)> log;
    double ping_interval { 0.5 };
    double silence_limit { 2.5 };
    // Invitations without a timeout of their own, and the longest an
    // inviter may ask to be kept waiting.
    double default_invitation_timeout { 30 };
    double longest_invitation_timeout { 300 };
    std::size_t max_connections { 64 };
    std::size_t max_pending_invitations { 16 };
    std::size_t max_unsent_bytes { 1 << 20 };
};

class PeerEngine {
public:
    explicit PeerEngine(EngineOptions);
    ~PeerEngine();
    PeerEngine(PeerEngine const&) = delete;
    PeerEngine& operator=(PeerEngine const&) = delete;

    // Listens on every interface, on a port of the system's choosing, for
    // invitations into `session`. Answers the port and an id to stop with;
    // port 0 when no socket could be opened.
    std::pair<std::uint16_t, std::uint64_t> listen(std::shared_ptr<SessionCore> session);
    void stop_listening(std::uint64_t id);

    // Asks the peer at host:port to join `inviter`'s session.
    void invite(std::shared_ptr<SessionCore> inviter, PeerID const& target, std::string const& host, std::uint16_t port, double timeout);
    std::vector<PeerID> connected_peers(SessionCore const&);
    std::optional<PeerError> send(SessionCore const&, std::string const& data, std::vector<PeerID> const& peers);
    // Leaves every peer of the session and ends its invitations.
    void disconnect(SessionCore const&);

    std::vector<PendingInvitation> pending_invitations();
    bool answer(std::uint64_t invitation_id, bool accept);
    // Called on the platform queue whenever the pending list changes.
    void set_invitations_observer(std::function<void()>);

    // Makes the poller look at the clock again.
    void wake();
    // Waits until the poller has been once round its loop, everything it
    // found handed to the platform queue.
    void sync();

private:
    struct Connection;
    enum class Phase;

    void run();
    std::vector<std::function<void()>> turn(std::vector<::pollfd> const&, std::vector<std::uint64_t> const&);
    int poll_timeout_ms();
    void accept_from(std::uint64_t listener_id);
    void on_readable(Connection&);
    void on_writable(Connection&);
    bool on_frame(Connection&, Frame&);
    void on_invite(Connection&, Invite const&);
    void check_timers(Connection&, double now);
    void write(Connection&, std::string const& bytes);
    void drop(Connection&, std::string const& reason);
    void close(Connection&, bool tell_session);
    void reap();
    void deliver_state(std::shared_ptr<SessionCore> const&, PeerID const&, PeerSessionState);
    void invitations_changed();
    std::string describe(Connection const&) const;
    double now() const { return m_options.clock(); }

    EngineOptions m_options;
    std::mutex m_mutex;
    std::condition_variable m_synced;
    struct Listener {
        int fd;
        std::shared_ptr<SessionCore> session;
    };
    std::map<std::uint64_t, Listener> m_listeners;
    std::map<std::uint64_t, std::unique_ptr<Connection>> m_connections;
    std::uint64_t m_next_id { 1 };
    std::vector<std::function<void()>> m_outbox;
    std::function<void()> m_invitations_observer;
    std::uint64_t m_sync_requested { 0 };
    std::uint64_t m_sync_done { 0 };
    bool m_stopping { false };
    int m_wake_fd { -1 };
    std::thread m_thread;
};

}
