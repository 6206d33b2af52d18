// Which page paints the display refreshes, and when the loop's own clock
// takes over.

#include "web/frames.h"

#include <gtest/gtest.h>

using namespace cw;
using namespace cw::web;

// Each step runs one action and then checks the driver, which shows the rule: a page named with
// prefer() drives while it is visible, and otherwise the most recently focused visible page
// drives. The second argument of page_opened says whether the page opens focused, as the step
// labels show, and focusing a hidden page also shows it.
TEST(FrameDriver, TheReadingScreenOrElseTheMostRecentlyFocusedVisiblePageDrives)
{
    RunLoop loop;
    FrameDriver frames(loop);
    std::vector<std::optional<ClientId>> changes;
    frames.on_driver_changed = [&](std::optional<ClientId> page) { changes.push_back(page); };

    struct Step {
        char const* what;
        std::function<void()> act;
        std::optional<ClientId> driver;
    };
    Step steps[] = {
        { "first page, focused", [&] { frames.page_opened(1, true, true); }, 1 },
        { "second page opened in the background", [&] { frames.page_opened(2, false, true); }, 1 },
        { "second page focused", [&] { frames.page_focused(2); }, 2 },
        { "second page hidden", [&] { frames.page_visibility(2, false); }, 1 },
        { "first page hidden too", [&] { frames.page_visibility(1, false); }, std::nullopt },
        { "second page shown again", [&] { frames.page_visibility(2, true); }, 2 },
        { "a third page focused", [&] { frames.page_opened(3, true, true); }, 3 },
        { "the third page closed", [&] { frames.page_closed(3); }, 2 },
        { "the first page focused, which shows it", [&] { frames.page_focused(1); }, 1 },
        { "the reading screen is the second page", [&] { frames.prefer(2); }, 2 },
        { "a focused page does not take over from it", [&] { frames.page_focused(1); }, 2 },
        { "the reading screen hidden", [&] { frames.page_visibility(2, false); }, 1 },
        { "the reading screen shown again", [&] { frames.page_visibility(2, true); }, 2 },
        { "every page closed", [&] { frames.page_closed(1); frames.page_closed(2); }, std::nullopt },
    };
    for (auto const& step : steps) {
        // Labels any failing expectation with the step's description, so a failure names the step
        // rather than only an index.
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(frames.driver(), step.driver);
    }
    // There are twelve changes for fourteen steps, because "second page opened in the background"
    // and "a focused page does not take over" leave the driver as it was. The last step closes
    // both pages, but only closing page 2 changes the driver, so it adds a single nullopt.
    std::vector<std::optional<ClientId>> expected { 1, 2, 1, std::nullopt, 2, 3, 2, 1, 2, 1, 2, std::nullopt };
    EXPECT_EQ(changes, expected);
}

// tick() reports whether the page is the driver. Only the driver's tick refreshes the display
// link, and it moves the loop onto external frames.
TEST(FrameDriver, OnlyTheDrivingPageTicksAndItsTicksReplaceTheClock)
{
    RunLoop loop;
    FrameDriver frames(loop);
    int refreshes = 0;
    auto link = loop.add_display_link(LoopMode::Default, [&] { ++refreshes; });
    frames.page_opened(1, true, true);
    frames.page_opened(2, false, true);

    // Page 2 is not the driver, so its tick is refused, refreshes nothing and leaves the loop on
    // its own clock.
    EXPECT_FALSE(frames.tick(2));
    EXPECT_EQ(refreshes, 0);
    EXPECT_FALSE(loop.external_frames());

    EXPECT_TRUE(frames.tick(1));
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(loop.external_frames());
    // While the page paints, the clock adds no frames of its own.
    for (int i = 0; i < 10; ++i) {
        loop.advance(1.0 / 60);
        frames.tick(1);
    }
    // Eleven is the first tick plus one for each of the ten ticks; the ten advances of 1/60 s add
    // no clock frames on top.
    EXPECT_EQ(refreshes, 11);
}

TEST(FrameDriver, TheClockTakesOverWhenTheDrivingPageStalls)
{
    RunLoop loop;
    FrameDriver frames(loop);
    int refreshes = 0;
    auto link = loop.add_display_link(LoopMode::Default, [&] { ++refreshes; });
    frames.page_opened(1, true, true);
    frames.tick(1);
    ASSERT_TRUE(loop.external_frames());

    // A background tab gets no animation frames: after a quarter of a
    // second without ticks the loop's 60 Hz clock keeps the run going.
    loop.advance(0.2);
    // At 0.2 s without ticks the clock has not yet taken over, so only the first tick's refresh
    // has been counted.
    EXPECT_EQ(refreshes, 1);
    loop.advance(0.3);
    EXPECT_FALSE(loop.external_frames());
    int after_stall = refreshes;
    loop.advance(1.0);
    // One second of the 60 Hz clock gives about 60 refreshes; the tolerance of one allows for
    // where the frame boundaries fall.
    EXPECT_NEAR(refreshes - after_stall, 60, 1);

    // The page's next tick takes over again.
    frames.tick(1);
    EXPECT_TRUE(loop.external_frames());
    int at_takeover = refreshes;
    loop.advance(0.1);
    // Once the page drives again, 0.1 s of loop time adds no clock refreshes.
    EXPECT_EQ(refreshes, at_takeover);
}

// With no display link registered, nothing needs frames, so five quiet seconds do not send the
// loop back to its clock.
TEST(FrameDriver, AnIdlePageIsNotAStalledOne)
{
    RunLoop loop;
    FrameDriver frames(loop);
    frames.page_opened(1, true, true);
    frames.tick(1);
    // Nothing listens to refreshes, so the page stops ticking; that is not
    // a stall.
    loop.advance(5);
    EXPECT_TRUE(loop.external_frames());
    // Something starts moving: the page gets its chance to tick first.
    int refreshes = 0;
    auto link = loop.add_display_link(LoopMode::Default, [&] { ++refreshes; });
    // 0.15 s is less than the 0.2 s that the stall test showed the clock waits, so the page's tick
    // still arrives in time to keep driving.
    loop.advance(0.15);
    frames.tick(1);
    EXPECT_TRUE(loop.external_frames());
    EXPECT_EQ(refreshes, 1);
}

// Closing the only driving page hands frames back to the clock, and so does destroying the
// FrameDriver while page 2 still drives.
TEST(FrameDriver, WithoutPagesTheClockDrives)
{
    RunLoop loop;
    {
        FrameDriver frames(loop);
        frames.page_opened(1, true, true);
        frames.tick(1);
        frames.page_closed(1);
        EXPECT_FALSE(loop.external_frames());
        frames.page_opened(2, true, true);
        frames.tick(2);
    }
    EXPECT_FALSE(loop.external_frames());
}
