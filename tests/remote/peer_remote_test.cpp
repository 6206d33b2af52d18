/*
 * Tests the peer-to-peer remote between a sender screen and one or more prompter devices that
 * share one simulated air. The connection cases cover the invitation, acceptance, decline, a
 * lapsed invitation, filtering by name prefix, and disconnection when the sender closes or a
 * device leaves range. The command cases check that start, stop, back to start and slider speed
 * reach each connected prompter, and that stray data is ignored. Each test builds its devices
 * through the fixture and calls settle to deliver queued traffic. It then reads logs, alerts,
 * outlets and the run engine. Prompter-side names carry the "Cuewright_" prefix, and sender-side
 * log lines add "(Device: <name>)".
 */
#include "remote_fixture.h"

#include "remote/peer_protocol.h"

namespace cw::testing {
namespace {

using RemoteConnection = RemoteTest;
using RemoteCommands = RemoteTest;

// Settling alone is enough for the remote to find the prompter and invite it. Until the prompter
// answers, the sender shows "No prompter is connected." and its spinner turns. Accepting makes
// both ends log the connection and stop their spinners, and the prompter shows a "Connected"
// alert. The sender then counts one peer and reports "Connected to 1 prompter."
TEST_F(RemoteConnection, TheSenderInvitesAPrompterAndBothEndsReportEachStep)
{
    auto& studio = prompter_device("Studio");
    auto& remote = remote_device("Pocket");
    settle();

    auto pending = studio.platform().peers->pending_invitations();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].from, "Cuewright_Pocket");
    EXPECT_TRUE(sender(remote)->statusLabel->text.starts_with("No prompter is connected."));
    EXPECT_TRUE(logged(remote, "Connecting to peer: Cuewright_Studio (Device: Pocket)"));
    EXPECT_TRUE(sender(remote)->activityIndicator->is_animating());

    auto& p = prompter(studio);
    ASSERT_TRUE(studio.platform().peers->answer_invitation(true));
    settle();
    EXPECT_TRUE(logged(studio, "Connecting to peer: Cuewright_Pocket"));
    EXPECT_TRUE(logged(studio, "Connected to peer: Cuewright_Pocket"));
    EXPECT_FALSE(p.outlets().activityIndicator->is_animating());
    ASSERT_NE(studio.alert(), nullptr);
    EXPECT_EQ(studio.alert()->alert_title(), "Connected");
    EXPECT_EQ(studio.alert()->message(), "Connected to Cuewright_Pocket");

    EXPECT_TRUE(logged(remote, "Connected to peer: Cuewright_Studio (Device: Pocket)"));
    EXPECT_FALSE(sender(remote)->activityIndicator->is_animating());
    EXPECT_EQ(sender(remote)->session()->connected_peers().size(), 1u);
    EXPECT_EQ(sender(remote)->statusLabel->text, "Connected to 1 prompter.");
}

// Declining makes both ends log a disconnect, gives the prompter a "Disconnected" alert and leaves
// no pending invitation.
TEST_F(RemoteConnection, ADeclinedInvitationDisconnectsAndComesAgainOnlyWhenReportedAgain)
{
    auto& studio = prompter_device("Studio");
    auto& remote = remote_device("Pocket");
    settle();
    ASSERT_TRUE(studio.platform().peers->answer_invitation(false));
    settle();

    EXPECT_TRUE(logged(remote, "Disconnected from peer: Cuewright_Studio (Device: Pocket)"));
    EXPECT_FALSE(sender(remote)->activityIndicator->is_animating());
    EXPECT_TRUE(logged(studio, "Disconnected from peer: Cuewright_Pocket"));
    ASSERT_NE(studio.alert(), nullptr);
    EXPECT_EQ(studio.alert()->alert_title(), "Disconnected");
    EXPECT_TRUE(studio.platform().peers->pending_invitations().empty());

    // Still browsing: out of range and back, the prompter is found again.
    studio.platform().peers->set_in_range(false);
    settle();
    // Staying in range after a decline brings no new invitation. Only leaving range and coming
    // back makes the sender invite again.
    EXPECT_TRUE(studio.platform().peers->pending_invitations().empty());
    studio.platform().peers->set_in_range(true);
    settle();
    EXPECT_EQ(studio.platform().peers->pending_invitations().size(), 1u);
}

// The invitation is still pending after 29.5 s and gone at 30 s. The remote then logs a
// disconnect, and answering fails because nothing is pending.
TEST_F(RemoteConnection, AnUnansweredInvitationLapsesAfterThirtySeconds)
{
    auto& studio = prompter_device("Studio");
    auto& remote = remote_device("Pocket");
    settle();
    loop.advance(29.5);
    settle();
    EXPECT_EQ(studio.platform().peers->pending_invitations().size(), 1u);
    loop.advance(0.5);
    settle();
    EXPECT_TRUE(studio.platform().peers->pending_invitations().empty());
    EXPECT_TRUE(logged(remote, "Disconnected from peer: Cuewright_Studio (Device: Pocket)"));
    EXPECT_FALSE(studio.platform().peers->answer_invitation(true));
}

