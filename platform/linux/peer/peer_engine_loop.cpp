// The poller thread of the peer engine: what arrives on the sockets, and
// what the clock says about heartbeats, slow peers and lapsed invitations.

#include "peer_connection.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cw::peer {

// Each pass builds the poll set under the mutex, waits in poll without holding the lock, lets turn
// handle what fired, posts the deliveries outside the lock, then marks the syncs seen at the start
// of the pass as done and wakes the waiters on m_synced. The loop ends only when m_stopping is
// found set at the top of a pass.
void PeerEngine::run()
{
    std::vector<pollfd> fds;
    std::vector<std::uint64_t> owners;
    for (;;) {
        // Only sync requests up to the count read here are marked done after the pass; a request
        // made later still gets another, immediate pass.
        std::uint64_t sync_seen = 0;
        int timeout = 0;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                break;
            sync_seen = m_sync_requested;
            // Slot 0 always holds the wake descriptor with owner 0, which is why turn starts at
            // index 1.
            fds.assign(1, pollfd { m_wake_fd, POLLIN, 0 });
            // owners stays aligned with fds: owners[i] is the id of the listener or connection
            // polled in fds[i].
            owners.assign(1, 0);
            for (auto const& [id, listener] : m_listeners) {
                fds.push_back({ listener.fd, POLLIN, 0 });
                owners.push_back(id);
            }
            for (auto const& [id, connection] : m_connections) {
                short events = POLLIN;
                // Writability is asked for only while a nonblocking connect is in progress, whose
                // completion shows as POLLOUT, or while queued bytes wait; an idle socket is
                // nearly always writable and would end every poll at once.
                if (connection->phase == Phase::Connecting || !connection->unsent.empty())
                    events |= POLLOUT;
                fds.push_back({ connection->fd, events, 0 });
                owners.push_back(id);
            }
            // A sync asked for after the last turn began may have had its
            // wake-up drained by that turn; this turn answers it at once.
            timeout = m_sync_requested > m_sync_done ? 0 : poll_timeout_ms();
        }
        ::poll(fds.data(), fds.size(), timeout);
        // Deliveries are posted after turn has released the mutex, so they are not run under the
        // engine lock.
        auto deliveries = turn(fds, owners);
        for (auto& delivery : deliveries)
            m_options.post(std::move(delivery));
        {
            std::lock_guard lock(m_mutex);
            // Published under the mutex before notify_all, so a waiter that rechecks m_sync_done
            // after waking sees the new value.
            m_sync_done = sync_seen;
        }
        m_synced.notify_all();
    }
    // Waiters are woken once more after the loop ends, so they get a chance to recheck after the
    // poller has stopped.
    std::lock_guard lock(m_mutex);
    m_synced.notify_all();
}

// Handles one poll result under the mutex: drains the wake counter, serves each ready descriptor,
// runs the timers of every connection still open, calls reap, and hands back the deliveries
// gathered in m_outbox.
std::vector<std::function<void()>> PeerEngine::turn(std::vector<pollfd> const& fds, std::vector<std::uint64_t> const& owners)
{
    std::lock_guard lock(m_mutex);
    std::uint64_t count = 0;
    // Reads until nothing is left, so several wake-ups fold into this one turn.
    while (::read(m_wake_fd, &count, sizeof count) > 0) { }
    for (std::size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents == 0)
            continue;
        // The slot is served as a listener only if its id names a listener whose descriptor is
        // still the one that was polled; otherwise it is looked up as a connection.
        if (m_listeners.contains(owners[i]) && m_listeners.at(owners[i]).fd == fds[i].fd) {
            accept_from(owners[i]);
            continue;
        }
        auto it = m_connections.find(owners[i]);
        // A connection closed earlier in this turn, or gone since the poll set was built, is
        // skipped.
        if (it == m_connections.end() || it->second->closed)
            continue;
        auto& connection = *it->second;
        // A nonblocking connect reports its end as writability or an error; SO_ERROR then tells
        // success from failure.
        if (connection.phase == Phase::Connecting && (fds[i].revents & (POLLOUT | POLLERR | POLLHUP))) {
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(connection.fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0) {
                m_options.log("Could not reach peer " + connection.peer.display_name + " at " + connection.address + ": " + std::strerror(error));
                close(connection, true);
                continue;
            }
            // Once connected, the link waits for the peer's answer, and both the silence and the
            // ping clocks start from now.
            connection.phase = Phase::AwaitAnswer;
            connection.last_heard = now();
            connection.next_ping = now() + m_options.ping_interval;
        }
        // Queued bytes are sent before reading; reading may close the connection, which is why
        // closed is tested again below.
        if (fds[i].revents & POLLOUT)
            on_writable(connection);
        if (!connection.closed && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
            on_readable(connection);
    }
    // One clock reading is shared by every connection's timers in this turn.
    auto time = now();
    for (auto& [id, connection] : m_connections)
        if (!connection->closed)
            check_timers(*connection, time);
    reap();
    // m_outbox is left empty for the next turn.
    return std::exchange(m_outbox, {});
}

