// Rearrange mode: entering and leaving it, the wobble, and dragging tiles
// into a new order, at the top level and inside a folder.

#include "home_fixture.h"

#include <cmath>

using namespace cw;
using namespace cw::test;

namespace {

// Builds the four-element JSON array [red, green, blue, alpha] that state["background"] is
// compared against, so the component order here must match the order the session state reports.
Json rgba(Color c)
{
    return { c.red, c.green, c.blue, c.alpha };
}

// The grid's normal background. It is expected after a drop and after leaving the mode, even
// though the mode itself paints the grid blue.
Color const grid_grey { 0.22, 0.22, 0.22, 1 };
// The background while rearranging. The components are the bytes 43, 66 and 84 over 255, the same
// colour the hex test below reads from "#2b4254".
Color const rearrange_blue { 43.0 / 255, 66.0 / 255, 84.0 / 255, 1 };

// Enters the mode the way a user does, by long-pressing a tile and picking "Re-arrange" on its
// option sheet. settle then runs pending device work so that the caller reads state after the mode
// has taken effect.
void enter_from_sheet(HomeSession& session, std::int64_t tile)
{
    session.long_press_tile(tile);
    answer(session.device, "Re-arrange");
    session.device.settle();
}

// Every tile on screen is in the mode: wobbling, deaf to touches, with its
// option sheet off.
::testing::AssertionResult all_tiles_rearranging(Json const& state)
{
    // Without this check an empty tile list would pass the loop below vacuously.
    if (state["tiles"].empty())
        return ::testing::AssertionFailure() << "no tiles";
    for (auto const& tile : state["tiles"]) {
        // A tile fails if any one of the four conditions is off: it has no wobble entry, it still
        // takes touches, its long press is still enabled, or it is not flagged as in the mode. The
        // message carries the tile's position and its full JSON dump.
        if (tile["wobble"].is_null() || tile["takesTouches"] || tile["longPressEnabled"] || !tile["isInRearrangeMode"])
            return ::testing::AssertionFailure() << "tile " << tile["position"] << " is not rearranging: " << tile.dump();
    }
    return ::testing::AssertionSuccess();
}

}

TEST(Rearrange, EveryOptionSheetEntersTheSameMode)
{
    // in_folder first opens the tile at position 2, the folder Talks in the mixed library (tiles
    // A, B, Talks, C). The third case then long-presses the first script inside that folder.
    struct Case {
        char const* label;
        bool in_folder;
        std::int64_t tile;
    } cases[] = {
        { "a top-level script's sheet", false, 0 },
        { "a folder's sheet", false, 2 },
        { "a sheet inside a folder", true, 0 },
    };
    for (auto const& c : cases) {
        // Each case gets a fresh session, so a mode entered by an earlier case cannot leak into
        // the next one.
        HomeSession session(mixed_library());
        auto before = session.state();
        // The stop button is checked as hidden beforehand, so its being shown later proves that
        // entering the mode revealed it.
        EXPECT_TRUE(before["buttons"]["stopRearrangingBtn"]["hidden"]) << c.label;
        if (c.in_folder)
            session.tap_tile(2);
        enter_from_sheet(session, c.tile);

        auto state = session.state();
        EXPECT_TRUE(state["rearranging"]) << c.label;
        EXPECT_EQ(state["background"], rgba(rearrange_blue)) << c.label;
        EXPECT_FALSE(state["buttons"]["stopRearrangingBtn"]["hidden"]) << c.label;
        // While rearranging, the add, camera and remote buttons are disabled rather than hidden.
        for (auto const* name : { "addScriptButton", "cameraBtn", "remoteBtn" })
            EXPECT_FALSE(state["buttons"][name]["enabled"]) << c.label << ": " << name;
        EXPECT_TRUE(all_tiles_rearranging(state)) << c.label;
        // The folder stays open through entering the mode; at the top level the folder field is
        // null.
        EXPECT_EQ(state["folder"], c.in_folder ? Json("Talks") : Json(nullptr)) << c.label;
    }
}

