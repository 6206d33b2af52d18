// Choosing colours: the platform picker on the settings screen, the picker
// built into Cuewright, its sliders' drawing and the colour arithmetic.

#include "settings_fixture.h"

#include "platform/ui/color_picker_screen.h"
#include "settings/ColorPickerController.h"
#include "settings/color_math.h"
#include "settings/color_sliders.h"

#include <cmath>

namespace cw::testing {
namespace {

using Colours = SettingsTest;

// Channels are red, green, blue and alpha, in that order, as the logged line "Selected BG color 1
// 0.5 0 1" for this value shows.
Color const orange { 1, 0.5, 0, 1 };
// A quarter alpha checks that the picker, the log and the archive all keep transparency rather
// than only opaque colours.
Color const see_through_blue { 0, 0, 1, 0.25 };

TEST_F(Colours, ThePlatformPickerStartsFromTheSwatchAndItsColourWaitsForASave)
{
    // The seeded background is a colour no default matches, so the picker's starting colour can
    // only have come from the swatch.
    launch({ ScriptSeed { .background = { 0.2, 0.4, 0.6, 1 } } });
    auto& settings = open_settings();
    // Notifications from opening the screen are cleared, so the list checked after the picker
    // closes holds only what returning posts.
    heard->names.clear();

    device->tap("colorButton");
    auto* picker = device->top_as<ColorPickerScreen>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->selected_color, (Color { 0.2, 0.4, 0.6, 1 }));
    EXPECT_EQ(picker->modal_presentation_style, ModalPresentationStyle::FullScreen);
    // The delegate is the screen's row object, not the screen itself, so choices go through the
    // row.
    EXPECT_EQ(picker->delegate, static_cast<ColorPickerScreenDelegate*>(&api(settings).row));
    EXPECT_TRUE(settings.last_presentation_animated());
    EXPECT_TRUE(api(settings).isSelectingBGColor());
    EXPECT_TRUE(logged("Selecting BG color"));

    // Yellow is chosen and then replaced by orange, so only the last choice before the picker
    // closes should count.
    picker->user_select_color(Color::yellow());
    EXPECT_FALSE(api(settings).colorToSave()) << "intermediate choices are not followed";
    picker->user_select_color(orange);
    device->tap("closeButton");

    EXPECT_TRUE(is_shown(settings));
    // The swatch and colorToSave change at once, but the store still holds the seeded colour until
    // the settings screen itself closes.
    EXPECT_EQ(api(settings).bgColorImg()->background, orange);
    EXPECT_EQ(api(settings).colorToSave(), orange);
    EXPECT_FALSE(api(settings).textcolorToSave());
    EXPECT_TRUE(logged("Selected BG color 1 0.5 0 1"));
    // Closing the full-screen picker makes the settings screen appear again, and that appearance
    // posts the horizontal-mirror-off notice.
    EXPECT_EQ(heard->names, std::vector<std::string> { notifications::HMirrorTurnedOffNotification }) << "coming back is a new appearance";
    EXPECT_EQ(stored_at(keys::colorDataArray, 0), Value(archive_color({ 0.2, 0.4, 0.6, 1 })));