int PeerEngine::poll_timeout_ms()
{
    // Nothing waits longer than this, so a clock moved by hand is noticed
    // even by someone who forgets to wake the poller.
    double soonest = 1.0;
    auto time = now();
    for (auto const& [id, connection] : m_connections) {
        soonest = std::min(soonest, connection->last_heard + m_options.silence_limit - time);
        if (connection->phase != Phase::Connecting && connection->phase != Phase::AwaitInvite)
            soonest = std::min(soonest, connection->next_ping - time);
        if (connection->phase == Phase::AwaitAnswer || connection->phase == Phase::Pending || connection->phase == Phase::Connecting)
            soonest = std::min(soonest, connection->lapses_at - time);
    }
    // Rounding up keeps poll from waking a fraction of a millisecond before the deadline and
    // finding nothing due.
    return std::max(0, static_cast<int>(std::ceil(soonest * 1000)));
}

void PeerEngine::on_readable(Connection& connection)
{
    // Each turn reads at most 16 chunks of this size from one connection.
    char buffer[4096];
    // Enough for any burst of commands; the rest waits for the next turn so
    // one busy peer cannot hold up the others.
    for (int reads = 0; reads < 16 && !connection.closed; ++reads) {
        auto got = ::recv(connection.fd, buffer, sizeof buffer, 0);
        if (got < 0) {
            // An interrupted call still uses up one of the 16 reads.
            if (errno == EINTR)
                continue;
            // EAGAIN or EWOULDBLOCK only means the socket is empty for now; the connection stays
            // open.
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                drop(connection, std::string("cannot receive: ") + std::strerror(errno));
            return;
        }
        // The peer closed its side: that counts as an error only if it cuts a frame short or comes
        // before an incoming connection has sent its invitation; otherwise the connection is
        // closed normally.
        if (got == 0) {
            if (connection.reader.mid_frame())
                drop(connection, "truncated frame");
            else if (connection.phase == Phase::AwaitInvite)
                drop(connection, "closed before inviting");
            else
                close(connection, true);
            return;
        }
        std::vector<Frame> frames;
        // Frames completed before a stream error are still handled, and only then does the error
        // drop the connection.
        auto error = connection.reader.feed({ buffer, static_cast<std::size_t>(got) }, frames);
        for (auto& frame : frames)
            if (connection.closed || !on_frame(connection, frame))
                return;
        if (error) {
            drop(connection, *error);
            return;
        }
    }
}

// Returns whether the connection can take further frames. Every frame refreshes last_heard; once
// the invitation is through, a Ping needs nothing more, but before it a Ping is not a valid
// handshake.
bool PeerEngine::on_frame(Connection& connection, Frame& frame)
{
    connection.last_heard = now();
    if (frame.type == FrameType::Ping && connection.phase != Phase::AwaitInvite)
        return true;
    switch (connection.phase) {
    case Phase::AwaitInvite:
        if (frame.type == FrameType::Invite) {
            // Only a decodable Invite as the first frame lets an incoming connection go on;
            // anything else drops it.
            if (auto invite = decode_invite(frame.payload)) {
                on_invite(connection, *invite);
                // on_invite may itself decline and close the connection.
                return !connection.closed;
            }
        }
        drop(connection, "not a peer handshake");
        return false;
    case Phase::AwaitAnswer:
        if (frame.type == FrameType::Accept) {
            connection.phase = Phase::Linked;
            // The reader's cap is raised to data_frame_cap only once linked.
            connection.reader.set_cap(data_frame_cap);
            deliver_state(connection.session, connection.peer, PeerSessionState::Connected);
            return true;
        }
        if (frame.type == FrameType::Decline) {
            m_options.log("Peer " + connection.peer.display_name + " declined the invitation");
            close(connection, true);
            return false;
        }
        break;
    case Phase::Linked:
        if (frame.type == FrameType::Data) {
            // The delivery is queued instead of called: the lambda captures the session and peer
            // and moves the payload out of the frame, and run posts it once the lock is released.
            // The delegate is looked up under delegate_mutex only when the lambda runs.
            m_outbox.push_back([session = connection.session, peer = connection.peer, data = Bytes { std::move(frame.payload) }] {
                std::lock_guard lock(session->delegate_mutex);
                if (session->delegate)
                    session->delegate->sessionDidReceiveDataFromPeer(data, peer);
            });
            return true;
        }
        break;
    // No frame is expected while connecting or while this side's own answer to an invitation is
    // pending.
    case Phase::Connecting:
    case Phase::Pending:
        break;
    }
    drop(connection, "unexpected message");
    return false;
}

