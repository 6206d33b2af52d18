// The live program's watch link on its own, on virtual time: when the
// session is active, which form of delivery a message takes, and what its
// sender hears.

#include "platform/linux/watch_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cw;

namespace {

// Writes down every delegate call, the way the prompter logs them.
struct RecordingDelegate : WatchSessionDelegate {
    // Ordered log of every delegate call as text, so a test can compare the whole history at once
    // against a Calls list.
    std::vector<std::string> calls;
    // Holds the reply callback of the latest with-reply message, so a test can answer later, or
    // more than once, from outside the delegate.
    std::function<void(Record)> kept_reply;

    void sessionActivationDidCompleteWithStateError(WatchActivationState state, std::string const&) override
    {
        // The state is logged as its raw number; in these tests the completion that leaves the
        // link Activated shows up as 2.
        calls.push_back("activation completed " + std::to_string(static_cast<int>(state)));
    }
    void sessionDidBecomeInactive() override { calls.push_back("inactive"); }
    void sessionDidDeactivate() override { calls.push_back("deactivated"); }
    // Every message sent through LinkRig carries a "command" key, so at() finds it.
    void sessionDidReceiveMessage(Record const& message) override { calls.push_back("plain " + message.at("command").as_string()); }
    void sessionDidReceiveMessageReplyHandler(Record const& message, std::function<void(Record)> reply) override
    {
        calls.push_back("with reply " + message.at("command").as_string());
        kept_reply = std::move(reply);
    }
};

// Turns an outcome into text for comparison; only NotDelivered adds its reason, so the tests check
// the exact explanation. The final return covers a kind outside the four enumerators.
std::string name(WatchOutcome const& outcome)
{
    switch (outcome.kind) {
    case WatchOutcome::Kind::Delivered:
        return "delivered";
    case WatchOutcome::Kind::NotDelivered:
        return "not delivered: " + outcome.reason;
    case WatchOutcome::Kind::Replied:
        return "replied";
    case WatchOutcome::Kind::ReplyTimedOut:
        return "timed out";
    }
    return {};
}

// The loop is declared before the link, so it is built first and destroyed last, after the link
// that posts work onto it.
struct LinkRig {
    RunLoop loop;
    // 3.0 is the reply time-out on virtual time: the tests hear nothing at 2.9 seconds and hear a
    // time-out by 3.1.
    WatchLink link { loop, 3.0 };
    RecordingDelegate delegate;
    std::vector<std::string> heard;

    void send(std::string const& command, bool wants_reply)
    {
        // The callback captures this, so the rig must outlive any work the link leaves on the
        // loop; heard collects outcomes in the order the sender gets them.
        link.receive(Record { { "command", command } }, wants_reply, [this](WatchOutcome const& outcome) { heard.push_back(name(outcome)); });
    }
};

using Calls = std::vector<std::string>;

}

TEST(WatchLink, ActivationFollowsTheCompanionsThatStayConnected)
{
    LinkRig rig;
    rig.link.set_delegate(&rig.delegate);
    EXPECT_TRUE(rig.link.is_supported());

    // Asked for with nobody connected, activation waits for a companion.
    rig.link.activate();
    // With no companion connected, running the loop neither activates the session nor calls the
    // delegate.
    rig.loop.run_pending();
    EXPECT_EQ(rig.link.activation_state(), WatchActivationState::NotActivated);
    EXPECT_TRUE(rig.delegate.calls.empty());

    rig.link.companion_connected();
    EXPECT_TRUE(rig.delegate.calls.empty()) << "companions arrive on the main loop, later";
    rig.loop.run_pending();
    EXPECT_EQ(rig.link.activation_state(), WatchActivationState::Activated);
    // One companion joins and one leaves, so one is still connected and the session stays active
    // without any new delegate call.
    rig.link.companion_connected();
    rig.link.companion_left();
    rig.loop.run_pending();
    EXPECT_EQ(rig.delegate.calls, (Calls { "activation completed 2" })) << "a second companion changes nothing";

    // Asking again while active completes again, never inside the request.
    rig.link.activate();
    // Right after activate() the count is still 1; the second completion arrives only when the
    // loop runs.
    EXPECT_EQ(rig.delegate.calls.size(), 1u);
    rig.loop.run_pending();
    EXPECT_EQ(rig.delegate.calls, (Calls { "activation completed 2", "activation completed 2" }));

    // The last one to leave deactivates the session; the next one to come
    // activates it again.
    rig.delegate.calls.clear();
    // The session stays requested after it deactivates, so the companion that arrives next
    // reactivates it without another activate() call.
    rig.link.companion_left();
    rig.loop.run_pending();
    EXPECT_EQ(rig.link.activation_state(), WatchActivationState::NotActivated);
    rig.link.companion_connected();
    rig.loop.run_pending();
    EXPECT_EQ(rig.delegate.calls, (Calls { "inactive", "deactivated", "activation completed 2" }));
}

