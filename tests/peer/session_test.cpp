// Sessions between devices on loopback: discovery through an in-process
// directory, the invitation and its answer, messages in order, and the
// heartbeat and lapse timing on clocks the test moves.

#include "peer_test_support.h"

#include "platform/linux/peer/peer_directory.h"

#include <gtest/gtest.h>

#include <thread>

namespace cw::peer::test {
namespace {

using State = PeerSessionState;

// Both devices share one in-process directory, so the sender's browser sees the prompter's
// advertiser; members are built in declaration order, directory first.
class PeerSessions : public ::testing::Test {
protected:
    std::shared_ptr<LocalPeerDirectory> directory = LocalPeerDirectory::make();
    Device prompter_device { directory };
    Device sender_device { directory };

    // Moves both clocks in heartbeat-sized steps, each device seeing what
    // the other sent before its clock moves on.
    void advance_both(double seconds)
    {
        // The small tolerance stops rounding from adding a step, and the total moved is a multiple
        // of 0.25 reached from below: 29.5 gives 118 steps, 0.75 three and 10 forty.
        for (double moved = 0; moved < seconds - 1e-9; moved += 0.25) {
            prompter_device.advance(0.25);
            sender_device.settle();
            sender_device.advance(0.25);
            prompter_device.settle();
        }
    }

    // The sender finds the prompter, invites it, and the invitation is
    // accepted.
    void link(Prompter& prompter, Sender& sender)
    {
        // The sender is the inviter; the prompter accepts by the sender's name, and both sides
        // must then report Connected.
        ASSERT_TRUE(wait_for_invitation(sender.session->my_peer().display_name));
        ASSERT_TRUE(prompter_device.peers.answer_invitation(true, sender.session->my_peer().display_name));
        ASSERT_TRUE(sender.recorder.events.wait_for(state_line(prompter.session->my_peer().display_name, State::Connected)));
        ASSERT_TRUE(prompter.recorder.events.wait_for(state_line(sender.session->my_peer().display_name, State::Connected)));
    }

    bool wait_for_invitation(std::string const& from) { return prompter_device.wait_for_invitation(from); }
};

TEST_F(PeerSessions, FoundInvitedAcceptedAndDriven)
{
    Prompter prompter(prompter_device, "Stage");
    Sender sender(sender_device, "Phone");
    ASSERT_TRUE(sender.recorder.events.wait_for("found Cuewright_Stage"));
    // The sender reports Connecting once it has found the prompter and invited it, before any
    // answer.
    ASSERT_TRUE(sender.recorder.events.wait_for(state_line("Cuewright_Stage", State::Connecting)));

    ASSERT_TRUE(wait_for_invitation("Cuewright_Phone"));
    // Exactly one question, addressed to the prompter's own name, since one sender invited one
    // prompter.
    auto questions = prompter_device.peers.pending_invitations();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].to, "Cuewright_Stage");
    ASSERT_TRUE(prompter_device.peers.answer_invitation_with_id(questions[0].id, true));
    // The id is gone after the first answer, so a second one returns false.
    EXPECT_FALSE(prompter_device.peers.answer_invitation_with_id(questions[0].id, true)) << "answered twice";

    ASSERT_TRUE(sender.recorder.events.wait_for(state_line("Cuewright_Stage", State::Connected)));
    ASSERT_TRUE(prompter.recorder.events.wait_for(state_line("Cuewright_Phone", State::Connected)));
    // The prompter has no browser, so its only lines so far are the two states, Connecting first.
    EXPECT_EQ(prompter.recorder.events.all(), (std::vector<std::string> { state_line("Cuewright_Phone", State::Connecting), state_line("Cuewright_Phone", State::Connected) }));
    EXPECT_EQ(sender.session->connected_peers(), std::vector<PeerID> { prompter.session->my_peer() });
    EXPECT_EQ(prompter.session->connected_peers(), std::vector<PeerID> { sender.session->my_peer() });

    // Four messages, the last made of raw bytes; the wait is for the start of the last, and the
    // comparison below checks that all four came in the order sent.
    for (auto const* word : { "start", "stop", "backtostart", "\x01\x02\x03\x04\x05\x06\x07\x08" })
        ASSERT_FALSE(sender.session->send_data(Bytes { word }, sender.session->connected_peers(), PeerSendMode::Reliable));
    ASSERT_TRUE(prompter.recorder.events.wait_for("data Cuewright_Phone \x01\x02"));
    auto events = prompter.recorder.events.all();
    // Skips the two state lines seen above.
    std::vector<std::string> data(events.begin() + 2, events.end());
    EXPECT_EQ(data, (std::vector<std::string> { "data Cuewright_Phone start", "data Cuewright_Phone stop", "data Cuewright_Phone backtostart", "data Cuewright_Phone \x01\x02\x03\x04\x05\x06\x07\x08" }));
}

