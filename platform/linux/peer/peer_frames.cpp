/*
 * Encodes and decodes the peer wire protocol: length-prefixed typed frames, and the invitation
 * payload carried in the first frame. Integers go out big-endian through put_u32 and put_u64 and
 * come back through get_uint. FrameReader::feed keeps a partial header and body between calls, so
 * a frame split across any number of reads is put together before it is handed out. encode_invite
 * and decode_invite share one fixed layout of magic word, version, two instance ids and a timeout
 * in milliseconds, followed by the display name.
 */
#include "peer_frames.h"

#include "platform/foundation/utf8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cw::peer {

namespace {

constexpr char magic[] = "CWRP";
constexpr std::uint8_t version = 1;

void put_u32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void put_u64(std::string& out, std::uint64_t value)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Reads width bytes starting at `at` as a big-endian number; the caller must make sure those bytes
// exist.
std::uint64_t get_uint(std::string_view bytes, std::size_t at, int width)
{
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

}

std::string encode_frame(FrameType type, std::string_view payload)
{
    std::string out;
    out.reserve(5 + payload.size());
    // The length counts the type byte as well as the payload, so a 10-byte payload is announced as
    // 11 and takes 15 bytes on the wire.
    put_u32(out, static_cast<std::uint32_t>(payload.size() + 1));
    out.push_back(static_cast<char>(type));
    out.append(payload);
    return out;
}

std::optional<std::string> FrameReader::feed(std::string_view bytes, std::vector<Frame>& out)
{
    while (!bytes.empty()) {
        if (m_body_expected == 0) {
            // The 4-byte length may itself arrive split, so header bytes are collected until there
            // are four.
            auto take = std::min(bytes.size(), 4 - m_header.size());
            m_header.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (m_header.size() < 4)
                return std::nullopt;
            auto length = get_uint(m_header, 0, 4);
            m_header.clear();
            // A zero length cannot even hold the type byte.
            if (length == 0)
                return "empty frame";
            // The cap bounds the payload without its type byte, and it is checked before anything
            // is reserved: with a cap of 256, an announced 257 passes and 258 is refused.
            if (length - 1 > m_cap)
                return "oversized frame (" + std::to_string(length) + " bytes announced)";
            m_body_expected = static_cast<std::size_t>(length);
            m_body.clear();
            m_body.reserve(m_body_expected);
        }
        auto take = std::min(bytes.size(), m_body_expected - m_body.size());
        m_body.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (m_body.size() < m_body_expected)
            return std::nullopt;
        auto type = static_cast<std::uint8_t>(m_body[0]);
        // Only the types Invite through Ping (1 to 5) are accepted.
        if (type < static_cast<std::uint8_t>(FrameType::Invite) || type > static_cast<std::uint8_t>(FrameType::Ping))
            return "unknown frame type " + std::to_string(type);
        out.push_back({ static_cast<FrameType>(type), m_body.substr(1) });
        m_body.clear();
        m_body_expected = 0;
    }
    return std::nullopt;
}

// magic(4) version(1) from-instance(8) to-instance(8) timeout-ms(4) name
std::string encode_invite(Invite const& invite)
{
    std::string out(magic, 4);
    out.push_back(static_cast<char>(version));
    put_u64(out, invite.from.instance);
    put_u64(out, invite.to_instance);
    // The timeout is clamped to 0..3600 seconds and sent in whole milliseconds, so 2.5 s goes out
    // as 2500.
    put_u32(out, static_cast<std::uint32_t>(std::lround(std::clamp(invite.timeout, 0.0, 3600.0) * 1000)));
    out.append(invite.from.display_name);
    return out;
}

std::optional<Invite> decode_invite(std::string_view payload)
{
    constexpr std::size_t fixed = 4 + 1 + 8 + 8 + 4;
    // The fixed part is 25 bytes, so anything shorter, or with the wrong magic word or version, is
    // not an invitation.
    if (payload.size() < fixed || payload.substr(0, 4) != std::string_view(magic, 4) || static_cast<std::uint8_t>(payload[4]) != version)
        return std::nullopt;
    auto name = payload.substr(fixed);
    // The display name is the rest of the payload; it must be non-empty, within
    // peer_display_name_max_bytes and valid UTF-8.
    if (name.empty() || name.size() > peer_display_name_max_bytes || !is_valid_utf8(name))
        return std::nullopt;
    Invite invite;
    invite.from = PeerID { std::string(name), get_uint(payload, 5, 8) };
    invite.to_instance = get_uint(payload, 13, 8);
    invite.timeout = static_cast<double>(get_uint(payload, 21, 4)) / 1000.0;
    return invite;
}

}
