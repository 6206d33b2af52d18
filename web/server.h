#pragma once

// The HTTP and WebSocket server of the browser front end, on civetweb.
//
// It serves three things:
//
//   GET  /...        the page's files, from one fixed folder, never outside it
//   WS   /ws         the page's WebSocket: whole text messages, one by one
//   GET, WS          further addresses of the page and further WebSockets
//                    (the phone remote's page at /remote speaks on
//                    /remote/ws), each with handlers of its own
//   POST /upload     a document the user picked, up to 50 MiB
//
// Who may connect. On a loopback address anyone on this machine may, but
// only through a loopback host (localhost or a loopback address such as
// 127.0.0.2 or [::1]) and only from the page itself: a request whose Host
// is another name (DNS rebinding) or whose Origin is another site (a web
// page the user happens to have open, talking to 127.0.0.1) is refused.
// When a token is set (the server listens on the network), every request
// must also carry it, in the URL ("?token=...") or in the cookie the server
// sets once the token has been shown, or in an "Authorization: Bearer"
// header (buttons and scripts). Refusals answer 403 and reach nothing else.
//
// Pages. At most `max_clients` WebSockets are open at once. A newcomer past
// that takes the place of the oldest one that has not said anything yet
// (a real page says hello at once); when every place is taken by a page
// that has spoken, the newcomer's socket is closed at once with code 1013
// and the reason. A socket that says nothing within
// `first_message_timeout` is closed (code 1008), so connections that never
// speak cannot lock the presenter out. The frames are read by this server
// (websocket_session.h), so an oversized message is refused from its
// header, with code 1009, before its payload is read.
//
// Threads. civetweb runs every connection on a thread of its own, up to
// `max_connections` at once (more wait for a free one); the handlers below
// are called there and must only hand work on. Sending is thread-safe and
// never blocks the caller: each client has an outbox and a sender thread,
// so a slow phone on the network cannot stall the main loop. When a client
// falls far behind, its queued frame updates are dropped (the page notices
// the gap and asks for the whole state again); other messages are always
// delivered in order.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct mg_context;
struct mg_connection;

namespace cw::web {

class Ipv6Relay;

using ClientId = std::uint64_t;

struct Upload {
    // The name the user's file had, as the browser sent it.
    std::string original_name;
    // Where the bytes are now, in the upload folder.
    std::string path;
    std::uint64_t size { 0 };
};

class WebServer {
public:
    struct Options {
        // A numeric IPv4 or IPv6 address (listen_address.h); loopback
        // unless the user asked for the network.
        std::string address { "127.0.0.1" };
        // 0 picks a free port (tests).
        int port { 8765 };
        std::string static_root;
        // When set, every request must carry it.
        std::optional<std::string> token;
        std::size_t max_message_bytes { 1 << 20 };
        std::size_t max_upload_bytes { std::size_t { 50 } << 20 };
        // Open WebSockets at once.
        std::size_t max_clients { 32 };
        // Connections served at once, each on a thread of its own: room for
        // every page, their requests, and a crowd of idle connections.
        std::size_t max_connections { 256 };
        // A connection that sends no whole request in this time gives its
        // thread back.
        std::chrono::milliseconds request_timeout { 10000 };
        // A WebSocket that has said nothing this long after connecting is
        // closed.
        std::chrono::milliseconds first_message_timeout { 5000 };
        // A quiet WebSocket is pinged after this long, and taken for gone
        // after as long again without a byte.
        std::chrono::milliseconds ping_interval { 10000 };
        // Where uploads land; uploads are refused while this is empty.
        std::string upload_folder;
        // The saved takes, served under /media/ with range requests for the
        // page's video player; nothing is served there while this is empty.
        std::string media_root;
        // Further addresses that serve the page itself (index.html); the
        // page picks its WebSocket by the address it was opened at.
        std::vector<std::string> page_paths;
    };

    // A WebSocket's handlers, called on civetweb's threads.
    struct Socket {
        std::string path;
        std::function<void(ClientId)> opened;
        // One whole text message, within the size limit.
        std::function<void(ClientId, std::string_view)> message;
        std::function<void(ClientId)> closed;
    };

    // Called on civetweb's threads.
    struct Handlers {
        std::function<void(ClientId)> opened;
        // One whole text message, within the size limit.
        std::function<void(ClientId, std::string_view)> message;
        std::function<void(ClientId)> closed;
        // A finished upload. Answers an error text for the user, or empty.
        std::function<std::string(Upload)> uploaded;
        // More request handlers, behind the same access checks as the page:
        // civetweb's URI pattern, and a handler that answers the request
        // (civetweb's convention: a status code, or 1 when handled).
        struct Route {
            std::string pattern;
            std::function<int(mg_connection*)> handle;
        };
        std::vector<Route> routes;
        // Registers further civetweb handlers ahead of the page's files;
        // they sit behind the same access rule.
        std::function<void(mg_context*)> more_endpoints {};
        // WebSockets beside the page's /ws. Client ids are unique across
        // all of them, and every client counts towards `max_clients`.
        std::vector<Socket> sockets {};
    };

    enum class Kind { Reply, Frame };

    // Starts listening; throws std::runtime_error with civetweb's reason
    // when it cannot.
    WebServer(Options, Handlers);
    ~WebServer();
    WebServer(WebServer const&) = delete;
    WebServer& operator=(WebServer const&) = delete;

    int port() const { return m_port; }
    Options const& options() const { return m_options; }
    // The page's address on `host` (the listening address by default), with
    // the token when one is needed.
    std::string url(std::string const& host = {}) const;

    // Thread-safe; messages to a client that is gone are dropped.
    void send(ClientId, std::string text, Kind = Kind::Reply);
    void send_to_all(std::string const& text, Kind = Kind::Reply);
    std::size_t client_count() const;

    // An error reply in the protocol's shape: {"ok": false, "error": ...}.
    static std::string error_message(std::string const& text);

    struct Client;

private:
    friend struct ServerCallbacks;

    Socket const* socket_for(std::string_view path) const;
    int serve_websocket(mg_connection*, Socket const&);
    bool request_allowed(mg_connection*, bool* token_in_query) const;
    bool host_allowed(std::string_view host) const;
    bool token_matches(std::string_view candidate) const;
    int serve_file(mg_connection*);
    int serve_media(mg_connection*);
    int receive_upload(mg_connection*);
    std::shared_ptr<Client> admit(int socket, std::string const& answer, std::shared_ptr<Client>* evicted);
    void run_client(std::shared_ptr<Client> const&, Socket const&);
    void close_all_clients();
    std::shared_ptr<Client> find(ClientId) const;

    Options m_options;
    Handlers m_handlers;
    // /ws with the page's handlers, then `m_handlers.sockets`.
    std::vector<Socket> m_sockets;
    std::string m_canonical_root;
    std::string m_canonical_media_root;
    mg_context* m_context { nullptr };
    std::unique_ptr<Ipv6Relay> m_relay;
    int m_port { 0 };

    mutable std::mutex m_mutex;
    std::map<ClientId, std::shared_ptr<Client>> m_clients;
    ClientId m_next_id { 1 };
    bool m_stopping { false };
};

// Parts of the static-file rule, exposed for tests: the file under `root`
// that a decoded request path names, or none when the path tries to leave
// the root or names something hidden.
std::optional<std::string> static_file_for(std::string const& canonical_root, std::string_view decoded_path);
std::string content_type_for(std::string_view path);

}
