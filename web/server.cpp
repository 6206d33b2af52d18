/*
 * Wraps civetweb as the program's HTTP and WebSocket server. The constructor checks the address
 * and resolves the page and media folders, then starts civetweb with the socket callbacks. It
 * registers an authorization handler for every path and the request handlers in priority order,
 * ending with a catch-all for files. On an IPv6 address it adds a relay in front. begin_request
 * diverts configured WebSocket paths before ordinary handling, and request_allowed decides access
 * from the Host, Origin and token.
 */
#include "web/server.h"

#include "web/ipv6_relay.h"
#include "web/listen_address.h"
#include "web/server_http.h"

#include <civetweb.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace cw::web {

namespace fs = std::filesystem;

// Content-Length always gives the body's size, even when with_body is false, as a HEAD reply
// needs. extra_headers is inserted as it stands, so each header in it must end with its own CRLF.
void respond(mg_connection* connection, int status, std::string const& content_type, std::string const& body,
    std::string const& extra_headers, bool with_body)
{
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + mg_get_response_code_text(connection, status) + "\r\n"
        + "Content-Type: " + content_type + "\r\n"
        + "Content-Length: " + std::to_string(body.size()) + "\r\n"
        + "Cache-Control: no-cache\r\n"
        + "X-Content-Type-Options: nosniff\r\n"
        + "Referrer-Policy: no-referrer\r\n"
        + extra_headers
        + "Connection: close\r\n\r\n";
    mg_write(connection, head.data(), head.size());
    if (with_body)
        mg_write(connection, body.data(), body.size());
}

// While the server starts, civetweb's own words for what went wrong (it
// reports only "Failed to setup server ports" otherwise).
static thread_local std::string* start_problem = nullptr;

// civetweb calls plain functions; these forward to the server.
struct ServerCallbacks {
    // The data pointer is the WebServer itself, passed both as civetweb's user_data and as each
    // handler's callback data.
    static WebServer& server(void* data) { return *static_cast<WebServer*>(data); }

    // The page's WebSocket is taken before civetweb looks at the request:
    // civetweb would read each frame whole, whatever its size, before
    // anyone could refuse it.
    static int begin_request(mg_connection* connection)
    {
        auto const* info = mg_get_request_info(connection);
        // Returning 0 lets civetweb go on with its normal handling; a nonzero return marks the
        // request as taken.
        if (!info->local_uri_raw)
            return 0;
        auto& self = server(info->user_data);
        // The match is exact on the raw path without its query, so "/ws" is taken but "/ws/" is
        // not.
        auto const* socket = self.socket_for(info->local_uri_raw);
        return socket ? self.serve_websocket(connection, *socket) : 0;
    }
    static int authorize(mg_connection* connection, void* data)
    {
        if (server(data).request_allowed(connection, nullptr))
            return 1;
        // The auth handler writes its own 403, and returning 0 tells civetweb the request was
        // refused.
        respond(connection, 403, "text/plain; charset=utf-8", "Forbidden. Open the address Cuewright printed when it started, with its token." "\n");
        return 0;
    }
    static int files(mg_connection* connection, void* data) { return server(data).serve_file(connection); }
    static int upload(mg_connection* connection, void* data) { return server(data).receive_upload(connection); }
    static int media(mg_connection* connection, void* data) { return server(data).serve_media(connection); }
    static int log_message(mg_connection const*, char const* message)
    {
        // While the server starts, only the first message is kept, because later ones tend to
        // repeat the generic failure. Returning 1 stops civetweb from printing the message itself.
        if (start_problem) {
            if (start_problem->empty())
                *start_problem = message;
            return 1;
        }
        std::fprintf(stderr, "cuewright web server: %s\n", message);
        return 1;
    }
};

