// The settings screen: what it shows, what it stores and when, and what it
// tells an open prompter.

#include "settings_fixture.h"

#include "library/product_info.h"
#include "platform/foundation/format.h"
#include "platform/services/url_opener.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/navigation_controller.h"

namespace cw::testing {
namespace {

using Settings = SettingsTest;

// Used as script 0, so every list has a value at index 0 that differs from script 1's and must
// survive a save of script 1.
ScriptSeed const other { .title = "Other", .text_size = 30, .scroll_normal = true, .background = { 0.2, 0.4, 0.6, 1 } };
// Differs from a new script in every setting, so each control can be checked against a non-default
// value at index 1.
ScriptSeed const styled {
    .title = "Styled",
    .text_size = 40,
    .scroll_normal = false,
    .background = { 1, 0.5, 0, 0.75 },
    .text_color = { 0, 0, 1, 1 },
    .mirror = true,
    .voice = true,
    .recording = true,
};

TEST_F(Settings, LoadShowsTheScriptAtTheEditingIndex)
{
    // hasHMirrorOn is a separate store key, not part of the script lists, so it is supplied as an
    // extra.
    launch({ other, styled }, 1, { { keys::hasHMirrorOn, true } });
    auto& settings = open_settings();

    EXPECT_EQ(api(settings).scriptIndex(), 1);
    EXPECT_EQ(api(settings).textStepper()->value(), 40);
    EXPECT_EQ(api(settings).label()->text, "40");
    // A stored scroll_normal of false is shown as segment 1.
    EXPECT_EQ(api(settings).scrollDirectionButton()->selected_segment(), 1) << "a stored false selects the reversed segment";
    EXPECT_EQ(api(settings).bgColorImg()->background, styled.background);
    EXPECT_EQ(api(settings).textbgColorImg()->background, styled.text_color);
    for (auto* swatch : { api(settings).bgColorImg(), api(settings).textbgColorImg() }) {
        EXPECT_EQ(swatch->border_width, 3);
        EXPECT_EQ(swatch->border_color, Color::black());
    }
    EXPECT_TRUE(api(settings).mirrorSwitch()->is_on());
    EXPECT_TRUE(api(settings).horimirrorSwitch()->is_on());
    EXPECT_TRUE(api(settings).magicSwitch()->is_on());
    EXPECT_TRUE(api(settings).videoSwitch()->is_on());
    EXPECT_TRUE(api(settings).videoMessageView()->hidden);
    EXPECT_EQ(api(settings).videoMessageView()->corner_radius, 8);
    EXPECT_TRUE(api(settings).videoMessageView()->clips_to_bounds);
    // No colour is pending until a picker chooses one, even though the swatches show the stored
    // colours.
    EXPECT_FALSE(api(settings).colorToSave());
    EXPECT_FALSE(api(settings).textcolorToSave());
    EXPECT_TRUE(logged("Is in Mirror Mode - button should be ON"));
    EXPECT_TRUE(logged("IS RECORDING"));

    // The screen's own view carries exactly one pan recognizer; tests below drive it to save and
    // close.
    auto& recognizers = settings.view().gesture_recognizers();
    ASSERT_EQ(recognizers.size(), 1u);
    EXPECT_EQ(recognizers[0]->type, GestureRecognizer::Type::Pan);

    auto& table = settings.table_view();
    ASSERT_EQ(table.number_of_sections(), 3);
    EXPECT_EQ(table.number_of_rows_in_section(0), 4);
    EXPECT_EQ(table.number_of_rows_in_section(1), 4);
    EXPECT_EQ(table.number_of_rows_in_section(2), 2);
    // Asking the data source for a section past the three that exist gives 0 rows, not a failure.
    EXPECT_EQ(settings.tableViewNumberOfRowsInSection(table, 3), 0);

    auto scroll = api(settings).myScrollView()->frame.size;
    // The links scroll view is made 200 points taller than its frame, so it can scroll.
    EXPECT_EQ(api(settings).myScrollView()->content_size, (Size { scroll.width, scroll.height + 200 }));
}

TEST_F(Settings, EveryAppearanceRepeatsTheHorizontalMirrorToThePrompter)
{
    struct Case {
        bool flag;
        char const* notification;
        char const* line;
    };
    Case const cases[] = {
        { true, notifications::HMirrorTurnedOnNotification, "Horizontal Mirror is ON" },
        { false, notifications::HMirrorTurnedOffNotification, "Horizontal Mirror is OFF" },
    };
    // Each case launches a fresh device, so heard starts empty and the first appearance posts
    // exactly one notification.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.line);
        launch({ ScriptSeed {} }, 0, { { keys::hasHMirrorOn, c.flag } });
        auto& settings = open_settings();
        EXPECT_EQ(heard->names, std::vector<std::string> { c.notification });
        EXPECT_EQ(api(settings).horimirrorSwitch()->is_on(), c.flag);
        EXPECT_TRUE(logged(c.line));

        // The flag may have changed behind the screen's back; the next
        // appearance follows the store.
        device->store().set_boolean(keys::hasHMirrorOn, !c.flag);
        // A second appearance reads the flag again, moves the switch to match, and posts the
        // matching notification, making two in total.
        settings.viewDidAppear(true);
        EXPECT_EQ(api(settings).horimirrorSwitch()->is_on(), !c.flag);
        EXPECT_EQ(heard->names.size(), 2u);
    }
}

// Checks that a close with no changes leaves every stored value equal and adds only the horizontal
// mirror list.
TEST_F(Settings, ClosingUntouchedStoresTheSameValuesAndTellsThePrompterOnce)
{
    launch({ other, styled }, 1);
    auto before = device->store().snapshot();
    auto& settings = open_settings();
    int from_screen = 0;
    // Observes with the settings screen as sender, so this counter counts only notifications the
    // screen itself posts.
    auto token = device->context().notifications.observe(notifications::TestNotification, static_cast<Screen*>(&settings), [&] { ++from_screen; });
    // Clears the notification from the screen's appearance, so only the close's notification is
    // counted.
    heard->names.clear();

    ASSERT_TRUE(device->tap("closeButton"));

    auto after = device->store().snapshot();
    // With two scripts and the flag unset, the close writes false at index 1 and fills index 0
    // with false.
    EXPECT_EQ(after.at(keys::isHorizontalMirrorModeArray), Value(List { false, false })) << "the one list a close adds";
    after.erase(keys::isHorizontalMirrorModeArray);
    EXPECT_EQ(after, before);
    EXPECT_EQ(heard->names, std::vector<std::string> { notifications::TestNotification });
    EXPECT_EQ(from_screen, 1);
    EXPECT_FALSE(logged("Modal Settings Dismissed")) << "only the pan's save says so";
    // The screen has gone; the navigation stack's top screen is on top again.
    EXPECT_EQ(device->top(), device->app().navigation()->top());
}

TEST_F(Settings, TheSegmentDecidesTheStoredScrollDirection)
{
    struct Case {
        bool stored;
        int segment;
        bool expected;
    };
    // Segment 0 always stores true and segment 1 always stores false, whatever was stored before.
    Case const cases[] = { { true, 1, false }, { false, 0, true }, { true, 0, true }, { false, 1, false } };
    for (auto const& c : cases) {
        SCOPED_TRACE(::testing::Message() << "segment " << c.segment);
        launch({ other, ScriptSeed { .scroll_normal = c.stored } }, 1);
        auto& settings = open_settings();
        api(settings).scrollDirectionButton()->user_select_segment(c.segment);
        // Selecting a segment changes nothing in the store until the screen saves.
        EXPECT_EQ(stored_at(keys::isScrollNormalArray, 1), Value(c.stored)) << "waits for a save";
        device->tap("closeButton");
        // Element 0 keeps the other script's true; only script 1's element takes the segment's
        // value.
        EXPECT_EQ(stored(keys::isScrollNormalArray), (List { true, c.expected }));
    }
}

TEST_F(Settings, TheTextSizeIsStoredAtOnceButThePrompterHearsOnlyAtASave)
{
    launch({ other, styled }, 1);
    auto& settings = open_settings();
    heard->names.clear();

    // One increment from the stored 40 gives 41. The label, the list element and the screen's row
    // all show it before any save.
    api(settings).textStepper()->user_increment();
    EXPECT_EQ(api(settings).label()->text, "41");
    EXPECT_EQ(stored(keys::textSizeArray), (List { 30.0, 41.0 }));
    EXPECT_EQ(api(settings).textSize(), 41);
    EXPECT_TRUE(logged("Pressed Value Changed"));

    // A swipe saves nothing more and posts nothing, yet the size written at the tap stays.
    swipe_away(settings);
    EXPECT_EQ(stored(keys::textSizeArray), (List { 30.0, 41.0 }));
    EXPECT_TRUE(heard->names.empty());
}

TEST_F(Settings, TheTextSizeStaysBetweenTenAndAHundred)
{
    struct Case {
        double stored;
        double typed;
        double expected;
    };
    // 150 is clamped to 100 and 3 to 10. 10.5 is kept unrounded. From 99.5, typing 100 stores
    // exactly 100.
    Case const cases[] = { { 56, 150, 100 }, { 56, 3, 10 }, { 12, 10.5, 10.5 }, { 99.5, 100, 100 } };
    for (auto const& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.typed);
        launch({ ScriptSeed { .text_size = c.stored } });
        auto& settings = open_settings();
        api(settings).textStepper()->user_set_value(c.typed);
        EXPECT_EQ(stored_at(keys::textSizeArray, 0), Value(c.expected));
        // The label shows the stored size with no decimals.
        EXPECT_EQ(api(settings).label()->text, format_double("%.0f", c.expected));
    }
}

