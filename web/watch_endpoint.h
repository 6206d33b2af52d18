#pragma once

// The watch link's doors on the web server. Both carry the watch's
// dictionary messages, as JSON objects such as {"command": "START"}, and
// both sit behind the same access rule as the page (the token, when the
// server has one, in the query, the cookie or an "Authorization: Bearer"
// header).
//
//   WS   /watch       a companion that stays connected (the companion page).
//                     It sends {"id": 7, "message": {...}, "reply": true}
//                     and hears, for that id, {"event": "delivered"} or
//                     {"event": "not delivered", "error": ...}, then, for a
//                     message that expects a reply, {"event": "reply",
//                     "reply": {...}} or {"event": "reply timed out"}.
//                     While one is connected the watch session is active.
//
//   POST /api/watch   one message from a button (a Stream Deck key through
//                     Companion, the command-line remote): the body is the
//                     message itself; it expects a reply unless the query
//                     says reply=false. The answer says whether the message
//                     was delivered, never whether anything was done with it:
//                     200 {"ok": true, "delivered": true}, or 503 when there
//                     was nobody to deliver it to, 504 when the main loop
//                     did not take it in time, 400/405/413 for a request
//                     that is not a watch message (then nothing is sent).
//
// civetweb calls the handlers on its own threads; the link hands the
// messages to the main loop.

#include "platform/foundation/value.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct mg_context;
struct mg_connection;

namespace cw {
class WatchLink;
}

namespace cw::web {

// A watch message from its JSON form, or why it is not one: it must be an
// object, and its "command", when present, a string. Other entries are
// kept (null ones dropped), since the prompter ignores them anyway.
std::optional<Record> watch_message_from_json(nlohmann::json const&, std::string& error);

class WatchEndpoint {
public:
    struct Options {
        std::size_t max_message_bytes { 4096 };
        std::size_t max_companions { 8 };
        // How long a request waits for the main loop to take its message.
        std::chrono::milliseconds delivery_wait { 2000 };
    };

    explicit WatchEndpoint(WatchLink&);
    WatchEndpoint(WatchLink&, Options);
    // The server must be stopped first: its threads call in here.
    ~WatchEndpoint();
    WatchEndpoint(WatchEndpoint const&) = delete;
    WatchEndpoint& operator=(WatchEndpoint const&) = delete;

    // Registers /watch and /api/watch with a running server, ahead of its
    // page files.
    void register_with(mg_context*);

    struct Companion;

private:
    friend struct WatchCallbacks;

    int post_message(mg_connection*);
    bool accept_companion();
    void companion_ready(mg_connection*);
    bool companion_data(mg_connection*, int bits, char* data, std::size_t length);
    void companion_closed(mg_connection const*);
    void companion_message(std::shared_ptr<Companion> const&, std::string const& text);

    WatchLink& m_link;
    Options m_options;
    std::mutex m_mutex;
    std::size_t m_companions { 0 };
};

}
