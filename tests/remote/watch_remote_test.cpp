/*
 * Tests how watch messages drive the prompter on one device. The fixture opens a prompter in
 * SetUp. Each send clears the log, delivers a Record through the simulated watch and settles, so
 * new_lines returns only what that message caused. The commands tested are START, STOP, BACK TO
 * START and the speed steps; other keys, values or letter cases only log their arrival. Further
 * tests check that the watch delegate follows the latest prompter and is cleared once none
 * remains.
 */
#include "remote_fixture.h"

namespace cw::testing {
namespace {

class WatchRemote : public RemoteTest {
protected:
    void SetUp() override { studio = &prompter_device("Studio"); }

    // Clearing the log first ties the next new_lines to this message alone. wants_reply false
    // sends the message with no reply handler.
    void send(Record message, bool wants_reply = true)
    {
        studio->log().take_new_lines();
        studio->platform().watch->send_message(std::move(message), wants_reply);
        settle();
    }
    void send_command(std::string const& command) { send(Record { { "command", command } }); }
    std::vector<std::string> new_lines() { return studio->log().take_new_lines(); }
    scriptViewController& p() { return prompter(*studio); }

    SimDevice* studio { nullptr };
};

TEST_F(WatchRemote, StartStopAndBackToStart)
{
    send_command("START");
    EXPECT_EQ(new_lines(), (std::vector<std::string> { "Message received from watch!", "iPhone app: Received 'START' command from Watch app." }));
    loop.advance_frames(60);
    EXPECT_TRUE(p().run().engine().has_tick_source());
    EXPECT_GT(p().outlets().ScriptTextView->content_offset().y, 0);

    send_command("STOP");
    EXPECT_EQ(new_lines(), (std::vector<std::string> { "Message received from watch!", "iPhone app: Received 'STOP' command from Watch app." }));
    EXPECT_FALSE(p().run().engine().has_tick_source());
    EXPECT_FALSE(p().outlets().startButton->hidden);

    send_command("START");
    loop.advance_frames(30);
    send_command("BACK TO START");
    EXPECT_EQ(new_lines(), (std::vector<std::string> { "Message received from watch!", "iPhone app: Received 'BACK TO START' command from Watch app." }));
    loop.advance_frames(30);
    EXPECT_EQ(p().outlets().ScriptTextView->content_offset().y, 0);
    EXPECT_FALSE(p().run().engine().has_tick_source());
    EXPECT_FALSE(p().outlets().startButton->hidden);
    EXPECT_TRUE(p().outlets().stopButton->hidden);
    // The watch answers nothing.
    EXPECT_TRUE(studio->platform().watch->replies().empty());
}

// Each step moves the slider by 5 and clamps it to 0..100: 98 goes to 100, 100 stays at 100, and 3
// goes to 0. The field is set to "?" and the alpha to 0.4 beforehand, so the checks show that the
// handler applies the speed again each time. A speed step logs only the arrival line.
TEST_F(WatchRemote, SpeedStepsMoveTheSliderWithinItsRange)
{
    struct Case {
        float from;
        char const* command;
        float to;
        char const* field;
    };
    Case const cases[] = {
        { 50, "INCREASE", 55, "55" },
        { 98, "INCREASE", 100, "100" },
        { 100, "INCREASE", 100, "100" },
        { 50, "DECREASE", 45, "45" },
        { 3, "DECREASE", 0, "0" },
    };
    for (auto const& c : cases) {
        p().outlets().SpeedSlider->set_value(c.from);
        p().outlets().SpeedField->text = "?";
        p().outlets().sliderControlView->alpha = 0.4;
        send_command(c.command);
        EXPECT_EQ(new_lines(), std::vector<std::string> { "Message received from watch!" }) << c.command;
        EXPECT_EQ(p().outlets().SpeedSlider->value(), c.to) << c.from << " " << c.command;
        // Applied even when the slider could not move.
        EXPECT_EQ(speed_field(*studio), c.field);
        // The stored speed matches the slider value as a whole number.
        EXPECT_EQ(stored_speed_of(*studio), static_cast<std::int64_t>(c.to));
        EXPECT_EQ(p().outlets().sliderControlView->alpha, 1.0);
    }
}

TEST_F(WatchRemote, MessagesThatAreNoCommandOnlyLogTheirArrival)
{
    // Commands in lower or mixed case, a non-string value, an empty record and a wrong key.
    Record const messages[] = {
        { { "command", "start" } },
        { { "command", "Start" } },
        { { "command", std::int64_t { 1 } } },
        {},
        { { "other", "START" } },
    };
    for (auto const& message : messages) {
        send(message);
        EXPECT_EQ(new_lines(), std::vector<std::string> { "Message received from watch!" });
        EXPECT_FALSE(p().run().engine().has_tick_source());
        // Nothing is started, not even a delayed start.
        EXPECT_FALSE(p().run().engine().delayed_start_pending());
    }
}

// Without a reply handler the message logs nothing, not even its arrival, and the run does not
// start.
TEST_F(WatchRemote, AMessageSentWithoutAReplyHandlerDoesNotReachThePrompter)
{
    send(Record { { "command", "START" } }, false);
    EXPECT_TRUE(new_lines().empty());
    EXPECT_FALSE(p().outlets().startButton->hidden);
}

TEST_F(WatchRemote, SessionLifecycleLines)
{
    EXPECT_TRUE(logged(*studio, "activation completed"));
    new_lines();
    scriptViewControllerTestApi(p()).watch_receiver().sessionDidBecomeInactive();
    scriptViewControllerTestApi(p()).watch_receiver().sessionDidDeactivate();
    EXPECT_EQ(new_lines(), (std::vector<std::string> { "session did become inactive", "session did  deactivate" }));
}

// On a launched device with no prompter open, a watch START leaves no log line at all.
TEST_F(RemoteTest, BeforeAnyPrompterTheWatchIsIgnored)
{
    SimDeviceOptions o = options("Studio");
    devices.push_back(std::make_unique<SimDevice>(loop, o));
    auto& device = *devices.back();
    device.launch();
    device.log().take_new_lines();
    device.platform().watch->send_message(Record { { "command", "START" } }, true);
    settle();
    EXPECT_TRUE(device.log().take_new_lines().empty());
}

// Opening the script again puts a second prompter on top, and the watch delegate moves to its
// receiver. After popping to the root and settling so that the screens are released, no delegate
// remains.
TEST_F(RemoteTest, TheWatchDrivesOnlyTheLatestPrompterAndNoneOnceItIsGone)
{
    auto& studio = prompter_device("Studio");
    auto* first = &prompter(studio);
    std::string error;
    ASSERT_TRUE(open_script(studio, 0, error));
    auto* second = &prompter(studio);
    ASSERT_NE(first, second);
    EXPECT_EQ(studio.platform().watch->delegate(), &scriptViewControllerTestApi(*second).watch_receiver());

    studio.app().navigation()->pop_to_root(false);
    settle();
    EXPECT_EQ(studio.platform().watch->delegate(), nullptr);
}

}
}