// The extra advertiser shares the service type but its peer name lacks the prefix. The remote
// invites only the device's own prompter, so the one pending invitation goes to "Cuewright_Other".
TEST_F(RemoteConnection, OnlyPeersWithTheProductPrefixAreInvited)
{
    // A device whose advertiser uses the service with some other name.
    auto& other = prompter_device("Other");
    auto session = other.platform().peers->make_session(PeerID { "Someone_Else" });
    auto advertiser = other.platform().peers->make_advertiser(remote::peer_service_type, *session);
    advertiser->start();
    remote_device("Pocket");
    settle();
    auto pending = other.platform().peers->pending_invitations();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].to, "Cuewright_Other");
}

// Two prompters are connected. Tapping back closes the sender screen, and each prompter then logs
// the disconnect and shows its own "Disconnected" alert naming the remote.
TEST_F(RemoteConnection, ClosingTheSenderDisconnectsEveryPrompter)
{
    auto& a = prompter_device("Studio A");
    auto& b = prompter_device("Studio B");
    auto& remote = remote_device("Pocket");
    connect(a);
    connect(b);

    ASSERT_TRUE(remote.tap("backButton"));
    settle();
    EXPECT_EQ(sender(remote), nullptr);
    for (SimDevice* device : { &a, &b }) {
        EXPECT_TRUE(logged(*device, "Disconnected from peer: Cuewright_Pocket"));
        ASSERT_NE(device->alert(), nullptr);
        EXPECT_EQ(device->alert()->alert_title(), "Disconnected");
        EXPECT_EQ(device->alert()->message(), "Disconnected from Cuewright_Pocket");
    }
}

// Only the remote leaves range, yet both ends log the disconnect and the sender's session keeps no
// peers.
TEST_F(RemoteConnection, GoingOutOfRangeDisconnectsBothEnds)
{
    auto& studio = prompter_device("Studio");
    auto& remote = remote_device("Pocket");
    connect(studio);
    remote.platform().peers->set_in_range(false);
    settle();
    EXPECT_TRUE(logged(studio, "Disconnected from peer: Cuewright_Pocket"));
    EXPECT_TRUE(logged(remote, "Disconnected from peer: Cuewright_Studio (Device: Pocket)"));
    EXPECT_TRUE(sender(remote)->session()->connected_peers().empty());
}

// Start scrolls the text within 60 frames and swaps start for stop. Stop swaps them back and
// removes the tick source. Back to start during a run returns the offset to 0 and leaves the run
// stopped.
TEST_F(RemoteCommands, EachControlDrivesTheConnectedPrompter)
{
    auto& studio = prompter_device("Studio");
    auto& remote = remote_device("Pocket");
    connect(studio);
    auto& p = prompter(studio);

    ASSERT_TRUE(remote.tap("startButton"));
    settle();
    loop.advance_frames(60);
    EXPECT_TRUE(p.outlets().startButton->hidden);
    EXPECT_FALSE(p.outlets().stopButton->hidden);
    EXPECT_GT(p.outlets().ScriptTextView->content_offset().y, 0);

    ASSERT_TRUE(remote.tap("stopButton"));
    settle();
    EXPECT_FALSE(p.outlets().startButton->hidden);
    EXPECT_TRUE(p.outlets().stopButton->hidden);
    EXPECT_FALSE(p.run().engine().has_tick_source());

    ASSERT_TRUE(remote.tap("startButton"));
    settle();
    loop.advance_frames(30);
    ASSERT_TRUE(remote.tap("backToStartButton"));
    settle();
    loop.advance_frames(30);
    EXPECT_EQ(p.outlets().ScriptTextView->content_offset().y, 0);
    EXPECT_FALSE(p.outlets().startButton->hidden);
    EXPECT_TRUE(p.outlets().stopButton->hidden);
    EXPECT_FALSE(p.run().engine().has_tick_source());
}

// Popping the prompter mid-run neither ends the run nor drops the peer link; the weak token shows
// the screen is still alive. The remote's stop then ends the run, and only after that does the
// token expire.
TEST_F(RemoteCommands, APrompterLeftMidRunStaysConnectedUntilItsRunStops)
{
    auto& studio = prompter_device("Studio");
    auto& remote = remote_device("Pocket");
    connect(studio);
    auto& p = prompter(studio);
    auto alive = p.weak_token();

    ASSERT_TRUE(remote.tap("startButton"));
    settle();
    studio.app().navigation()->pop(true);
    settle();
    loop.advance_frames(60);
    ASSERT_FALSE(alive.expired());
    EXPECT_TRUE(p.run().engine().has_tick_source()) << "leaving ends no run";
    EXPECT_FALSE(logged(studio, "Disconnected from peer: Pocket"));

    // The remote still reaches it; its stop ends the run, and the screen
    // with its session goes.
    ASSERT_TRUE(remote.tap("stopButton"));
    settle();
    EXPECT_TRUE(alive.expired());
}

