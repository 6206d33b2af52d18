// Runs of the prompter: start, the steps, the end of the text, stop, back
// to start and speed changes, driven as a user (buttons, slider, drags) or
// as a remote (the screen's operations).

#include "prompter_fixture.h"

#include "platform/ui/slider.h"
#include "platform/ui/text_field.h"

namespace cw::testing {
namespace {

// The helpers always look up the top prompter on the device instead of holding a reference, so
// they stay valid after a reopen.
class Scrolling : public PrompterTest {
protected:
    scriptViewController& open_long(ScriptSeed seed = {})
    {
        // Two hundred lines are far taller than the view, so a run does not reach the end during a
        // test unless the test drags near it.
        seed.text = long_text();
        return open(seed);
    }

    double offset() { return top_prompter(*device)->outlets().ScriptTextView->content_offset().y; }
    // The furthest offset is the content height minus the view height. Normal runs end there.
    double limit()
    {
        auto& text = *top_prompter(*device)->outlets().ScriptTextView;
        return text.content_size().height - text.frame.size.height;
    }
    // Ticking means the engine holds a per-refresh tick source. Before the delayed start it has
    // none.
    bool ticking() { return top_prompter(*device)->run().engine().has_tick_source(); }
    void start() { ASSERT_TRUE(device->tap("startButton")); }
    void stop() { ASSERT_TRUE(device->tap("stopButton")); }
    // Past the delayed start, so that every later refresh is one step.
    void start_and_settle_in()
    {
        start();
        // Waiting out the delay guarantees a tick source, so from here each refresh is exactly one
        // step.
        loop.advance(ScrollEngine::delayed_start_seconds);
        ASSERT_TRUE(ticking());
    }
    void slide(float value) { top_prompter(*device)->outlets().SpeedSlider->user_set_value(value); }
    // A user's drag of the text to `y`.
    void drag_text_to(double y)
    {
        // Bracketing the offset change with tracking makes it count as a user's drag rather than a
        // change made by code.
        loop.begin_tracking();
        top_prompter(*device)->outlets().ScriptTextView->set_content_offset({ 0, y });
        loop.end_tracking();
    }
};

TEST_F(Scrolling, AFreshScreenRunsAtTheSpeedItsSliderShows)
{
    auto& prompter = open_long();
    // A fresh screen shows 50 in both the field and the slider, and the slider range covers 0 to
    // 100.
    EXPECT_EQ(prompter.outlets().SpeedField->text, "50");
    EXPECT_EQ(prompter.outlets().SpeedSlider->value(), 50.0f);
    EXPECT_LE(prompter.outlets().SpeedSlider->minimum_value, 0.0f);
    EXPECT_GE(prompter.outlets().SpeedSlider->maximum_value, 100.0f);
    EXPECT_FALSE(prompter.outlets().startButton->hidden);
    EXPECT_TRUE(prompter.outlets().stopButton->hidden);
}

TEST_F(Scrolling, StartTakesOneStepAtOnceThenTicksEveryRefresh)
{
    auto& prompter = open_long();
    start();
    // At speed 50 the step is 50/100 = 0.5, and the tap takes one step before any delay.
    EXPECT_EQ(offset(), 0.5) << "the first step comes with the tap";
    EXPECT_FALSE(ticking());
    EXPECT_TRUE(prompter.outlets().startButton->hidden);
    EXPECT_FALSE(prompter.outlets().stopButton->hidden);
    EXPECT_EQ(prompter.outlets().sliderControlView->alpha, 0.4);

    // At 0.029 seconds the delay is not yet up. One more millisecond makes 0.03 seconds, and the
    // tick source appears.
    loop.advance(0.029);
    EXPECT_FALSE(ticking());
    loop.advance(0.001);
    EXPECT_TRUE(ticking());

    double before = offset();
    loop.advance_frames(120);
    // 120 refreshes of 0.5 points each give 60.
    EXPECT_EQ(offset() - before, 60.0) << "speed 50 moves 0.5 points a refresh";
    EXPECT_EQ(prompter.outlets().ScriptTextView->content_offset().x, 0.0);
}

TEST_F(Scrolling, TheStepIsWorkedOutInSinglePrecision)
{
    auto& prompter = open_long();
    prompter.handleReceivedSliderValue(33);
    start();
    // 33.0f/100.0f widened to double differs from the double 0.33, which shows the step is
    // computed as a float.
    EXPECT_EQ(offset(), static_cast<double>(33.0f / 100.0f));
    EXPECT_NE(offset(), 0.33);
}

TEST_F(Scrolling, TicksPauseWhileTheUserDragsTheText)
{
    open_long();
    start_and_settle_in();
    double before = offset();
    // During the drag, 30 refreshes pass without a step. Afterwards, 10 refreshes move 10 × 0.5 =
    // 5 points.
    loop.begin_tracking();
    loop.advance_frames(30);
    EXPECT_EQ(offset(), before);
    loop.end_tracking();
    loop.advance_frames(10);
    EXPECT_EQ(offset(), before + 5);
}

TEST_F(Scrolling, TheRunEndsByItselfAtTheEndOfTheText)
{
    auto& prompter = open_long();
    // Starting one point short of the end, the tap step leaves 0.5, and the first tick lands
    // exactly on the limit and ends the run.
    drag_text_to(limit() - 1);
    start_and_settle_in();
    loop.advance_frames(10);
    EXPECT_FALSE(ticking());
    EXPECT_EQ(offset(), limit()) << "0.5-point steps land on the end exactly and stop there";
    EXPECT_FALSE(prompter.run().engine().ScrollIsRunning);
    EXPECT_FALSE(prompter.outlets().stopButton->hidden) << "reaching the end changes no control";
    EXPECT_TRUE(prompter.outlets().startButton->hidden);
    EXPECT_EQ(prompter.outlets().sliderControlView->alpha, 0.4);

    // Only the stop tap brings the buttons back to their idle state.
    stop();
    EXPECT_FALSE(prompter.outlets().startButton->hidden);
    EXPECT_TRUE(prompter.outlets().stopButton->hidden);
}

TEST_F(Scrolling, TheLastStepMayOvershootByLessThanAStep)
{
    auto& prompter = open_long();
    // With a step of 0.33f from one point short of the end: the tap step and two ticks leave about
    // 0.01, so the next tick passes the limit by about 0.32, less than one step.
    prompter.handleReceivedSliderValue(33);
    double step = static_cast<double>(0.33f);
    drag_text_to(limit() - 1);
    start_and_settle_in();
    loop.advance_frames(10);
    EXPECT_FALSE(ticking());
    EXPECT_GE(offset(), limit());
    EXPECT_LT(offset(), limit() + step);
}

TEST_F(Scrolling, ARunAtItsLimitEndsAtTheFirstStep)
{
    struct Case {
        char const* what;
        std::string text;
        bool normal;
        bool drag_to_end;
        double drag_to;
    };
    // The run cannot move in any of these cases: text that fits the view, a run already at the
    // limit, or a reverse run at or above the top. The tap's step is not taken, and the offset
    // stays where it is.
    Case const cases[] = {
        { "text shorter than the view", "Short.", true, false, 0 },
        { "already at the end", long_text(), true, true, 0 },
        { "reverse from the top", long_text(), false, false, 0 },
        { "reverse above the top", long_text(), false, false, -3 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto& prompter = open(ScriptSeed { .text = c.text, .scroll_normal = c.normal });
        // drag_to_end selects the current limit; otherwise the drag goes to drag_to, which is 0 or
        // -3.
        drag_text_to(c.drag_to_end ? limit() : c.drag_to);
        double before = offset();
        start();
        EXPECT_EQ(offset(), before);
        EXPECT_FALSE(ticking());
        // The delayed start still brings the tick source, whose first step
        // ends the run again.
        loop.advance_frames(5);
        EXPECT_FALSE(ticking());
        EXPECT_EQ(offset(), before);
        EXPECT_FALSE(prompter.outlets().stopButton->hidden);
    }
}

TEST_F(Scrolling, ReverseScrollingMovesDownTowardsTheTop)
{
    open_long({ .scroll_normal = false });
    drag_text_to(10);
    start_and_settle_in();
    loop.advance_frames(4);
    // From 10, the tap step gives 9.5, and four ticks of 0.5 bring it to 7.5, that is 10 - 2.5.
    EXPECT_EQ(offset(), 10 - 2.5);
    loop.advance_frames(30);
    // Thirty more refreshes would move 15 points, more than the 7.5 left. The run ends at or just
    // below zero, by less than one step.
    EXPECT_FALSE(ticking());
    EXPECT_LE(offset(), 0.0);
    EXPECT_GT(offset(), -0.5);
}

TEST_F(Scrolling, SpeedZeroTicksWithoutMoving)
{
    // "0", an empty field and non-numeric text all act as speed zero. Ticks keep coming, but
    // neither the tap nor any tick moves the text.
    for (char const* speed : { "0", "", "fast" }) {
        SCOPED_TRACE(speed);
        auto& prompter = open_long();
        prompter.outlets().SpeedField->text = speed;
        start_and_settle_in();
        loop.advance_frames(60);
        EXPECT_TRUE(ticking());
        EXPECT_EQ(offset(), 0.0);
    }
}

TEST_F(Scrolling, ASpeedChangeAppliesFromTheNextStep)
{
    auto& prompter = open_long();
    start_and_settle_in();
    double before = offset();
    loop.advance_frames(10);
    // The slider moved by the user raises the slider panel's alpha to 1.0 while running.
    slide(100);
    EXPECT_EQ(prompter.outlets().sliderControlView->alpha, 1.0);
    loop.advance_frames(10);
    // Ten steps at 0.5 give 5, then ten steps at speed 100 (1.0 each) give 10. The new speed
    // applies without a restart.
    EXPECT_EQ(offset() - before, 5.0 + 10.0);
    prompter.handleReceivedSliderValue(25);
    loop.advance_frames(10);
    // The remote speed 25 adds ten steps of 0.25, which is 2.5.
    EXPECT_EQ(offset() - before, 5.0 + 10.0 + 2.5);
    EXPECT_TRUE(ticking()) << "the run was never restarted";
}

TEST_F(Scrolling, SpeedChangesShowTheRoundedSpeedAndStoreTheTruncatedOne)
{
    struct Case {
        double value;
        bool from_slider;
        char const* field;
        std::int64_t stored;
    };
    // The field rounds ties to the even neighbour: 10.5 shows "10", 11.5 shows "12" and -2.5 shows
    // "-2". The store truncates towards zero: 10.7 is stored as 10 and -2.5 as -2.
    Case const cases[] = {
        { 10.5, true, "10", 10 },
        { 11.5, true, "12", 11 },
        { 10.7, true, "11", 10 },
        { 0, true, "0", 0 },
        { 100, true, "100", 100 },
        { 37.6, false, "38", 37 },
        { -2.5, false, "-2", -2 },
    };
    auto& prompter = open_long();
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value);
        if (c.from_slider)
            slide(static_cast<float>(c.value));
        else
            prompter.handleReceivedSliderValue(c.value);
        EXPECT_EQ(prompter.outlets().SpeedField->text, c.field);
        EXPECT_EQ(device->store().object("Script-0-scriptSpeed"), Value(c.stored));
    }
    EXPECT_EQ(prompter.outlets().SpeedSlider->value(), 100.0f) << "a remote's speed leaves the slider alone";
}

TEST_F(Scrolling, RemoteSpeedsOutsideAnyRangeStayHarmless)
{
    auto& prompter = open_long();
    for (double speed : { 1e300, -1e300, std::nan("") }) {
        SCOPED_TRACE(speed);
        prompter.handleReceivedSliderValue(speed);
        auto stored = device->store().integer("Script-0-scriptSpeed");
        // The stored integer saturates: 1e300 becomes INT64_MAX, -1e300 becomes INT64_MIN, and NaN
        // becomes 0.
        EXPECT_EQ(stored, std::isnan(speed) ? 0 : speed > 0 ? INT64_MAX : INT64_MIN);
    }
    start_and_settle_in();
    loop.advance_frames(3);
    EXPECT_EQ(offset(), 0.0) << "a speed field reading \"nan\" holds no number";
}

TEST_F(Scrolling, CodeThatMovesTheSliderChangesNoSpeed)
{
    auto& prompter = open_long();
    // set_value from code takes no user path, so the field stays "50" and no speed key is written.
    prompter.outlets().SpeedSlider->set_value(80);
    EXPECT_EQ(prompter.outlets().SpeedField->text, "50");
    EXPECT_FALSE(device->store().object("Script-0-scriptSpeed"));
}

TEST_F(Scrolling, TheSpeedKeyFollowsCurrentlyViewing)
{
    open_long();
    // The speed key is built from CurrentlyViewing when the speed changes, so setting 3 after
    // opening makes the slider write Script-3-scriptSpeed.
    device->store().set_integer(keys::CurrentlyViewing, 3);
    slide(42);
    EXPECT_EQ(device->store().integer("Script-3-scriptSpeed"), 42);
}

TEST_F(Scrolling, StopEndsTheRunAndShowsTheNavigationBar)
{
    auto& prompter = open_long();
    // The navigation bar is hidden first, so the stop's showing it can be observed.
    navigation().navigation_bar_hidden = true;
    start_and_settle_in();
    stop();
    EXPECT_FALSE(ticking());
    EXPECT_FALSE(navigation().navigation_bar_hidden);
    EXPECT_FALSE(prompter.outlets().startButton->hidden);
    EXPECT_TRUE(prompter.outlets().stopButton->hidden);
    EXPECT_EQ(prompter.outlets().sliderControlView->alpha, 0.4) << "stop changes no opacity";
    double stopped_at = offset();
    loop.advance_frames(30);
    EXPECT_EQ(offset(), stopped_at);
}

TEST_F(Scrolling, AStopBeforeTheDelayedStartCancelsIt)
{
    open_long();
    start();
    loop.advance(0.01);
    stop();
    loop.advance(1);
    EXPECT_FALSE(ticking());
    // The stop comes at 0.01 seconds, before the 0.03 delay ends. The tick source never appears,
    // and only the tap's 0.5 step remains.
    EXPECT_EQ(offset(), 0.5);
}

TEST_F(Scrolling, ARepeatedStartKeepsOneTickSource)
{
    auto& prompter = open_long();
    start_and_settle_in();
    // Two more starts, one during a run and one before its delay ends, must still leave a single
    // tick source: 60 refreshes move 60 × 0.5 = 30.
    prompter.startScript();
    loop.advance(0.01);
    prompter.startScript();
    loop.advance(ScrollEngine::delayed_start_seconds);
    double before = offset();
    loop.advance_frames(60);
    EXPECT_EQ(offset() - before, 30.0) << "one step a refresh, not two";
    prompter.stopScript();
    loop.advance_frames(10);
    EXPECT_FALSE(ticking());
}

TEST_F(Scrolling, BackToStartDuringARun)
{
    auto& prompter = open_long();
    start_and_settle_in();
    loop.advance(2);
    ASSERT_GT(offset(), 0.0);
    prompter.backToStart();
    EXPECT_EQ(prompter.outlets().ScriptTextView->content_offset(), (Point { 0, 0 }));
    // back_to_start jumps to the top without animation, ends the run and restores the buttons. A
    // second later the offset is still zero.
    EXPECT_FALSE(prompter.outlets().ScriptTextView->last_offset_change_animated());
    EXPECT_FALSE(ticking());
    EXPECT_FALSE(prompter.outlets().startButton->hidden);
    EXPECT_TRUE(prompter.outlets().stopButton->hidden);
    loop.advance(1);
    EXPECT_EQ(offset(), 0.0);
}

TEST_F(Scrolling, RecordingAndVoiceRunsDressTheScreenAsTheirSettingsSay)
{
    auto& filmed = open_long({ .recording = true });
    // A recording run dims the text to 0.5 and logs the preview. Its stop logs the end of the
    // take.
    start();
    EXPECT_EQ(filmed.outlets().ScriptTextView->alpha, 0.5);
    EXPECT_TRUE(logged("Display the preview layer"));
    stop();
    EXPECT_TRUE(logged("STOP RECORDING"));
    EXPECT_EQ(filmed.outlets().ScriptTextView->alpha, 1.0) << "the finished take lifts the dimming";

    auto& voiced = open_long({ .voice = true });
    // A voice run swaps the buttons but leaves the panel's alpha as it was, the 0.7 set here. It
    // gets no tick source and takes no step even on the tap.
    voiced.outlets().sliderControlView->alpha = 0.7;
    start();
    EXPECT_EQ(voiced.outlets().ScriptTextView->alpha, 1.0);
    EXPECT_TRUE(voiced.outlets().startButton->hidden);
    EXPECT_FALSE(voiced.outlets().stopButton->hidden);
    EXPECT_EQ(voiced.outlets().sliderControlView->alpha, 0.7);
    loop.advance(1);
    EXPECT_FALSE(ticking()) << "voice decides when the text moves";
    EXPECT_EQ(offset(), 0.0);
    stop();
    EXPECT_FALSE(voiced.run().engine().ScrollIsRunning);
}

TEST_F(Scrolling, LeavingTheScreenLetsItsRunGoOnUntilItStops)
{
    auto& prompter = open_long();
    // The weak token expires when the screen is released, so it shows how long the run keeps the
    // screen.
    auto alive = prompter.weak_token();
    start_and_settle_in();
    // After an animated pop and a settle, the home screen is on top, yet the running screen is
    // still alive and scrolling.
    navigation().pop(true);
    device->settle();
    EXPECT_EQ(device->top()->class_name(), std::string("ViewController"));
    double left_at = prompter.outlets().ScriptTextView->content_offset().y;
    loop.advance(1);
    ASSERT_FALSE(alive.expired()) << "the run keeps the screen";
    EXPECT_GT(prompter.outlets().ScriptTextView->content_offset().y, left_at) << "the text goes on scrolling";
    EXPECT_TRUE(prompter.run().engine().has_tick_source());

    // The watch still reaches the most recently loaded prompter; its stop
    // ends the run, and the screen goes at the end of that turn.
    device->platform().watch->send_message(Record { { "command", "STOP" } }, true);
    // Settling finishes the turn in which the watch's stop ended the run. By then the screen is
    // released and no screens are held.
    device->settle();
    EXPECT_TRUE(logged("iPhone app: Received 'STOP' command from Watch app."));
    EXPECT_TRUE(alive.expired());
    EXPECT_TRUE(device->context().held_screens().empty());
}

TEST_F(Scrolling, ScreensLeftWithoutARunAreReleased)
{
    open_long();
    std::vector<std::weak_ptr<void>> opened;
    for (int i = 0; i < 5; ++i) {
        // The first pass uses the screen open_long opened; later passes reopen script 0. Each is
        // popped without ever starting a run.
        auto& prompter = i == 0 ? *top_prompter(*device) : reopen(0);
        opened.push_back(prompter.weak_token());
        navigation().pop(true);
        device->settle();
    }
    for (auto const& alive : opened)
        EXPECT_TRUE(alive.expired());
    EXPECT_TRUE(device->context().held_screens().empty());
}

}
}
