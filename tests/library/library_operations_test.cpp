// What each library operation logs, in which order it has the grid rebuilt,
// whether it persists at once, and what it refuses. The grid here only
// writes markers into the same log, so one list shows the order of both.

#include "library/library_operations.h"
#include "library_fixture.h"

#include <functional>

using namespace cw;
using namespace cw::test;

namespace {

// Stands in for the library grid: each of the three refresh hooks writes a marker into the log it
// is given, which Session passes as the device's own log, so one list of new lines shows operation
// messages and grid refreshes in their true order. The log is held by reference and must outlive
// the grid.
struct TracingGrid final : LibraryGrid {
    explicit TracingGrid(Log& log)
        : log(log)
    {
    }
    void configureCollectionView() override { log.line("<grid build>"); }
    void reloadData() override { log.line("<reload>"); }
    void reapplyAnimationsToVisibleCells() override { log.line("<reapply>"); }
    Log& log;
};

// Alpha at the top, the folder Talks with Notes and Extra, Outro, and the
// empty folder Beta.
SimDeviceOptions small_library()
{
    return library_store({ { "Alpha", 10 }, { "Notes", 20 }, { "Extra", 30 }, { "Outro", 40 } },
        List { script_item("Alpha"), folder_item("Talks", { "Notes", "Extra" }), script_item("Outro"), folder_item("Beta", {}) });
}

// Builds a fresh launched device on small_library for each case. Members are built in declaration
// order: the run loop before the device that takes it, and the device before the grid that refers
// to its log.
struct Session {
    RunLoop loop;
    SimDevice device { loop, small_library() };
    std::unique_ptr<TracingGrid> grid;
    std::unique_ptr<LibraryOperations> operations;

    Session()
    {
        // The home screen exists only after launch; home_of throws without it.
        device.launch();
        grid = std::make_unique<TracingGrid>(device.context().log);
        operations = std::make_unique<LibraryOperations>(home_of(device), *grid);
        // Drops the lines written while launching, so a case sees only what its own operation
        // logs.
        device.log().take_new_lines();
    }
};

}