TEST_F(PeerSessions, ADeclinedInvitationLeavesBothNotConnected)
{
    Prompter prompter(prompter_device, "Stage");
    Sender sender(sender_device, "Phone");
    ASSERT_TRUE(wait_for_invitation("Cuewright_Phone"));
    // With no name the answer goes to the one pending invitation; a refusal leaves both sides
    // NotConnected, and the sender logs the decline.
    ASSERT_TRUE(prompter_device.peers.answer_invitation(false));
    ASSERT_TRUE(sender.recorder.events.wait_for(state_line("Cuewright_Stage", State::NotConnected)));
    ASSERT_TRUE(prompter.recorder.events.wait_for(state_line("Cuewright_Phone", State::NotConnected)));
    EXPECT_TRUE(prompter_device.peers.pending_invitations().empty());
    EXPECT_TRUE(sender.session->connected_peers().empty());
    EXPECT_TRUE(sender_device.log.wait_for("Peer Cuewright_Stage declined the invitation"));
}

TEST_F(PeerSessions, AnUnansweredInvitationLapsesAfterThirtySeconds)
{
    Prompter prompter(prompter_device, "Stage");
    Sender sender(sender_device, "Phone");
    ASSERT_TRUE(wait_for_invitation("Cuewright_Phone"));
    // Half a second before the sender's 30 s timeout, the question is still open and the sender
    // still waiting.
    advance_both(29.5);
    EXPECT_EQ(prompter_device.peers.pending_invitations().size(), 1u);
    EXPECT_FALSE(sender.recorder.events.contains(state_line("Cuewright_Stage", State::NotConnected)));
    // A further 0.75 s takes both clocks 30.25 s past the invitation, beyond its timeout.
    advance_both(0.75);
    ASSERT_TRUE(sender.recorder.events.wait_for(state_line("Cuewright_Stage", State::NotConnected)));
    ASSERT_TRUE(prompter.recorder.events.wait_for(state_line("Cuewright_Phone", State::NotConnected)));
    EXPECT_TRUE(prompter_device.peers.pending_invitations().empty());
    EXPECT_FALSE(prompter_device.peers.answer_invitation(true));
    EXPECT_TRUE(prompter_device.log.contains("The invitation from peer Cuewright_Phone lapsed"));
    // One change when the invitation arrived and one when it lapsed; answering afterwards finds
    // nothing.
    EXPECT_EQ(prompter_device.invitation_changes.all().size(), 2u) << "one invitation in, one lapsed";
}

TEST_F(PeerSessions, HeartbeatsKeepAQuietLinkAlive)
{
    Prompter prompter(prompter_device, "Stage");
    Sender sender(sender_device, "Phone");
    link(prompter, sender);
    // Ten seconds is four times the default 2.5 s silence limit, yet the heartbeats exchanged at
    // each step keep the link.
    advance_both(10);
    EXPECT_EQ(sender.session->connected_peers().size(), 1u);
    EXPECT_FALSE(prompter.recorder.events.contains(state_line("Cuewright_Phone", State::NotConnected)));
}

TEST_F(PeerSessions, ASenderThatGoesAwayIsNotConnected)
{
    Prompter prompter(prompter_device, "Stage");
    auto sender = std::make_unique<Sender>(sender_device, "Phone");
    link(prompter, *sender);
    // The prompter must report the sender NotConnected without any clock moving.
    sender.reset();
    ASSERT_TRUE(prompter.recorder.events.wait_for(state_line("Cuewright_Phone", State::NotConnected)));
    EXPECT_TRUE(prompter.session->connected_peers().empty());
}

