/*
 * Connects the watch link to civetweb. The POST handler turns one JSON body into a watch message
 * and blocks until the link reports the first outcome. The WebSocket handler keeps one Companion
 * per connection: it reassembles fragmented text frames, forwards each message with its id, and
 * streams each outcome back as an event. civetweb calls the static WatchCallbacks thunks on its
 * own threads, with this endpoint as user data. A heap-held shared_ptr to each Companion is stored
 * as connection data from companion_ready until companion_closed.
 */
#include "watch_endpoint.h"

#include "platform/linux/watch_link.h"

#include <civetweb.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>

namespace cw::web {

using Json = nlohmann::json;

// --- messages ----------------------------------------------------------------

// Entries nested deeper than this are dropped: no command lives there, and
// a message need not be walked any further.
static constexpr int deepest_entry = 16;

// Converts recursively. JSON null, and anything nested deeper than deepest_entry, yield nullopt.
// Array and object elements that yield nullopt are skipped instead of failing the whole
// conversion, so [1, null, 2] becomes a two-element list. An element at depth 17 is dropped while
// its parent is kept.
static std::optional<Value> value_from_json(Json const& json, int depth = 0)
{
    if (depth > deepest_entry)
        return std::nullopt;
    if (json.is_string())
        return Value(json.get<std::string>());
    if (json.is_boolean())
        return Value(json.get<bool>());
    if (json.is_number_integer() || json.is_number_unsigned())
        return json.is_number_unsigned() && json.get<std::uint64_t>() > INT64_MAX ? Value(json.get<double>()) : Value(json.get<std::int64_t>());
    if (json.is_number())
        return Value(json.get<double>());
    if (json.is_array()) {
        List list;
        for (auto const& element : json) {
            if (auto value = value_from_json(element, depth + 1))
                list.push_back(std::move(*value));
        }
        return Value(std::move(list));
    }
    if (json.is_object()) {
        Record record;
        for (auto const& [key, element] : json.items()) {
            if (auto value = value_from_json(element, depth + 1))
                record.emplace(key, std::move(*value));
        }
        return Value(std::move(record));
    }
    return std::nullopt;
}

// The reverse conversion, used for reply events. Each Value kind maps to the matching JSON type,
// with lists and records converted element by element.
static Json json_from_value(Value const& value)
{
    switch (value.kind()) {
    case Kind::String:
        return value.as_string();
    case Kind::Integer:
        return value.as_integer();
    case Kind::Boolean:
        return value.as_boolean();
    case Kind::Double:
        return value.as_double();
    case Kind::Bytes:
        return value.as_bytes().data;
    case Kind::List: {
        auto list = Json::array();
        for (auto const& element : value.as_list())
            list.push_back(json_from_value(element));
        return list;
    }
    case Kind::Record: {
        auto record = Json::object();
        for (auto const& [key, element] : value.as_record())
            record[key] = json_from_value(element);
        return record;
    }
    }
    return {};
}

// Checks only the top-level shape and the type of "command". The dereference below holds because
// value_from_json returns a record for any object at depth 0. error is written only on failure.
std::optional<Record> watch_message_from_json(Json const& json, std::string& error)
{
    if (!json.is_object()) {
        error = "a watch message is a JSON object, such as {\"command\": \"START\"}";
        return std::nullopt;
    }
    if (json.contains("command") && !json["command"].is_string()) {
        error = "\"command\" must be a string, such as \"START\"";
        return std::nullopt;
    }
    return value_from_json(json)->as_record();
}

// --- answers -----------------------------------------------------------------

static void answer(mg_connection* connection, int status, Json const& body, std::string const& extra_headers = {})
{
    // Invalid UTF-8 in strings is replaced rather than thrown, so writing an answer cannot abort
    // the request. The trailing newline is counted in Content-Length.
    auto text = body.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    // extra_headers must end in \r\n, as the 405 Allow header does. Connection: close makes each
    // request get exactly one response.
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + mg_get_response_code_text(connection, status) + "\r\n"
        + "Content-Type: application/json\r\n"
        + "Content-Length: " + std::to_string(text.size()) + "\r\n"
        + "Cache-Control: no-cache\r\n"
        + "X-Content-Type-Options: nosniff\r\n"
        + extra_headers
        + "Connection: close\r\n\r\n";
    mg_write(connection, head.data(), head.size());
    mg_write(connection, text.data(), text.size());
}

static Json refusal(std::string const& error)
{
    // The body for a request that was refused or could not be handed over: delivered is false, so
    // nothing reached the watch.
    return { { "ok", false }, { "delivered", false }, { "error", error } };
}

// --- civetweb's entry points ---------------------------------------------------

struct WatchCallbacks {
    // civetweb hands back the pointer given in register_with as data, so each thunk only forwards
    // to the endpoint.
    static WatchEndpoint& endpoint(void* data) { return *static_cast<WatchEndpoint*>(data); }
    static int post(mg_connection* connection, void* data) { return endpoint(data).post_message(connection); }
    // civetweb's connect callback rejects on a nonzero result, hence the inversion: at the
    // companion limit the socket is refused.
    static int connect(mg_connection const*, void* data) { return endpoint(data).accept_companion() ? 0 : 1; }
    static void ready(mg_connection* connection, void* data) { endpoint(data).companion_ready(connection); }
    static int message(mg_connection* connection, int bits, char* bytes, size_t length, void* data)
    {
        // Returning 0 tells civetweb to close the connection.
        return endpoint(data).companion_data(connection, bits, bytes, length) ? 1 : 0;
    }
    static void close(mg_connection const* connection, void* data) { endpoint(data).companion_closed(connection); }
};

WatchEndpoint::WatchEndpoint(WatchLink& link)
    : WatchEndpoint(link, Options {})
{
}

WatchEndpoint::WatchEndpoint(WatchLink& link, Options options)
    : m_link(link)
    , m_options(options)
{
}

WatchEndpoint::~WatchEndpoint() = default;

void WatchEndpoint::register_with(mg_context* context)
{
    // The trailing $ anchors each pattern, so only the exact path reaches these handlers.
    mg_set_request_handler(context, "/api/watch$", WatchCallbacks::post, this);
    mg_set_websocket_handler(context, "/watch$", WatchCallbacks::connect, WatchCallbacks::ready, WatchCallbacks::message,
        WatchCallbacks::close, this);
}

// --- POST /api/watch -------------------------------------------------------------

int WatchEndpoint::post_message(mg_connection* connection)
{
    auto const* info = mg_get_request_info(connection);
    if (std::string_view(info->request_method) != "POST") {
        answer(connection, 405, refusal("send watch messages with POST"), "Allow: POST\r\n");
        return 405;
    }
    auto limit = m_options.max_message_bytes;
    auto too_large = "the message is larger than " + std::to_string(limit) + " bytes";
    // civetweb reports -1 when no Content-Length was sent. That passes this check and is caught by
    // the running total below.
    if (info->content_length > static_cast<long long>(limit)) {
        answer(connection, 413, refusal(too_large));
        return 413;
    }
    std::string body;
    char buffer[1024];
    for (;;) {
        int got = mg_read(connection, buffer, sizeof buffer);
        if (got <= 0)
            break;
        body.append(buffer, static_cast<std::size_t>(got));
        // The total is checked after each read, so a body without an honest length is cut off
        // after at most limit plus one buffer.
        if (body.size() > limit) {
            answer(connection, 413, refusal(too_large));
            return 413;
        }
    }
    // A non-throwing parse: a bad body yields a discarded value instead of an exception on the
    // server thread.
    auto json = Json::parse(body, nullptr, false);
    if (json.is_discarded()) {
        answer(connection, 400, refusal("the body is not JSON; send a watch message such as {\"command\": \"START\"}"));
        return 400;
    }
    std::string error;
    auto message = watch_message_from_json(json, error);
    if (!message) {
        answer(connection, 400, refusal(error));
        return 400;
    }
    bool wants_reply = true;
    char reply[8] = {};
    // reply defaults to true, and only false, 0 or no turn it off. A value too long for the 8-byte
    // buffer is not read, so the default stays.
    if (info->query_string && mg_get_var(info->query_string, std::strlen(info->query_string), "reply", reply, sizeof reply) > 0)
        wants_reply = std::string_view(reply) != "false" && std::string_view(reply) != "0" && std::string_view(reply) != "no";

    // The first outcome is the one this answer reports; a reply, if one
    // ever came, would only follow it.
    struct Waiter {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<WatchOutcome> outcome;
    };
    // The waiter is shared so the callback can outlive this request. After a 504 the handler
    // returns, but a late outcome still writes into a live waiter.
    auto waiter = std::make_shared<Waiter>();
    m_link.receive(std::move(*message), wants_reply, [waiter](WatchOutcome const& outcome) {
        std::lock_guard lock(waiter->mutex);
        // Only the first outcome is kept. A later Replied or ReplyTimedOut for the same message is
        // ignored here.
        if (!waiter->outcome) {
            waiter->outcome = outcome;
            waiter->done.notify_all();
        }
    });
    std::unique_lock lock(waiter->mutex);
    // The predicate means an outcome that arrived before the wait began is not missed. With the
    // default 2000 ms and no outcome, the answer is 504.
    if (!waiter->done.wait_for(lock, m_options.delivery_wait, [&] { return waiter->outcome.has_value(); })) {
        answer(connection, 504, { { "ok", false }, { "error", "Cuewright is busy and did not take the message in time; it may still be delivered" } });
        return 504;
    }
    // Every other kind, a reply included, counts as delivered.
    if (waiter->outcome->kind == WatchOutcome::Kind::NotDelivered) {
        answer(connection, 503, refusal(waiter->outcome->reason));
        return 503;
    }
    answer(connection, 200, { { "ok", true }, { "delivered", true } });
    return 200;
}

// --- WS /watch ------------------------------------------------------------------

// One connected companion. Its events are written by a sender thread of
// its own, so neither the main loop nor civetweb's reader ever waits on a
// companion that stopped reading.
struct WatchEndpoint::Companion {
    // Serialises every socket write. Both the sender thread and civetweb's reader (for pongs)
    // write to this connection.
    std::mutex write_mutex;
    // Set to null at close, under write_mutex, so the sender never writes to a connection civetweb
    // is tearing down.
    mg_connection* connection { nullptr };