TEST(LibraryOperations, LogLinesGridRebuildsAndPersistence)
{
    using Ops = LibraryOperations;
    // Each case names the exact new log lines in order, whether the store snapshot changes, and,
    // for changing cases only, whether nothing is left unsaved afterwards.
    struct Case {
        char const* label;
        std::function<void(Ops&)> act;
        std::vector<std::string> lines;
        bool changes_store;
        bool persisted_at_once;
    };
    // Deleting a folder logs this prefix followed by a dump of the library list; only the prefix
    // is compared.
    std::string const dump = "Folder deleted successfully. Updated combinedDataSource: ";
    // Grid indices follow small_library: Alpha 0, Talks 1, Outro 2, Beta 3, so 4 is past the end;
    // folder indices for moves count folders only, Talks 0 and Beta 1, so moving grid item 2 into
    // folder 1 puts Outro into Beta. A folder may not take a top-level script's name but may take
    // one held inside a folder. Creating reloads before building the grid, the others build first,
    // and only folder deletion and moving out persist at once.
    Case cases[] = {
        { "create a folder", [](Ops& o) { o.folders().createFolderWithName("New"); }, { "<reload>", "<grid build>" }, true, false },
        { "create a folder named like a top-level script", [](Ops& o) { o.folders().createFolderWithName("Alpha"); }, {}, false, false },
        { "create a folder named like a script inside a folder", [](Ops& o) { o.folders().createFolderWithName("Notes"); }, { "<reload>", "<grid build>" }, true, false },
        { "rename, even to another folder's name", [](Ops& o) { o.folders().renameFolderAtIndex(1, "Beta"); }, { "<grid build>", "<reload>" }, true, false },
        { "rename with an empty text", [](Ops& o) { o.folders().renameFolderAtIndex(1, ""); }, {}, false, false },
        { "rename past the end", [](Ops& o) { o.folders().renameFolderAtIndex(4, "X"); }, {}, false, false },
        { "rename before the start", [](Ops& o) { o.folders().renameFolderAtIndex(-1, "X"); }, {}, false, false },
        { "delete a folder", [](Ops& o) { o.folders().deleteFolderAtIndex(1); }, { dump, "<grid build>", "<reload>" }, true, true },
        { "delete a folder past the end", [](Ops& o) { o.folders().deleteFolderAtIndex(4); }, { "Invalid index: 4" }, false, false },
        { "delete a folder before the start", [](Ops& o) { o.folders().deleteFolderAtIndex(-1); }, { "Invalid index: -1" }, false, false },
        { "delete a script as a folder", [](Ops& o) { o.folders().deleteFolderAtIndex(0); }, { "Invalid item type at index 0. It's not a folder." }, false, false },
        { "move into a folder", [](Ops& o) { o.moves().moveScriptAtIndexToFolder(2, 1); }, { "Script moved to Beta", "<grid build>", "<reload>" }, true, false },
        { "move into a folder that is not there", [](Ops& o) { o.moves().moveScriptAtIndexToFolder(0, 2); }, { "Invalid indices for script or folder." }, false, false },
        { "move a script that is not there", [](Ops& o) { o.moves().moveScriptAtIndexToFolder(4, 0); }, { "Invalid indices for script or folder." }, false, false },
        { "move with a negative position", [](Ops& o) { o.moves().moveScriptAtIndexToFolder(-1, 0); }, { "Invalid indices for script or folder." }, false, false },
        { "move a folder into a folder", [](Ops& o) { o.moves().moveScriptAtIndexToFolder(1, 1); }, { "Invalid indices for script or folder." }, false, false },
        { "move out of a folder", [](Ops& o) { o.moves().moveScriptWithName("Extra"); }, { "<grid build>", "<reload>", "Moved script 'Extra' out of folder 'Talks'" }, true, true },
        { "move out a script in no folder", [](Ops& o) { o.moves().moveScriptWithName("Alpha"); }, { "Script 'Alpha' not found in any folder." }, false, false },
        { "delete a top-level script", [](Ops& o) { o.deletion().deleteScriptConfirmedWithName("Alpha"); }, { "<grid build>", "<reload>", "Deleted script 'Alpha'" }, true, false },
        { "delete a script in a folder", [](Ops& o) { o.deletion().deleteScriptConfirmedWithName("Extra"); }, { "<grid build>", "<reload>", "Deleted script 'Extra' from folder 'Talks'" }, true, false },
        { "delete a script nobody has", [](Ops& o) { o.deletion().deleteScriptConfirmedWithName("Nobody"); }, { "Script 'Nobody' not found for deletion." }, false, false },
        { "a folder name is not a script name", [](Ops& o) { o.deletion().deleteScriptConfirmedWithName("Talks"); }, { "Script 'Talks' not found for deletion." }, false, false },
    };
    // A new Session per case keeps one case's changes from reaching the next.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        Session session;
        auto before = session.device.store().snapshot();
        c.act(*session.operations);
        auto lines = session.device.log().take_new_lines();
        // Trims the dumped library list off the first actual line only when the case expects the
        // dump prefix and the line begins with it, so any other mismatch still shows.
        if (!c.lines.empty() && c.lines.front() == dump && !lines.empty() && lines.front().starts_with(dump))
            lines.front() = dump;
        EXPECT_EQ(lines, c.lines);
        // Any difference between the snapshots before and after counts as a store change.
        EXPECT_EQ(session.device.store().snapshot() != before, c.changes_store);
        if (c.changes_store) {
            EXPECT_EQ(!session.device.store().has_unsaved_changes(), c.persisted_at_once);
        }
    }
}

