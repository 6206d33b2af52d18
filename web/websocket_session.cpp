/*
 * Runs one server-side WebSocket connection over a raw socket. run reads headers, checks them,
 * answers control frames and assembles data messages into events, while other threads may call
 * send, close or finish. Reads go through one buffer delimited by m_begin and m_end. fill refills
 * it, waiting through wait_for_bytes under the greeting and ping deadlines. Every write takes
 * m_write_mutex and goes through write_locked, which shuts the socket if the peer stops reading
 * within write_timeout.
 */
#include "web/websocket_session.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace cw::web::websocket {

using namespace std::chrono;

Session::Session(int socket, Limits limits)
    : m_socket(socket)
    , m_limits(limits)
{
}

void Session::run(Events const& events)
{
    std::string message;
    std::uint64_t message_length = 0;
    // Comparing starts with assembling catches both errors: a new data frame inside an open
    // message, and a continuation with no message open.
    bool assembling = false;
    bool binary = false;
    for (;;) {
        auto header = read_header();
        if (!header)
            return;
        if (auto problem = header_problem(*header); !problem.empty())
            return close(protocol_error, problem);
        if (header->is_control()) {
            if (!handle_control(*header))
                return;
            continue;
        }
        bool starts = header->opcode != continuation;
        if (starts == assembling)
            return close(protocol_error, starts ? "A new message began inside another" : "A continuation frame arrived without a message");
        if (starts) {
            assembling = true;
            binary = header->opcode == websocket::binary;
            message.clear();
            message_length = 0;
        }
        // Judged before the payload is read: the bytes stay in the socket.
        if (header->length > m_limits.max_message_bytes - message_length)
            return close(message_too_big, "The message was too large: the limit is " + std::to_string(m_limits.max_message_bytes) + " bytes");
        // The check above subtracts rather than adds, so a 64-bit length near its maximum cannot
        // wrap. With a 4096-byte limit and 4000 bytes held, a 200-byte fragment closes the session
        // with message_too_big.
        message_length += header->length;
        // A binary payload is read through and discarded, since it is only reported as dropped.
        if (!read_payload(*header, binary ? nullptr : &message))
            return;
        if (!header->final)
            continue;
        assembling = false;
        // Only a complete data message counts as the greeting. Control frames do not satisfy
        // first_message_timeout.
        m_greeted = true;
        if (binary) {
            if (events.dropped)
                events.dropped("binary messages are not understood; the message was dropped");
        } else if (events.message) {
            events.message(message);
        }
        message = std::string();
    }
}

bool Session::handle_control(FrameHeader const& header)
{
    std::string payload;
    // header_problem has already limited control payloads to 125 bytes, so reading one whole is
    // bounded.
    if (!read_payload(header, &payload))
        return false;
    switch (header.opcode) {
    case ping:
        return send(pong, payload);
    case pong:
        return true;
    default: {
        // The page closes: answer with its code, and stop.
        std::uint16_t code = payload.size() >= 2
            ? static_cast<std::uint16_t>((static_cast<std::uint8_t>(payload[0]) << 8) | static_cast<std::uint8_t>(payload[1]))
            : std::uint16_t { normal };
        close(code, {});
        return false;
    }
    }
}

std::optional<FrameHeader> Session::read_header()
{
    for (;;) {
        auto bytes = std::span(reinterpret_cast<std::uint8_t const*>(m_buffer.data()) + m_begin, m_end - m_begin);
        if (auto header = parse_header(bytes)) {
            m_begin += header->size;
            return header;
        }
        if (!fill())
            return std::nullopt;
    }
}

bool Session::read_payload(FrameHeader const& header, std::string* into)
{
    std::uint64_t done = 0;
    while (done < header.length) {
        // A payload larger than the buffer is consumed in buffer-sized pieces. done is passed to
        // unmask so the mask stays aligned across pieces.
        if (m_begin == m_end && !fill())
            return false;
        auto take = static_cast<std::size_t>(std::min<std::uint64_t>(header.length - done, m_end - m_begin));
        if (into) {
            auto at = into->size();
            into->append(m_buffer.data() + m_begin, take);
            unmask(std::span(into->data() + at, take), header.mask, done);
        }
        m_begin += take;
        done += take;
    }
    return true;
}