WebServer::WebServer(Options options, Handlers handlers)
    : m_options(std::move(options))
    , m_handlers(std::move(handlers))
{
    // "/ws" goes in first, so socket_for returns the main page's handlers even if an extra socket
    // repeats that path.
    m_sockets.push_back({ "/ws", m_handlers.opened, m_handlers.message, m_handlers.closed });
    for (auto const& socket : m_handlers.sockets)
        m_sockets.push_back(socket);
    auto address = numeric_address(m_options.address);
    if (!address)
        throw std::runtime_error("cannot listen on " + m_options.address + ": it is not a numeric IPv4 or IPv6 address");
    // The address is replaced by the form numeric_address returns, and later checks and URLs all
    // use that form.
    m_options.address = *address;
    std::error_code error;
    // One error_code serves both folders and is checked once, after the media folder has been
    // created and resolved.
    m_canonical_root = fs::canonical(m_options.static_root, error).string();
    if (!m_options.media_root.empty()) {
        fs::create_directories(m_options.media_root, error);
        m_canonical_media_root = fs::canonical(m_options.media_root, error).string();
    }
    if (error)
        throw std::runtime_error("the page's folder " + m_options.static_root + " cannot be read: " + error.message());

    // The packaged civetweb speaks IPv4 only: on an IPv6 address it serves
    // a private loopback port, and a relay carries the connections to it.
    bool relayed = is_ipv6_address(m_options.address);
    auto where = host_for_url(m_options.address) + ":" + std::to_string(m_options.port);
    // Port 0 lets the system choose a free loopback port, which is read back below.
    std::string ports = relayed ? "127.0.0.1:0" : where;
    // Each WebSocket holds a thread for as long as it is open, so with max_connections 16 and
    // max_clients 20 the pool gets 28 threads, leaving eight beyond the clients.
    std::string threads = std::to_string(std::max(m_options.max_connections, m_options.max_clients + 8));
    std::string request_timeout = std::to_string(m_options.request_timeout.count());
    // civetweb reads the options as name and value pairs ended by a null pointer.
    char const* config[] = {
        "listening_ports", ports.c_str(),
        "num_threads", threads.c_str(),
        "request_timeout_ms", request_timeout.c_str(),
        // Frame updates are small and must not wait for the client's
        // delayed acknowledgement (Nagle's algorithm would hold them back
        // by tens of milliseconds, a few painted frames).
        "tcp_nodelay", "1",
        nullptr,
    };
    mg_callbacks callbacks {};
    callbacks.log_message = ServerCallbacks::log_message;
    callbacks.begin_request = ServerCallbacks::begin_request;
    mg_init_data init {};
    init.callbacks = &callbacks;
    init.user_data = this;
    init.configuration_options = config;
    char error_text[256] = {};
    unsigned error_code = 0;
    mg_error_data error_data { &error_code, error_text, sizeof error_text };
    // Each failure path below calls mg_exit_library to balance this call.
    mg_init_library(0);
    std::string problem;
    // The pointer is thread_local and set only around mg_start2, so only messages logged on this
    // thread during startup are captured. Later messages from civetweb's workers find it null and
    // go to stderr.
    start_problem = &problem;
    m_context = mg_start2(&init, &error_data);
    start_problem = nullptr;
    if (!m_context) {
        mg_exit_library();
        if (problem.empty())
            problem = error_text[0] ? error_text : "unknown error";
        throw std::runtime_error("cannot listen on " + where + ": " + problem);
    }
    // Registered on "/", so the request handlers below run only for requests that request_allowed
    // accepts.
    mg_set_auth_handler(m_context, "/", ServerCallbacks::authorize, this);
    // civetweb takes the first handler whose pattern matches.
    mg_set_request_handler(m_context, "/upload$", ServerCallbacks::upload, this);
    mg_set_request_handler(m_context, "/media/", ServerCallbacks::media, this);
    for (auto& route : m_handlers.routes) {
        // The lambda captures nothing, so it converts to the plain function pointer civetweb
        // needs. civetweb keeps the address of each route, so m_handlers.routes must not be
        // resized after this.
        mg_set_request_handler(m_context, route.pattern.c_str(), [](mg_connection* connection, void* data) {
            return static_cast<Handlers::Route*>(data)->handle(connection);
        }, &route);
    }
    if (m_handlers.more_endpoints)
        m_handlers.more_endpoints(m_context);
    // Registered last, so files get only the requests that no earlier pattern claimed.
    mg_set_request_handler(m_context, "/", ServerCallbacks::files, this);

    mg_server_port listening[4] = {};
    int count = mg_get_server_ports(m_context, 4, listening);
    // Reading back the bound port finds the one the system chose when port 0 was asked for; if
    // none is reported, the configured port is kept.
    m_port = count > 0 ? listening[0].port : m_options.port;
    if (relayed) {
        try {
            m_relay = std::make_unique<Ipv6Relay>(m_options.address, m_options.port, m_port, m_options.max_connections);
        } catch (std::exception const& failure) {
            // The destructor does not run for a half-built object, so civetweb is stopped here
            // before the exception leaves.
            mg_stop(m_context);
            mg_exit_library();
            throw std::runtime_error("cannot listen on " + where + ": " + failure.what());
        }
        // From here on, the port reported in URLs is the relay's public one, not civetweb's
        // loopback port.
        m_port = m_relay->port();
    }
}

