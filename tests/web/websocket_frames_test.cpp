// The WebSocket wire format as the server reads and writes it.

#include "web/websocket_frames.h"

#include <gtest/gtest.h>

#include <vector>

using namespace cw::web::websocket;

namespace {

// Copies each char into a byte; chars above 0x7F convert modulo 256, so "\x81" becomes 0x81.
std::vector<std::uint8_t> bytes(std::string const& text)
{
    return { text.begin(), text.end() };
}

}

TEST(WebSocketFrames, TheHandshakeAnswerIsTheOneClientsExpect)
{
    // The protocol's own worked example.
    EXPECT_EQ(accept_key("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WebSocketFrames, HeadersAreReadWithEveryLengthForm)
{
    struct Case {
        std::string header;
        std::uint64_t length;
        std::size_t size;
    } const cases[] = {
        { std::string("\x81\x85\x01\x02\x03\x04", 6), 5, 6 },
        { std::string("\x81\xFE\x01\x00\x01\x02\x03\x04", 8), 256, 8 },
        { std::string("\x82\xFF\x00\x00\x00\x00\x05\xF5\xE1\x00\x01\x02\x03\x04", 14), 100'000'000, 14 },
    };
    for (auto const& c : cases) {
        auto all = bytes(c.header);
        auto header = parse_header(all);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->length, c.length);
        EXPECT_EQ(header->size, c.size);
        EXPECT_TRUE(header->masked);
        EXPECT_EQ(header->mask, (std::array<std::uint8_t, 4> { 1, 2, 3, 4 }));
        // Any shorter and it is not whole yet.
        for (std::size_t cut = 0; cut < all.size(); ++cut)
            EXPECT_FALSE(parse_header(std::span(all).first(cut))) << cut;
    }
}

TEST(WebSocketFrames, HeadersAClientMayNotSendAreNamed)
{
    // Dereferences the parse result, so every header given here must be complete; an empty problem
    // means the server accepts it.
    auto problem = [](std::string const& header) { return std::string(header_problem(*parse_header(bytes(header)))); };
    EXPECT_EQ(problem(std::string("\x81\x80\0\0\0\0", 6)), "");
    EXPECT_EQ(problem(std::string("\x89\x80\0\0\0\0", 6)), "");
    // These reject an unmasked frame, a set reserved bit (0xC1), the reserved opcode 3, a ping
    // without the final bit, and a ping whose payload length of 126 is too long for a control
    // frame.
    EXPECT_NE(problem(std::string("\x81\x00", 2)), "");
    EXPECT_NE(problem(std::string("\xC1\x80\0\0\0\0", 6)), "");
    EXPECT_NE(problem(std::string("\x83\x80\0\0\0\0", 6)), "");
    EXPECT_NE(problem(std::string("\x09\x80\0\0\0\0", 6)), "");
    EXPECT_NE(problem(std::string("\x89\xFE\x00\x7E\0\0\0\0", 8)), "");
}

TEST(WebSocketFrames, FramesAreWrittenWithTheShortestLength)
{
    // Server frames go out unmasked: 300 needs the 126 form (0x012C), 70000 the 127 form
    // (0x011170), giving 70000 + 10 header bytes.
    EXPECT_EQ(encode_frame(text, "hi"), std::string("\x81\x02hi", 4));
    auto medium = encode_frame(text, std::string(300, 'x'));
    EXPECT_EQ(medium.substr(0, 4), std::string("\x81\x7E\x01\x2C", 4));
    auto large = encode_frame(binary, std::string(70000, 'x'));
    EXPECT_EQ(large.substr(0, 10), std::string("\x82\x7F\0\0\0\0\0\x01\x11\x70", 10));
    EXPECT_EQ(large.size(), 70010u);
}

TEST(WebSocketFrames, ACloseReasonIsCutToFitOnAWholeCharacter)
{
    // The close code goes first as two big-endian bytes, 0x03F1, followed by the reason.
    EXPECT_EQ(close_payload(message_too_big, "big"), std::string("\x03\xF1" "big", 5));
    std::string long_reason(122, 'a');
    // 2 code bytes + 122 letters = 124, and the next two-byte character would make 126, over the
    // 125 limit, so the whole character is dropped rather than split.
    long_reason += "\xC3\xA9\xC3\xA9";
    auto payload = close_payload(normal, long_reason);
    EXPECT_LE(payload.size(), 125u);
    EXPECT_EQ(payload.substr(2), std::string(122, 'a'));
}

TEST(WebSocketFrames, UnmaskingContinuesAcrossPieces)
{
    std::array<std::uint8_t, 4> mask { 1, 2, 3, 4 };
    std::string whole = "hello world";
    std::string masked = whole;
    // Masking is XOR, so applying it twice restores the text; the last argument is the position in
    // the mask cycle, so the piece starting at 5 resumes with mask byte 2.
    unmask(masked, mask, 0);
    std::string first = masked.substr(0, 5), rest = masked.substr(5);
    unmask(first, mask, 0);
    unmask(rest, mask, 5);
    EXPECT_EQ(first + rest, whole);
}