TEST_F(Settings, TheVerticalMirrorIsStoredAtOnceAndTheScrollDirectionOnlyBySaving)
{
    launch({ other, ScriptSeed {} }, 1);
    auto& settings = open_settings();
    heard->names.clear();

    // The switch writes the mirror list at once. The three toggles end on, so the swipe must find
    // true stored.
    api(settings).mirrorSwitch()->user_toggle();
    api(settings).scrollDirectionButton()->user_select_segment(1);
    EXPECT_EQ(stored(keys::isMirrorModeArray), (List { false, true }));
    EXPECT_TRUE(logged("Pressed Toggle Mirror"));
    EXPECT_TRUE(logged("Mirror is turned on"));
    api(settings).mirrorSwitch()->user_toggle();
    EXPECT_TRUE(logged("Mirror is turned off"));
    api(settings).mirrorSwitch()->user_toggle();

    swipe_away(settings);
    EXPECT_EQ(stored(keys::isMirrorModeArray), (List { false, true }));
    // The segment chosen above never reaches the store, because a swipe does not save.
    EXPECT_EQ(stored(keys::isScrollNormalArray), (List { true, true })) << "a swipe saves nothing more";
    EXPECT_TRUE(heard->names.empty());
}

TEST_F(Settings, TheHorizontalMirrorIsOneFlagForEveryScript)
{
    launch({ other, styled }, 0);
    auto& first = open_settings();
    heard->names.clear();
    // Starts true, so the check below shows that the observer really saw false.
    bool stored_when_heard = true;
    // Records the stored flag at the moment the notification arrives, to test the order of post
    // and write.
    auto token = device->context().notifications.observe(notifications::HMirrorTurnedOnNotification, nullptr, [&] {
        stored_when_heard = device->store().boolean(keys::hasHMirrorOn);
    });

    api(first).horimirrorSwitch()->user_toggle();
    EXPECT_EQ(heard->names, std::vector<std::string> { notifications::HMirrorTurnedOnNotification });
    EXPECT_FALSE(stored_when_heard) << "the prompter hears before the flag is stored";
    EXPECT_TRUE(device->store().boolean(keys::hasHMirrorOn));
    EXPECT_TRUE(logged("Mirror is turned on"));
    // The switch writes only hasHMirrorOn; the per-script list is written only by a close.
    EXPECT_FALSE(device->store().object(keys::isHorizontalMirrorModeArray)) << "the switch alone never writes the list";
    swipe_away(first);

    // Points the editing index at script 1 before opening a second screen; the flag set from
    // script 0 still applies.
    device->store().set_integer(keys::currentlyEditingIndex, 1);
    heard->names.clear();
    auto& second = open_settings();
    EXPECT_TRUE(api(second).horimirrorSwitch()->is_on());
    EXPECT_EQ(heard->names, std::vector<std::string> { notifications::HMirrorTurnedOnNotification });

    // Turning the switch off posts the off notification and clears the one shared flag.
    api(second).horimirrorSwitch()->user_toggle();
    EXPECT_EQ(heard->names.back(), notifications::HMirrorTurnedOffNotification);
    EXPECT_FALSE(device->store().boolean(keys::hasHMirrorOn));
}

