// The prompter's keys and its layout, driven through the automation
// commands as the browser sends them: the keyboard, a presentation clicker
// or a foot pedal, and a window that changes size.

#include "platform/ui/controls.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/foundation/format.h"
#include "sim/sim_driver.h"
#include "tests/prompter/prompter_fixture.h"

#include <gtest/gtest.h>

using namespace cw;

TEST(PrompterKeys, SpaceStartsAndStopsArrowsStepTheSpeedHomeGoesBackToStart)
{
    RunLoop loop;
    Driver driver(loop);
    SimDeviceOptions options;
    options.store = cw::testing::store_with({ { .text = cw::testing::long_text() } });
    auto& device = driver.adopt_device("main", std::make_unique<SimDevice>(loop, std::move(options)));
    device.launch();
    ASSERT_EQ(driver.handle({ { "cmd", "open_script" }, { "index", 0 } })["ok"], true);
    auto* prompter = device.top_as<scriptViewController>();
    ASSERT_NE(prompter, nullptr);
    auto key = [&](char const* name) { return driver.handle({ { "cmd", "key" }, { "key", name } })["handled"] == true; };

    EXPECT_TRUE(key("Space"));
    EXPECT_TRUE(prompter->outlets().startButton->hidden);
    loop.advance(1);
    EXPECT_GT(prompter->outlets().ScriptTextView->content_offset().y, 0);

    float speed = prompter->outlets().SpeedSlider->value();
    EXPECT_TRUE(key("ArrowUp"));
    EXPECT_EQ(prompter->outlets().SpeedSlider->value(), speed + 5);
    EXPECT_EQ(prompter->outlets().SpeedField->text, cw::format("%.f", { static_cast<double>(speed + 5) }));
    EXPECT_TRUE(key("ArrowDown"));
    EXPECT_TRUE(key("ArrowDown"));
    EXPECT_EQ(prompter->outlets().SpeedSlider->value(), speed - 5);

    EXPECT_TRUE(key("Space"));
    EXPECT_FALSE(prompter->outlets().startButton->hidden);
    EXPECT_TRUE(key("Space"));
    EXPECT_TRUE(key("Home"));
    EXPECT_EQ(prompter->outlets().ScriptTextView->content_offset(), (Point { 0, 0 }));
    EXPECT_FALSE(prompter->outlets().startButton->hidden);
    EXPECT_TRUE(prompter->outlets().stopButton->hidden);
    EXPECT_FALSE(prompter->run().engine().has_tick_source());
    EXPECT_FALSE(key("F1"));
}

// What a presentation clicker or a foot pedal sends reaches the same run
// controls as the keyboard: forward is faster, back is slower, the blank
// button starts and stops, and the show button goes back to the start.
TEST(PrompterKeys, ClickerAndPedalKeysDriveTheRunControls)
{
    RunLoop loop;
    Driver driver(loop);
    SimDeviceOptions options;
    options.store = cw::testing::store_with({ { .text = cw::testing::long_text() } });
    auto& device = driver.adopt_device("main", std::make_unique<SimDevice>(loop, std::move(options)));
    device.launch();
    ASSERT_EQ(driver.handle({ { "cmd", "open_script" }, { "index", 0 } })["ok"], true);
    auto* prompter = device.top_as<scriptViewController>();
    ASSERT_NE(prompter, nullptr);
    auto key = [&](char const* name) { return driver.handle({ { "cmd", "key" }, { "key", name } })["handled"] == true; };

    struct Step {
        char const* key;
        float speed_change;
    };
    for (auto [name, change] : { Step { "PageDown", 5 }, Step { "ArrowRight", 5 }, Step { "PageUp", -5 }, Step { "ArrowLeft", -5 } }) {
        float speed = prompter->outlets().SpeedSlider->value();
        EXPECT_TRUE(key(name)) << name;
        EXPECT_EQ(prompter->outlets().SpeedSlider->value(), speed + change) << name;
    }

    for (char const* toggle : { "B", "Period" }) {
        EXPECT_TRUE(key(toggle)) << toggle;
        EXPECT_TRUE(prompter->outlets().startButton->hidden) << toggle;
        loop.advance(0.5);
        EXPECT_TRUE(key(toggle)) << toggle;
        EXPECT_FALSE(prompter->outlets().startButton->hidden) << toggle;
    }
    EXPECT_GT(prompter->outlets().ScriptTextView->content_offset().y, 0);
    EXPECT_TRUE(key("F5"));
    EXPECT_EQ(prompter->outlets().ScriptTextView->content_offset(), (Point { 0, 0 }));
}

// A new window size lays the script out at a new width; the reader's place
// stays at the top of the view, and the first line starts below the bar.
TEST(PrompterLayout, TheTextStartsBelowTheBarAndKeepsItsPlaceWhenTheWindowChangesSize)
{
    RunLoop loop;
    Driver driver(loop);
    SimDeviceOptions options;
    options.store = cw::testing::store_with({ { .text = cw::testing::long_text() } });
    auto& device = driver.adopt_device("main", std::make_unique<SimDevice>(loop, std::move(options)));
    device.launch();
    ASSERT_EQ(driver.handle({ { "cmd", "resize" }, { "width", 1280 }, { "height", 800 } })["ok"], true);
    ASSERT_EQ(driver.handle({ { "cmd", "open_script" }, { "index", 0 } })["ok"], true);
    auto* prompter = device.top_as<scriptViewController>();
    ASSERT_NE(prompter, nullptr);
    auto& text = *prompter->outlets().ScriptTextView;
    EXPECT_EQ(text.frame.origin.y, NavigationController::bar_height);
    EXPECT_EQ(text.content_inset.left, 64);
    EXPECT_EQ(text.content_inset.right, 64);

    text.set_content_offset({ 0, text.content_size().height / 4 });
    ASSERT_EQ(driver.handle({ { "cmd", "resize" }, { "width", 320 }, { "height", 568 } })["ok"], true);
    EXPECT_EQ(text.content_inset.left, 16);
    EXPECT_DOUBLE_EQ(text.content_offset().y, text.content_size().height / 4);
}
