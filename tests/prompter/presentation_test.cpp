// How the prompter shows a script: text, size, colours, direction and the
// two mirrors, across both kinds of refresh.

#include "prompter_fixture.h"

#include "library/notifications.h"
#include "platform/ui/view_stack.h"

namespace cw::testing {
namespace {

using Presentation = PrompterTest;

// Each case seeds one script, opens a new device on it, and checks the text view, the engine's
// direction flag and two log lines. Because every case opens its own device, nothing carries over
// between cases.
TEST_F(Presentation, ShowsTheStoredScriptWithItsSettings)
{
    // The transform field is the view transform that the seed's mirror flag should produce. The
    // two line fields are log lines that the opening refresh must have written.
    struct Case {
        char const* what;
        ScriptSeed seed;
        AffineTransform transform;
        char const* mirror_line;
        char const* direction_line;
    };
    // In the mirrored case, mirror=true expects scale(1, -1), a vertical flip, while scrolling
    // stays normal. The reversed case only clears scroll_normal, which shows in
    // ScrollDirectionIsUp and the second log line. The last case checks that colours with alpha
    // below 1 come back unchanged.
    Case const cases[] = {
        { "start values", {}, AffineTransform::identity(), "ISN'T MIRROR!", "Scrolling is normal" },
        { "mirrored", { .mirror = true }, AffineTransform::scale(1, -1), "IS MIRROR!", "Scrolling is normal" },
        { "reversed, size 40, yellow on blue",
            { .text_size = 40, .scroll_normal = false, .background = Color::blue_color(), .text_color = Color::yellow() },
            AffineTransform::identity(), "ISN'T MIRROR!", "Scrolling is reversed" },
        { "translucent colours keep alpha",
            { .background = { 0.1, 0.2, 0.3, 0.25 }, .text_color = { 0.9, 0.8, 0.7, 0.5 } },
            AffineTransform::identity(), "ISN'T MIRROR!", "Scrolling is normal" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // The seed is copied so each case can carry its own text, which the view must then show
        // verbatim.
        ScriptSeed seed = c.seed;
        seed.text = "The text of " + std::string(c.what);
        auto& prompter = open(seed);
        auto const& text = *prompter.outlets().ScriptTextView;
        EXPECT_EQ(text.text(), seed.text);
        EXPECT_EQ(text.font_size(), seed.text_size);
        EXPECT_EQ(text.background, seed.background);
        EXPECT_EQ(text.text_color, seed.text_color);
        EXPECT_EQ(text.transform, c.transform);
        // ScrollDirectionIsUp follows scroll_normal: true for normal scrolling, false for
        // reversed.
        EXPECT_EQ(prompter.run().engine().ScrollDirectionIsUp, seed.scroll_normal);
        EXPECT_TRUE(logged(c.mirror_line));
        EXPECT_TRUE(logged(c.direction_line));
    }
}

TEST_F(Presentation, ShowsTheTextItWasOpenedWithUntilTheFirstRefresh)
{
    // open() only sets up the device here. A second controller is then built straight from the
    // same context, so the test can watch each stage of its own loading.
    open();
    auto& context = device->context();
    // currentlyEditingText and the stored list get different strings, so the test can tell which
    // source the view shows at each stage.
    context.defaults.set(keys::currentlyEditingText, "Handed over");
    context.defaults.set(keys::scriptTextArray, List { "Stored" });
    scriptViewController fresh(context);
    // Loading the view shows the handed-over currentlyEditingText. Only the refresh in
    // viewDidAppear replaces it with the stored entry at index 0.
    fresh.view();
    EXPECT_EQ(fresh.outlets().ScriptTextView->text(), "Handed over");
    fresh.viewDidAppear(false);
    EXPECT_EQ(fresh.outlets().ScriptTextView->text(), "Stored");
}

TEST_F(Presentation, AppearanceMovesTheTextBehindEveryOtherControl)
{
    auto& prompter = open();
    auto& root = prompter.view();
    // The text view is raised to the top first, so the check afterwards proves that appearance
    // itself sends it behind the other controls, to the front of the subview list.
    bring_subview_to_front(*prompter.outlets().ScriptTextView);
    prompter.viewDidAppear(false);
    EXPECT_EQ(root.subviews().front().get(), prompter.outlets().ScriptTextView);
}

TEST_F(Presentation, RefreshLogsItsDiagnostics)
{
    // Two scripts are seeded and the second, whose scroll_normal is false, is opened. The expected
    // lines are exactly what the opening refresh writes for that setup.
    open({ { .title = "A" }, { .title = "B", .scroll_normal = false } }, 1);
    for (auto const* line : { "Is Scroll Normal (1, 0)", "Array count = 2", "Script Index = 1" })
        EXPECT_TRUE(logged(line)) << line;
    // TestNotification triggers the settings refresh. The lines it logs are matched exactly as the
    // code spells them.
    post(notifications::TestNotification);
    EXPECT_TRUE(logged("Notification Received"));
    EXPECT_TRUE(logged("Script Indext = 1"));
}

TEST_F(Presentation, SavedSettingsReloadTheWholePresentation)
{
    auto& prompter = open();
    auto& store = device->store();
    // The store is rewritten after opening, so only the refresh triggered by the notification can
    // bring these values in. Each list needs just one entry because the prompter shows index 0.
    store.set(keys::scriptTextArray, List { "Rewritten" });
    store.set(keys::textSizeArray, List { 72.0 });
    store.set(keys::isMirrorModeArray, List { true });
    // Colours sit in the store as archived bytes, so they go through archive_color.
    store.set(keys::colorDataArray, List { archive_color(Color::white()) });
    post(notifications::TestNotification);
    EXPECT_EQ(prompter.outlets().ScriptTextView->text(), "Rewritten");
    EXPECT_EQ(prompter.outlets().ScriptTextView->font_size(), 72.0);
    // The stored mirror flag true gives the vertical flip scale(1, -1), as it does at opening.
    EXPECT_EQ(prompter.outlets().ScriptTextView->transform, AffineTransform::scale(1, -1));
    EXPECT_EQ(prompter.outlets().ScriptTextView->background, Color::white());
}

TEST_F(Presentation, AColourThatCannotBeReadLeavesTheViewsOwn)
{
    auto store_options = SimDeviceOptions {};
    // Two kinds of unreadable colour: bytes that do not decode, and a string where bytes are
    // expected. Both replace the seeded colour lists.
    store_options.store[keys::colorDataArray] = List { Bytes { "not a colour" } };
    store_options.store[keys::textColorDataArray] = List { "a string, not bytes" };
    auto& prompter = open(ScriptSeed {}, store_options);
    // Neither colour is applied: the view keeps its own state, no background at all and black
    // text.
    EXPECT_FALSE(prompter.outlets().ScriptTextView->background.has_value());
    EXPECT_EQ(prompter.outlets().ScriptTextView->text_color, Color::black());
}

TEST_F(Presentation, RecordingNoticeUsesTheFlagOfTheScriptRefreshedBefore)
{
    // Script 0 records and script 1 does not. The canVideo store flag is what the notice is
    // decided from.
    auto& recorder = open({ { .title = "Filmed", .recording = true }, { .title = "Plain" } }, 0);
    EXPECT_TRUE(recorder.outlets().videoMessageView->hidden) << "nothing had recorded before the first opening";
    // Opening script 0 leaves canVideo true, and the next opening reads it.
    EXPECT_TRUE(device->store().boolean(keys::canVideo));

    // The screen is popped without animation and script 1 is opened on the same device, so
    // canVideo still holds script 0's value when the new screen decides on its notice.
    navigation().pop(false);
    auto& plain = reopen(1);
    EXPECT_FALSE(plain.outlets().videoMessageView->hidden) << "the stale flag is read before it is rewritten";
    EXPECT_FALSE(device->store().boolean(keys::canVideo));
    // This refresh reads the now-false canVideo and hides the notice.
    post(notifications::TestNotification);
    EXPECT_TRUE(plain.outlets().videoMessageView->hidden);
}

// The mirrors. Each assignment replaces the transform in effect; the
// horizontal mirror comes one main-queue turn after its notification.
enum class Event { MirrorOn, MirrorOff, SettingsSaved, Appearance };

// Each case opens a new prompter, with the vertical mirror set from `vertical`, and replays its
// events. It settles the device after each event so a queued horizontal flip lands, then checks
// the final transform and isReversed.
TEST_F(Presentation, MirrorsAcrossNotificationsAndRefreshes)
{
    auto const identity = AffineTransform::identity();
    auto const flipped_left_right = AffineTransform::scale(-1, 1);
    auto const upside_down = AffineTransform::scale(1, -1);
    struct Case {
        char const* what;
        bool vertical;
        std::vector<Event> events;
        AffineTransform expected;
        bool reversed;
    };
    // In "vertical replaces horizontal on save", MirrorOn first gives scale(-1, 1). Then
    // SettingsSaved reapplies the stored vertical mirror, scale(1, -1), while isReversed stays
    // true. In the Appearance case, viewDidAppear resets the transform to identity but leaves
    // isReversed set.
    Case const cases[] = {
        { "opening ignores the global flag", false, {}, identity, false },
        { "horizontal on", false, { Event::MirrorOn }, flipped_left_right, true },
        { "horizontal off again", false, { Event::MirrorOn, Event::MirrorOff }, identity, false },
        { "saved settings keep the horizontal flip", false, { Event::MirrorOn, Event::SettingsSaved }, flipped_left_right, true },
        { "appearance removes it but stays reversed", false, { Event::MirrorOn, Event::Appearance }, identity, true },
        { "vertical replaces horizontal on save", true, { Event::MirrorOn, Event::SettingsSaved }, upside_down, true },
        { "horizontal replaces vertical again", true, { Event::MirrorOn, Event::SettingsSaved, Event::MirrorOn }, flipped_left_right, true },
        { "off straightens even a vertical mirror", true, { Event::MirrorOff }, identity, false },
        { "vertical comes back at the next save", true, { Event::MirrorOff, Event::SettingsSaved }, upside_down, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto& prompter = open(ScriptSeed { .mirror = c.vertical });
        for (auto event : c.events) {
            switch (event) {
            case Event::MirrorOn: post(notifications::HMirrorTurnedOnNotification); break;
            case Event::MirrorOff: post(notifications::HMirrorTurnedOffNotification); break;
            case Event::SettingsSaved: post(notifications::TestNotification); break;
            case Event::Appearance: prompter.viewDidAppear(true); break;
            }
            // Settling runs the main-queue turn that carries the horizontal flip, so each event is
            // complete before the next one.
            device->settle();
        }
        EXPECT_EQ(prompter.outlets().ScriptTextView->transform, c.expected);
        EXPECT_EQ(prompter.presentation().isReversed(), c.reversed);
    }
}

TEST_F(Presentation, HorizontalMirrorWaitsOneTurnButItsRemovalDoesNot)
{
    auto& prompter = open();
    // The flag and the log line change at once, but the transform stays identity until the queued
    // turn runs.
    post(notifications::HMirrorTurnedOnNotification);
    EXPECT_TRUE(prompter.presentation().isReversed());
    EXPECT_TRUE(logged("Reverse Script Called"));
    EXPECT_EQ(prompter.outlets().ScriptTextView->transform, AffineTransform::identity());
    // run_pending runs exactly that queued turn, and the flip appears.
    loop.run_pending();
    EXPECT_EQ(prompter.outlets().ScriptTextView->transform, AffineTransform::scale(-1, 1));

    // Removal applies within the post itself: no pending turn is needed before the identity check.
    post(notifications::HMirrorTurnedOffNotification);
    EXPECT_TRUE(logged("Unreverse Script Called"));
    EXPECT_EQ(prompter.outlets().ScriptTextView->transform, AffineTransform::identity());
}

TEST_F(Presentation, AMirrorQueuedForAClosedScreenIsDropped)
{
    open();
    // The flip is queued, then the screen is closed before the turn runs. Settling must run that
    // turn without a fatal failure.
    post(notifications::HMirrorTurnedOnNotification);
    navigation().pop(false);
    EXPECT_NO_FATAL_FAILURE(device->settle());
    // After the pop, the screen named ViewController is on top again.
    EXPECT_EQ(device->top()->class_name(), std::string("ViewController"));
}

// A store whose lists do not reach the script index: the screen shows what
// it has and says what was missing.
TEST_F(Presentation, AScriptIndexOutsideTheListsShowsWhatItCan)
{
    SimDeviceOptions damaged;
    // The store holds two scripts, but textSizeArray reaches only index 0 and colorDataArray holds
    // nothing. The seeded text and mirror lists do reach index 1.
    damaged.store[keys::textSizeArray] = List { 30.0 };
    damaged.store[keys::colorDataArray] = List {};
    auto& prompter = open({ { .title = "A", .text = "first" }, { .title = "B", .text = "second", .text_size = 40, .background = Color::red_color(), .mirror = true } }, 1, damaged);
    EXPECT_EQ(prompter.outlets().ScriptTextView->text(), "second");
    // The size falls back to 56.0 rather than the seeded 40 or the 30.0 at index 0.
    EXPECT_EQ(prompter.outlets().ScriptTextView->font_size(), 56.0) << "a new script's size stands in";
    // The background falls back to black instead of the seeded red.
    EXPECT_EQ(prompter.outlets().ScriptTextView->background, Color::black());
    EXPECT_EQ(prompter.outlets().ScriptTextView->transform, AffineTransform::scale(1, -1)) << "what is stored still applies";
    EXPECT_TRUE(logged("Script index 1 is outside textSizeArray, colorDataArray; using a new script's settings for them"));

    // Index 7 and index -1 both lie outside the two stored texts. Each refresh keeps "second" on
    // screen, logs the index and the count 2, and leaves the fallback size 56.0.
    for (std::int64_t index : { 7, -1 }) {
        device->store().set_integer(keys::currentlyEditingIndex, index);
        post(notifications::TestNotification);
        EXPECT_EQ(prompter.outlets().ScriptTextView->text(), "second") << index;
        EXPECT_TRUE(logged("Script index " + std::to_string(index) + " is outside the 2 stored script texts; keeping the text on screen"));
        EXPECT_EQ(prompter.outlets().ScriptTextView->font_size(), 56.0);
    }
}

}
}