TEST_F(Settings, OnlyAPanThatEndsSavesAndCloses)
{
    struct Case {
        GestureState state;
        bool closes;
    };
    Case const cases[] = {
        { GestureState::Began, false },
        { GestureState::Changed, false },
        { GestureState::Cancelled, false },
        { GestureState::Failed, false },
        { GestureState::Ended, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        launch({ other, ScriptSeed {} }, 1);
        auto& settings = open_settings();
        heard->names.clear();
        api(settings).scrollDirectionButton()->user_select_segment(1);

        // Drives the recognizer straight to one state; settle then runs any dismissal work it
        // posted.
        settings.view().gesture_recognizers()[0]->update(c.state, { 200, 300 });
        device->settle();

        EXPECT_EQ(is_shown(settings), !c.closes);
        // Only the ending pan saves, so only then is segment 1 stored as false for script 1.
        EXPECT_EQ(stored(keys::isScrollNormalArray), (List { true, !c.closes }));
        EXPECT_EQ(heard->count(notifications::TestNotification), c.closes ? 1 : 0);
        EXPECT_EQ(logged("Modal Settings Dismissed"), c.closes);
        // Whether or not the pan ends, it never writes the horizontal mirror list that a close
        // button save writes.
        EXPECT_FALSE(device->store().object(keys::isHorizontalMirrorModeArray)) << "a pan's save leaves the list alone";
    }
}

TEST_F(Settings, SavingStoresEverythingBeforeThePrompterHears)
{
    launch({ other, ScriptSeed {} }, 1);
    auto& settings = open_settings();
    // Granting everything first lets the video and magic switches stay on rather than being turned
    // back by a permission prompt.
    permissions().grant_all();
    // A new script's size is 56, so one decrement gives the 55 expected below.
    api(settings).textStepper()->user_decrement();
    api(settings).scrollDirectionButton()->user_select_segment(1);
    api(settings).mirrorSwitch()->user_toggle();
    api(settings).magicSwitch()->user_toggle();
    api(settings).videoSwitch()->user_toggle();
    api(settings).horimirrorSwitch()->user_toggle();

    std::map<std::string, Value> seen;
    // Snapshots the store inside the observer, so the values checked are the ones present when the
    // prompter is told.
    auto token = device->context().notifications.observe(notifications::TestNotification, nullptr, [&] { seen = device->store().snapshot(); });
    device->tap("closeButton");

    auto expect = [&](char const* key, List value) { EXPECT_EQ(seen[key], Value(value)) << key; };
    expect(keys::textSizeArray, { 30.0, 55.0 });
    expect(keys::isScrollNormalArray, { true, false });
    expect(keys::isMirrorModeArray, { false, true });
    expect(keys::isHorizontalMirrorModeArray, { false, true });
    expect(keys::isMagicScrollingArray, { false, true });
    expect(keys::isRecordingVideoArray, { false, true });
}

// The list nothing reads: a close writes the script's element without
// moving or changing anyone else's, whatever shape the list has.
TEST_F(Settings, ClosingWritesTheHorizontalMirrorListWhateverItsShape)
{
    struct Case {
        char const* label;
        std::optional<List> stored;
        std::int64_t index;
        List expected;
    };
    Case const cases[] = {
        { "absent", std::nullopt, 2, { false, false, true } },
        { "empty", List {}, 0, { true } },
        { "shorter than the script index", List { true }, 2, { true, false, true } },
        { "long enough", List { false, false, false }, 1, { false, true, false } },
        { "longer than the library", List { true, true, true, true }, 2, { true, true, true, true } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        std::map<std::string, Value> extra { { keys::hasHMirrorOn, true } };
        if (c.stored)
            extra[keys::isHorizontalMirrorModeArray] = *c.stored;
        // The shared flag is on in every case, so the script's element is always written as true.
        launch({ ScriptSeed { .title = "A" }, ScriptSeed { .title = "B" }, ScriptSeed { .title = "C" } }, c.index, extra);
        open_settings();
        device->tap("closeButton");
        EXPECT_EQ(stored(keys::isHorizontalMirrorModeArray), c.expected);
    }
}

// A store whose lists do not hold one element per script (written by an
// older layout, or damaged) must not bring the screen down.
TEST_F(Settings, AScriptIndexOutsideTheListsIsHandledWithoutDamage)
{
    struct Case {
        char const* label;
        std::int64_t index;
        bool stores;
    };
    Case const cases[] = {
        { "negative", -1, false },
        { "past every list and title", 7, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        // Both scripts exist, but the editing index points at neither of them.
        launch({ other, styled }, c.index);
        auto before = device->store().snapshot();
        auto& settings = open_settings();
        // With no element at the index, the screen shows a new script's size and segment 0.
        EXPECT_EQ(api(settings).textStepper()->value(), 56) << "shows a new script's values";
        EXPECT_EQ(api(settings).scrollDirectionButton()->selected_segment(), 0);
        api(settings).textStepper()->user_increment();
        device->tap("closeButton");
        auto after = device->store().snapshot();
        // The increment and the close both leave the store exactly as it was; each skipped write
        // is logged instead.
        EXPECT_EQ(after, before);
        // The log line names the index and the list that was left unchanged, here the text size
        // list.
        EXPECT_TRUE(logged(format("No script at index %ld: %@ left unchanged", { c.index, std::string("textSizeArray") })));
    }

    // A settings list that ends before a script that exists is filled with
    // a new script's values up to it.
    launch({ other, styled }, 1, { { keys::textSizeArray, List { 30.0 } }, { keys::isMirrorModeArray, List {} } });
    auto& settings = open_settings();
    EXPECT_EQ(api(settings).textStepper()->value(), 56);
    api(settings).textStepper()->user_increment();
    api(settings).mirrorSwitch()->user_toggle();
    // Lists that are too short are first filled with new-script values up to index 1, then the
    // change is written there.
    EXPECT_EQ(stored(keys::textSizeArray), (List { 30.0, 57.0 }));
    EXPECT_EQ(stored(keys::isMirrorModeArray), (List { false, true }));
}

TEST_F(Settings, LinksOpenTheirPages)
{
    struct Case {
        char const* button;
        std::string url;
        char const* line;
    };
    std::string site = product::site_url;
    Case const cases[] = {
        { "permissionsButton", UrlOpener::application_settings_url, nullptr },
        { "privacyButton", site + "privacy.html", "privacy" },
        { "termsButton", site + "terms.html", "terms" },
    };
    launch();
    open_settings();
    auto& opened = device->platform().urls->opened();
    for (auto const& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(device->tap(c.button));
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened.back(), c.url);
        if (c.line) {
            EXPECT_TRUE(logged(c.line));
        }
    }
    // Three taps give exactly three opened URLs, none extra.
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_EQ(site, "https://cuewright.app/");
}

TEST_F(Settings, TheReviewRequestGoesToThePlatform)
{
    launch();
    open_settings();
    device->tap("reviewButton");
    // One tap makes exactly one request to the platform's prompt.
    EXPECT_EQ(device->platform().review_prompt->requests(), 1);
    EXPECT_TRUE(logged("Review Requested"));
}

TEST_F(Settings, SupportMailIsComposedAndClosesWhenSentOrCancelled)
{
    // Runs once with the mail sent and once with it cancelled; either way the composer closes.
    for (bool send : { true, false }) {
        SCOPED_TRACE(send ? "sent" : "cancelled");
        launch();
        auto& settings = open_settings();
        device->tap("supportButton");
        auto* composer = device->top_as<MailComposeScreen>();
        ASSERT_NE(composer, nullptr);
        EXPECT_EQ(composer->message(), (MailMessage { "Cuewright Support", "I need help with Cuewright", false, { "support@cuewright.app" } }));
        // The composer reports to the screen's links object, which is what closes it afterwards.
        EXPECT_EQ(composer->mailComposeDelegate(), static_cast<MailComposeDelegate*>(&api(settings).links()));
        EXPECT_TRUE(settings.last_presentation_animated());

        device->tap(send ? "sendButton" : "cancelButton");
        // After either button, settings is on top again; only sending records a mail.
        EXPECT_TRUE(is_shown(settings));
        EXPECT_EQ(device->platform().mail->sent().size(), send ? 1u : 0u);
    }
}

TEST_F(Settings, WithoutMailTheSupportAddressIsShownInstead)
{
    launch();
    auto& settings = open_settings();
    // Mail is turned off after opening, so the tap finds it unavailable and raises an alert
    // instead of a composer.
    device->platform().mail->set_can_send(false);
    device->tap("supportButton");
    auto* alert = device->alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alert_title(), "Cannot Send Mail");
    EXPECT_EQ(alert->message(), "Mail is not set up on this device. You can write to us at support@cuewright.app.");
    // Choosing Ok closes the alert and leaves the settings screen on top.
    EXPECT_TRUE(device->choose("Ok"));
    EXPECT_TRUE(is_shown(settings));
}

TEST_F(Settings, MoreSettingsOpensAnotherSettingsScreen)
{
    launch();
    auto& settings = open_settings();
    // The button presents a new NEWSET screen over this one, not the same instance again.
    device->tap("newSettingsButton");
    auto* another = device->top_as<SettingsTableViewController>();
    ASSERT_NE(another, nullptr);
    EXPECT_NE(another, &settings);
    EXPECT_EQ(another->storyboard_identifier, "NEWSET");
    EXPECT_EQ(settings.presented(), another);
}

TEST_F(Settings, TheVideoNoticeStaysHidden)
{
    launch();
    auto& settings = open_settings();
    // The notice is forced visible first, so the tap has to hide it.
    api(settings).videoMessageView()->hidden = false;
    device->tap("hideVideoMessageButton");
    EXPECT_TRUE(api(settings).videoMessageView()->hidden);
}

}
}
