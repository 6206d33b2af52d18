// The server's WebSocket side: the opening handshake, who gets a place,
// and each page's outbox.

#include "web/server.h"
#include "web/server_http.h"
#include "web/websocket_session.h"

#include <civetweb.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <thread>

namespace cw::web {

namespace fs = std::filesystem;

// One admitted WebSocket: its session, plus an outbox drained by a sender thread of its own, so
// that send() only queues and never waits on the socket. The map, the serving thread and the
// callers of send() share it through shared_ptr.
struct WebServer::Client {
    ClientId id { 0 };
    std::shared_ptr<websocket::Session> session;
    // Its place was given to a newcomer; it is on its way out. Under the
    // server's mutex.
    bool evicted { false };

    std::mutex queue_mutex;
    std::condition_variable wake;
    std::deque<std::pair<std::string, Kind>> outbox;
    // How many Kind::Frame entries are in the outbox right now; enqueue and run_sender keep it in
    // step under queue_mutex.
    std::size_t queued_frames { 0 };
    // Once stop_sender sets this, enqueue drops everything and the sender returns, even with
    // messages still queued.
    bool closed { false };
    std::thread sender;

    // Takes one message at a time under the queue lock, then writes it with the lock released, so
    // enqueue callers never wait on a slow socket write. Returns as soon as closed is set and
    // leaves whatever was queued unsent.
    void run_sender()
    {
        for (;;) {
            std::string text;
            {
                std::unique_lock lock(queue_mutex);
                wake.wait(lock, [&] { return closed || !outbox.empty(); });
                if (closed)
                    return;
                auto [front, kind] = std::move(outbox.front());
                outbox.pop_front();
                if (kind == Kind::Frame)
                    --queued_frames;
                text = std::move(front);
            }
            session->send(websocket::text, text);
        }
    }

    // A client this many frame updates behind gets none of them: it will ask
    // for the whole state once it sees the gap.
    static constexpr std::size_t max_queued_frames = 30;

    // Replies are always appended. A Frame that arrives with 30 already queued clears every queued
    // Frame and is dropped itself, and the count goes back to zero: the 31st empties them all, and
    // the next one counts as 1. Replies keep their order throughout.
    void enqueue(std::string text, Kind kind)
    {
        {
            std::lock_guard lock(queue_mutex);
            if (closed)
                return;
            if (kind == Kind::Frame) {
                if (queued_frames >= max_queued_frames) {
                    std::erase_if(outbox, [](auto const& item) { return item.second == Kind::Frame; });
                    queued_frames = 0;
                    return;
                }
                ++queued_frames;
            }
            outbox.emplace_back(std::move(text), kind);
        }
        wake.notify_one();
    }

    // Must run before the Client is destroyed, since a joinable std::thread ends the program in
    // its destructor. Clearing the outbox lets the sender return without writing the rest.
    void stop_sender()
    {
        {
            std::lock_guard lock(queue_mutex);
            closed = true;
            outbox.clear();
        }
        wake.notify_one();
        if (sender.joinable())
            sender.join();
    }
};

namespace {

// A case-insensitive substring search, so the token passed must be lower case; "keep-alive,
// Upgrade" matches "upgrade". A missing header counts as no match.
bool has_token(char const* header, std::string_view token)
{
    if (!header)
        return false;
    std::string lower(header);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(token) != std::string::npos;
}

// Host byte order; -1 for any other family, which never equals a real port.
int port_of(sockaddr_storage const& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in const&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6 const&>(address).sin6_port);
    return -1;
}

// Stays empty for any other family.
std::string text_of(sockaddr_storage const& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in const&>(address).sin_addr, text, sizeof text);
    else if (address.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6 const&>(address).sin6_addr, text, sizeof text);
    return text;
}

