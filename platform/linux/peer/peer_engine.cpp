/*
 * Implements the engine's side that runs on the callers' threads: listening, inviting, sending,
 * answering and closing connections. The constructor starts the poller thread. Every public method
 * takes `m_mutex`, changes `m_listeners` or `m_connections`, and writes to the eventfd through
 * `wake` so the poller looks again. What sessions and the observer should hear is queued as
 * closures in `m_outbox` and never called directly. Closing a connection only marks it, and `reap`
 * later closes the socket and erases the connection, so loops over `m_connections` can close
 * entries safely.
 */
#include "peer_connection.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cw::peer {

namespace {

void set_socket_options(int fd)
{
    int one = 1;
    // Commands are a few bytes each and must not wait for company.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

std::string address_of(sockaddr_storage const& address)
{
    char host[NI_MAXHOST] {};
    char port[NI_MAXSERV] {};
    if (::getnameinfo(reinterpret_cast<sockaddr const*>(&address), sizeof address, host, sizeof host, port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "?";
    return std::string(host) + ":" + port;
}

}

PeerEngine::PeerEngine(EngineOptions options)
    : m_options(std::move(options))
{
    // `wake` adds 1 to this counter, which makes it readable to the poller.
    m_wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_thread = std::thread([this] { run(); });
}

// `m_stopping` is set under the lock and the poller is woken and joined before any socket is
// closed. The sockets are therefore no longer being polled when they close. Sessions are not told.
PeerEngine::~PeerEngine()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    wake();
    m_thread.join();
    for (auto& [id, connection] : m_connections)
        ::close(connection->fd);
    for (auto& [id, listener] : m_listeners)
        ::close(listener.fd);
    ::close(m_wake_fd);
}

void PeerEngine::wake()
{
    std::uint64_t one = 1;
    // A failed write is ignored: it only fails when the counter is already nonzero, so the poller
    // wakes anyway.
    [[maybe_unused]] auto written = ::write(m_wake_fd, &one, sizeof one);
}

// Each caller takes its own target. For example, `m_sync_requested` goes from 4 to 5, and the
// caller waits until `m_sync_done` reaches 5 or the engine stops.
void PeerEngine::sync()
{
    std::unique_lock lock(m_mutex);
    auto target = ++m_sync_requested;
    wake();
    m_synced.wait(lock, [&] { return m_sync_done >= target || m_stopping; });
}

std::pair<std::uint16_t, std::uint64_t> PeerEngine::listen(std::shared_ptr<SessionCore> session)
{
    // Port 0 in the bind lets the system choose a port, and `getsockname` reads the chosen one
    // back.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return { 0, 0 };
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        m_options.log(std::string("Could not listen for peers: ") + std::strerror(errno));
        ::close(fd);
        // Ids start at 1, so the returned id 0 never names a listener.
        return { 0, 0 };
    }
    std::lock_guard lock(m_mutex);
    auto id = m_next_id++;
    m_listeners[id] = { fd, std::move(session) };
    // Wakes the poller so that it starts watching the new socket.
    wake();
    return { ntohs(address.sin_port), id };
}

// An unknown id is ignored. Connections already accepted from this listener stay open.
void PeerEngine::stop_listening(std::uint64_t id)
{
    std::lock_guard lock(m_mutex);
    auto it = m_listeners.find(id);
    if (it == m_listeners.end())
        return;
    ::close(it->second.fd);
    m_listeners.erase(it);
    wake();
}

void PeerEngine::invite(std::shared_ptr<SessionCore> inviter, PeerID const& target, std::string const& host, std::uint16_t port, double timeout)
{
    std::lock_guard lock(m_mutex);
    // A sender invites a prompter each time it is reported; one already
    // joined to this session, or already asked, is not asked again.
    for (auto const& [id, connection] : m_connections)
        if (connection->inviter && !connection->closed && connection->session == inviter && connection->peer == target)
            return;
    wake();
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    // Only numeric host and port are accepted, so no name lookup happens under the lock.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    int fd = -1;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) == 0) {
        fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // The socket is nonblocking, so `EINPROGRESS` means the connect goes on and the connection
        // starts in `Connecting`.
        if (fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) != 0 && errno != EINPROGRESS) {
            ::close(fd);
            fd = -1;
        }
        ::freeaddrinfo(found);
    }
    // The connection limit is checked after the socket is made, so that socket is closed again.
    // Either failure tells the session `NotConnected`.
    if (fd < 0 || m_connections.size() >= m_options.max_connections) {
        if (fd >= 0)
            ::close(fd);
        m_options.log("Could not reach peer " + target.display_name + " at " + host + ":" + std::to_string(port));
        deliver_state(inviter, target, PeerSessionState::NotConnected);
        return;
    }
    set_socket_options(fd);
    deliver_state(inviter, target, PeerSessionState::Connecting);
    auto connection = std::make_unique<Connection>();
    connection->id = m_next_id++;
    connection->fd = fd;
    connection->address = host + ":" + std::to_string(port);
    connection->inviter = true;
    connection->phase = Phase::Connecting;
    connection->session = std::move(inviter);
    connection->peer = target;
    connection->last_heard = now();
    // A timeout of zero or less uses the default. With the default of 30, the invitation lapses at
    // now + 30 s, and the same figure goes into the Invite frame.
    connection->lapses_at = now() + (timeout > 0 ? timeout : m_options.default_invitation_timeout);
    // The Invite is left in `unsent` instead of being sent, because the connect has not finished
    // yet.
    connection->unsent = encode_frame(FrameType::Invite, encode_invite({ connection->session->me, target.instance, timeout > 0 ? timeout : m_options.default_invitation_timeout }));
    m_connections[connection->id] = std::move(connection);
}

