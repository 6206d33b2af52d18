#pragma once

// cuewright-watch: one watch command sent to a running Cuewright, the way a
// watch sends it (a message that expects a reply), through its HTTP
// endpoint POST /api/watch. The address is the one Cuewright printed, token
// included: http://127.0.0.1:8765/?token=...

#include <optional>
#include <string>

namespace cw::tools {

inline constexpr char const* watch_commands[] = { "START", "STOP", "BACK TO START", "INCREASE", "DECREASE" };

bool is_watch_command(std::string const&);

struct WatchTarget {
    std::string host;
    std::string port { "80" };
    std::string token;
};

// The host, port and token of an http:// address, or why it is not one.
std::optional<WatchTarget> parse_watch_url(std::string const& url, std::string& error);

// The whole HTTP request that carries one command.
std::string watch_request(WatchTarget const&, std::string const& command, bool wants_reply);

struct WatchAnswer {
    bool delivered { false };
    // Why not, for the person at the terminal.
    std::string reason;
};

// What an answer of the endpoint means.
WatchAnswer read_watch_answer(int status, std::string const& body);

// Sends one command and reads the answer.
WatchAnswer send_watch_command(WatchTarget const&, std::string const& command, bool wants_reply);

}