    std::mutex queue_mutex;
    std::condition_variable wake;
    std::deque<std::string> outbox;
    // Once set, enqueue discards new events and the sender exits, even if events are still queued.
    bool closed { false };
    std::thread sender;

    // The reader's message in progress, when it comes in fragments.
    std::string message;
    // Once a fragmented message passes the limit, its remaining fragments are skipped. A single
    // refusal is sent when the final fragment arrives.
    bool oversized { false };

    void enqueue(Json const& event)
    {
        {
            std::lock_guard lock(queue_mutex);
            if (closed)
                return;
            // Events are serialised under the queue lock, so they go out in the order they were
            // enqueued.
            outbox.push_back(event.dump(-1, ' ', false, Json::error_handler_t::replace));
        }
        wake.notify_one();
    }

    void run_sender()
    {
        for (;;) {
            std::string text;
            {
                std::unique_lock lock(queue_mutex);
                wake.wait(lock, [&] { return closed || !outbox.empty(); });
                // Closing takes priority over queued text: pending events are dropped, not
                // flushed.
                if (closed)
                    return;
                text = std::move(outbox.front());
                outbox.pop_front();
            }
            // The write happens outside queue_mutex, so enqueue, called from the link's outcome
            // callbacks, never waits on a slow socket.
            std::lock_guard lock(write_mutex);
            if (connection)
                mg_websocket_write(connection, MG_WEBSOCKET_OPCODE_TEXT, text.data(), text.size());
        }
    }
};

bool WatchEndpoint::accept_companion()
{
    std::lock_guard lock(m_mutex);
    // The count is raised in companion_ready and lowered in companion_closed.
    return m_companions < m_options.max_companions;
}

void WatchEndpoint::companion_ready(mg_connection* connection)
{
    {
        std::lock_guard lock(m_mutex);
        ++m_companions;
    }
    // civetweb keeps only a raw pointer as connection data, so the shared_ptr itself lives on the
    // heap. Outcome callbacks copy it, which keeps the Companion alive after the connection
    // closes. companion_closed deletes the holder.
    auto* holder = new std::shared_ptr<Companion>(std::make_shared<Companion>());
    auto& companion = **holder;
    companion.connection = connection;
    // The thread captures a raw pointer. It stays valid because companion_closed joins the thread
    // while still holding a shared_ptr.
    companion.sender = std::thread([raw = holder->get()] { raw->run_sender(); });
    mg_set_user_connection_data(connection, holder);
    m_link.companion_connected();
}

bool WatchEndpoint::companion_data(mg_connection* connection, int bits, char* data, std::size_t length)
{
    auto* holder = static_cast<std::shared_ptr<Companion>*>(mg_get_user_connection_data(connection));
    if (!holder)
        return false;
    auto& companion = **holder;
    // The low four bits are the opcode. Bit 0x80, checked below, marks the final fragment.
    int opcode = bits & 0x0f;
    switch (opcode) {
    case MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE:
        return false;
    case MG_WEBSOCKET_OPCODE_PING: {
        // The pong echoes the ping's payload. It is written under write_mutex so it cannot
        // interleave with the sender's frames.
        std::lock_guard lock(companion.write_mutex);
        mg_websocket_write(connection, MG_WEBSOCKET_OPCODE_PONG, data, length);
        return true;
    }
    case MG_WEBSOCKET_OPCODE_PONG:
        return true;
    case MG_WEBSOCKET_OPCODE_TEXT:
        // A text frame starts a new message and discards any unfinished one.
        companion.message.clear();
        companion.oversized = false;
        break;
    case MG_WEBSOCKET_OPCODE_CONTINUATION:
        break;
    default:
        // Binary and unknown opcodes are answered with an event, and the connection stays open.
        companion.enqueue({ { "event", "not delivered" }, { "error", "only text messages are understood" } });
        return true;
    }
    // Example with the default 4096-byte limit: fragments of 3000 and 2000 bytes add up to 5000.
    // The second fragment marks the message oversized and frees the first 3000 bytes.
    if (!companion.oversized && companion.message.size() + length > m_options.max_message_bytes) {
        companion.oversized = true;
        companion.message = std::string();
    }
    if (!companion.oversized)
        companion.message.append(data, length);
    if (!(bits & 0x80))
        return true;
    if (companion.oversized)
        companion.enqueue({ { "event", "not delivered" }, { "error", "the message is larger than " + std::to_string(m_options.max_message_bytes) + " bytes" } });
    else
        companion_message(*holder, companion.message);
    // A fresh string is assigned, rather than calling clear(), so a large message's memory is
    // released.
    companion.message = std::string();
    return true;
}

void WatchEndpoint::companion_message(std::shared_ptr<Companion> const& companion, std::string const& text)
{
    auto json = Json::parse(text, nullptr, false);
    // The id is echoed in every event for this message, whatever JSON type it is. A missing id, or
    // a body that does not parse, leaves it null, and the events carry no id.
    Json id = json.is_object() && json.contains("id") ? json["id"] : Json();
    auto event = [id](char const* name) {
        Json event { { "event", name } };
        if (!id.is_null())
            event["id"] = id;
        return event;
    };
    // The default error, used when the body has no "message" entry. watch_message_from_json
    // replaces it when the entry exists but is invalid.
    std::string error = "send {\"message\": {\"command\": \"START\"}, \"reply\": true}";
    std::optional<Record> message;
    if (json.is_object() && json.contains("message"))
        message = watch_message_from_json(json["message"], error);
    if (!message) {
        auto refused = event("not delivered");
        refused["error"] = error;
        companion->enqueue(refused);
        return;
    }
    // Unlike POST, reply is opt-in here and must be the JSON boolean true. A value of 1 or "yes"
    // leaves it off.
    bool wants_reply = json.contains("reply") && json["reply"] == true;
    // The callback may run more than once, for example delivered and then reply. It holds the
    // companion, so an outcome after the socket closed reaches a closed queue and is discarded.
    m_link.receive(std::move(*message), wants_reply, [companion, event](WatchOutcome const& outcome) {
        switch (outcome.kind) {
        case WatchOutcome::Kind::Delivered:
            companion->enqueue(event("delivered"));
            break;
        case WatchOutcome::Kind::NotDelivered: {
            auto refused = event("not delivered");
            refused["error"] = outcome.reason;
            companion->enqueue(refused);
            break;
        }
        case WatchOutcome::Kind::Replied: {
            auto replied = event("reply");
            replied["reply"] = json_from_value(Value(outcome.reply));
            companion->enqueue(replied);
            break;
        }
        case WatchOutcome::Kind::ReplyTimedOut:
            companion->enqueue(event("reply timed out"));
            break;
        }
    });
}

void WatchEndpoint::companion_closed(mg_connection const* connection)
{
    auto* holder = static_cast<std::shared_ptr<Companion>*>(mg_get_user_connection_data(connection));
    if (!holder)
        return;
    // Ownership moves out before the holder is deleted, so the Companion stays alive through the
    // teardown below.
    auto companion = std::move(*holder);
    delete holder;
    {
        // Clearing connection first lets a write already in progress finish, and stops any later
        // one from starting.
        std::lock_guard lock(companion->write_mutex);
        companion->connection = nullptr;
    }
    {
        std::lock_guard lock(companion->queue_mutex);
        companion->closed = true;
        companion->outbox.clear();
    }
    companion->wake.notify_one();
    // The join returns once the sender sees closed, after the write it is in, if any.
    if (companion->sender.joinable())
        companion->sender.join();
    {
        std::lock_guard lock(m_mutex);
        --m_companions;
    }
    // The link hears of the departure only after the sender has stopped and the count is lowered.
    m_link.companion_left();
}

}
