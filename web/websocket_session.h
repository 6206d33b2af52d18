#pragma once

// One page's WebSocket, read frame by frame from the connection's socket
// once the opening handshake is answered.
//
// What a page may hold the server to:
//   - a message (all its fragments) of at most `max_message_bytes`; a frame
//     that would pass it is refused from its header, with close code 1009,
//     before a byte of its payload is read;
//   - saying something (the page's hello) within `first_message_timeout`
//     of connecting, else the connection is closed: a connection that never
//     speaks only holds a place another page may need;
//   - staying in touch: after `ping_interval` of silence it is pinged, and
//     after another one without a byte it is taken for gone.
//
// `run` reads on the connection's own thread; `send` and `close` may be
// called from any thread, until `finish` says the socket is no longer ours.

#include "web/websocket_frames.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace cw::web::websocket {

class Session {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        std::size_t max_message_bytes { 1 << 20 };
        std::chrono::milliseconds first_message_timeout { 5000 };
        std::chrono::milliseconds ping_interval { 10000 };
        // How long one write may wait for a slow reader before the
        // connection is given up.
        std::chrono::milliseconds write_timeout { 10000 };
    };

    struct Events {
        // One whole text message within the limit.
        std::function<void(std::string_view)> message;
        // A message that was read but not understood (binary), to be
        // answered with an error.
        std::function<void(std::string_view reason)> dropped;
    };

    Session(int socket, Limits);
    Session(Session const&) = delete;
    Session& operator=(Session const&) = delete;

    // Reads until the connection ends, is closed or times out.
    void run(Events const&);

    // Writes the opening handshake's answer, before any frame.
    bool answer_handshake(std::string const& response);
    // Thread-safe. False when the frame could not be written.
    bool send(std::uint8_t opcode, std::string_view payload);
    // Thread-safe: sends a close frame (the first call only) and makes `run`
    // return.
    void close(std::uint16_t code, std::string_view reason);
    // After this, nothing touches the socket any more (its owner closes it).
    void finish();

    // Whether a whole message has arrived yet.
    bool greeted() const { return m_greeted; }

private:
    bool fill();
    bool wait_for_bytes();
    std::optional<FrameHeader> read_header();
    bool read_payload(FrameHeader const&, std::string* into);
    bool handle_control(FrameHeader const&);
    bool write_locked(std::string const& bytes);

    int const m_socket;
    Limits const m_limits;
    Clock::time_point const m_opened { Clock::now() };
    Clock::time_point m_last_heard { m_opened };
    bool m_ping_sent { false };
    std::atomic<bool> m_greeted { false };
    std::atomic<bool> m_closing { false };

    std::array<char, 16 * 1024> m_buffer {};
    std::size_t m_begin { 0 };
    std::size_t m_end { 0 };

    std::mutex m_write_mutex;
    bool m_close_sent { false };
    bool m_finished { false };
    bool m_broken { false };
};

}
