// The wire format: frames cut from a stream in any pieces, limits checked
// from the header alone, and invitations read back as written.

#include "platform/linux/peer/peer_frames.h"

#include <gtest/gtest.h>

namespace cw::peer {
namespace {

// Three frames, one of them a Ping, are fed to a fresh reader in slices of 1, 3 and 7 bytes and
// then whole; substr clamps the last slice, and frames collect in one vector across feeds.
TEST(PeerFrames, FramesArriveWholeWhateverThePieces)
{
    auto stream = encode_frame(FrameType::Data, "start") + encode_frame(FrameType::Ping) + encode_frame(FrameType::Data, std::string(8, '\x01'));
    for (std::size_t piece : { std::size_t(1), std::size_t(3), std::size_t(7), stream.size() }) {
        FrameReader reader(data_frame_cap);
        std::vector<Frame> frames;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            ASSERT_FALSE(reader.feed(std::string_view(stream).substr(at, piece), frames));
        }
        ASSERT_EQ(frames.size(), 3u) << "pieces of " << piece;
        EXPECT_EQ(frames[0].type, FrameType::Data);
        EXPECT_EQ(frames[0].payload, "start");
        EXPECT_EQ(frames[1].type, FrameType::Ping);
        EXPECT_EQ(frames[2].payload, std::string(8, '\x01'));
        // No bytes are left half-read once the whole stream is in.
        EXPECT_FALSE(reader.mid_frame());
    }
}

// Each case is one feed to a new reader with that case's cap, and the error must contain `reason`.
TEST(PeerFrames, StreamsThatCannotBeAPeersAreRefused)
{
    struct Case {
        char const* what;
        std::string bytes;
        std::size_t cap;
        char const* reason;
    };
    // The text's first four bytes are read as a length, hence oversized; the second case must
    // report 258, just past handshake_frame_cap; a zero length is refused as empty, and a one-byte
    // frame of type 9 as unknown.
    Case const cases[] = {
        { "text instead of frames", "GET / HTTP/1.1\r\n\r\n", handshake_frame_cap, "oversized frame" },
        { "a length just past the cap", std::string("\0\0\x01\x02", 4), handshake_frame_cap, "oversized frame (258 bytes" },
        { "the largest length there is", std::string("\xff\xff\xff\xff", 4), data_frame_cap, "oversized frame" },
        { "an empty frame", std::string("\0\0\0\0", 4), data_frame_cap, "empty frame" },
        { "an unknown type", std::string("\0\0\0\x01\x09", 5), data_frame_cap, "unknown frame type 9" },
    };
    for (auto const& c : cases) {
        FrameReader reader(c.cap);
        std::vector<Frame> frames;
        auto error = reader.feed(c.bytes, frames);
        ASSERT_TRUE(error) << c.what;
        EXPECT_NE(error->find(c.reason), std::string::npos) << c.what << ": " << *error;
    }
}

// On one reader with cap 4, a four-byte payload passes and a five-byte one after it is refused.
TEST(PeerFrames, ALengthAtTheCapIsAccepted)
{
    FrameReader reader(4);
    std::vector<Frame> frames;
    EXPECT_FALSE(reader.feed(encode_frame(FrameType::Data, "abcd"), frames));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(reader.feed(encode_frame(FrameType::Data, "abcde"), frames));
}

TEST(PeerFrames, InvitationsReadBackAsWritten)
{
    // A name with a non-ASCII character and an instance using all 64 bits must round-trip, along
    // with the target instance and the timeout.
    Invite invite { PeerID { "Cuewright_Café", 0x0123456789abcdefULL }, 42, 30 };
    auto decoded = decode_invite(encode_invite(invite));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->from, invite.from);
    EXPECT_EQ(decoded->to_instance, 42u);
    EXPECT_DOUBLE_EQ(decoded->timeout, 30);
}

TEST(PeerFrames, MalformedInvitationsAreRefused)
{
    auto good = encode_invite({ PeerID { "Cuewright_A", 1 }, 2, 30 });
    // Keeps the first 25 bytes of a valid invitation, the part before the name, and appends
    // another name.
    auto with_name = [&](std::string const& name) { return good.substr(0, 25) + name; };
    struct Case {
        char const* what;
        std::string payload;
    };
    // Byte 4 carries the version, so setting it to 2 must fail; names must be 1 to 63 bytes of
    // valid UTF-8.
    Case const cases[] = {
        { "empty", "" },
        { "too short", good.substr(0, 10) },
        { "wrong magic", "XXXX" + good.substr(4) },
        { "another version", good.substr(0, 4) + '\x02' + good.substr(5) },
        { "no name", with_name("") },
        { "a name past 63 bytes", with_name(std::string(64, 'a')) },
        { "a name that is not UTF-8", with_name("Cuewright_\xff") },
    };
    for (auto const& c : cases)
        EXPECT_FALSE(decode_invite(c.payload)) << c.what;
}

}
}