TEST(Rearrange, TheWobbleRocksEachTileForeverAndRestartsWhenAddedAgain)
{
    HomeSession session(mixed_library());
    enter_from_sheet(session, 0);
    // Reads the animation stored under the key "wobble" on tile 1. It rotates about z between
    // float-precision -0.03 and 0.03, which is why the bounds are compared against float literals
    // widened to double.
    auto const* wobble = session.tile(1).animation("wobble");
    ASSERT_NE(wobble, nullptr);
    EXPECT_EQ(wobble->key_path, "transform.rotation.z");
    EXPECT_EQ(wobble->from, static_cast<double>(-0.03f));
    EXPECT_EQ(wobble->to, static_cast<double>(0.03f));
    EXPECT_DOUBLE_EQ(wobble->duration, 0.1) << "one leg; a full swing there and back takes 0.2 s";
    EXPECT_TRUE(wobble->autoreverses);
    // An infinite repeat count means the animation never finishes on its own, and the 5-second
    // advance below confirms it is still attached.
    EXPECT_TRUE(std::isinf(wobble->repeat_count));
    EXPECT_EQ(wobble->timing, "linear");
    EXPECT_EQ(session.tile(1).animations().size(), 1u);

    // begin_time is kept so the reapply can be shown to restart the swing. For example, a start at
    // 12.0 followed by a 5-second advance must give a new begin time of 17.0.
    double started = wobble->begin_time;
    session.run({ { "cmd", "advance" }, { "seconds", 5 } });
    ASSERT_NE(session.tile(1).animation("wobble"), nullptr) << "it never stops by itself";
    // The wobble is added again under the same key, so the count staying at one shows that the new
    // animation replaced the running one rather than stacking on top of it.
    session.home().rearrange().reapplyAnimationsToVisibleCells();
    EXPECT_DOUBLE_EQ(session.tile(1).animation("wobble")->begin_time, started + 5);
    EXPECT_EQ(session.tile(1).animations().size(), 1u) << "added again under its key, it replaces the running one";
}

TEST(Rearrange, DraggingATileStoresTheNewOrderAndKeepsTheModeOn)
{
    HomeSession session(mixed_library());
    enter_from_sheet(session, 0);
    // Draining the log here leaves only the lines produced by the drag for the comparison below.
    session.device.log().take_new_lines();

    // The lifted tile follows the finger while it is down.
    auto answer = session.drag(0, 2);
    // Dragging A from position 0 to 2 shifts B and Talks left, so A, B, Talks, C becomes B, Talks,
    // A, C. The change shows both in the stored top-level names, where folders carry a trailing
    // "/", and in the tiles.
    EXPECT_EQ(top_level_names(session.device.store()), (std::vector<std::string> { "B", "Talks/", "A", "C" }));
    EXPECT_EQ(session.tiles(), (std::vector<std::string> { "B", "Talks", "A", "C" }));
    // The single log line shows that the store's move ran exactly once, for the drop.
    EXPECT_EQ(session.device.log().take_new_lines(), std::vector<std::string> { "Move item at index path called" });
    // After a drop the grid has its normal colour, though the mode is on and
    // the tiles still wobble.
    EXPECT_TRUE(answer["rearranging"]);
    EXPECT_EQ(answer["background"], rgba(grid_grey));
    EXPECT_TRUE(all_tiles_rearranging(answer));
    // The expected pairs include T1 and T2, which sit inside the folder, so a top-level move is
    // also checked against the scripts it did not touch.
    EXPECT_TRUE(library_is_consistent(session.device.store(), { { "A", 10 }, { "B", 20 }, { "T1", 30 }, { "T2", 40 }, { "C", 50 } }));

    // A second drag, backwards.
    session.drag(3, 0);
    // Dragging C from the last position back to 0 shifts the others right: B, Talks, A, C becomes
    // C, B, Talks, A.
    EXPECT_EQ(top_level_names(session.device.store()), (std::vector<std::string> { "C", "B", "Talks/", "A" }));
}