TEST_F(PeerSessions, APeerThatFallsSilentIsLetGoWithinThreeSeconds)
{
    Prompter prompter(prompter_device, "Stage");
    // The raw peer completes the handshake but then sends nothing, not even heartbeats, and only
    // the prompter's clock moves.
    RawPeer silent(advertised_port(*directory));
    silent.send(encode_frame(FrameType::Invite, encode_invite({ PeerID { "Cuewright_Frozen", 7 }, prompter.session->my_peer().instance, 30 })));
    ASSERT_TRUE(wait_for_invitation("Cuewright_Frozen"));
    ASSERT_TRUE(prompter_device.peers.answer_invitation(true));
    ASSERT_TRUE(prompter.recorder.events.wait_for(state_line("Cuewright_Frozen", State::Connected)));

    // 2.4 s is inside the 2.5 s silence limit; 2.6 s in total is past it.
    prompter_device.advance(2.4);
    EXPECT_FALSE(prompter.recorder.events.contains(state_line("Cuewright_Frozen", State::NotConnected)));
    prompter_device.advance(0.2);
    EXPECT_TRUE(prompter.recorder.events.contains(state_line("Cuewright_Frozen", State::NotConnected)));
    EXPECT_TRUE(prompter_device.log.contains("Dropped peer connection with Cuewright_Frozen"));
}

TEST_F(PeerSessions, OneSenderDrivesTwoPrompters)
{
    // Both prompters share one device; the sender invites each, and the two invitations are
    // answered one at a time, each wait seeing the next.
    Prompter first(prompter_device, "One");
    Prompter second(prompter_device, "Two");
    Sender sender(sender_device, "Phone");
    ASSERT_TRUE(wait_for_invitation("Cuewright_Phone"));
    ASSERT_TRUE(prompter_device.peers.answer_invitation(true));
    ASSERT_TRUE(wait_for_invitation("Cuewright_Phone"));
    ASSERT_TRUE(prompter_device.peers.answer_invitation(true));
    ASSERT_TRUE(sender.recorder.events.wait_for(state_line("Cuewright_One", State::Connected)));
    ASSERT_TRUE(sender.recorder.events.wait_for(state_line("Cuewright_Two", State::Connected)));
    // One send to all connected peers must reach both prompters.
    ASSERT_FALSE(sender.session->send_data(Bytes { "start" }, sender.session->connected_peers(), PeerSendMode::Reliable));
    EXPECT_TRUE(first.recorder.events.wait_for("data Cuewright_Phone start"));
    EXPECT_TRUE(second.recorder.events.wait_for("data Cuewright_Phone start"));
}

TEST_F(PeerSessions, SendingFailsWithoutAConnectedPeer)
{
    Prompter prompter(prompter_device, "Stage");
    // Without auto-invite nothing connects, so a send to no peers and one to the unconnected
    // prompter must both return an error.
    Sender sender(sender_device, "Phone", false);
    EXPECT_TRUE(sender.session->send_data(Bytes { "start" }, {}, PeerSendMode::Reliable));
    EXPECT_TRUE(sender.session->send_data(Bytes { "start" }, { prompter.session->my_peer() }, PeerSendMode::Reliable));
}

TEST_F(PeerSessions, APromptingThatStopsIsLostByItsFinders)
{
    auto prompter = std::make_unique<Prompter>(prompter_device, "Stage");
    // The sender only browses, so finding and losing the prompter involves no invitation.
    Sender sender(sender_device, "Phone", false);
    ASSERT_TRUE(sender.recorder.events.wait_for("found Cuewright_Stage"));
    auto gone = prompter->session->my_peer();
    prompter.reset();
    ASSERT_TRUE(sender.recorder.events.wait_for("lost Cuewright_Stage"));
    // Inviting a peer no longer in sight ends at once.
    sender.browser->invite_peer_to_session(gone, *sender.session, {}, 30);
    EXPECT_TRUE(sender.recorder.events.wait_for(state_line("Cuewright_Stage", State::NotConnected)));
    // The failed invitation goes straight to NotConnected, with no Connecting first.
    EXPECT_FALSE(sender.recorder.events.contains(state_line("Cuewright_Stage", State::Connecting)));
}

TEST_F(PeerSessions, AnInvitationMeantForAnEarlierSessionIsDeclined)
{
    Prompter prompter(prompter_device, "Stage");
    RawPeer stale(advertised_port(*directory));
    // A raw client sends an invitation aimed at a session instance one past the prompter's; it
    // must be answered with a Decline frame and never shown as a question.
    stale.send(encode_frame(FrameType::Invite, encode_invite({ PeerID { "Cuewright_Old", 7 }, prompter.session->my_peer().instance + 1, 30 })));
    auto answer = stale.next_frame();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->type, FrameType::Decline);
    EXPECT_TRUE(prompter_device.peers.pending_invitations().empty());
}

