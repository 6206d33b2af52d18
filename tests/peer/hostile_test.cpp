// Bytes from something that is not a peer: each such connection is dropped
// with a log line, and a sender already linked to the prompter keeps
// driving it.

#include "peer_test_support.h"

#include <gtest/gtest.h>

namespace cw::peer::test {
namespace {

using State = PeerSessionState;

// A well-formed handshake from "Cuewright_Intruder", instance 99, addressed to this prompter's
// session instance with a 30 s timeout.
std::string invite_for(Prompter const& prompter)
{
    return encode_frame(FrameType::Invite, encode_invite({ PeerID { "Cuewright_Intruder", 99 }, prompter.session->my_peer().instance, 30 }));
}

struct Case {
    char const* what;
    // What the intruder does, given the prompter it talks to.
    std::function<void(RawPeer&, Prompter&, Device&)> act;
    // A part of a line expected in the prompter device's log.
    char const* logged;
    // Whether the clocks then move on by 2.6 s, the intruder saying no more.
    bool wait_out { false };
};

// The first five cases break the handshake itself; "garbage before the handshake" shows that a
// complete frame ahead of a valid invitation still fails, the first frame having to be the
// invitation; the last four cover a bad length after acceptance, an end of stream mid-frame, and
// two kinds of silence.
std::vector<Case> const cases = {
    { "text instead of the handshake",
        [](RawPeer& raw, Prompter&, Device&) { raw.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n"); },
        "Dropped peer connection from 127.0.0.1:" },
    { "a frame that is not an invitation",
        [](RawPeer& raw, Prompter&, Device&) { raw.send(encode_frame(FrameType::Data, "start")); },
        "not a peer handshake" },
    { "garbage in the shape of an invitation",
        [](RawPeer& raw, Prompter&, Device&) { raw.send(encode_frame(FrameType::Invite, "garbage")); },
        "not a peer handshake" },
    { "garbage before the handshake",
        [](RawPeer& raw, Prompter& prompter, Device&) { raw.send(std::string("\x00\x00\x00\x02\x05\x00", 6) + invite_for(prompter)); },
        "not a peer handshake" },
    { "an oversized length before the handshake",
        [](RawPeer& raw, Prompter&, Device&) { raw.send(std::string("\x00\x00\x10\x00", 4)); },
        "oversized frame (4096 bytes announced)" },
    { "an oversized length once accepted",
        [](RawPeer& raw, Prompter& prompter, Device& device) {
            // The intruder is first accepted like a real peer, so the oversized length is checked
            // on an established link; the log reports it as 2147483647 bytes announced.
            raw.send(invite_for(prompter));
            device.wait_for_invitation("Cuewright_Intruder");
            device.peers.answer_invitation(true, "Cuewright_Intruder");
            raw.send(std::string("\x7f\xff\xff\xff", 4));
        },
        "oversized frame (2147483647 bytes announced)" },
    { "a truncated frame",
        [](RawPeer& raw, Prompter& prompter, Device&) {
            // Twelve bytes of the invitation, then end of stream in mid-frame.
            raw.send(invite_for(prompter).substr(0, 12));
            raw.close();
        },
        "truncated frame" },
    { "a handshake sent too slowly",
        [](RawPeer& raw, Prompter& prompter, Device&) { raw.send(invite_for(prompter).substr(0, 3)); },
        "too slow: a message still incomplete after 2500 ms", true },
    { "a connection that says nothing",
        [](RawPeer&, Prompter&, Device&) { },
        "too slow: no invitation within 2500 ms", true },
};

// Every case gets a fresh directory and pair of devices, and the sender is linked before the
// intruder connects.
TEST(PeerHostileBytes, EachIsDroppedAndTheLinkedSenderKeepsWorking)
{
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto directory = LocalPeerDirectory::make();
        Device prompter_device(directory);
        Device sender_device(directory);
        Prompter prompter(prompter_device, "Stage");
        Sender sender(sender_device, "Phone");
        ASSERT_TRUE(prompter_device.wait_for_invitation("Cuewright_Phone"));
        ASSERT_TRUE(prompter_device.peers.answer_invitation(true, "Cuewright_Phone"));
        ASSERT_TRUE(sender.recorder.events.wait_for(state_line("Cuewright_Stage", State::Connected)));

        // The fresh directory holds only the prompter's advertiser, so this is its port.
        RawPeer intruder(advertised_port(*directory));
        c.act(intruder, prompter, prompter_device);
        if (c.wait_out) {
            // What the intruder sent is in before the clocks move; the pair
            // keep up their heartbeats meanwhile.
            prompter_device.settle();
            // Thirteen steps of 0.2 s move each clock 2.6 s, past the 2500 ms limit both waiting
            // cases expect, while every step lets the linked pair exchange heartbeats.
            for (int step = 0; step < 13; ++step) {
                prompter_device.advance(0.2);
                sender_device.settle();
                sender_device.advance(0.2);
                prompter_device.settle();
            }
        }
        // On failure the whole log is printed.
        ASSERT_TRUE(prompter_device.log.wait_for(c.logged)) << "log: " << ::testing::PrintToString(prompter_device.log.all());
        EXPECT_TRUE(intruder.wait_closed());

        // The real link must still carry data, and the prompter must never have reported the
        // sender not connected.
        ASSERT_FALSE(sender.session->send_data(Bytes { "start" }, sender.session->connected_peers(), PeerSendMode::Reliable));
        EXPECT_TRUE(prompter.recorder.events.wait_for("data Cuewright_Phone start"));
        EXPECT_FALSE(prompter.recorder.events.contains(state_line("Cuewright_Phone", State::NotConnected)));
    }
}

}
}
