// The home screen's grid as a user meets it: the tiles and the toolbar,
// opening scripts and folders, the add menu, the option sheets and the
// screens the fixed controls open.

#include "home_fixture.h"

#include "platform/ui/navigation_controller.h"
#include "prompter/scriptViewController.h"

using namespace cw;
using namespace cw::test;

namespace {

// Turns a Color into the [red, green, blue, alpha] array that the grid command reports.
Json rgba(Color c)
{
    return { c.red, c.green, c.blue, c.alpha };
}

// These are the expected colours: the grid, toolbar and folder-tile grey, the script-tile grey,
// and the yellow border every tile has.
Color const grid_grey { 0.22, 0.22, 0.22, 1 };
Color const dark_grey { 1.0 / 3, 1.0 / 3, 1.0 / 3, 1 };
Color const system_yellow { 1, 204.0 / 255, 0, 1 };

}

TEST(HomeGrid, AnEmptyLibraryShowsNoTilesAndTheToolbarWithoutItsButton)
{
    // With no store seeded the library is empty, so there are no tiles and no folder is open.
    HomeSession session;
    auto state = session.state();
    EXPECT_EQ(state["itemCount"], 0);
    EXPECT_TRUE(state["tiles"].empty());
    EXPECT_EQ(state["folder"], nullptr);
    EXPECT_TRUE(state["goBackHidden"]);
    EXPECT_EQ(state["background"], rgba(grid_grey));
    // On the default 390 by 844 window the toolbar is 44 high, spans the full width, and its top
    // sits 80 above the bottom of the window.
    EXPECT_EQ(state["toolbar"]["frame"], Json({ 0, 844 - 80, 390, 44 }));
    EXPECT_EQ(state["toolbar"]["barTintColor"], rgba(grid_grey));
    EXPECT_EQ(state["contentInset"], Json({ 30, 30, 30, 30 }));
    // The scroll indicators keep 30 on two sides only, unlike the content inset, which is 30 on
    // all four.
    EXPECT_EQ(state["scrollIndicatorInsets"], Json({ 30, 0, 30, 0 }));

    auto const& toolbar = *session.home().grid().toolbar();
    EXPECT_EQ(toolbar.bar_style, Toolbar::BarStyle::Black);
    ASSERT_EQ(toolbar.items().size(), 3u);
    EXPECT_EQ(toolbar.items()[0]->kind(), BarButtonItem::Kind::FlexibleSpace);
    EXPECT_EQ(toolbar.items()[2]->kind(), BarButtonItem::Kind::FlexibleSpace);
    // The middle item is the go-back button. With a flexible space on each side, its centre lands
    // at half the window width, 195 here.
    auto& back = *toolbar.items()[1];
    EXPECT_EQ(back.title, "Tap to go back");
    EXPECT_EQ(back.style, BarButtonItem::Style::Plain);
    EXPECT_EQ(back.tint_color(), Color::white());
    EXPECT_DOUBLE_EQ(back.frame.mid_x(), 390.0 / 2) << "centred between the flexible spaces";
}

TEST(HomeGrid, TenItemsAreTenTilesOfExactly100By150OnEveryScreen)
{
    std::vector<std::string> titles;
    for (int i = 0; i < 10; ++i)
        titles.push_back("Script " + std::to_string(i));
    // The cases are small, mid and large phones, plus a portrait and a landscape tablet.
    struct Case {
        Size window;
        Idiom idiom;
    } cases[] = {
        { { 320, 568 }, Idiom::Phone },
        { { 390, 844 }, Idiom::Phone },
        { { 430, 932 }, Idiom::Phone },
        { { 820, 1180 }, Idiom::Tablet },
        { { 1366, 1024 }, Idiom::Tablet },
    };
    for (auto const& c : cases) {
        auto options = scripts_at_top(titles);
        options.window_size = c.window;
        options.idiom = c.idiom;
        HomeSession session(options);
        auto& grid = session.grid();
        EXPECT_EQ(grid.number_of_items(), 10);
        std::set<std::string> seen;
        // Scroll down a tile's height at a time, collecting every tile shown.
        for (double y = grid.minimum_content_offset().y;; y += 150) {
            grid.user_scroll_to({ 0, y });
            auto shown = session.state();
            for (auto const& tile : shown["tiles"]) {
                EXPECT_EQ(tile["frame"][2], 100) << c.window.width;
                EXPECT_EQ(tile["frame"][3], 150) << c.window.width;
                seen.insert(tile["text"].get<std::string>());
            }
            if (y >= grid.maximum_content_offset().y)
                break;
        }
        // Every title must have been collected, so no tile was lost on any screen size.
        EXPECT_EQ(seen.size(), 10u) << c.window.width << " x " << c.window.height;
    }
}