TEST(LibraryOperations, DuplicateFolderNameDialog)
{
    struct Case {
        char const* label;
        std::string action;
        std::string text;
        std::vector<std::string> top_level;
    } cases[] = {
        { "Rename with a free name", "Rename", "Beta2", { "Alpha", "Talks/", "Outro", "Beta/", "Beta2/" } },
        { "Rename with a taken name asks again", "Rename", "Outro", { "Alpha", "Talks/", "Outro", "Beta/" } },
        { "Rename with nothing typed", "Rename", "", { "Alpha", "Talks/", "Outro", "Beta/" } },
        { "Cancel", "Cancel", "Beta2", { "Alpha", "Talks/", "Outro", "Beta/" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        Session session;
        auto& device = session.device;
        // Creating a folder named like the existing Talks raises a rename prompt with one field
        // and Cancel and Rename actions instead of creating anything.
        session.operations->folders().createFolderWithName("Talks");
        auto* alert = device.alert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->alert_title(), "Duplicate Folder Name");
        EXPECT_EQ(alert->message(), "A folder with the same name already exists. Please enter a different name.");
        ASSERT_EQ(alert->text_fields().size(), 1u);
        EXPECT_EQ(alert->text_fields()[0].placeholder, "Enter a new folder name");
        ASSERT_EQ(alert->actions().size(), 2u);
        EXPECT_EQ(alert->actions()[0].title, "Cancel");
        EXPECT_EQ(alert->actions()[0].style, AlertActionStyle::Cancel);
        EXPECT_EQ(alert->actions()[1].title, "Rename");
        EXPECT_EQ(alert->actions()[1].style, AlertActionStyle::Default);

        // The text is typed even when empty, since answer receives it as a present optional.
        answer(device, c.action, c.text);
        EXPECT_EQ(top_level_names(device.store()), c.top_level);
        // Outro is a top-level script's name, so renaming to it is refused and the same prompt
        // appears again; an empty name or Cancel creates nothing and closes the prompt, while a
        // free name appends the folder at the end.
        bool asks_again = c.text == "Outro" && c.action == "Rename";
        EXPECT_EQ(device.alert() != nullptr, asks_again);
        if (asks_again) {
            EXPECT_EQ(device.alert()->alert_title(), "Duplicate Folder Name");
        }
    }
}

TEST(LibraryOperations, MovingTheSameRecordIntoAFolderTwiceIsRefused)
{
    // Intro sits at the top level and, as the very same record, in Talks;
    // Twin has Intro's name but its own identifier.
    Value twin = make_script_record("Intro", "Intro_2.000000");
    RunLoop loop;
    // The library holds Intro at grid 0, its twin at 1 and Talks at 2; Talks is folder index 0 and
    // already holds a record equal to Intro's.
    SimDevice device(loop, library_store({ { "Intro", 10 } }, List { script_item("Intro"), twin, folder_item("Talks", { "Intro" }) }));
    device.launch();
    auto& home = home_of(device);
    device.log().take_new_lines();

    auto before = device.store().snapshot();
    // Moving grid item 0 into Talks is refused because Talks already holds an equal record, and
    // the store stays as it was.
    home.library().moves().moveScriptAtIndexToFolder(0, 0);
    EXPECT_EQ(device.log().take_new_lines(), std::vector<std::string> { "Script is already in the target folder." });
    EXPECT_EQ(device.store().snapshot(), before);

    // The twin differs by identifier, so it goes in, appended after Intro, and the folder list is
    // updated to the changed Talks record.
    home.library().moves().moveScriptAtIndexToFolder(1, 0);
    EXPECT_TRUE(device.log().contains("Script moved to Talks"));
    EXPECT_EQ(top_level_names(device.store()), (std::vector<std::string> { "Intro", "Talks/" }));
    auto talks = device.store().list(keys::combinedDataSource)[1];
    EXPECT_EQ(folder_scripts(talks), (List { script_item("Intro"), twin }));
    EXPECT_EQ(device.store().list(keys::folders), List { talks });
}

TEST(LibraryOperations, FolderChoiceFollowsTheGridOrderNotTheOrderOfCreation)
{
    RunLoop loop;
    SimDevice device(loop, library_store({ { "Intro", 10 } }, List { script_item("Intro") }));
    device.launch();
    auto& home = home_of(device);
    home.library().folders().createFolderWithName("First");
    home.library().folders().createFolderWithName("Second");
    // Both new folders were appended after Intro; moving grid item 2 to 1 puts Second ahead of
    // First.
    home.grid().collectionViewMoveItemAtIndexPathToIndexPath(2, 1);
    ASSERT_EQ(top_level_names(device.store()), (std::vector<std::string> { "Intro", "Second/", "First/" }));

    home.dialogs().showFolderSelectionSheetForScriptAtIndex(0);
    auto* sheet = device.alert();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->alert_title(), "Select Folder");
    EXPECT_EQ(sheet->style(), AlertStyle::ActionSheet);
    std::vector<std::string> titles;
    for (auto const& action : sheet->actions())
        titles.push_back(action.title);
    // The sheet lists folders in grid order, then Cancel.
    EXPECT_EQ(titles, (std::vector<std::string> { "Second", "First", "Cancel" }));

    // Intro is script index 0 and grid index 0, so choosing First takes it off the top level into
    // First.
    answer(device, "First");
    EXPECT_EQ(top_level_names(device.store()), (std::vector<std::string> { "Second/", "First/" }));
    EXPECT_EQ(folder_contents(device.store(), "First"), std::vector<std::string> { "Intro" });
    EXPECT_TRUE(library_is_consistent(device.store(), { { "Intro", 10 } }));
}