    // The second close shuts the settings screen and saves; the text colour was never picked, so
    // the default white is written.
    device->tap("closeButton");
    EXPECT_EQ(stored_at(keys::colorDataArray, 0), Value(archive_color(orange)));
    EXPECT_EQ(stored_at(keys::textColorDataArray, 0), Value(archive_color(Color::white())));
}

TEST_F(Colours, ClosingThePickerUnmovedStillChoosesTheColourItStartedWith)
{
    // Only the text colour is seeded, so the picker opened from the text button should start from
    // see-through blue.
    launch({ ScriptSeed { .text_color = see_through_blue } });
    auto& settings = open_settings();
    device->tap("textcolorButton");
    EXPECT_FALSE(api(settings).isSelectingBGColor());
    EXPECT_TRUE(logged("Selecting Text color"));
    // Closing with no selection at all still reports the starting colour as chosen and logs it.
    device->tap("closeButton");
    EXPECT_EQ(api(settings).textcolorToSave(), see_through_blue);
    EXPECT_TRUE(logged("Selected Text color 0 0 1 0.25"));
    device->tap("closeButton");
    EXPECT_EQ(stored_at(keys::textColorDataArray, 0), Value(archive_color(see_through_blue)));
}

TEST_F(Colours, BothColoursOfOneVisitAreStoredByOneSave)
{
    // Two scripts with index 1 selected, so the save should touch slot 1 and leave slot 0 at its
    // defaults, black and white.
    launch({ ScriptSeed {}, ScriptSeed { .title = "Two" } }, 1);
    auto& settings = open_settings();
    for (auto [button, colour] : { std::pair { "colorButton", orange }, std::pair { "textcolorButton", see_through_blue } }) {
        device->tap(button);
        device->top_as<ColorPickerScreen>()->user_select_color(colour);
        device->tap("closeButton");
    }
    // Ending the screen's first gesture recognizer saves the way a close does; one save must carry
    // both colours picked on this visit.
    settings.view().gesture_recognizers()[0]->update(GestureState::Ended, {});
    // settle lets the dismissal and its save run before the store is read.
    device->settle();
    EXPECT_EQ(stored(keys::colorDataArray), (List { archive_color(Color::black()), archive_color(orange) }));
    EXPECT_EQ(stored(keys::textColorDataArray), (List { archive_color(Color::white()), archive_color(see_through_blue) }));
}

TEST_F(Colours, AColourChosenAndThenSwipedAwayIsLost)
{
    launch();
    auto& settings = open_settings();
    device->tap("colorButton");
    device->top_as<ColorPickerScreen>()->user_select_color(orange);
    device->tap("closeButton");
    // A swipe closes without saving, so the default black in slot 0 survives the pick.
    swipe_away(settings);
    EXPECT_EQ(stored_at(keys::colorDataArray, 0), Value(archive_color(Color::black())));
}

// The picker built into Cuewright, opened on its own with a test as its
// delegate.
class CustomPicker : public SettingsTest
    , public ColorPickerDelegate {
protected:
    // Each test gets a fresh app with the picker already on top and the fixture as its delegate.
    void SetUp() override
    {
        launch();
        auto screen = std::make_unique<ColorPickerController>(device->context());
        // A raw pointer is kept before the unique_ptr moves into present, which then owns the
        // picker.
        picker = screen.get();
        picker->delegate = this;
        device->top()->present(std::move(screen), true);
    }

    // Picks are recorded in order, so a test can count how many reached the delegate and compare
    // each one.
    void colorPickerControllerDidPickColor(ColorPickerController&, Color colour) override { picked.push_back(colour); }
    void colorPickerControllerDidCancel(ColorPickerController&) override { ++cancelled; }

    // A button with no background reads as a default Color, so the result always has one entry per
    // button, in button order.
    std::vector<Color> preset_colours() const
    {
        std::vector<Color> colours;
        for (auto* button : picker->buttons)
            colours.push_back(button->background.value_or(Color {}));
        return colours;
    }

    ColorPickerController* picker { nullptr };
    std::vector<Color> picked;
    int cancelled { 0 };
};

// Each channel is compared within 1e-6, because the hue arithmetic works in floating point and 1/3
// or 2/3 are not exact.
void expect_near(Color actual, Color expected)
{
    EXPECT_NEAR(actual.red, expected.red, 1e-6);
    EXPECT_NEAR(actual.green, expected.green, 1e-6);
    EXPECT_NEAR(actual.blue, expected.blue, 1e-6);
    EXPECT_NEAR(actual.alpha, expected.alpha, 1e-6);
}

TEST_F(CustomPicker, NeitherASwipeNorEscTakesItAway)
{
    // OverCurrentContext is set first, so the refusal is shown for a sheet-like presentation too.
    picker->modal_presentation_style = ModalPresentationStyle::OverCurrentContext;
    EXPECT_FALSE(device->swipe_away_sheet());
    EXPECT_FALSE(device->press_key("Escape"));
    device->settle();
    EXPECT_EQ(device->top(), picker);
    EXPECT_EQ(cancelled, 0);
    picker->btnCancelClicked();
    EXPECT_EQ(cancelled, 1) << "its own button still reaches the delegate";
}

// The hue slider starts at 0 (red) and the alpha slider at 0 (opaque); button 0 gets the pale tint
// of saturation 0.1, which is {1, 0.9, 0.9} at hue 0, and the rest full red.
TEST_F(CustomPicker, ShowingTintsThePresetsOpaqueInTheHueSliderHue)
{
    ASSERT_GE(picker->buttons.size(), 2u);
    EXPECT_EQ(picker->sliderColor->superview()->corner_radius, 15);
    EXPECT_EQ(picker->alphaSlider->value(), 0);
    auto colours = preset_colours();
    expect_near(colours[0], { 1, 0.9, 0.9, 1 });
    for (size_t i = 1; i < colours.size(); ++i)
        expect_near(colours[i], { 1, 0, 0, 1 });
    for (auto* button : picker->buttons)
        EXPECT_EQ(button->corner_radius, button->frame.size.height / 2);
}

TEST_F(CustomPicker, ShowingCopiesEachSliderIntoTheOtherThenClearsTheAlphaSlider)
{
    // The fixture's picker is dismissed and forgotten, so the sliders can be set before a new
    // picker is shown.
    picker->dismiss(false);
    picker = nullptr;
    auto screen = std::make_unique<ColorPickerController>(device->context());
    auto& reopened = *screen;
    // Loading the view creates the sliders so they can be set before presentation.
    reopened.view();
    reopened.sliderColor->set_value(0.5f);
    reopened.alphaSlider->set_value(0.25f);
    device->top()->present(std::move(screen), true);

    // Presenting copies the alpha slider's 0.25 into the hue slider and the hue 0.5 into the alpha
    // slider, then resets the alpha slider to 0.
    EXPECT_EQ(reopened.sliderColor->alphaValue, 0.25);
    EXPECT_EQ(reopened.alphaSlider->colorValue, 0.5);
    EXPECT_EQ(reopened.alphaSlider->value(), 0);
    // Hue 0.5 is cyan, and the hue slider's alpha is 1 - 0.25 = 0.75.
    expect_near(reopened.sliderColor->color(), { 0, 1, 1, 0.75 });
}

TEST_F(CustomPicker, TheSlidersRetintThePresets)
{
    // Hue 1/3 is green, so preset 1 becomes {0, 1, 0, 1} and the alpha slider learns the hue.
    picker->sliderColor->user_set_value(1.0f / 3);
    auto colours = preset_colours();
    expect_near(colours[1], { 0, 1, 0, 1 });
    // The tolerance is 1e-7 because the hue passed through a float before reaching the double
    // field.
    EXPECT_NEAR(picker->alphaSlider->colorValue, 1.0 / 3, 1e-7);
    int draws = picker->alphaSlider->draw_count();

    // Alpha slider 0.75 makes each preset's alpha 1 - 0.75 = 0.25; button 0 is the pale tint of
    // green, {0.9, 1, 0.9}.
    picker->alphaSlider->user_set_value(0.75f);
    colours = preset_colours();
    expect_near(colours[0], { 0.9, 1, 0.9, 0.25 });
    expect_near(colours[1], { 0, 1, 0, 0.25 });
    EXPECT_EQ(picker->sliderColor->alphaValue, 0) << "the hue slider keeps the alpha it was shown with";
    // Moving the alpha slider does not redraw it, because its band depends only on the hue it was
    // given.
    EXPECT_EQ(picker->alphaSlider->draw_count(), draws);

    picker->sliderColor->user_set_value(2.0f / 3);
    // The new hue keeps the alpha slider's transparency.
    expect_near(preset_colours()[1], { 0, 0, 1, 0.25 });
    // A hue change redraws the alpha slider exactly once, since its band must show the new hue.
    EXPECT_EQ(picker->alphaSlider->draw_count(), draws + 1);
}

TEST_F(CustomPicker, OutcomesGoToTheDelegateAndThePickerStaysUntilDismissed)
{
    // Hue 0.5 (cyan) and alpha slider 0.5 give presets with alpha 1 - 0.5 = 0.5.
    picker->sliderColor->user_set_value(0.5f);
    picker->alphaSlider->user_set_value(0.5f);
    device->tap("preset2");
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], *picker->buttons[2]->background) << "exactly the button's colour, alpha included";
    EXPECT_EQ(picked[0].alpha, 0.5);

    device->tap("okButton");
    ASSERT_EQ(picked.size(), 2u);
    // OK sends cyan at full alpha: it matches the hue slider, whose own alpha value is still 0,
    // and the alpha slider's 0.5 does not reach it.
    expect_near(picked[1], { 0, 1, 1, 1 });

    device->tap("cancelButton");
    EXPECT_EQ(cancelled, 1);
    // Cancel only tells the delegate; the picker stays on top until something dismisses it.
    EXPECT_EQ(device->top(), picker);

    // With no delegate, OK, a preset and Cancel are all taps that reach no one, so both counters
    // stay as they were.
    picker->delegate = nullptr;
    device->tap("okButton");
    device->tap("preset0");
    device->tap("cancelButton");
    EXPECT_EQ(picked.size(), 2u);
    EXPECT_EQ(cancelled, 1);
}

