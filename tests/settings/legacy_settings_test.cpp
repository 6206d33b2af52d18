// The older settings screen: where it differs from the settings screen.

#include "settings_fixture.h"

#include "settings/ColorPickerController.h"
#include "settings/color_sliders.h"

namespace cw::testing {
namespace {

using LegacySettings = SettingsTest;

// Script 0 differs only in text size, so a save into slot 1 can be told apart from slot 0.
ScriptSeed const other { .title = "Other", .text_size = 30 };
// Each field is off its default, so every control the older screen fills can be checked;
// scroll_normal false shows as segment 1.
ScriptSeed const styled { .title = "Styled", .text_size = 40, .scroll_normal = false, .background = { 1, 0.5, 0, 0.75 }, .mirror = true };

TEST_F(LegacySettings, OpeningNeverTouchesTheHorizontalMirror)
{
    // Arguments are the scripts, the selected index and extra store values; the horizontal mirror
    // flag starts on.
    launch({ other, styled }, 1, { { keys::hasHMirrorOn, true } });
    auto& legacy = open_legacy();
    // A second appearance, called directly, must still post nothing.
    legacy.viewDidAppear(true);
    EXPECT_TRUE(heard->names.empty());
    EXPECT_EQ(legacy.view().find("horimirrorSwitch"), nullptr);
    EXPECT_TRUE(legacy.view().gesture_recognizers().empty()) << "no pan to close";

    EXPECT_EQ(api(legacy).textStepper()->value(), 40);
    EXPECT_EQ(api(legacy).label()->text, "40");
    EXPECT_EQ(api(legacy).scrollDirectionButton()->selected_segment(), 1);
    EXPECT_EQ(api(legacy).bgColorImg()->background, styled.background);
    // The older screen gives the background swatch a border 3 wide.
    EXPECT_EQ(api(legacy).bgColorImg()->border_width, 3);
    EXPECT_TRUE(api(legacy).mirrorSwitch()->is_on());
    EXPECT_TRUE(api(legacy).videoMessageView()->hidden);

    device->tap("closeButton");
    // The close posts only the test notification and writes no horizontal mirror array; the stored
    // flag stays on.
    EXPECT_EQ(heard->names, std::vector<std::string> { notifications::TestNotification });
    EXPECT_FALSE(device->store().object(keys::isHorizontalMirrorModeArray));
    EXPECT_TRUE(device->store().boolean(keys::hasHMirrorOn));
}

TEST_F(LegacySettings, TheTextSizeIsStoredOnlyByClosing)
{
    // Each pass relaunches, so the closed and swiped runs start from the same store.
    for (bool close : { true, false }) {
        SCOPED_TRACE(close ? "closed" : "swiped away");
        launch({ other, styled }, 1);
        auto& legacy = open_legacy();
        api(legacy).textStepper()->user_increment();
        api(legacy).scrollDirectionButton()->user_select_segment(0);
        // The label follows the stepper at once, 40 plus one step is 41, while the stored sizes
        // stay unchanged.
        EXPECT_EQ(api(legacy).label()->text, "41");
        EXPECT_EQ(stored(keys::textSizeArray), (List { 30.0, 40.0 }));
        EXPECT_FALSE(logged("Pressed Value Changed"));

        if (close)
            device->tap("closeButton");
        else
            swipe_away(legacy);
        EXPECT_EQ(stored(keys::textSizeArray), (List { 30.0, close ? 41.0 : 40.0 }));
        // Segment 0 means normal scrolling, stored only by a close; a swipe keeps styled's false.
        EXPECT_EQ(stored(keys::isScrollNormalArray), (List { true, close }));
        EXPECT_EQ(heard->count(notifications::TestNotification), close ? 1 : 0);
        // Either way the screen is gone and home is on top.
        EXPECT_EQ(device->top(), device->app().home());
    }
}

TEST_F(LegacySettings, TheVerticalMirrorIsStoredAtOnceWithoutComment)
{
    launch({ other, styled }, 1);
    auto& legacy = open_legacy();
    // Styled starts mirrored, so the toggle turns it off and slot 1 holds false straight away,
    // with no close, and nothing is logged.
    api(legacy).mirrorSwitch()->user_toggle();
    EXPECT_EQ(stored(keys::isMirrorModeArray), (List { false, false }));
    EXPECT_FALSE(logged("Pressed Toggle Mirror"));
    EXPECT_FALSE(logged("Mirror is turned off"));
}

TEST_F(LegacySettings, ColoursComeFromThePickerBuiltIn)
{
    launch({ other, styled }, 1);
    auto& legacy = open_legacy();

    device->tap("textcolorButton");
    auto* picker = device->top_as<ColorPickerController>();
    ASSERT_NE(picker, nullptr);
    // The older screen presents the built-in picker over its context and makes its row the
    // delegate.
    EXPECT_EQ(picker->modal_presentation_style, ModalPresentationStyle::OverCurrentContext);
    EXPECT_EQ(picker->delegate, static_cast<ColorPickerDelegate*>(&api(legacy).row));
    EXPECT_TRUE(legacy.last_presentation_animated());
    EXPECT_FALSE(api(legacy).isSelectingBGColor());
    // Cancel returns with no text colour to save and the text swatch still at the default white.
    device->tap("cancelButton");
    EXPECT_TRUE(is_shown(legacy));
    EXPECT_FALSE(api(legacy).textcolorToSave());
    EXPECT_EQ(api(legacy).textbgColorImg()->background, Color::white());

    device->tap("colorButton");
    picker = device->top_as<ColorPickerController>();
    ASSERT_NE(picker, nullptr);
    // Hue 0.5 is cyan, so the colour OK sends has green 1.
    picker->sliderColor->user_set_value(0.5f);
    device->tap("okButton");
    EXPECT_TRUE(is_shown(legacy));
    EXPECT_EQ(api(legacy).bgColorImg()->background, api(legacy).colorToSave());
    ASSERT_TRUE(api(legacy).colorToSave());
    EXPECT_NEAR(api(legacy).colorToSave()->green, 1, 1e-6);
    // Every log line is searched, so no wording of a "Selected" message can slip through.
    for (auto const& line : device->log().lines())
        EXPECT_EQ(line.find("Selected"), std::string::npos) << "the older screen does not log the choice: " << line;

    device->tap("closeButton");
    // The close archives the chosen colour into slot 1, the selected script.
    EXPECT_EQ(stored_at(keys::colorDataArray, 1), Value(archive_color(*api(legacy).colorToSave())));
}

TEST_F(LegacySettings, TheHueSliderTintsTheButtonBesideIt)
{
    launch();
    auto& legacy = open_legacy();
    auto* hue = legacy.view().find_as<ColorSlider>("hueSlider");
    ASSERT_NE(hue, nullptr);
    // Hue 2/3 is blue; the button beside the slider takes exactly the slider's colour.
    hue->user_set_value(2.0f / 3);
    ASSERT_TRUE(api(legacy).btn()->background);
    EXPECT_EQ(*api(legacy).btn()->background, hue->color());
    EXPECT_NEAR(api(legacy).btn()->background->blue, 1, 1e-6);
}

TEST_F(LegacySettings, ARefusalTurnsMagicScrollingOff)
{
    launch();
    auto& legacy = open_legacy();
    // The microphone is refused before the toggle, so turning magic scrolling on must fail at
    // once.
    permissions().set_record_permission(RecordPermission::Denied);
    api(legacy).magicSwitch()->user_toggle();
    EXPECT_FALSE(api(legacy).magicSwitch()->is_on());
    // The refusal turns the switch back off and stores false, then shows the permissions alert.
    EXPECT_EQ(stored(keys::isMagicScrollingArray), (List { false }));
    ASSERT_NE(device->alert(), nullptr);
    EXPECT_EQ(device->alert()->alert_title(), "Please Check Permissions");
}

TEST_F(LegacySettings, MoreSettingsOpensTheSettingsScreenOverIt)
{
    // The horizontal mirror flag is on, so the settings screen opened on top announces the mirror
    // as on when it appears.
    launch({ ScriptSeed {} }, 0, { { keys::hasHMirrorOn, true } });
    auto& legacy = open_legacy();
    device->tap("newSettingsButton");
    EXPECT_NE(device->top_as<SettingsTableViewController>(), nullptr);
    // The new screen is presented by the older one, which stays underneath.
    EXPECT_EQ(legacy.presented(), device->top());
    EXPECT_EQ(heard->names, std::vector<std::string> { notifications::HMirrorTurnedOnNotification });
}

}
}