TEST(Rearrange, DraggingInsideAFolderStoresTheFolderAndItsCopy)
{
    // The library has A at the top level and the folder Talks holding T1, T2 and T3. Tile 1 is
    // that folder, and it is opened before the mode is entered.
    auto options = library_store({ { "A", 10 }, { "T1", 30 }, { "T2", 40 }, { "T3", 50 } },
        List { script_item("A"), folder_item("Talks", { "T1", "T2", "T3" }) });
    HomeSession session(options);
    session.tap_tile(1);
    enter_from_sheet(session, 0);
    // Moving T1 from 0 to 2 inside the folder gives T2, T3, T1.
    session.drag(0, 2);
    auto& store = session.device.store();
    EXPECT_EQ(folder_contents(store, "Talks"), (std::vector<std::string> { "T2", "T3", "T1" }));
    EXPECT_EQ(session.tiles(), (std::vector<std::string> { "T2", "T3", "T1" }));
    EXPECT_TRUE(library_is_consistent(store, { { "A", 10 }, { "T1", 30 }, { "T2", 40 }, { "T3", 50 } })) << "the folder list's copy follows";

    // Still there after leaving the mode, going back and opening it again.
    session.tap("stopRearrangingBtn");
    // The folder is closed and then reopened, so the order shown afterwards comes from what was
    // kept, not from tiles left over from the drag.
    session.tap("goBackButton");
    session.tap_tile(1);
    EXPECT_EQ(session.tiles(), (std::vector<std::string> { "T2", "T3", "T1" }));
}

TEST(Rearrange, ACancelledDragOrAPressBetweenTilesChangesNothing)
{
    HomeSession session(mixed_library());
    enter_from_sheet(session, 0);
    // A snapshot of the whole store is taken, so any write at all by the two presses below shows
    // up in the final comparison.
    auto stored = session.device.store().snapshot();
    session.device.log().take_new_lines();

    // The drag run with its final flag set is the cancelled case. No item may stay in the grid's
    // moving state, and the tile order must be unchanged.
    auto cancelled = session.drag(0, 3, true);
    EXPECT_FALSE(session.grid().is_moving_item());
    EXPECT_EQ(session.tiles(), (std::vector<std::string> { "A", "B", "Talks", "C" }));

    // The tile's origin is mapped into root coordinates, and the press point is offset from it so
    // that it lands in the gap between tiles, where there is no tile to lift.
    auto tile0 = session.tile(0).convert_to_root({});
    Json gap = { { "x", tile0.x + 105 }, { "y", tile0.y + 75 } };
    auto between = session.run({ { "cmd", "long_press_point" }, { "at", gap }, { "seconds", 1.0 } });
    EXPECT_FALSE(session.grid().is_moving_item());

    EXPECT_EQ(session.device.store().snapshot(), stored);
    EXPECT_TRUE(session.device.log().take_new_lines().empty()) << "no store operation ran";
    EXPECT_TRUE(between["rearranging"]);
    // The background is still blue because nothing was dropped; in the drag test it turned grey
    // only after a drop.
    EXPECT_EQ(between["background"], rgba(rearrange_blue)) << "no drop, no rebuild";
}

TEST(Rearrange, TapsAndLongPressesOpenNothingWhileTheModeIsOn)
{
    HomeSession session(mixed_library());
    enter_from_sheet(session, 0);
    // While the mode is on, a tap leaves the home screen on top instead of opening the script, and
    // tapping the folder opens no folder.
    EXPECT_EQ(session.tap_tile(0)["top"], "ViewController");
    EXPECT_EQ(session.tap_tile(2)["folder"], nullptr);
    // Held still on a tile, the press goes to the grid's drag and lifts the
    // tile; released where it was, the order stays.
    EXPECT_EQ(session.long_press_tile(1)["top"], "ViewController");
    EXPECT_EQ(top_level_names(session.device.store()), (std::vector<std::string> { "A", "B", "Talks/", "C" }));

    // A tile's own recogniser that still fires says so and shows nothing.
    session.device.log().take_new_lines();
    // A long-press recogniser is built by hand, attached to tile 0 and set to Began, and handed
    // straight to the menus handler. This bypasses the tile's disabled recogniser and exercises
    // the handler's own guard against the mode.
    GestureRecognizer press(GestureRecognizer::Type::LongPress);
    press.view = &session.tile(0);
    press.state = GestureState::Began;
    session.home().menus().handleLongPress(press);
    EXPECT_EQ(session.device.log().take_new_lines(), std::vector<std::string> { "Still calling long press when it shouldn't" });
    EXPECT_EQ(session.device.alert(), nullptr);
}

