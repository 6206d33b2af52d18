/*
 * Defines the peer wire format shared by the sender and the prompter. A command is its word as raw
 * bytes, and a speed is a double in 8 little-endian bytes. Decoding tries the command words first
 * and falls back to reading a speed. The file also builds the prefixed display name each device
 * uses for its peer session.
 */
#include "peer_protocol.h"

#include "platform/foundation/utf8.h"
#include "platform/services/peer_session.h"

#include <bit>
#include <cstdint>

namespace cw::remote {

std::string peer_display_name(std::string_view device_name)
{
    std::string name = peer_name_prefix;
    // Appends whole UTF-8 sequences after the prefix until the next one would pass
    // peer_display_name_max_bytes, so a long name is cut only between characters.
    for (std::size_t i = 0; i < device_name.size();) {
        auto length = utf8_sequence_length(device_name, i);
        if (length == 0) {
            // A stray byte is never cut into a name.
            ++i;
            continue;
        }
        if (name.size() + length > peer_display_name_max_bytes)
            break;
        name.append(device_name.substr(i, length));
        i += length;
    }
    return name;
}

Bytes encode_command(std::string_view word)
{
    return Bytes { std::string(word) };
}

Bytes encode_speed(float slider_value)
{
    // The float is widened to double, so the 8 bytes match what decode_peer_message reads back.
    auto bits = std::bit_cast<std::uint64_t>(static_cast<double>(slider_value));
    // Little-endian whatever this machine's own order.
    Bytes bytes { std::string(8, '\0') };
    for (int i = 0; i < 8; ++i)
        bytes.data[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return bytes;
}

std::optional<std::string> utf8_text(Bytes const& data)
{
    if (!is_valid_utf8(data.data))
        return std::nullopt;
    return data.data;
}

PeerMessage decode_peer_message(Bytes const& data)
{
    if (auto text = utf8_text(data)) {
        if (*text == start_word)
            return { PeerMessage::Kind::Start };
        if (*text == stop_word)
            return { PeerMessage::Kind::Stop };
        if (*text == back_to_start_word)
            return { PeerMessage::Kind::BackToStart };
    }
    // Any other payload of 8 or more bytes is read as a speed from its first 8 bytes. An unknown
    // 8-letter word, for example, decodes as a speed.
    if (data.data.size() < 8)
        return { PeerMessage::Kind::Unreadable };
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(data.data[i])) << (8 * i);
    return { PeerMessage::Kind::Speed, std::bit_cast<double>(bits) };
}

}