// civetweb does not hand out a connection's socket. It is the one socket
// of this process whose near end is the port the request came in on and
// whose far end is the request's client; it stays open while the request
// is served on this thread.
int socket_of(mg_connection* connection)
{
    auto const* info = mg_get_request_info(connection);
    std::error_code error;
    // Descriptors that are not connected sockets fail getsockname or getpeername and are skipped.
    // The far end is compared as numeric text, the way civetweb reports it. Gives -1 when nothing
    // matches or the folder cannot be read.
    for (auto const& entry : fs::directory_iterator("/proc/self/fd", error)) {
        int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_storage local {}, peer {};
        socklen_t local_size = sizeof local, peer_size = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0
            || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0)
            continue;
        if (port_of(local) == info->server_port && port_of(peer) == info->remote_port && text_of(peer) == info->remote_addr)
            return fd;
    }
    return -1;
}

}

// Checks access, then the upgrade headers, then the version, then finds the raw socket; only admit
// writes the 101. Returns 101 for refused newcomers too, since they also get the handshake and
// then a close frame.
int WebServer::serve_websocket(mg_connection* connection, Socket const& handlers)
{
    constexpr auto plain = "text/plain; charset=utf-8";
    if (!request_allowed(connection, nullptr)) {
        respond(connection, 403, plain, "Forbidden. Open the address Cuewright printed when it started, with its token." "\n");
        return 403;
    }
    auto const* info = mg_get_request_info(connection);
    char const* key = mg_get_header(connection, "Sec-WebSocket-Key");
    if (std::string_view(info->request_method) != "GET" || !has_token(mg_get_header(connection, "Upgrade"), "websocket")
        || !has_token(mg_get_header(connection, "Connection"), "upgrade") || !key || !*key) {
        respond(connection, 400, plain, "This is the page's WebSocket; open the page itself instead." "\n");
        return 400;
    }
    char const* version = mg_get_header(connection, "Sec-WebSocket-Version");
    if (!version || std::string_view(version) != "13") {
        respond(connection, 426, plain, "Only WebSocket version 13 is spoken here." "\n", "Sec-WebSocket-Version: 13\r\n");
        return 426;
    }
    // Looked up before any handshake, so a failure can still be answered in plain HTTP.
    int socket = socket_of(connection);
    if (socket < 0) {
        respond(connection, 500, plain, "The connection could not be taken over." "\n");
        return 500;
    }
    std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: "
        + websocket::accept_key(key) + "\r\n\r\n";
    std::shared_ptr<Client> evicted;
    auto client = admit(socket, answer, &evicted);
    // The displaced client's close frame goes out here, outside m_mutex; its own thread sees its
    // session end and removes it from the map.
    if (evicted)
        evicted->session->close(websocket::policy_violation, "Another page took this place before this one said hello");
    // Id 0 marks a refused newcomer: it is not in m_clients and gets no sender thread, so it is
    // closed and finished right here.
    if (client->id) {
        run_client(client, handlers);
    } else {
        bool stopping = false;
        {
            std::lock_guard lock(m_mutex);
            stopping = m_stopping;
        }
        if (stopping)
            client->session->close(websocket::going_away, "Cuewright is quitting");
        else
            client->session->close(websocket::try_again_later,
                "Cuewright already has " + std::to_string(m_options.max_clients) + " pages open; close one, then reload this page");
        client->session->finish();
    }
    return 101;
}