TEST_F(PeerSessions, APrompterReportedAgainIsNotAskedAgain)
{
    Prompter prompter(prompter_device, "Stage");
    Sender sender(sender_device, "Phone");
    link(prompter, sender);
    // A second invitation to a prompter already connected must change nothing: no question on the
    // prompter and no new line for the sender once both devices settle.
    sender.browser->invite_peer_to_session(prompter.session->my_peer(), *sender.session, {}, 30);
    sender_device.settle();
    prompter_device.settle();
    EXPECT_TRUE(prompter_device.peers.pending_invitations().empty());
    EXPECT_EQ(sender.recorder.events.all().size(), 3u) << "found, connecting, connected, and nothing more";
}

TEST(PeerDirectories, APeerSeenInTwoDirectoriesIsOnePeer)
{
    auto near = LocalPeerDirectory::make();
    auto far = LocalPeerDirectory::make();
    // Both devices use a combined view of two local directories; however many of them report the
    // prompter, the sender must record it found once and lost once.
    auto both = std::make_shared<CombinedPeerDirectory>(std::vector<std::shared_ptr<PeerDirectory>> { near, far });
    Device prompter_device(both);
    Device sender_device(both);
    auto prompter = std::make_unique<Prompter>(prompter_device, "Stage");
    Sender sender(sender_device, "Phone");
    ASSERT_TRUE(prompter_device.wait_for_invitation("Cuewright_Phone"));
    ASSERT_TRUE(prompter_device.peers.answer_invitation(true));
    ASSERT_TRUE(sender.recorder.events.wait_for(state_line("Cuewright_Stage", PeerSessionState::Connected)));
    prompter.reset();
    ASSERT_TRUE(sender.recorder.events.wait_for("lost Cuewright_Stage"));
    auto events = sender.recorder.events.all();
    EXPECT_EQ(std::count(events.begin(), events.end(), "found Cuewright_Stage"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "lost Cuewright_Stage"), 1);
}

// As the live program runs it: the service's own delivery thread and the
// steady clock (heartbeats at their real pace, with room to spare).
TEST(PeerDelivery, DelegatesHearOnTheServicesOwnQueue)
{
    auto directory = LocalPeerDirectory::make();
    // No platform queue or clock is set, so the service's defaults apply; the 600 s silence limit
    // keeps real-time pauses from dropping the link.
    auto live = [&] {
        LinuxPeerOptions options;
        options.directory = directory;
        options.log = [](std::string const&) { };
        options.silence_limit = 600;
        return std::make_unique<LinuxPeerConnectivity>(std::move(options));
    };
    auto prompter_device = live();
    auto sender_device = live();
    Lines questions;
    prompter_device->set_invitations_observer([&] { questions.add("changed"); });

    Recorder prompter_side;
    auto prompter = prompter_device->make_session(PeerID { "Cuewright_Stage" });
    prompter->set_delegate(&prompter_side);
    auto advertiser = prompter_device->make_advertiser("cuewrightremote", *prompter);
    advertiser->start();

    Recorder sender_side;
    auto sender = sender_device->make_session(PeerID { "Cuewright_Phone" });
    sender->set_delegate(&sender_side);
    auto browser = sender_device->make_browser(sender->my_peer(), "cuewrightremote");
    auto caller = std::this_thread::get_id();
    std::atomic<bool> found_elsewhere { false };
    // Records whether the find arrived on a thread other than the test's, then invites from inside
    // the delegate.
    sender_side.on_found = [&](PeerID const& peer) {
        found_elsewhere = std::this_thread::get_id() != caller;
        browser->invite_peer_to_session(peer, *sender, {}, 30);
    };
    browser->set_delegate(&sender_side);
    browser->start_browsing_for_peers();

    // The first change to the pending list is the sender's invitation, answered by name.
    ASSERT_TRUE(questions.wait_for("changed"));
    ASSERT_TRUE(prompter_device->answer_invitation(true, "Cuewright_Phone"));
    ASSERT_TRUE(sender_side.events.wait_for(state_line("Cuewright_Stage", PeerSessionState::Connected)));
    EXPECT_TRUE(found_elsewhere) << "delegates are called on the platform queue, not in the caller";
    ASSERT_FALSE(sender->send_data(Bytes { "backtostart" }, sender->connected_peers(), PeerSendMode::Reliable));
    EXPECT_TRUE(prompter_side.events.wait_for("data Cuewright_Phone backtostart"));
    // Dropping the browser and then the session ends the sender's link, which the prompter must
    // report.
    browser.reset();
    sender.reset();
    EXPECT_TRUE(prompter_side.events.wait_for(state_line("Cuewright_Phone", PeerSessionState::NotConnected)));
}

}
}