TEST(WatchLink, ACompanionBeforeAnyActivationRequestActivatesNothing)
{
    LinkRig rig;
    rig.link.set_delegate(&rig.delegate);
    // A connected companion alone does not activate; the later activate() then completes on the
    // next loop turn because a companion is already there.
    rig.link.companion_connected();
    rig.loop.run_pending();
    EXPECT_EQ(rig.link.activation_state(), WatchActivationState::NotActivated);
    rig.link.activate();
    rig.loop.run_pending();
    EXPECT_EQ(rig.link.activation_state(), WatchActivationState::Activated);
    EXPECT_EQ(rig.delegate.calls, (Calls { "activation completed 2" }));
}

TEST(WatchLink, MessagesReachTheDelegateOnTheMainLoopInTheFormTheyWereSent)
{
    LinkRig rig;
    rig.link.set_delegate(&rig.delegate);
    // No companion is connected here, yet the messages are delivered: delivery needs the
    // activation request, not the Activated state.
    rig.link.activate();
    rig.send("START", true);
    rig.send("STOP", false);
    EXPECT_TRUE(rig.delegate.calls.empty());
    rig.loop.run_pending();
    EXPECT_EQ(rig.delegate.calls, (Calls { "with reply START", "plain STOP" }));
    // A message that wants a reply is heard as delivered as soon as it reaches the delegate,
    // before any reply.
    EXPECT_EQ(rig.heard, (Calls { "delivered", "delivered" }));

    // Nobody replies: the sender's wait ends after the time-out, once.
    rig.loop.advance(2.9);
    EXPECT_EQ(rig.heard.size(), 2u);
    // 2.9 + 0.2 = 3.1 passes the 3.0 time-out; the further 10 seconds check that it fires only
    // once.
    rig.loop.advance(0.2);
    rig.loop.advance(10);
    EXPECT_EQ(rig.heard, (Calls { "delivered", "delivered", "timed out" }));
}

TEST(WatchLink, AReplyEndsTheWaitInsteadOfTheTimeOut)
{
    LinkRig rig;
    rig.link.set_delegate(&rig.delegate);
    rig.link.activate();
    rig.send("START", true);
    rig.loop.run_pending();
    rig.delegate.kept_reply(Record { { "ok", true } });
    // The second reply is not heard, and neither is the time-out after advance(10), so the first
    // reply ends the wait for good.
    rig.delegate.kept_reply(Record { { "ok", true } });
    rig.loop.run_pending();
    rig.loop.advance(10);
    EXPECT_EQ(rig.heard, (Calls { "delivered", "replied" }));
}

TEST(WatchLink, WithoutActivationOrADelegateNothingIsDelivered)
{
    LinkRig rig;
    rig.link.set_delegate(&rig.delegate);
    // Sent before activate(), this message fails for want of activation; the second fails because
    // no delegate is set.
    rig.send("START", true);
    rig.loop.run_pending();
    rig.link.activate();
    rig.link.set_delegate(nullptr);
    rig.send("START", true);
    rig.loop.run_pending();
    rig.loop.advance(10);
    EXPECT_TRUE(rig.delegate.calls.empty());
    EXPECT_EQ(rig.heard, (Calls { "not delivered: the watch session was never activated", "not delivered: nothing is listening to the watch: no prompter is open" }));
}

TEST(WatchLink, WorkLeftOnTheLoopIsDroppedWithTheLink)
{
    RunLoop loop;
    RecordingDelegate delegate;
    int heard = 0;
    {
        // Built with only the loop, so this link uses its default time-out; leaving the block
        // destroys it while its work is still queued.
        WatchLink link(loop);
        link.set_delegate(&delegate);
        link.activate();
        link.receive(Record { { "command", "START" } }, true, [&](WatchOutcome const&) { ++heard; });
        link.companion_connected();
    }
    loop.run_pending();
    loop.advance(10);
    // Nothing queued before the link died runs afterwards: not the delivery, the activation, the
    // outcome or the time-out.
    EXPECT_EQ(heard, 0);
    EXPECT_TRUE(delegate.calls.empty());
}