TEST(ColorSliders, DrawABandOneColumnPerPoint)
{
    // A 4 by 30 band draws one column per point, each 1 wide and 4 high, centred at y = (30 - 4) /
    // 2 = 13.
    ColorSlider hue({ { 0, 0 }, { 4, 30 } });
    hue.alphaValue = 0.25;
    hue.set_needs_display();
    auto const& band = hue.drawing();
    ASSERT_EQ(band.size(), 4u);
    for (size_t x = 0; x < band.size(); ++x) {
        EXPECT_EQ(band[x].rect, (Rect { { double(x), 13 }, { 1, 4 } }));
        // Column x takes hue x / width, so the 4 columns step through hues 0, 0.25, 0.5 and 0.75,
        // each with alpha 1 - 0.25.
        expect_near(band[x].color, color_from_hsba(x / 4.0, 1, 1, 0.75));
    }
    // Both toolkit tracks are swapped for clear images so only the drawn band shows.
    EXPECT_EQ(hue.minimum_track_image, image_from_color(Color::clear()));
    EXPECT_EQ(hue.maximum_track_image, image_from_color(Color::clear()));

    AlphaSlider alpha({ { 0, 0 }, { 2.5, 10 } });
    alpha.colorValue = 2.0 / 3;
    alpha.set_needs_display();
    // Width 2.5 gives 3 columns, because the half column at x = 2 is drawn too.
    ASSERT_EQ(alpha.drawing().size(), 3u) << "a part column counts";
    expect_near(alpha.drawing()[0].color, { 0, 0, 1, 1 });
    // Alpha falls with x / width: column 0 is opaque blue and column 2 has alpha 1 - 2 / 2.5 =
    // 0.2; the height of 10 puts the band at y = (10 - 4) / 2 = 3.
    expect_near(alpha.drawing()[2].color, { 0, 0, 1, 1 - 2 / 2.5 });
    EXPECT_EQ(alpha.drawing()[2].rect.origin.y, 3);

    // A default-constructed slider has no width, so it draws no columns.
    AlphaSlider empty;
    empty.set_needs_display();
    EXPECT_TRUE(empty.drawing().empty());
    EXPECT_EQ(empty.maximum_track_image, image_from_color(Color::clear())) << "the toolkit's track is hidden even so";
    // imageFromColor makes a 1 by 1 image filled with the colour.
    EXPECT_EQ(ColorSlider::imageFromColor(orange), (Image { { 1, 1 }, orange, {} }));
}

