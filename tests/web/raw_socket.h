#pragma once

// A plain TCP client for the server tests, IPv4 or IPv6, and a WebSocket
// spoken over it byte by byte: so a test can send what no browser would (a
// header announcing 100 MB, nothing at all) and read the close code the
// server answers. Every wait has a generous limit; reaching it fails.

#include "web/websocket_frames.h"
#include "web_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

namespace cw::web::test {

class RawSocket {
public:
    RawSocket(int port, std::string const& address = "127.0.0.1")
    {
        sockaddr_storage where {};
        socklen_t size = 0;
        if (address.find(':') != std::string::npos) {
            auto& v6 = reinterpret_cast<sockaddr_in6&>(where);
            v6.sin6_family = AF_INET6;
            v6.sin6_port = htons(static_cast<std::uint16_t>(port));
            inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr);
            size = sizeof v6;
        } else {
            auto& v4 = reinterpret_cast<sockaddr_in&>(where);
            v4.sin_family = AF_INET;
            v4.sin_port = htons(static_cast<std::uint16_t>(port));
            inet_pton(AF_INET, address.c_str(), &v4.sin_addr);
            size = sizeof v4;
        }
        m_fd = socket(where.ss_family, SOCK_STREAM, 0);
        if (m_fd >= 0 && connect(m_fd, reinterpret_cast<sockaddr*>(&where), size) != 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~RawSocket()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    RawSocket(RawSocket const&) = delete;
    RawSocket& operator=(RawSocket const&) = delete;

    bool connected() const { return m_fd >= 0; }

    bool write(std::string const& bytes)
    {
        for (std::size_t sent = 0; sent < bytes.size();) {
            auto n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Exactly `count` bytes, or none when the connection ended first or
    // nothing came in time.
    std::optional<std::string> read(std::size_t count)
    {
        while (m_buffer.size() < count) {
            pollfd readable { m_fd, POLLIN, 0 };
            if (poll(&readable, 1, static_cast<int>(std::chrono::milliseconds(patience).count())) <= 0)
                return std::nullopt;
            char chunk[4096];
            auto n = recv(m_fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return std::nullopt;
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
        auto taken = m_buffer.substr(0, count);
        m_buffer.erase(0, count);
        return taken;
    }

    // The HTTP answer's head, up to its blank line.
    std::optional<std::string> read_head()
    {
        std::string head;
        while (!head.ends_with("\r\n\r\n")) {
            auto byte = read(1);
            if (!byte)
                return std::nullopt;
            head += *byte;
        }
        return head;
    }

    // Whether the server has neither sent anything nor closed (at once).
    bool quiet()
    {
        pollfd readable { m_fd, POLLIN, 0 };
        return poll(&readable, 1, 0) == 0 && m_buffer.empty();
    }

private:
    int m_fd { -1 };
    std::string m_buffer;
};

// A WebSocket client over a raw socket.
class RawWebSocket {
public:
    struct Frame {
        std::uint8_t opcode { 0 };
        std::string payload;
        // For a close frame.
        int code() const
        {
            return payload.size() >= 2 ? (static_cast<std::uint8_t>(payload[0]) << 8) | static_cast<std::uint8_t>(payload[1]) : 0;
        }
        std::string reason() const { return payload.size() > 2 ? payload.substr(2) : std::string(); }
    };

    RawWebSocket(int port, std::string const& address = "127.0.0.1", std::string const& target = "/ws")
        : m_socket(port, address)
    {
        auto host = address.find(':') != std::string::npos ? "[" + address + "]" : address;
        m_socket.write("GET " + target + " HTTP/1.1\r\nHost: " + host + ":" + std::to_string(port)
            + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
        m_head = m_socket.read_head().value_or("");
    }

    bool open() const { return m_head.starts_with("HTTP/1.1 101") && m_head.find("s3pPLMBiTxaQ9kYGzzhZRbK+xOo=") != std::string::npos; }
    std::string const& head() const { return m_head; }
    RawSocket& socket() { return m_socket; }

    // A masked frame's header announcing `length` bytes of payload.
    static std::string header(std::uint8_t opcode, std::uint64_t length, bool final = true)
    {
        std::string bytes;
        bytes += static_cast<char>((final ? 0x80 : 0) | opcode);
        if (length < 126) {
            bytes += static_cast<char>(0x80 | length);
        } else {
            bytes += static_cast<char>(0x80 | 127);
            for (int shift = 56; shift >= 0; shift -= 8)
                bytes += static_cast<char>((length >> shift) & 0xFF);
        }
        // A mask of zeros leaves the payload as it is.
        return bytes + std::string(4, '\0');
    }

    bool send(std::uint8_t opcode, std::string const& payload, bool final = true)
    {
        return m_socket.write(header(opcode, payload.size(), final) + payload);
    }

    std::optional<Frame> next()
    {
        auto start = m_socket.read(2);
        if (!start)
            return std::nullopt;
        Frame frame;
        frame.opcode = static_cast<std::uint8_t>((*start)[0] & 0x0F);
        std::uint64_t length = static_cast<std::uint8_t>((*start)[1]) & 0x7F;
        if (length >= 126) {
            auto extended = m_socket.read(length == 126 ? 2 : 8);
            if (!extended)
                return std::nullopt;
            length = 0;
            for (char c : *extended)
                length = (length << 8) | static_cast<std::uint8_t>(c);
        }
        auto payload = m_socket.read(static_cast<std::size_t>(length));
        if (!payload)
            return std::nullopt;
        frame.payload = *payload;
        return frame;
    }

    // The next frame that is not a ping.
    std::optional<Frame> next_not_ping()
    {
        for (;;) {
            auto frame = next();
            if (!frame || frame->opcode != websocket::ping)
                return frame;
        }
    }

private:
    RawSocket m_socket;
    std::string m_head;
};

}
