/*
 * Client that sends one command to a running program's /api/watch endpoint. parse_watch_url splits
 * the printed http address into host, port and optional token; send_watch_command connects with
 * connect_to, sends the request built by watch_request, reads until the server closes, and hands
 * the status and body to read_watch_answer. The request asks for Connection: close, which is what
 * lets the reader treat end of stream as the end of the answer.
 */
#include "watch_remote.h"

#include <nlohmann/json.hpp>

#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace cw::tools {

bool is_watch_command(std::string const& word)
{
    return std::ranges::find(watch_commands, word) != std::end(watch_commands);
}

// Splits on '&' and returns the value of the first pair that begins with name=, without any
// decoding; for "a=1&token=xy" and "token" it gives "xy", and an absent name gives an empty
// string.
static std::string query_value(std::string const& query, std::string const& name)
{
    std::size_t start = 0;
    while (start <= query.size()) {
        auto end = std::min(query.find('&', start), query.size());
        auto pair = query.substr(start, end - start);
        if (pair.starts_with(name + "="))
            return pair.substr(name.size() + 1);
        start = end + 1;
    }
    return {};
}

std::optional<WatchTarget> parse_watch_url(std::string const& url, std::string& error)
{
    std::string const scheme = "http://";
    if (!url.starts_with(scheme)) {
        error = "the address must start with http:// (the one Cuewright printed), not \"" + url + "\"";
        return std::nullopt;
    }
    auto rest = url.substr(scheme.size());
    // The authority ends at the first '/', '?' or '#', or at the end of the text.
    auto authority_end = std::min(rest.find_first_of("/?#"), rest.size());
    auto authority = rest.substr(0, authority_end);
    WatchTarget target;
    // A bracketed host is kept without brackets: "[::1]:8080" gives host "::1" and port "8080".
    if (authority.starts_with("[")) {
        auto close = authority.find(']');
        if (close == std::string::npos) {
            error = "the address has an unfinished [IPv6] host";
            return std::nullopt;
        }
        target.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size() && authority[close + 1] == ':')
            target.port = authority.substr(close + 2);
    } else {
        auto colon = authority.find(':');
        target.host = authority.substr(0, colon);
        if (colon != std::string::npos)
            target.port = authority.substr(colon + 1);
    }
    if (target.host.empty() || target.port.empty() || !std::ranges::all_of(target.port, [](char c) { return c >= '0' && c <= '9'; })) {
        error = "the address \"" + url + "\" names no host and port";
        return std::nullopt;
    }
    auto query_at = rest.find('?');
    if (query_at != std::string::npos)
        target.token = query_value(rest.substr(query_at + 1, rest.find('#') - query_at - 1), "token");
    return target;
}

std::string watch_request(WatchTarget const& target, std::string const& command, bool wants_reply)
{
    auto body = nlohmann::json { { "command", command } }.dump();
    // A host containing ':' is an IPv6 literal and gets its brackets back in the Host header.
    auto host = target.host.find(':') != std::string::npos ? "[" + target.host + "]" : target.host;
    // A command that wants no reply adds ?reply=false; Content-Length is the byte size of the JSON
    // body.
    std::string request = std::string("POST /api/watch") + (wants_reply ? "" : "?reply=false") + " HTTP/1.1\r\n"
        + "Host: " + host + ":" + target.port + "\r\n"
        + "Content-Type: application/json\r\n"
        + "Content-Length: " + std::to_string(body.size()) + "\r\n";
    if (!target.token.empty())
        request += "Authorization: Bearer " + target.token + "\r\n";
    return request + "Connection: close\r\n\r\n" + body;
}

WatchAnswer read_watch_answer(int status, std::string const& body)
{
    // Parsing without exceptions yields a discarded value on bad JSON, which fails is_object, so a
    // non-JSON body still falls through to the status checks.
    auto json = nlohmann::json::parse(body, nullptr, false);
    std::string error = json.is_object() && json.contains("error") && json["error"].is_string() ? json["error"].get<std::string>() : std::string {};
    // Success needs both status 200 and "delivered": true; 403 and 404 take precedence over any
    // error text in the body.
    if (status == 200 && json.is_object() && json.value("delivered", false) == true)
        return { true, {} };
    if (status == 403)
        return { false, "the token was refused: use the address Cuewright printed, with its ?token=..." };
    if (status == 404)
        return { false, "this Cuewright takes no watch commands (no /api/watch)" };
    if (!error.empty())
        return { false, "not delivered: " + error };
    return { false, "not delivered: Cuewright answered HTTP " + std::to_string(status) };
}

static int connect_to(WatchTarget const& target, std::string& error)
{
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (int failed = getaddrinfo(target.host.c_str(), target.port.c_str(), &hints, &found); failed != 0) {
        error = "cannot find " + target.host + ": " + gai_strerror(failed);
        return -1;
    }
    int fd = -1;
    int last_error = 0;
    // Tries each resolved address in turn and stops at the first socket that connects; last_error
    // keeps the errno of the latest failed connect for the message.
    for (auto* address = found; address && fd < 0; address = address->ai_next) {
        fd = socket(address->ai_family, address->ai_socktype, address->ai_protocol);
        if (fd < 0)
            continue;
        // A program that is there answers at once; only a stalled one takes
        // this long.
        timeval timeout { 10, 0 };
        // The 10-second limits apply to each send and receive on this socket, so a stalled server
        // ends the exchange instead of blocking forever.
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        if (connect(fd, address->ai_addr, address->ai_addrlen) != 0) {
            last_error = errno;
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0)
        error = "no Cuewright program answers at " + target.host + ":" + target.port + " (" + std::strerror(last_error) + "); is it running?";
    return fd;
}

WatchAnswer send_watch_command(WatchTarget const& target, std::string const& command, bool wants_reply)
{
    std::string error;
    int fd = connect_to(target, error);
    if (fd < 0)
        return { false, error };
    auto request = watch_request(target, command, wants_reply);
    for (std::size_t sent = 0; sent < request.size();) {
        // MSG_NOSIGNAL makes a closed connection return an error rather than raise SIGPIPE; the
        // loop resends whatever a partial send left over.
        auto n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            close(fd);
            return { false, "the connection to Cuewright broke while sending" };
        }
        sent += static_cast<std::size_t>(n);
    }
    std::string answer;
    char buffer[4096];
    for (;;) {
        // Reads until the server closes (0), an error, or the receive time-out; whatever arrived
        // by then is judged as the answer.
        auto n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    auto head_end = answer.find("\r\n\r\n");
    // In "HTTP/1.1 200 OK" the status code sits at characters 9 to 11, so at least 12 characters
    // are required before reading it.
    if (!answer.starts_with("HTTP/1.") || answer.size() < 12 || head_end == std::string::npos)
        return { false, "the program at " + target.host + ":" + target.port + " gave no HTTP answer; is it Cuewright?" };
    return read_watch_answer(std::atoi(answer.substr(9, 3).c_str()), answer.substr(head_end + 4));
}

}
