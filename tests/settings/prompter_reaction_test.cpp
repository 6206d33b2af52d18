// The settings screens as the presenter meets them: opened from the
// prompter, whose presentation follows what they save and announce.

#include "settings_fixture.h"

#include "platform/ui/color_picker_screen.h"
#include "prompter/scriptViewController.h"
#include "shell/prompter_driving.h"

namespace cw::testing {
namespace {

class FromThePrompter : public SettingsTest {
protected:
    // The app launches with script 0 selected and then opens the prompter at index; a failure
    // throws with the reason so the test stops there.
    scriptViewController& open_prompter(std::vector<ScriptSeed> scripts, std::int64_t index, std::map<std::string, Value> extra = {})
    {
        launch(std::move(scripts), 0, std::move(extra));
        std::string error;
        auto* prompter = open_script(*device, index, error);
        if (!prompter)
            throw std::runtime_error(error);
        return *prompter;
    }
};

// A y scale of -1 turns the text upside down; this is the vertical mirror.
AffineTransform const vertical_mirror = AffineTransform::scale(1, -1);
// An x scale of -1 flips the text left to right; this is the horizontal mirror.
AffineTransform const horizontal_mirror = AffineTransform::scale(-1, 1);

TEST_F(FromThePrompter, ASaveReloadsThePrompterAndTheMirrorFollowsTheSwitch)
{
    auto& prompter = open_prompter({ ScriptSeed {}, ScriptSeed { .title = "Two" } }, 1);
    EXPECT_TRUE(prompter.outlets().ScriptTextView->transform.is_identity());

    ASSERT_TRUE(device->tap("settingsButton"));
    auto* settings = device->top_as<SettingsTableViewController>();
    ASSERT_NE(settings, nullptr);
    // The settings screen is told which script the prompter shows.
    EXPECT_EQ(api(*settings).scriptIndex(), 1);
    EXPECT_FALSE(prompter.presentation().isReversed()) << "the appearance said the mirror is off";

    // The horizontal mirror switch acts at once: the prompter is reversed and flipped before any
    // save.
    api(*settings).horimirrorSwitch()->user_toggle();
    device->settle();
    EXPECT_TRUE(prompter.presentation().isReversed());
    EXPECT_EQ(prompter.outlets().ScriptTextView->transform, horizontal_mirror);

    Color const green { 0, 0.5, 0, 1 };
    device->tap("colorButton");
    device->top_as<ColorPickerScreen>()->user_select_color(green);
    device->tap("closeButton");
    // The new text size waits for a save; the font size checked next is the one shown before it.
    api(*settings).textStepper()->user_set_value(30);
    EXPECT_EQ(prompter.outlets().ScriptTextView->font_size(), 56) << "told only at a save";

    // The close saves, so colour and size reach the prompter while the left-right flip stays.
    device->tap("closeButton");
    EXPECT_EQ(device->top(), &prompter);
    EXPECT_EQ(prompter.outlets().ScriptTextView->background, green);
    EXPECT_EQ(prompter.outlets().ScriptTextView->font_size(), 30);
    EXPECT_EQ(prompter.outlets().ScriptTextView->transform, horizontal_mirror) << "a save keeps the left-right flip";
    EXPECT_TRUE(logged("Notification Received"));
}

TEST_F(FromThePrompter, APanThatEndsSavesTheVerticalMirrorOverTheHorizontalOne)
{
    auto& prompter = open_prompter({ ScriptSeed {} }, 0, { { keys::hasHMirrorOn, true } });
    device->tap("settingsButton");
    // With the stored flag on, opening the settings screen flips the prompter horizontally
    // straight away.
    EXPECT_EQ(prompter.outlets().ScriptTextView->transform, horizontal_mirror) << "the appearance repeated the flag";

    auto* settings = device->top_as<SettingsTableViewController>();
    ASSERT_NE(settings, nullptr);
    api(*settings).mirrorSwitch()->user_toggle();
    // The first recognizer ends with a translation of 100, 100; ending closes and saves, so the
    // saved vertical mirror replaces the horizontal flip.
    settings->view().gesture_recognizers()[0]->update(GestureState::Ended, { 100, 100 });
    device->settle();

    EXPECT_EQ(device->top(), &prompter);
    EXPECT_EQ(prompter.outlets().ScriptTextView->transform, vertical_mirror);
    EXPECT_TRUE(prompter.presentation().isReversed());
}

TEST_F(FromThePrompter, TheOlderScreenLeavesTheMirrorAsItWas)
{
    auto& prompter = open_prompter({ ScriptSeed {} }, 0, { { keys::hasHMirrorOn, true } });
    // The older screen comes from its own button on the prompter.
    ASSERT_TRUE(device->tap("videoSettingsButton"));
    auto* legacy = device->top_as<settingsViewController>();
    ASSERT_NE(legacy, nullptr);
    EXPECT_FALSE(prompter.presentation().isReversed());
    // Even with the horizontal flag stored, the older screen leaves the prompter unflipped.
    EXPECT_TRUE(prompter.outlets().ScriptTextView->transform.is_identity());

    // Segment 1 stores scrolling as not normal, so the engine's ScrollDirectionIsUp is false after
    // the close.
    api(*legacy).scrollDirectionButton()->user_select_segment(1);
    device->tap("closeButton");
    EXPECT_FALSE(prompter.run().engine().ScrollDirectionIsUp);
    EXPECT_FALSE(prompter.presentation().isReversed());
}

}
}