TEST(LibraryOperations, MovingOutOfAFolderOfThreeKeepsTheIdentifierAndTheOthers)
{
    RunLoop loop;
    SimDevice device(loop, library_store({ { "A", 10 }, { "B", 20 }, { "C", 30 }, { "D", 40 } },
                               List { script_item("D"), folder_item("Talks", { "A", "B", "C" }) }));
    device.launch();
    // B sits in the middle of Talks; moving it out must leave A and C in their order.
    home_of(device).library().moves().moveScriptWithName("B");

    auto library = device.store().list(keys::combinedDataSource);
    ASSERT_EQ(library.size(), 3u);
    // B returns at the end of the top level as a record equal to its seeded one, so its identifier
    // is kept, and the folder list holds the shortened Talks.
    EXPECT_EQ(library[2], script_item("B"));
    EXPECT_EQ(library[1], folder_item("Talks", { "A", "C" }));
    EXPECT_EQ(device.store().list(keys::folders), List { folder_item("Talks", { "A", "C" }) });
    EXPECT_TRUE(library_is_consistent(device.store(), { { "A", 10 }, { "B", 20 }, { "C", 30 }, { "D", 40 } }));
}

TEST(LibraryOperations, TheFirstRecordInListOrderDecidesWhereADeletionHappens)
{
    // Two scripts share the title Same: the one at index 0 (size 10) and the
    // one at index 2 (size 30). Whichever record is removed, the first
    // title's data goes, and the remaining record still finds a script.
    struct Case {
        char const* label;
        List library;
        RecordRemoval::Where where;
        std::vector<std::string> top_level;
    } cases[] = {
        { "top-level record first", List { script_item("Same"), script_item("Other"), folder_item("F", { "Same" }) },
            RecordRemoval::Where::TopLevel, { "Other", "F/" } },
        { "folder first", List { folder_item("F", { "Same" }), script_item("Other"), script_item("Same") },
            RecordRemoval::Where::Folder, { "F/", "Other", "Same" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        RunLoop loop;
        // Titles Same, Other, Same with sizes 10, 20, 30 give three entries in every per-script
        // list.
        SimDevice device(loop, library_store({ { "Same", 10 }, { "Other", 20 }, { "Same", 30 } }, c.library));
        device.launch();
        auto& home = home_of(device);
        // Only the first record named Same in list order goes: in the first case the top-level
        // one, leaving Other and F; in the second the one in F, leaving F empty and the top-level
        // Same in place.
        auto removal = home.library().deletion().removeScriptRecordWithName("Same");
        EXPECT_EQ(removal.where, c.where);
        EXPECT_EQ(removal.folder_name, c.where == RecordRemoval::Where::Folder ? "F" : "");
        // Removes the data of the first title Same, the one of size 10, so the sizes left are 20
        // and 30 and the remaining Same record matches the size-30 entry.
        home.library().deletion().removeScriptDataWithName("Same");
        EXPECT_EQ(top_level_names(device.store()), c.top_level);
        EXPECT_EQ(device.store().list(keys::textSizeArray), (List { 20.0, 30.0 }));
        EXPECT_EQ(string_list(device.store().list(keys::scriptTextArray)), (std::vector<std::string> { "text of Other", "text of Same" }));
        EXPECT_TRUE(library_is_consistent(device.store(), { { "Same", 30 }, { "Other", 20 } }));
    }
}

TEST(LibraryOperations, DeleteConfirmationAsksFirst)
{
    struct Case {
        char const* action;
        bool deleted;
    } cases[] = { { "Cancel", false }, { "Delete", true } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.action);
        Session session;
        auto& device = session.device;
        // Asking to delete Extra, which sits in Talks, only raises the confirmation; nothing
        // changes until an action is chosen.
        home_of(device).library().deletion().deleteScriptWithName("Extra");
        auto* alert = device.alert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->alert_title(), "Confirm Deletion");
        EXPECT_EQ(alert->message(), "Are you sure you want to delete the script 'Extra'?");
        ASSERT_EQ(alert->actions().size(), 2u);
        EXPECT_EQ(alert->actions()[0].style, AlertActionStyle::Cancel);
        EXPECT_EQ(alert->actions()[1].title, "Delete");
        EXPECT_EQ(alert->actions()[1].style, AlertActionStyle::Destructive);
        answer(device, c.action);
        EXPECT_EQ(folder_contents(device.store(), "Talks"), (c.deleted ? std::vector<std::string> { "Notes" } : std::vector<std::string> { "Notes", "Extra" }));
        // Sizes follow small_library; Extra, size 30, is expected only while it survives.
        std::map<std::string, double> sizes { { "Alpha", 10 }, { "Notes", 20 }, { "Outro", 40 } };
        if (!c.deleted)
            sizes["Extra"] = 30;
        EXPECT_TRUE(library_is_consistent(device.store(), sizes));
    }
}

