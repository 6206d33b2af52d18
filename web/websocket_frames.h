#pragma once

// The WebSocket wire format, for the server side of the page's socket: the
// opening handshake's answer, reading a frame's header, writing frames.
//
// The server reads frames itself (rather than through the HTTP library),
// so that a frame is judged by its header: one that announces more than
// the server will hold is refused before a byte of its payload is read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cw::web::websocket {

enum Opcode : std::uint8_t {
    continuation = 0x0,
    text = 0x1,
    binary = 0x2,
    close = 0x8,
    ping = 0x9,
    pong = 0xA,
};

// Close codes (the numbers the browser's close event reports).
enum CloseCode : std::uint16_t {
    normal = 1000,
    going_away = 1001,
    protocol_error = 1002,
    policy_violation = 1008,
    message_too_big = 1009,
    try_again_later = 1013,
};

struct FrameHeader {
    bool final { true };
    // The three reserved bits; no extension is agreed, so they must be 0.
    std::uint8_t reserved { 0 };
    std::uint8_t opcode { 0 };
    bool masked { false };
    std::uint64_t length { 0 };
    std::array<std::uint8_t, 4> mask {};
    // How many bytes the header itself took.
    std::size_t size { 0 };

    bool is_control() const { return (opcode & 0x8) != 0; }
};

// The longest header: two bytes, eight of length, four of mask.
inline constexpr std::size_t max_header_size = 14;

// The header at the start of `bytes`, or none while more bytes are needed.
std::optional<FrameHeader> parse_header(std::span<std::uint8_t const> bytes);

// What is wrong with a frame a client sent, judged from its header alone;
// empty when it is acceptable.
std::string_view header_problem(FrameHeader const&);

// Unmasks `data` in place; `offset` is where it starts in the payload.
void unmask(std::span<char> data, std::array<std::uint8_t, 4> const& mask, std::uint64_t offset);

// One whole, final, unmasked frame (the server's side).
std::string encode_frame(std::uint8_t opcode, std::string_view payload);

// A close frame's payload: the code, then a reason cut to fit a control
// frame (125 bytes in all) on a whole UTF-8 character.
std::string close_payload(std::uint16_t code, std::string_view reason);

// The Sec-WebSocket-Accept answer to a client's Sec-WebSocket-Key.
std::string accept_key(std::string_view client_key);

}