// The sender's slider spans 0 to 100 and starts at 50. The prompter applies the remote's value to
// its speed field and stored speed, leaves its own slider at 50, and makes its control view fully
// opaque.
TEST_F(RemoteCommands, TheSliderSetsTheSpeedButNotThePromptersOwnSlider)
{
    auto& studio = prompter_device("Studio");
    auto& remote = remote_device("Pocket");
    connect(studio);
    auto& slider = *sender(remote)->slider;
    EXPECT_EQ(slider.minimum_value, 0);
    EXPECT_EQ(slider.maximum_value, 100);
    EXPECT_EQ(slider.value(), 50);

    slider.user_set_value(37.6f);
    settle();
    // 37.6 shows as "38" in the field but is stored as 37.
    EXPECT_EQ(speed_field(studio), "38");
    EXPECT_EQ(stored_speed_of(studio), 37);
    EXPECT_EQ(prompter(studio).outlets().SpeedSlider->value(), 50);
    EXPECT_EQ(prompter(studio).outlets().sliderControlView->alpha, 1.0);
}

// A start tap and a slider value sent in the same settle both reach each of the two connected
// prompters.
TEST_F(RemoteCommands, TwoPromptersBothObey)
{
    auto& a = prompter_device("Studio A");
    auto& b = prompter_device("Studio B");
    auto& remote = remote_device("Pocket");
    connect(a);
    connect(b);
    EXPECT_EQ(sender(remote)->session()->connected_peers().size(), 2u);

    ASSERT_TRUE(remote.tap("startButton"));
    sender(remote)->slider->user_set_value(80);
    settle();
    for (SimDevice* device : { &a, &b }) {
        EXPECT_TRUE(prompter(*device).outlets().startButton->hidden);
        EXPECT_EQ(speed_field(*device), "80");
    }
}

// The invitation is not yet answered, so both sends fail. The remote only logs errors under these
// prefixes, and the prompter neither starts nor changes speed.
TEST_F(RemoteCommands, SendingWithNoPrompterConnectedOnlyLogs)
{
    auto& studio = prompter_device("Studio");
    auto& remote = remote_device("Pocket");
    settle(); // invited, not yet accepted

    ASSERT_TRUE(remote.tap("startButton"));
    sender(remote)->slider->user_set_value(70);
    settle();
    auto lines = remote.log().lines();
    auto has_prefix = [&](std::string const& prefix) {
        return std::any_of(lines.begin(), lines.end(), [&](auto const& line) { return line.starts_with(prefix); });
    };
    EXPECT_TRUE(has_prefix("Error sending data: "));
    EXPECT_TRUE(has_prefix("Error sending slider value: "));
    EXPECT_FALSE(prompter(studio).outlets().startButton->hidden);
    EXPECT_EQ(speed_field(studio), "50");
}

// Feeds data straight to the prompter's peer receiver, bypassing any session. Encoded speeds are
// applied, with 37.6 shown as "38". The start button stays visible in every case, so none of these
// data starts a run. Only the 5-byte "START" case has its log line checked.
TEST_F(RemoteCommands, RawMessagesThatAreNoCommand)
{
    auto& studio = prompter_device("Studio");
    auto& p = prompter(studio);
    PeerID const from { "Cuewright_Bench" };
    struct Case {
        std::string data;
        std::string field; // what the speed field shows after
    };
    Case const cases[] = {
        // Upper case is no command and too short for a speed: ignored.
        { "START", "50" },
        { "", "50" },
        { remote::encode_speed(12.0f).data, "12" },
        { remote::encode_speed(37.6f).data, "38" },
    };
    for (auto const& c : cases) {
        p.peer_receiver().sessionDidReceiveDataFromPeer(Bytes { c.data }, from);
        settle();
        // Streams the data size rather than the data, which may be binary.
        EXPECT_EQ(speed_field(studio), c.field) << c.data.size();
        EXPECT_FALSE(p.outlets().startButton->hidden);
    }
    EXPECT_TRUE(logged(studio, "Ignored 5 bytes from peer Cuewright_Bench: no command and no speed value."));
}

// Data reaching the sender screen's receiver adds no log line at all.
TEST_F(RemoteCommands, ADataMessageArrivingAtTheSenderIsIgnored)
{
    auto& remote = remote_device("Pocket");
    auto before = remote.log().lines().size();
    sender(remote)->sessionDidReceiveDataFromPeer(Bytes { "start" }, PeerID { "Cuewright_Studio" });
    settle();
    EXPECT_EQ(remote.log().lines().size(), before);
}

}
}