// Reads more into the buffer (moving what is left to its front). False when
// the connection is over.
bool Session::fill()
{
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    for (;;) {
        // m_closing stops reading once close or finish has run, even if bytes are pending.
        if (m_closing || !wait_for_bytes())
            return false;
        auto got = recv(m_socket, m_buffer.data() + m_end, m_buffer.size() - m_end, MSG_DONTWAIT);
        if (got > 0) {
            m_end += static_cast<std::size_t>(got);
            // Any incoming bytes count as a sign of life and cancel an outstanding ping.
            m_last_heard = Clock::now();
            m_ping_sent = false;
            return true;
        }
        // 0 means the read side ended, by the peer or by close's SHUT_RD. EINTR, and a poll wakeup
        // with nothing to read, retry.
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return false;
    }
}

// Waits until the socket has something to read, keeping the time limits.
bool Session::wait_for_bytes()
{
    for (;;) {
        auto now = Clock::now();
        Clock::time_point deadline;
        if (!m_greeted) {
            deadline = m_opened + m_limits.first_message_timeout;
            if (now >= deadline) {
                close(policy_violation, "The page said nothing in time");
                return false;
            }
        } else {
            // After the greeting, a full ping_interval of silence sends a ping, and a second
            // interval without bytes closes the session. With a 30 s interval and bytes last heard
            // at 0 s, the ping goes at 30 s and the close at 60 s.
            deadline = m_last_heard + m_limits.ping_interval * (m_ping_sent ? 2 : 1);
            if (now >= deadline) {
                if (m_ping_sent) {
                    close(going_away, "The page stopped answering");
                    return false;
                }
                m_ping_sent = true;
                if (!send(ping, {}))
                    return false;
                continue;
            }
        }
        // The extra 1 ms keeps poll from waking just short of the deadline and looping. The 60 s
        // cap keeps the timeout within int range.
        auto wait = duration_cast<milliseconds>(deadline - now).count() + 1;
        pollfd readable { m_socket, POLLIN, 0 };
        int ready = poll(&readable, 1, static_cast<int>(std::min<long long>(wait, 60'000)));
        if (ready > 0)
            return true;
        // A timeout returns 0 and loops to recheck the deadlines.
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

bool Session::answer_handshake(std::string const& response)
{
    std::lock_guard lock(m_write_mutex);
    return write_locked(response);
}

bool Session::send(std::uint8_t opcode, std::string_view payload)
{
    std::lock_guard lock(m_write_mutex);
    // Once a close frame has gone out, no other frame may follow it.
    if (m_close_sent)
        return false;
    return write_locked(encode_frame(opcode, payload));
}

void Session::close(std::uint16_t code, std::string_view reason)
{
    std::lock_guard lock(m_write_mutex);
    // m_closing is set even after finish, so a reader still inside fill stops.
    m_closing = true;
    if (m_finished)
        return;
    if (!m_close_sent) {
        m_close_sent = true;
        write_locked(encode_frame(websocket::close, close_payload(code, reason)));
    }
    // Wakes the reader, wherever it waits.
    shutdown(m_socket, SHUT_RD);
}

void Session::finish()
{
    std::lock_guard lock(m_write_mutex);
    // After finish, write_locked refuses every write and close only sets flags, so the socket is
    // no longer touched.
    m_finished = true;
    m_closing = true;
}

bool Session::write_locked(std::string const& bytes)
{
    if (m_finished || m_broken)
        return false;
    auto give_up = Clock::now() + m_limits.write_timeout;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a vanished peer report an error instead of raising SIGPIPE for the
        // process.
        auto n = ::send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        auto now = Clock::now();
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            // A slow reader is given time as long as it keeps reading.
            give_up = now + m_limits.write_timeout;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && now < give_up) {
            pollfd writable { m_socket, POLLOUT, 0 };
            // The poll result is not checked: the loop retries send either way, and the deadline
            // ends the retries.
            poll(&writable, 1, static_cast<int>(duration_cast<milliseconds>(give_up - now).count() + 1));
            continue;
        }
        // A reader this slow, or gone: the connection ends.
        m_broken = true;
        m_closing = true;
        // Shutting both directions also wakes the reader, whose next read fails and ends run.
        shutdown(m_socket, SHUT_RDWR);
        return false;
    }
    return true;
}

}