std::vector<PeerID> PeerEngine::connected_peers(SessionCore const& session)
{
    std::lock_guard lock(m_mutex);
    std::vector<PeerID> peers;
    // A peer linked through two connections is listed once.
    for (auto const& [id, connection] : m_connections)
        if (connection->session.get() == &session && connection->phase == Phase::Linked && !connection->closed
            && std::find(peers.begin(), peers.end(), connection->peer) == peers.end())
            peers.push_back(connection->peer);
    return peers;
}

std::optional<PeerError> PeerEngine::send(SessionCore const& session, std::string const& data, std::vector<PeerID> const& peers)
{
    // These checks need no lock. Nothing is sent when they fail.
    if (peers.empty())
        return PeerError { "No peers to send to." };
    if (data.size() > data_frame_cap)
        return PeerError { "The message is larger than " + std::to_string(data_frame_cap) + " bytes." };
    std::lock_guard lock(m_mutex);
    std::vector<Connection*> targets;
    for (auto const& peer : peers) {
        Connection* link = nullptr;
        // The newest link to a peer carries its messages; one reaches it once.
        for (auto const& [id, connection] : m_connections)
            if (connection->session.get() == &session && connection->phase == Phase::Linked && !connection->closed && connection->peer == peer)
                link = connection.get();
        // A missing peer fails the whole call before any frame is written.
        if (!link)
            return PeerError { "Peer " + peer.display_name + " is not connected." };
        if (std::find(targets.begin(), targets.end(), link) == targets.end())
            targets.push_back(link);
    }
    auto frame = encode_frame(FrameType::Data, data);
    for (auto* target : targets)
        write(*target, frame);
    // A write may have dropped a connection, and reaping removes it. The poller is woken to hand
    // the queued deliveries on.
    reap();
    if (!m_outbox.empty())
        wake();
    return std::nullopt;
}

void PeerEngine::disconnect(SessionCore const& session)
{
    std::lock_guard lock(m_mutex);
    // Ends invitations and links alike. Each known connection tells the session `NotConnected`.
    // Listeners stay open.
    for (auto& [id, connection] : m_connections)
        if (connection->session.get() == &session)
            close(*connection, true);
    reap();
    wake();
}

std::vector<PendingInvitation> PeerEngine::pending_invitations()
{
    std::lock_guard lock(m_mutex);
    std::vector<PendingInvitation> pending;
    // Map order is id order, so the oldest invitation comes first. `to` is this side's own session
    // name.
    for (auto const& [id, connection] : m_connections)
        if (connection->phase == Phase::Pending && !connection->closed)
            pending.push_back({ id, connection->peer.display_name, connection->session->me.display_name });
    return pending;
}

bool PeerEngine::answer(std::uint64_t invitation_id, bool accept)
{
    std::lock_guard lock(m_mutex);
    auto it = m_connections.find(invitation_id);
    if (it == m_connections.end() || it->second->phase != Phase::Pending || it->second->closed)
        return false;
    auto& connection = *it->second;
    wake();
    // Declining closes while the phase is still `Pending`, so `close` reports both the
    // `NotConnected` and the change to the pending list.
    if (!accept) {
        write(connection, encode_frame(FrameType::Decline));
        m_options.log("Declined the invitation of peer " + connection.peer.display_name);
        close(connection, true);
        reap();
        return true;
    }
    // Accepting leaves `Pending` without closing, so the change to the pending list is reported
    // here.
    invitations_changed();
    write(connection, encode_frame(FrameType::Accept));
    // The write may have dropped the connection. `close` has then already told the session, and
    // the answer still counts as given.
    if (connection.closed) {
        reap();
        return true;
    }
    connection.phase = Phase::Linked;
    // The cap is raised from the handshake cap, since data frames may be larger once the
    // connection is linked.
    connection.reader.set_cap(data_frame_cap);
    deliver_state(connection.session, connection.peer, PeerSessionState::Connecting);
    deliver_state(connection.session, connection.peer, PeerSessionState::Connected);
    return true;
}

