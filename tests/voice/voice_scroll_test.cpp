// Voice scrolling on the prompter, with the simulated microphone playing
// scripted levels: the text moves only while a sample is above -25 dBFS.

#include "tests/prompter/prompter_fixture.h"

#include "library/notifications.h"

#include <limits>

namespace cw::testing {
namespace {

// A quiet NaN stands for a meter reading that is not a number. The cases below expect it to stop
// the text just as a quiet sample does.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
// This is the level timer's period; stepping the loop by it reaches exactly the next sample.
constexpr double interval = VoiceScroll::sampling_interval_seconds;

class VoiceScrolling : public PrompterTest {
protected:
    // Voice and the long text are forced whatever the seed says, so there is always room to
    // scroll.
    scriptViewController& open_voiced(ScriptSeed seed = {})
    {
        seed.voice = true;
        seed.text = long_text();
        return open(seed);
    }

    sim::SimAudio& microphone() { return *device->platform().audio; }
    scriptViewController& prompter() { return *top_prompter(*device); }
    // The engine's tick source is what moves the text, so its presence is read as "the text is
    // moving".
    bool ticking() { return prompter().run().engine().has_tick_source(); }
    double offset() { return prompter().outlets().ScriptTextView->content_offset().y; }
    void start() { ASSERT_TRUE(device->tap("startButton")); }
    void stop() { ASSERT_TRUE(device->tap("stopButton")); }
    // Up to and including the next sample.
    void next_sample() { loop.advance(interval); }
    int lines(std::string const& text)
    {
        auto all = device->log().lines();
        return static_cast<int>(std::count(all.begin(), all.end(), text));
    }
};

constexpr char detected[] = "Voice detected, starting scroll";
constexpr char not_detected[] = "Voice not detected, stopping scroll";

TEST_F(VoiceScrolling, EachSampleSwitchesTheTextOnOrOffByTheThreshold)
{
    struct Case {
        char const* name;
        std::vector<float> levels;
        // After each sample: whether the text is moving.
        std::vector<bool> moving;
        int started;
        int stopped;
    };
    // started and stopped count transitions, not samples: three loud samples log one start.
    // nextafter(-25, 0) is the next float toward zero, the smallest level strictly above the
    // threshold.
    Case const cases[] = {
        { "-24 dB scrolls and keeps scrolling", { -24, -24, -24 }, { true, true, true }, 1, 0 },
        { "-25 dB exactly never scrolls", { -25, -25, -25 }, { false, false, false }, 0, 0 },
        { "the smallest step above -25 scrolls", { std::nextafter(-25.0f, 0.0f) }, { true }, 1, 0 },
        { "-25 dB after speech stops the text", { -10, -25 }, { true, false }, 1, 1 },
        { "a reading that is not a number stops the text", { -10, nan, -10 }, { true, false, true }, 2, 1 },
        { "not a number from the start never scrolls", { nan, nan }, { false, false }, 0, 0 },
        { "digital silence", { -160, -160 }, { false, false }, 0, 0 },
        { "full scale", { 0 }, { true }, 1, 0 },
        { "one quiet sample halts, one loud one restarts", { -10, -40, -10, -40, -40 }, { true, false, true, false, false }, 2, 2 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens the prompter again before scripting its levels and starting.
        open_voiced();
        microphone().script_levels(c.levels);
        start();
        EXPECT_FALSE(ticking()) << "the first sample decides, a tenth of a second after the start";
        for (size_t i = 0; i < c.levels.size(); ++i) {
            next_sample();
            EXPECT_EQ(ticking(), c.moving[i]) << "after sample " << i;
            // The tick source and ScrollIsRunning must agree after every sample.
            EXPECT_EQ(prompter().run().engine().ScrollIsRunning, c.moving[i]) << "after sample " << i;
        }
        EXPECT_EQ(lines(detected), c.started);
        EXPECT_EQ(lines(not_detected), c.stopped);
    }
}

TEST_F(VoiceScrolling, TheTextMovesAtTheEngineSpeedOnlyWhileLoud)
{
    open_voiced();
    // Four loud samples are followed by four quiet ones.
    microphone().script_levels({ -20, -20, -20, -20, -30, -30, -30, -30 });
    start();
    next_sample();
    double moving_from = offset();
    // These 0.3 s cover samples two to four, all loud, so the text moves throughout.
    loop.advance(0.3);
    // 50 moves the text 0.5 points a refresh: 18 refreshes in 0.3 s.
    EXPECT_NEAR(offset() - moving_from, 9.0, 0.5 + 1e-9);
    // The fifth sample, at -30, is the first quiet one and halts the text.
    next_sample();
    EXPECT_FALSE(ticking());
    double halted_at = offset();
    // Further quiet samples keep the offset exactly where it halted.
    loop.advance(0.5);
    EXPECT_EQ(offset(), halted_at);
}

TEST_F(VoiceScrolling, StartingListensWithTheRecorderAsTheScreenSetsItUp)
{
    auto& screen = open_voiced();
    // Setting alpha beforehand lets the test show that starting leaves the slider container
    // untouched.
    screen.outlets().sliderControlView->alpha = 0.7;
    start();
    EXPECT_TRUE(screen.outlets().startButton->hidden);
    EXPECT_FALSE(screen.outlets().stopButton->hidden);
    EXPECT_EQ(screen.outlets().sliderControlView->alpha, 0.7) << "voice runs leave the slider container alone";
    EXPECT_EQ(microphone().session().category(), AudioCategory::PlayAndRecord);
    EXPECT_TRUE(microphone().session().active());
    EXPECT_TRUE(microphone().listening());
    auto* recorder = screen.run().voice().recorder();
    ASSERT_TRUE(recorder);
    EXPECT_TRUE(recorder->metering_enabled());
    // Checks the settings the recorder is built with: mono at 44.1 kHz and encoder quality 127.
    auto settings = VoiceScroll::recorder_settings();
    EXPECT_EQ(static_cast<std::uint32_t>(settings.format), 0x616c6163u) << "'alac'";
    EXPECT_EQ(settings.sample_rate, 44100.0);
    EXPECT_EQ(settings.channels, 1);
    EXPECT_EQ(settings.encoder_quality, 127);
}

TEST_F(VoiceScrolling, StopEndsListeningAndKeepsTheRecorderForTheNextStart)
{
    auto& screen = open_voiced();
    microphone().set_level(-10);
    start();
    next_sample();
    ASSERT_TRUE(ticking());
    // The recorder is kept to show the next start reuses it.
    auto* recorder = screen.run().voice().recorder();

    stop();
    EXPECT_FALSE(ticking());
    EXPECT_FALSE(screen.run().engine().ScrollIsRunning);
    EXPECT_FALSE(screen.run().voice().has_level_timer());
    EXPECT_FALSE(recorder->is_recording());
    EXPECT_FALSE(microphone().session().active());
    // With the level timer gone the meter is no longer read, so the count must not change over the
    // next second.
    int updates = microphone().meter_updates();
    loop.advance(1.0);
    EXPECT_EQ(microphone().meter_updates(), updates) << "no sampling after a stop";

    start();
    next_sample();
    EXPECT_TRUE(ticking()) << "sampling resumes";
    EXPECT_EQ(screen.run().voice().recorder(), recorder);
    // One recorder across two starts, while the session was activated once per start.
    EXPECT_EQ(microphone().recorders_made(), 1);
    EXPECT_EQ(microphone().session().activations(), 2);
}

TEST_F(VoiceScrolling, ARepeatedStartKeepsOneLevelTimer)
{
    auto& screen = open_voiced();
    microphone().set_level(-10);
    start();
    // The second start arrives halfway through an interval. Ten updates in 1.05 s show a single
    // timer; a second one would add its own samples.
    loop.advance(0.05);
    screen.startScript(); // a remote's start, with the start button hidden
    loop.advance(1.0);
    EXPECT_EQ(microphone().meter_updates(), 10) << "one sample a tenth of a second";
    EXPECT_EQ(lines(detected), 1);
    // A stop issued by the screen itself also freezes the meter count and ends listening.
    screen.stopScript();
    loop.advance(1.0);
    EXPECT_EQ(microphone().meter_updates(), 10);
    EXPECT_FALSE(microphone().listening());
}

TEST_F(VoiceScrolling, StopEndsListeningEvenIfTheVoiceSettingWasSwitchedOffMeanwhile)
{
    auto& screen = open_voiced();
    microphone().set_level(-10);
    start();
    next_sample();
    ASSERT_TRUE(ticking());

    // The tablet's settings screen saves without stopping the run.
    device->store().set(keys::isMagicScrollingArray, List { false });
    post(notifications::TestNotification);
    ASSERT_FALSE(screen.presentation().settings().flag(keys::isMagicScrollingArray));

    // The stop must still end listening and the session although the setting now reads off.
    stop();
    EXPECT_FALSE(ticking());
    EXPECT_FALSE(screen.run().voice().has_level_timer());
    EXPECT_FALSE(microphone().listening());
    EXPECT_FALSE(microphone().session().active());
    EXPECT_FALSE(screen.run().engine().ScrollIsRunning);
}

TEST_F(VoiceScrolling, LeavingTheScreenKeepsListeningUntilTheRunStops)
{
    // A weak token lets the test see the screen freed without keeping it alive.
    auto alive = open_voiced().weak_token();
    microphone().set_level(-10);
    start();
    next_sample();
    // Popping leaves the root ViewController on top while the run keeps sampling.
    navigation().pop(true);
    loop.advance(1.0);
    EXPECT_EQ(device->top()->class_name(), std::string("ViewController"));
    EXPECT_TRUE(microphone().listening());
    EXPECT_GT(microphone().meter_updates(), 1);
    // A STOP from the watch ends the run. settle lets the loop finish, after which the screen is
    // gone and the microphone released.
    device->platform().watch->send_message(Record { { "command", "STOP" } }, true);
    device->settle();
    EXPECT_TRUE(alive.expired());
    EXPECT_FALSE(microphone().listening());
    EXPECT_FALSE(microphone().session().active());
}

TEST_F(VoiceScrolling, SamplingPausesWhileTheTextIsDragged)
{
    open_voiced();
    microphone().script_levels({ -10, -40 });
    start();
    next_sample();
    ASSERT_TRUE(ticking());

    // While tracking, as during a drag, the level timer does not fire, so the quiet -40 sample
    // waits.
    loop.begin_tracking();
    loop.advance(1.0);
    EXPECT_EQ(microphone().meter_updates(), 1) << "no samples during the drag";
    EXPECT_TRUE(ticking()) << "the quiet sample has not been taken yet";
    loop.end_tracking();
    // After tracking ends, the overdue sample runs once, not once per missed interval, so the
    // count reaches only 2.
    loop.run_pending();
    loop.advance(0.0);
    EXPECT_EQ(microphone().meter_updates(), 2) << "a sample that fell due during the drag comes once";
    EXPECT_FALSE(ticking());
}

TEST_F(VoiceScrolling, AtTheEndOfTheTextEachLoudSampleEndsTheRunAgain)
{
    auto& screen = open_voiced();
    auto& text = *screen.outlets().ScriptTextView;
    // The largest offset is content height minus frame height, so the text starts already at its
    // end.
    double end = text.content_size().height - text.frame.size.height;
    text.set_content_offset({ 0, end });
    microphone().set_level(-10);
    start();
    // Each loud sample starts the run again and the first refresh finds no room and ends it, so
    // detected grows by one a sample.
    for (int i = 0; i < 3; ++i) {
        next_sample();
        EXPECT_EQ(lines(detected), i + 1);
        loop.advance_frames(1);
        EXPECT_FALSE(ticking()) << "the first step ends the run";
        EXPECT_FALSE(screen.run().engine().ScrollIsRunning);
        EXPECT_EQ(text.content_offset().y, end);
    }
    EXPECT_EQ(lines(detected), 3);
    EXPECT_EQ(lines(not_detected), 0) << "the engine ended those runs, not a quiet sample";
}

TEST_F(VoiceScrolling, AMicrophoneThatCannotBeUsedLeavesTheTextStillWithOneLogLine)
{
    struct Case {
        char const* name;
        bool refuse_recorders;
        char const* reason;
    };
    Case const cases[] = {
        { "no recorder can be made", true, "no sound input device" },
        { "the input is refused", false, "the device is busy" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        open_voiced();
        // A full-scale level would scroll if the microphone worked, so stillness shows the failure
        // stopped it.
        microphone().set_level(0);
        if (c.refuse_recorders)
            microphone().refuse_recorders(c.reason);
        else
            microphone().refuse_input(c.reason);
        start();
        loop.advance(1.0);
        EXPECT_FALSE(ticking());
        EXPECT_EQ(offset(), 0.0);
        // Exactly one line is logged despite ten sample intervals passing.
        EXPECT_EQ(lines(std::string("Voice scrolling cannot use the microphone: ") + c.reason), 1);
        EXPECT_EQ(lines(detected), 0);
        stop();
        // Stopping after a failed start leaves no level timer behind.
        EXPECT_FALSE(prompter().run().voice().has_level_timer());
    }
}

TEST_F(VoiceScrolling, ARefusedMicrophoneCannotListenHoweverLoudTheRoom)
{
    open_voiced();
    // With record permission denied, no level, however loud, may start the text.
    device->platform().permissions->set_record_permission(RecordPermission::Denied);
    microphone().set_level(-10);
    start();
    loop.advance(1.0);
    EXPECT_FALSE(ticking());
    EXPECT_EQ(offset(), 0.0);
    EXPECT_EQ(lines("Voice scrolling cannot use the microphone: access to the microphone was refused"), 1);
    EXPECT_EQ(lines(detected), 0);
    stop();
}

TEST_F(VoiceScrolling, ARecorderThatCouldNotBeMadeIsTriedAgainAtTheNextStart)
{
    auto& screen = open_voiced();
    microphone().set_level(-10);
    microphone().refuse_recorders("no sound input device");
    start();
    stop();
    // A failed attempt keeps no recorder, and recorders_made reaching 1 below shows only the
    // second start made one.
    EXPECT_FALSE(screen.run().voice().recorder());
    microphone().refuse_recorders("");
    start();
    next_sample();
    EXPECT_TRUE(ticking());
    EXPECT_EQ(microphone().recorders_made(), 1);
}

TEST_F(VoiceScrolling, ARunWithoutVoiceNeverTouchesTheMicrophone)
{
    // The seed leaves voice off.
    open(ScriptSeed { .text = long_text() });
    start();
    loop.advance(1.0);
    stop();
    EXPECT_EQ(microphone().recorders_made(), 0);
    // Without voice, the run never sets a session category, never activates the session and makes
    // no recorder.
    EXPECT_FALSE(microphone().session().category());
    EXPECT_EQ(microphone().session().activations(), 0);
}

}
}