// Decides whether a newcomer gets a place, and answers its handshake under
// the same lock: once a client sees the answer, its place is settled, and
// no close frame (from quitting, or from losing its place) can come before
// the answer. A refused newcomer comes back with no id.
std::shared_ptr<WebServer::Client> WebServer::admit(int socket, std::string const& answer, std::shared_ptr<Client>* evicted)
{
    websocket::Session::Limits limits;
    limits.max_message_bytes = m_options.max_message_bytes;
    limits.first_message_timeout = m_options.first_message_timeout;
    limits.ping_interval = m_options.ping_interval;
    auto client = std::make_shared<Client>();
    client->session = std::make_shared<websocket::Session>(socket, limits);

    std::lock_guard lock(m_mutex);
    // A fresh socket's buffer takes the short answer at once.
    client->session->answer_handshake(answer);
    // While quitting, the newcomer gets its 101 but no id, and serve_websocket closes it with
    // going_away.
    if (m_stopping)
        return client;
    // Clients already marked evicted stay in m_clients until their own thread removes them; they
    // are not counted, or one departure would take two places. With max_clients 32 and 32 present,
    // one of them silent, that one is marked and the newcomer gets an id; if all 32 have spoken,
    // the newcomer is refused.
    std::size_t present = 0;
    std::shared_ptr<Client> silent;
    for (auto const& [id, other] : m_clients) {
        if (other->evicted)
            continue;
        ++present;
        // The oldest one that has not spoken (ids grow with time).
        if (!silent && !other->session->greeted())
            silent = other;
    }
    if (present >= m_options.max_clients) {
        if (!silent)
            return client;
        silent->evicted = true;
        *evicted = silent;
    }
    // Ids start at 1, so 0 can mean refused.
    client->id = m_next_id++;
    m_clients.emplace(client->id, client);
    return client;
}

// Runs on civetweb's connection thread until the session ends. The sender starts before opened, so
// anything sent from opened is delivered; the client leaves the map before its sender stops, so
// later sends no longer find it; the session is finished before closed is called.
void WebServer::run_client(std::shared_ptr<Client> const& client, Socket const& handlers)
{
    auto id = client->id;
    // The thread keeps a plain pointer; stop_sender joins it before run_client returns, while the
    // caller still holds client.
    client->sender = std::thread([raw = client.get()] { raw->run_sender(); });
    if (handlers.opened)
        handlers.opened(id);
    websocket::Session::Events events;
    // These lambdas capture locals by reference; that holds because run blocks until the session
    // is over.
    events.message = [&](std::string_view text) {
        if (handlers.message)
            handlers.message(id, text);
    };
    // A reason the session gives is sent back to this client as an error reply, through its own
    // outbox.
    events.dropped = [&](std::string_view reason) { send(id, error_message(std::string(reason))); };
    client->session->run(events);

    {
        std::lock_guard lock(m_mutex);
        m_clients.erase(id);
    }
    client->stop_sender();
    // From here civetweb closes the socket; nothing may write to it.
    client->session->finish();
    if (handlers.closed)
        handlers.closed(id);
}

// m_stopping is set first, so admit turns every newcomer away with going_away; the close frames
// are sent outside m_mutex, and each client leaves the map as its run_client returns.
void WebServer::close_all_clients()
{
    std::vector<std::shared_ptr<Client>> clients;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (auto const& [id, client] : m_clients)
            clients.push_back(client);
    }
    for (auto& client : clients)
        client->session->close(websocket::going_away, "Cuewright is quitting");
}

// Handing out a shared_ptr keeps the Client alive while a caller enqueues, even if its thread
// removes it from the map meanwhile.
std::shared_ptr<WebServer::Client> WebServer::find(ClientId id) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_clients.find(id);
    return it == m_clients.end() ? nullptr : it->second;
}

void WebServer::send(ClientId id, std::string text, Kind kind)
{
    if (auto client = find(id))
        client->enqueue(std::move(text), kind);
}

// The list is copied under the lock and enqueued without it; each client queues its own copy of
// text, including evicted ones that have not left yet.
void WebServer::send_to_all(std::string const& text, Kind kind)
{
    std::vector<std::shared_ptr<Client>> clients;
    {
        std::lock_guard lock(m_mutex);
        for (auto const& [id, client] : m_clients)
            clients.push_back(client);
    }
    for (auto& client : clients)
        client->enqueue(text, kind);
}

// Leaves out evicted clients still on their way out, the same way admit counts places.
std::size_t WebServer::client_count() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(std::count_if(m_clients.begin(), m_clients.end(), [](auto const& entry) { return !entry.second->evicted; }));
}

}