TEST(LibraryOperations, ReorderStoresTheNewOrder)
{
    struct Case {
        char const* label;
        bool inside_folder;
        std::int64_t from, to;
        bool folder_still_stored;
        std::vector<std::string> lines;
        std::vector<std::string> talks;
        std::vector<std::string> top_level;
    };
    // A move that changes the order reapplies animations twice before reloading, one that changes
    // nothing once, and a move inside a folder three times.
    std::vector<std::string> moved { "Move item at index path called", "<reapply>", "<reapply>", "<reload>", "<grid build>", "<reapply>" };
    std::vector<std::string> unchanged { "Move item at index path called", "<reapply>", "<reload>", "<grid build>", "<reapply>" };
    std::vector<std::string> folder_moved { "Move item at index path called", "<reapply>", "<reapply>", "<reapply>", "<reload>", "<grid build>", "<reapply>" };
    // With four top-level records, moving 0 to 2 puts Alpha after Outro, while 4 is past the end
    // and leaves all in place; Talks holds two scripts, so position 2 is past its end.
    Case cases[] = {
        { "top level, first onto third", false, 0, 2, true, moved, { "Notes", "Extra" }, { "Talks/", "Outro", "Alpha", "Beta/" } },
        { "top level, past the end", false, 0, 4, true, unchanged, { "Notes", "Extra" }, { "Alpha", "Talks/", "Outro", "Beta/" } },
        { "inside a folder", true, 1, 0, true, folder_moved, { "Extra", "Notes" }, { "Alpha", "Talks/", "Outro", "Beta/" } },
        { "inside a folder, past the end", true, 0, 2, true, unchanged, { "Notes", "Extra" }, { "Alpha", "Talks/", "Outro", "Beta/" } },
        { "inside a folder that left the library", true, 1, 0, false, { "Move item at index path called", "<reapply>", "<reapply>", "<reload>", "<grid build>", "<reapply>" }, { "Notes", "Extra" }, { "Alpha", "Talks/", "Outro", "Beta/" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        Session session;
        auto& store = session.device.store();
        List grid = store.list(keys::combinedDataSource);
        // When the folder has left the library, the selected record is a Talks holding only Notes,
        // equal to no stored record, so Talks keeps its order even though the log matches a
        // completed move.
        Value selected = c.folder_still_stored ? grid[1] : folder_item("Talks", { "Notes" });
        // The folder's scripts come from the stored Talks at grid index 1 in every case, whichever
        // record is selected.
        List folder = folder_scripts(grid[1]);
        session.operations->moves().collectionViewMoveItemAtIndexPathToIndexPath({ grid, c.inside_folder, folder, selected }, c.from, c.to);
        EXPECT_EQ(session.device.log().take_new_lines(), c.lines);
        EXPECT_EQ(top_level_names(store), c.top_level);
        EXPECT_EQ(folder_contents(store, "Talks"), c.talks);
        // Every case, including those that change nothing, must leave titles, settings and records
        // consistent.
        EXPECT_TRUE(library_is_consistent(store, { { "Alpha", 10 }, { "Notes", 20 }, { "Extra", 30 }, { "Outro", 40 } }));
    }
}