void PeerEngine::set_invitations_observer(std::function<void()> observer)
{
    std::lock_guard lock(m_mutex);
    m_invitations_observer = std::move(observer);
}

void PeerEngine::deliver_state(std::shared_ptr<SessionCore> const& session, PeerID const& peer, PeerSessionState state)
{
    // The closure keeps the session core alive until it runs on the platform queue. It skips the
    // call when the delegate has been cleared by then.
    m_outbox.push_back([session, peer, state] {
        std::lock_guard lock(session->delegate_mutex);
        if (session->delegate)
            session->delegate->sessionPeerDidChangeState(peer, state);
    });
}

void PeerEngine::invitations_changed()
{
    // Queues the observer as it is now. With no observer set, nothing is queued.
    if (m_invitations_observer)
        m_outbox.push_back(m_invitations_observer);
}

std::string PeerEngine::describe(Connection const& connection) const
{
    // The invited side knows no peer until the Invite arrives, so only the address is shown.
    if (connection.peer.display_name.empty())
        return "from " + connection.address;
    return "with " + connection.peer.display_name + " (" + connection.address + ")";
}

void PeerEngine::drop(Connection& connection, std::string const& reason)
{
    m_options.log("Dropped peer connection " + describe(connection) + ": " + reason);
    close(connection, true);
}

// Both ends of a session or an invitation that ends hear "not connected";
// a connection that never got as far as an invitation concerns no session.
void PeerEngine::close(Connection& connection, bool tell_session)
{
    // Closing twice does nothing, so only one `NotConnected` is delivered.
    if (connection.closed)
        return;
    connection.closed = true;
    // An invited connection still in `AwaitInvite` has no peer, so closing it tells no session.
    bool known = connection.inviter || connection.phase == Phase::Pending || connection.phase == Phase::Linked;
    if (connection.phase == Phase::Pending)
        invitations_changed();
    if (tell_session && known)
        deliver_state(connection.session, connection.peer, PeerSessionState::NotConnected);
}

void PeerEngine::reap()
{
    // Apart from the destructor, this is the only place where sockets are closed and connections
    // are erased.
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (it->second->closed) {
            ::close(it->second->fd);
            it = m_connections.erase(it);
        } else
            ++it;
    }
}

void PeerEngine::write(Connection& connection, std::string const& bytes)
{
    // Bytes for a closed connection are discarded.
    if (connection.closed)
        return;
    connection.unsent += bytes;
    // A connection that is still connecting only buffers its bytes.
    if (connection.phase != Phase::Connecting)
        on_writable(connection);
    // The limit is checked after trying to send. With the default of 1 MiB, 1,048,577 bytes still
    // unsent drops the connection.
    if (!connection.closed && connection.unsent.size() > m_options.max_unsent_bytes)
        drop(connection, "the peer does not read what it is sent");
}

void PeerEngine::on_writable(Connection& connection)
{
    while (!connection.unsent.empty()) {
        // `MSG_NOSIGNAL` turns writing to a closed peer into an error instead of a `SIGPIPE`.
        auto sent = ::send(connection.fd, connection.unsent.data(), connection.unsent.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            if (errno == EINTR)
                continue;
            drop(connection, std::string("cannot send: ") + std::strerror(errno));
            return;
        }
        // A partial send removes only the bytes that went out, and the loop tries again.
        connection.unsent.erase(0, static_cast<std::size_t>(sent));
    }
}

void PeerEngine::accept_from(std::uint64_t listener_id)
{
    auto const& listener = m_listeners.at(listener_id);
    // Accepts until `accept4` fails, which on the nonblocking listener includes having no
    // connection left to take.
    for (;;) {
        sockaddr_storage address {};
        socklen_t length = sizeof address;
        int fd = ::accept4(listener.fd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        // Excess connections are closed and the loop goes on, so the backlog is still drained.
        if (m_connections.size() >= m_options.max_connections) {
            m_options.log("Refused peer connection from " + address_of(address) + ": too many connections");
            ::close(fd);
            continue;
        }
        set_socket_options(fd);
        auto connection = std::make_unique<Connection>();
        connection->id = m_next_id++;
        connection->fd = fd;
        connection->address = address_of(address);
        // The new connection waits for an Invite. It has no peer yet, is not the inviter, and its
        // reader keeps the handshake cap.
        connection->phase = Phase::AwaitInvite;
        connection->session = listener.session;
        connection->last_heard = now();
        m_connections[connection->id] = std::move(connection);
    }
}

}