TEST(Rearrange, TilesScrolledIntoViewJoinTheMode)
{
    std::vector<std::string> titles;
    // Sixty scripts make the grid tall enough that scrolling 2000 points brings tiles past
    // position 20 into view. Those tiles appear only after the mode has started, yet they must
    // join it as they are shown.
    for (int i = 0; i < 60; ++i)
        titles.push_back("S" + std::to_string(i));
    HomeSession session(scripts_at_top(titles));
    enter_from_sheet(session, 0);
    auto scrolled = session.run({ { "cmd", "scroll_grid" }, { "y", 2000 } });
    EXPECT_GT(scrolled["tiles"][0]["position"].get<int>(), 20);
    EXPECT_TRUE(all_tiles_rearranging(scrolled));
}

TEST(Rearrange, LeavingTheModeBringsSheetsAndTapsBack)
{
    HomeSession session(mixed_library());
    // The mode is entered from the folder's sheet and a drop is made first, so leaving is checked
    // after the grid has already turned grey.
    enter_from_sheet(session, 2);
    session.drag(0, 1);
    session.tap("stopRearrangingBtn");

    auto state = session.state();
    EXPECT_FALSE(state["rearranging"]);
    EXPECT_TRUE(state["buttons"]["stopRearrangingBtn"]["hidden"]);
    for (auto const* name : { "addScriptButton", "cameraBtn", "remoteBtn" })
        EXPECT_TRUE(state["buttons"][name]["enabled"]) << name;
    EXPECT_EQ(state["background"], rgba(grid_grey));
    for (auto const& tile : state["tiles"]) {
        EXPECT_TRUE(tile["wobble"].is_null());
        EXPECT_TRUE(tile["takesTouches"]);
        EXPECT_TRUE(tile["longPressEnabled"]);
    }

    // Once the mode is off, a long press opens the Script Options sheet again. Cancel dismisses
    // that sheet, and a tap then opens the script screen.
    session.long_press_tile(0);
    EXPECT_EQ(session.alert_title(), "Script Options");
    session.device.choose("Cancel");
    EXPECT_EQ(session.tap_tile(0)["top"], "scriptViewController");
}

TEST(Rearrange, ALongPressOutsideTheModeShowsTheSheetAndMovesNothing)
{
    HomeSession session(mixed_library());
    // Outside the mode, the drag's long press is taken by the tile's own recogniser. The option
    // sheet ends up on top and the stored order stays A, B, Talks/, C.
    auto answer = session.drag(0, 3);
    EXPECT_EQ(answer["top"], "AlertController");
    EXPECT_EQ(session.alert_title(), "Script Options");
    EXPECT_EQ(top_level_names(session.device.store()), (std::vector<std::string> { "A", "B", "Talks/", "C" }));
}

TEST(Rearrange, ColoursFromHexStrings)
{
    struct Case {
        char const* text;
        Color colour;
    } cases[] = {
        { "#2b4254", { 43.0 / 255, 66.0 / 255, 84.0 / 255, 1 } },
        { "#FFFFFF", { 1, 1, 1, 1 } },
        { "#000000", { 0, 0, 0, 1 } },
        { "#ff0080", { 1, 0, 128.0 / 255, 1 } },
        { "#12zz", { 0, 0, 18.0 / 255, 1 } }, // reading stops at the first non-digit
        { "", { 0, 0, 0, 1 } },
    };
    // Alpha is 1 in every case. In "#12zz" the two digits are read as one byte that ends up in
    // blue (0x12 is 18, giving 18/255), with red and green at 0. An empty string gives opaque
    // black.
    for (auto const& c : cases)
        EXPECT_EQ(RearrangeMode::colorFromHexString(c.text), c.colour) << c.text;
}