TEST(HomeGrid, TilesFollowTheWindowSize)
{
    std::vector<std::string> titles;
    for (int i = 0; i < 40; ++i)
        titles.push_back("S" + std::to_string(i));
    HomeSession session(scripts_at_top(titles));
    auto phone = session.tiles().size();
    // Resizing to a wide landscape window shows more tiles at once than the phone did.
    session.run({ { "cmd", "resize" }, { "width", 1180 }, { "height", 820 } });
    auto wide = session.state();
    EXPECT_GT(wide["tiles"].size(), phone);
    EXPECT_EQ(wide["toolbar"]["frame"], Json({ 0, 820 - 80, 1180, 44 }));
    // Ten columns: tile 10 starts the second line, at the left inset.
    EXPECT_EQ(session.tile(10).convert_to_root({}).x, 30);
}

TEST(HomeGrid, ScriptTilesAreDarkGreyAndFolderTilesAYellowOutline)
{
    HomeSession session(mixed_library());
    EXPECT_EQ(session.tiles(), (std::vector<std::string> { "A", "B", "Talks", "C" }));
    struct Case {
        std::int64_t position;
        char const* kind;
        Color background;
    } cases[] = { { 0, "script", dark_grey }, { 2, "folder", grid_grey }, { 3, "script", dark_grey } };
    for (auto const& c : cases) {
        auto tile = session.state()["tiles"][c.position];
        EXPECT_EQ(tile["kind"], c.kind);
        EXPECT_EQ(tile["background"], rgba(c.background)) << c.kind;
        auto& cell = session.tile(c.position);
        EXPECT_EQ(cell.border_width, 3);
        EXPECT_EQ(cell.border_color, system_yellow);
        EXPECT_EQ(cell.corner_radius, 6);
        EXPECT_EQ(cell.shadow.color, Color::black());
        EXPECT_DOUBLE_EQ(cell.shadow.opacity, 0.1);
        EXPECT_EQ(cell.shadow.offset, (Size { 2, 4 }));
        auto& label = *cell.textLabel;
        EXPECT_EQ(label.frame, (Rect { {}, { 100, 150 } })) << "the label fills the tile";
        EXPECT_EQ(label.alignment, TextAlignment::Center);
        EXPECT_EQ(label.number_of_lines, 0) << "a long name wraps over as many lines as it needs";
        EXPECT_TRUE(label.adjusts_font_size_to_fit);
        EXPECT_DOUBLE_EQ(label.minimum_scale_factor, 0.25);
        EXPECT_EQ(label.text_color, Color::white());
    }
}

TEST(HomeGrid, TappingAScriptWritesTheWorkingKeysAndOpensThePrompter)
{
    struct Case {
        char const* label;
        SimDeviceOptions options;
        std::int64_t tile;
        std::int64_t index;
        std::string text;
    };
    // Same is stored at index 0 and index 2. The grid shows Other then Same, so tile 1 is Same and
    // opens stored index 0.
    auto duplicated = library_store({ { "Same", 10 }, { "Other", 20 }, { "Same", 30 } },
        List { script_item("Other"), script_item("Same") });
    Case cases[] = {
        { "a top-level script", mixed_library(), 1, 1, "text of B" },
        { "a title stored twice opens the first", duplicated, 1, 0, "text of Same" },
    };
    for (auto& c : cases) {
        HomeSession session(c.options);
        // The flag is set to true first so the test can see that the tap resets it to false.
        session.device.store().set_boolean(keys::isNewScript, true);
        auto answer = session.tap_tile(c.tile);
        EXPECT_EQ(answer["top"], "scriptViewController") << c.label;
        auto& store = session.device.store();
        EXPECT_EQ(store.integer(keys::currentlyEditingIndex), c.index) << c.label;
        EXPECT_EQ(store.string(keys::currentlyEditingText), c.text) << c.label;
        // The editing title is read from the titles list at the chosen index, which checks that
        // title and index point at the same script.
        EXPECT_EQ(store.string(keys::currentlyEditingTitle), string_list(store.list(keys::scriptTitlesArray))[static_cast<size_t>(c.index)]) << c.label;
        EXPECT_EQ(store.object(keys::isNewScript), Value(false)) << c.label;
        auto const& pushed = session.device.app().navigation()->history().back();
        EXPECT_EQ(pushed.kind, NavigationEvent::Kind::Push);
        EXPECT_EQ(pushed.screen, "scriptViewController");
        EXPECT_TRUE(pushed.animated);
    }
}