// Either declines the invitation at once and closes, or moves the connection to Pending with a
// lapse time.
void PeerEngine::on_invite(Connection& connection, Invite const& invite)
{
    connection.peer = invite.from;
    // The invitation must name this session's instance.
    if (invite.to_instance != connection.session->me.instance) {
        write(connection, encode_frame(FrameType::Decline));
        m_options.log("Declined an invitation from peer " + invite.from.display_name + " meant for an earlier session");
        close(connection, false);
        return;
    }
    // Counts the open connections already Pending; this one is still AwaitInvite, so it is not
    // among them.
    auto pending = std::count_if(m_connections.begin(), m_connections.end(), [](auto const& entry) { return entry.second->phase == Phase::Pending && !entry.second->closed; });
    if (static_cast<std::size_t>(pending) >= m_options.max_pending_invitations) {
        write(connection, encode_frame(FrameType::Decline));
        m_options.log("Declined an invitation from peer " + invite.from.display_name + ": too many unanswered invitations");
        close(connection, false);
        return;
    }
    // A positive requested timeout is capped at longest_invitation_timeout, and zero takes the
    // default: asking for 120 s with a longest of 60 s gives 60 s.
    auto timeout = invite.timeout > 0 ? std::min(invite.timeout, m_options.longest_invitation_timeout) : m_options.default_invitation_timeout;
    connection.phase = Phase::Pending;
    connection.lapses_at = now() + timeout;
    // next_ping set to now makes the next check_timers send a ping straight away.
    connection.next_ping = now();
    invitations_changed();
}

// A lapsed invitation is checked before silence, so it is reported as lapsed, and a connection
// closed or dropped here gets no ping.
void PeerEngine::check_timers(Connection& connection, double time)
{
    bool waiting_for_answer = connection.phase == Phase::AwaitAnswer || connection.phase == Phase::Pending || connection.phase == Phase::Connecting;
    if (waiting_for_answer && time >= connection.lapses_at) {
        m_options.log("The invitation " + std::string(connection.inviter ? "to" : "from") + " peer " + connection.peer.display_name + " lapsed");
        close(connection, true);
        return;
    }
    // With a silence limit of 10 s, a connection last heard at 100 s is given up at 110 s, and the
    // message says 10000 ms.
    if (time - connection.last_heard >= m_options.silence_limit) {
        if (connection.phase == Phase::Connecting) {
            m_options.log("Could not reach peer " + connection.peer.display_name + " at " + connection.address + ": no answer");
            close(connection, true);
        } else if (connection.reader.mid_frame())
            drop(connection, "too slow: a message still incomplete after " + std::to_string(static_cast<int>(m_options.silence_limit * 1000)) + " ms");
        else if (connection.phase == Phase::AwaitInvite)
            drop(connection, "too slow: no invitation within " + std::to_string(static_cast<int>(m_options.silence_limit * 1000)) + " ms");
        else
            drop(connection, "no word from the peer for " + std::to_string(static_cast<int>(m_options.silence_limit * 1000)) + " ms");
        return;
    }
    // The next ping is counted from when this one is sent, so a late turn sends one ping, not a
    // burst.
    if (connection.phase != Phase::Connecting && connection.phase != Phase::AwaitInvite && time >= connection.next_ping) {
        connection.next_ping = time + m_options.ping_interval;
        write(connection, encode_frame(FrameType::Ping));
    }
}

}