TEST(ColorMath, HueSaturationBrightnessToRgb)
{
    struct Case {
        double h, s, b, a;
        Color expected;
    };
    // Hue 1 wraps to red, saturation 2.1 acts as 1, alpha -0.5 becomes 0, saturation 0 gives grey
    // at any hue, and NaN hue and saturation at brightness 1 give white.
    Case const cases[] = {
        { 0, 1, 1, 1, { 1, 0, 0, 1 } },
        { 1.0 / 6, 1, 1, 1, { 1, 1, 0, 1 } },
        { 1.0 / 3, 1, 1, 1, { 0, 1, 0, 1 } },
        { 0.5, 1, 1, 1, { 0, 1, 1, 1 } },
        { 2.0 / 3, 1, 1, 1, { 0, 0, 1, 1 } },
        { 5.0 / 6, 1, 1, 1, { 1, 0, 1, 1 } },
        { 1, 1, 1, 1, { 1, 0, 0, 1 } },
        { 1.0 / 12, 1, 1, 1, { 1, 0.5, 0, 1 } },
        { 0.3, 0, 0.5, 1, { 0.5, 0.5, 0.5, 1 } },
        { 0, 0.1, 1, 1, { 1, 0.9, 0.9, 1 } },
        { 0, 2.1, 1, 0.5, { 1, 0, 0, 0.5 } },
        { 0, 1, 1, -0.5, { 1, 0, 0, 0 } },
        { NAN, NAN, 1, 1, { 1, 1, 1, 1 } },
    };
    for (auto const& c : cases) {
        // The inputs are printed with any failure, since all cases share one loop.
        SCOPED_TRACE(::testing::Message() << c.h << " " << c.s << " " << c.b << " " << c.a);
        expect_near(color_from_hsba(c.h, c.s, c.b, c.a), c.expected);
    }
}

}
}