TEST(HomeGrid, AScriptThatCannotBeFoundOpensNothingAndSaysSo)
{
    struct Case {
        char const* label;
        List titles;
        List texts;
        std::string line;
    } cases[] = {
        { "no such title", { "Other" }, { "o" }, "Script selection failed. selectedIndex=9223372036854775807, scriptText.count=1" },
        { "a title without a text", { "Other", "Ghost" }, { "o" }, "Script selection failed. selectedIndex=1, scriptText.count=1" },
    };
    for (auto const& c : cases) {
        SimDeviceOptions options;
        options.store[keys::scriptTitlesArray] = c.titles;
        options.store[keys::scriptTextArray] = c.texts;
        // The only tile is Ghost. Its title is absent from the first case's titles, and in the
        // second case it has no matching text.
        options.store[keys::combinedDataSource] = List { script_item("Ghost") };
        HomeSession session(options);
        // Clears the launch output so only the log line from the tap is compared.
        session.device.log().take_new_lines();
        auto answer = session.tap_tile(0);
        EXPECT_EQ(answer["top"], "ViewController") << c.label;
        EXPECT_EQ(session.device.log().take_new_lines(), std::vector<std::string> { c.line }) << c.label;
        // No editing title is written, so the stored object reads as empty.
        EXPECT_FALSE(session.device.store().object(keys::currentlyEditingTitle)) << c.label;
    }
}

TEST(HomeGrid, FoldersOpenOnTheirScriptsAndTheToolbarButtonLeavesThem)
{
    HomeSession session(mixed_library());
    auto opened = session.tap_tile(2);
    // A folder opens in place on the home screen, not as a new screen.
    EXPECT_EQ(opened["top"], "ViewController");
    EXPECT_EQ(opened["folder"], "Talks");
    EXPECT_FALSE(opened["goBackHidden"]);
    EXPECT_EQ(session.tiles(), (std::vector<std::string> { "T1", "T2" }));
    // Scripts inside a folder keep the script-tile grey.
    EXPECT_EQ(opened["tiles"][0]["background"], rgba(dark_grey));

    // A grid build while the folder is open (coming back to the screen)
    // keeps the folder view.
    session.home().viewDidAppear(true);
    EXPECT_EQ(session.tiles(), (std::vector<std::string> { "T1", "T2" }));
    EXPECT_FALSE(session.state()["goBackHidden"]);

    // A script in the folder opens like any other.
    EXPECT_EQ(session.tap_tile(1)["top"], "scriptViewController");
    // Tile 1 inside Talks is T2, which is index 3 among the stored titles A, B, T1, T2, C.
    EXPECT_EQ(session.device.store().integer(keys::currentlyEditingIndex), 3);
    // Pops the prompter so the home screen is on top again for the toolbar tap.
    session.run({ { "cmd", "navigate_back" } });

    session.tap("goBackButton");
    auto back = session.state();
    EXPECT_EQ(back["folder"], nullptr);
    EXPECT_TRUE(back["goBackHidden"]);
    EXPECT_FALSE(session.home().folders().isInsideFolder());
    EXPECT_EQ(session.tiles(), (std::vector<std::string> { "A", "B", "Talks", "C" }));
}

TEST(HomeGrid, EachKindOfTileHasItsOptionSheet)
{
    struct Case {
        char const* label;
        bool in_folder;
        std::int64_t tile;
        char const* title;
        std::vector<std::string> actions;
    } cases[] = {
        { "top-level script", false, 0, "Script Options", { "Move to Folder", "Re-arrange", "Delete", "Cancel" } },
        { "folder", false, 2, "Folder Options", { "Rename", "Re-arrange", "Delete Folder", "Cancel" } },
        { "script in a folder", true, 1, "Script Options", { "Move Out of Folder", "Re-arrange", "Delete", "Cancel" } },
    };
    // Each case gets a fresh session so that an open sheet or folder does not carry over.
    for (auto const& c : cases) {
        HomeSession session(mixed_library());
        // Tile 2 is Talks; once it is open, tile 1 is T2, a script inside a folder.
        if (c.in_folder)
            session.tap_tile(2);
        auto answer = session.long_press_tile(c.tile);
        EXPECT_EQ(answer["top"], "AlertController") << c.label;
        EXPECT_EQ(session.alert_title(), c.title) << c.label;
        EXPECT_EQ(session.device.alert()->style(), AlertStyle::ActionSheet);
        EXPECT_EQ(session.device.alert()->message(), "");
        EXPECT_EQ(session.actions(), c.actions) << c.label;
        // A popover anchor is only set on a tablet, as the tablet test below shows.
        EXPECT_FALSE(session.device.alert()->popover_anchor) << "no anchor on a phone";
        EXPECT_FALSE(session.grid().is_moving_item()) << "a long press outside rearrange mode lifts nothing";
    }
}