WebServer::~WebServer()
{
    // The relay goes first, so no new connections arrive while the clients are being closed.
    m_relay.reset();
    close_all_clients();
    // Waits for every connection's thread; each WebSocket's ends with its
    // close above, joining its sender.
    mg_stop(m_context);
    mg_exit_library();
}

WebServer::Socket const* WebServer::socket_for(std::string_view path) const
{
    for (auto const& socket : m_sockets) {
        if (socket.path == path)
            return &socket;
    }
    return nullptr;
}

std::string WebServer::url(std::string const& host) const
{
    std::string url = "http://" + host_for_url(host.empty() ? m_options.address : host) + ":" + std::to_string(m_port) + "/";
    if (m_options.token)
        url += "?token=" + *m_options.token;
    return url;
}

std::string WebServer::error_message(std::string const& text)
{
    // The JSON is compact with non-ASCII kept as it is, and invalid UTF-8 in the text is replaced
    // rather than thrown on. The keys come out sorted: {"error":"…","ok":false}.
    return nlohmann::json { { "ok", false }, { "error", text } }.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// --- who may connect -------------------------------------------------------

bool WebServer::token_matches(std::string_view candidate) const
{
    // Precondition: a token is configured; request_allowed calls this only after checking that.
    auto const& token = *m_options.token;
    if (candidate.size() != token.size())
        return false;
    // Every byte is compared, so the time taken tells nothing about how
    // much of a guess was right.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < token.size(); ++i)
        difference |= static_cast<unsigned char>(candidate[i] ^ token[i]);
    return difference == 0;
}

// On loopback, only loopback hosts: a name that merely resolves to this
// machine (DNS rebinding) is another site's.
bool WebServer::host_allowed(std::string_view host) const
{
    // A server bound to a non-loopback address accepts any Host.
    if (!is_loopback_address(m_options.address))
        return true;
    host = host_without_port(host);
    return host == "localhost" || is_loopback_address(host);
}

bool WebServer::request_allowed(mg_connection* connection, bool* token_in_query) const
{
    char const* host = mg_get_header(connection, "Host");
    if (!host || !host_allowed(host))
        return false;
    if (char const* origin = mg_get_header(connection, "Origin")) {
        if (std::string_view(origin) != std::string("http://") + host)
            return false;
    }
    if (!m_options.token)
        return true;
    // A token value longer than this buffer makes mg_get_var and mg_get_cookie return a negative
    // length, so it never matches.
    char value[256];
    auto const* info = mg_get_request_info(connection);
    if (info->query_string) {
        int length = mg_get_var(info->query_string, std::strlen(info->query_string), "token", value, sizeof value);
        if (length > 0 && token_matches({ value, static_cast<std::size_t>(length) })) {
            // Only a match in the query sets this, so the caller can tell that way apart from the
            // header and cookie.
            if (token_in_query)
                *token_in_query = true;
            return true;
        }
    }
    if (char const* authorization = mg_get_header(connection, "Authorization")) {
        std::string_view bearer = authorization;
        // "Bearer " is seven characters, and the remainder must be exactly the token.
        if (bearer.starts_with("Bearer ") && token_matches(bearer.substr(7)))
            return true;
    }
    if (char const* cookie = mg_get_header(connection, "Cookie")) {
        int length = mg_get_cookie(cookie, token_cookie, value, sizeof value);
        if (length > 0 && token_matches({ value, static_cast<std::size_t>(length) }))
            return true;
    }
    return false;
}

}
