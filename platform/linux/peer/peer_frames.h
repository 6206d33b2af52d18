#pragma once

// The wire format of a peer connection. A TCP stream carries frames: a
// 4-byte big-endian length, then that many bytes, the first of which says
// what the frame is. The length is checked against a cap before anything
// is allocated for the body, so a peer that announces a huge frame costs
// nothing but the connection.
//
// A connection opens with the inviter's `Invite` (the magic word, the
// protocol version, who is inviting whom, for how long). The invited side
// answers `Accept` or `Decline`; from then on `Data` carries the session's
// messages and `Ping` keeps the link known to be alive in both directions.

#include "platform/services/peer_session.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw::peer {

enum class FrameType : std::uint8_t {
    Invite = 1,
    Accept = 2,
    Decline = 3,
    Data = 4,
    Ping = 5,
};

struct Frame {
    FrameType type { FrameType::Ping };
    std::string payload;
};

// The smallest and largest body a frame may announce before the invitation
// is through (nothing big is needed to say who one is), and after.
inline constexpr std::size_t handshake_frame_cap = 256;
inline constexpr std::size_t data_frame_cap = 64 * 1024;

std::string encode_frame(FrameType, std::string_view payload = {});

// Cuts a byte stream into frames. Bytes arrive in any pieces; a frame is
// handed out once all of it is there.
class FrameReader {
public:
    explicit FrameReader(std::size_t cap)
        : m_cap(cap)
    {
    }
    void set_cap(std::size_t cap) { m_cap = cap; }

    // Appends complete frames to `out`. Answers a reason when the stream
    // cannot be a peer's (the connection is then to be dropped).
    std::optional<std::string> feed(std::string_view bytes, std::vector<Frame>& out);
    // Whether part of a frame is waiting for the rest.
    bool mid_frame() const { return !m_header.empty() || m_body_expected > 0; }

private:
    std::size_t m_cap;
    std::string m_header;
    std::size_t m_body_expected { 0 };
    std::string m_body;
};

struct Invite {
    PeerID from;
    std::uint64_t to_instance { 0 };
    double timeout { 30 };
};

std::string encode_invite(Invite const&);
// None when the payload is not a well-formed invitation of this protocol.
std::optional<Invite> decode_invite(std::string_view payload);

}
