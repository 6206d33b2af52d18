/*
 * Implements the server side of the WebSocket wire format as stateless functions. parse_header
 * decodes a header from the front of a byte span, and header_problem checks it against what the
 * server accepts. unmask reverses the client's XOR mask, chunk by chunk. encode_frame,
 * close_payload and accept_key build what the server writes back.
 */
#include "web/websocket_frames.h"

#include "platform/foundation/base64.h"

#include <nettle/sha1.h>

namespace cw::web::websocket {

std::optional<FrameHeader> parse_header(std::span<std::uint8_t const> bytes)
{
    if (bytes.size() < 2)
        return std::nullopt;
    FrameHeader header;
    header.final = (bytes[0] & 0x80) != 0;
    header.reserved = static_cast<std::uint8_t>((bytes[0] >> 4) & 0x7);
    header.opcode = bytes[0] & 0x0F;
    header.masked = (bytes[1] & 0x80) != 0;
    std::uint64_t length = bytes[1] & 0x7F;
    std::size_t at = 2;
    // A length byte of 126 means two more bytes hold the length; 127 means eight more. Example:
    // 0x81 0xFE 0x01 0x00 is a final, masked text frame whose 256-byte length sits in the extended
    // bytes.
    std::size_t extended = length == 126 ? 2 : length == 127 ? 8 : 0;
    // Returns nullopt until the extended length and mask are all present, so the caller can read
    // more and retry.
    if (bytes.size() < at + extended + (header.masked ? 4 : 0))
        return std::nullopt;
    if (extended) {
        length = 0;
        for (std::size_t i = 0; i < extended; ++i)
            length = (length << 8) | bytes[at + i];
        at += extended;
    }
    header.length = length;
    if (header.masked) {
        for (std::size_t i = 0; i < 4; ++i)
            header.mask[i] = bytes[at + i];
        at += 4;
    }
    header.size = at;
    return header;
}

std::string_view header_problem(FrameHeader const& header)
{
    if (header.reserved)
        return "A frame used an extension that was not agreed";
    if (!header.masked)
        return "A frame from the page was not masked";
    switch (header.opcode) {
    case continuation:
    case text:
    case binary:
        return {};
    case close:
    case ping:
    case pong:
        // Control frames must arrive whole and carry at most 125 payload bytes.
        if (!header.final || header.length > 125)
            return "A control frame was fragmented or longer than 125 bytes";
        return {};
    default:
        return "A frame of an unknown kind arrived";
    }
}

void unmask(std::span<char> data, std::array<std::uint8_t, 4> const& mask, std::uint64_t offset)
{
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(static_cast<std::uint8_t>(data[i]) ^ mask[(offset + i) % 4]);
}

std::string encode_frame(std::uint8_t opcode, std::string_view payload)
{
    std::string frame;
    frame.reserve(payload.size() + 10);
    frame += static_cast<char>(0x80 | (opcode & 0x0F));
    auto length = static_cast<std::uint64_t>(payload.size());
    // Example: a 300-byte payload is written as 126, then 0x01 0x2C.
    if (length < 126) {
        frame += static_cast<char>(length);
    } else if (length <= 0xFFFF) {
        frame += static_cast<char>(126);
        frame += static_cast<char>(length >> 8);
        frame += static_cast<char>(length & 0xFF);
    } else {
        frame += static_cast<char>(127);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += static_cast<char>((length >> shift) & 0xFF);
    }
    frame += payload;
    return frame;
}

std::string close_payload(std::uint16_t code, std::string_view reason)
{
    constexpr std::size_t longest_reason = 123;
    if (reason.size() > longest_reason) {
        auto cut = longest_reason;
        // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut lands on the first byte
        // of a character. 123 bytes plus the two code bytes fill the 125-byte control limit.
        while (cut > 0 && (static_cast<std::uint8_t>(reason[cut]) & 0xC0) == 0x80)
            --cut;
        reason = reason.substr(0, cut);
    }
    std::string payload;
    payload += static_cast<char>(code >> 8);
    payload += static_cast<char>(code & 0xFF);
    payload += reason;
    return payload;
}

std::string accept_key(std::string_view client_key)
{
    // The handshake's fixed suffix. The SHA-1 of the key plus this suffix, base64-encoded, is the
    // accept value.
    static constexpr std::string_view protocol_guid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    std::string joined = std::string(client_key) + std::string(protocol_guid);
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, joined.size(), reinterpret_cast<std::uint8_t const*>(joined.data()));
    std::uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&context, sizeof digest, digest);
    return base64({ reinterpret_cast<char const*>(digest), sizeof digest });
}

}