TEST(HomeGrid, ALongPressBetweenTilesOrTooShortShowsNoSheet)
{
    HomeSession session(mixed_library());
    // The gap between tiles 0 and 1 of the first line.
    auto tile0 = session.tile(0).convert_to_root({});
    // A point 105 across is past the 100-wide tile but short of the next column at 110, and 75 is
    // half the tile's height.
    auto answer = session.run({ { "cmd", "long_press_point" }, { "at", { { "x", tile0.x + 105 }, { "y", tile0.y + 75 } } }, { "seconds", 1.0 } });
    EXPECT_EQ(answer["top"], "ViewController");
    // The combined list still equals the seed, so the missed press reordered nothing.
    EXPECT_EQ(session.device.store().list(keys::combinedDataSource), mixed_library().store[keys::combinedDataSource].as_list());
    // Lifted before the press is long enough, it is a tap.
    EXPECT_EQ(session.long_press_tile(0, 0.3)["top"], "scriptViewController");
}

TEST(HomeGrid, OnATabletSheetsPointAtWhatOpenedThem)
{
    auto options = mixed_library();
    options.window_size = { 820, 1180 };
    options.idiom = Idiom::Tablet;
    HomeSession session(options);

    session.tap("addScriptButton");
    // A sheet opened from the toolbar anchors on the button by name, within the home view.
    auto anchor = session.device.alert()->popover_anchor;
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->bar_button, "addScriptButton");
    EXPECT_EQ(anchor->source_view, &session.home().view());
    session.device.choose("Cancel");

    auto& tile = session.tile(2);
    // The expected rect is the tile's top-left in window coordinates with the tile's own size,
    // taken before the press.
    Rect expected { tile.convert_to_root({}), tile.frame.size };
    session.long_press_tile(2);
    anchor = session.device.alert()->popover_anchor;
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->source_view, &session.home().view());
    EXPECT_EQ(anchor->source_rect, expected);
}

TEST(HomeGrid, TheAddMenuLeadsToTheNamingDialogs)
{
    HomeSession session(mixed_library());
    session.tap("addScriptButton");
    EXPECT_EQ(session.alert_title(), "Add Script or Folder");
    EXPECT_EQ(session.device.alert()->message(), "Choose an option");
    EXPECT_EQ(session.device.alert()->style(), AlertStyle::ActionSheet);
    EXPECT_EQ(session.actions(), (std::vector<std::string> { "Create New Script", "Import Existing Script", "Create New Folder", "Cancel" }));

    // A taken name: "Script Name Exists", whose "OK" asks again.
    answer(session.device, "Create New Script");
    EXPECT_EQ(session.alert_title(), "Create New Script");
    // B is already a title, so the name is refused.
    answer(session.device, "Create Script", "B");
    EXPECT_EQ(session.alert_title(), "Script Name Exists");
    EXPECT_EQ(session.device.alert()->message(), "A script with this name already exists. Please choose another name.");
    answer(session.device, "OK");
    // OK on the refusal reopens the naming dialog rather than dropping the request.
    EXPECT_EQ(session.alert_title(), "Create New Script");
    answer(session.device, "Create Script", "Fresh");
    // settle runs pending virtual time so the editor push has finished before top is read.
    session.device.settle();
    EXPECT_EQ(std::string(session.device.top()->class_name()), "editScriptViewController");
    // The chosen name waits in temporaryTitle while the editor is open.
    EXPECT_EQ(session.device.store().string(keys::temporaryTitle), "Fresh");
    session.run({ { "cmd", "navigate_back" } });

    session.tap("addScriptButton");
    answer(session.device, "Create New Folder");
    EXPECT_EQ(session.alert_title(), "Create a New Folder");
    answer(session.device, "Save", "Drafts");
    session.device.settle();
    // The new folder is appended at the end of the grid.
    EXPECT_EQ(session.tiles(), (std::vector<std::string> { "A", "B", "Talks", "C", "Drafts" }));
    EXPECT_EQ(session.state()["tiles"][4]["kind"], "folder");
}

TEST(HomeGrid, TheOptionSheetsDriveTheLibraryOperations)
{
    // The folder list keeps its copies in the order the folders were made,
    // which is not the grid's order.
    auto options = library_store({ { "A", 10 }, { "B", 20 }, { "T1", 30 }, { "T2", 40 }, { "C", 50 } },
        List { folder_item("Empty", {}), script_item("A"), script_item("B"), folder_item("Talks", { "T1", "T2" }), script_item("C") });
    // The stored folder list has Talks before Empty, while the grid has Empty first. This is what
    // lets the Select Folder check below tell the two orders apart.
    options.store[keys::folders] = List { folder_item("Talks", { "T1", "T2" }), folder_item("Empty", {}) };
    HomeSession session(options);
    auto& store = session.device.store();

    // Rename a folder: the tile shows the new name at once.
    session.long_press_tile(3);
    answer(session.device, "Rename");
    EXPECT_EQ(session.alert_title(), "Rename Folder");
    answer(session.device, "Rename", "Speeches");
    EXPECT_EQ(session.tiles(), (std::vector<std::string> { "Empty", "A", "B", "Speeches", "C" }));

    // Move C into a folder through "Select Folder", which lists the folders
    // in grid order.
    session.long_press_tile(4);
    answer(session.device, "Move to Folder");
    EXPECT_EQ(session.alert_title(), "Select Folder");
    // Select Folder follows the grid's order, so Empty comes before Speeches despite the stored
    // folder order.
    EXPECT_EQ(session.actions(), (std::vector<std::string> { "Empty", "Speeches", "Cancel" }));
    answer(session.device, "Speeches");
    EXPECT_EQ(session.tiles(), (std::vector<std::string> { "Empty", "A", "B", "Speeches" }));
    // C leaves the top level and is appended to the end of the folder's contents.
    EXPECT_EQ(folder_contents(store, "Speeches"), (std::vector<std::string> { "T1", "T2", "C" }));

    // Inside the folder, "Move Out of Folder" leaves the folder view open on
    // the rest; the script shows at the end of the top level.
    session.tap_tile(3);
    session.long_press_tile(0);
    answer(session.device, "Move Out of Folder");
    EXPECT_EQ(session.state()["folder"], "Speeches");
    EXPECT_EQ(session.tiles(), (std::vector<std::string> { "T2", "C" }));
    session.tap("goBackButton");
    // Back at the top level, T1 is now at the end.
    EXPECT_EQ(session.tiles(), (std::vector<std::string> { "Empty", "A", "B", "Speeches", "T1" }));

    // Delete a script, then a folder with what it holds.
    session.long_press_tile(1);
    answer(session.device, "Delete");
    EXPECT_EQ(session.alert_title(), "Confirm Deletion");
    answer(session.device, "Delete");
    // After A is gone, tile 2 is Speeches, which still holds T2 and C.
    session.long_press_tile(2);
    answer(session.device, "Delete Folder");
    answer(session.device, "Delete");
    EXPECT_EQ(session.tiles(), (std::vector<std::string> { "Empty", "B", "T1" }));
    // The stored titles lose A, and also T2 and C with their folder.
    EXPECT_EQ(string_list(store.list(keys::scriptTitlesArray)), (std::vector<std::string> { "B", "T1" }));
}

TEST(HomeGrid, TheRemoteAndGalleryButtonsPresentTheirScreens)
{
    // Each case names a toolbar button, the storyboard identifier it makes its screen from, the
    // expected screen class and the expected presentation style.
    struct Case {
        char const* button;
        char const* identifier;
        char const* screen;
        ModalPresentationStyle style;
    } cases[] = {
        { "remoteBtn", "RemoteID", "RemoteCommandSenderViewController", ModalPresentationStyle::FullScreen },
        { "cameraBtn", home::video_gallery_identifier, "VideoViewController", ModalPresentationStyle::Automatic },
    };
    for (auto const& c : cases) {
        HomeSession session;
        session.tap(c.button);
        auto* shown = session.home().presented();
        ASSERT_NE(shown, nullptr) << c.button;
        EXPECT_EQ(std::string(shown->class_name()), c.screen);
        EXPECT_EQ(shown->modal_presentation_style, c.style) << c.button;
        EXPECT_TRUE(session.home().last_presentation_animated());

        // A screen that cannot be made leaves the home screen where it was.
        HomeSession without;
        // Swaps the storyboard entry for a factory that returns null, so the tap has no screen to
        // present.
        without.device.context().storyboard.add(c.identifier, [](AppContext&) { return std::unique_ptr<Screen>(); });
        without.tap(c.button);
        EXPECT_EQ(without.home().presented(), nullptr) << c.button;
    }
}
