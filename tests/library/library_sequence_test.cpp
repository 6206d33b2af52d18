// One user session through every operation that changes the library, with
// the store's invariants checked after each step. Most faults in the
// operations (a list written in the wrong order, a settings list that was
// not shifted, a folder copy left stale) break one of them.

#include "library/imported_script_handler.h"
#include "library/editScriptViewController.h"
#include "library_fixture.h"
#include "platform/ui/editable_text_view.h"
#include "platform/ui/navigation_controller.h"

#include <functional>

using namespace cw;
using namespace cw::test;

namespace {

// Gives the editor when the screen on top of the navigation stack is one, and null otherwise,
// because the dynamic_cast fails for any other screen.
editScriptViewController* editor_of(SimDevice& device)
{
    return dynamic_cast<editScriptViewController*>(device.app().navigation()->top());
}

// Opens the editor on a stored script by its position in the flat titles list, not in the home
// layout, so scripts filed in folders open too. The three keys are written before the editor is
// pushed so they are in place when it is created. An ASSERT here ends only this helper, not the
// step that called it.
void open_existing(SimDevice& device, std::string const& title)
{
    auto index = find_script_index(device.store().list(keys::scriptTitlesArray), title);
    ASSERT_TRUE(index.has_value()) << title;
    device.store().set_integer(keys::currentlyEditingIndex, static_cast<std::int64_t>(*index));
    device.store().set_boolean(keys::isNewScript, false);
    device.store().set_boolean(keys::isImportedScript, false);
    device.app().navigation()->push(device.context().storyboard.instantiate(device.context(), "editScriptID"), true);
    device.settle();
    ASSERT_NE(editor_of(device), nullptr);
}

// One action of the session with what it must leave behind: `top_level` is the home layout in
// order, with each folder written with a trailing slash, and `scripts` is applied to the running
// size map before the store is checked.
struct Step {
    char const* label;
    std::function<void(SimDevice&)> act;
    std::vector<std::string> top_level;
    // Titles that come (with their size) or go (none) in this step.
    std::vector<std::pair<std::string, std::optional<double>>> scripts;
};

}

// Starts with four scripts, Notes filed inside the folder Talks, and runs the steps in order. Each
// step's indexes count positions in the layout that the earlier steps left, so a step cannot be
// moved or dropped on its own.
TEST(LibrarySequence, EveryOperationKeepsTheStoreConsistent)
{
    RunLoop loop;
    SimDevice device(loop, library_store({ { "Alpha", 10 }, { "Intro", 20 }, { "Notes", 30 }, { "Outro", 40 } },
                               List { script_item("Alpha"), script_item("Intro"), folder_item("Talks", { "Notes" }), script_item("Outro") }));
    device.launch();
    // The text size each live script must have, kept in step with the store through the `scripts`
    // entries of the steps.
    std::map<std::string, double> sizes { { "Alpha", 10 }, { "Intro", 20 }, { "Notes", 30 }, { "Outro", 40 } };

    // Worked positions: after the first two steps the layout is Alpha, Intro, Talks/, Outro,
    // Beta/, Notes/, so index 1 is Intro. Once Intro leaves, index 2 is Outro, and index 2 of
    // Alpha, Talks/, Beta/, Notes/ is Beta. Dragging 0 to 2 takes Alpha out and puts it back
    // third: Talks/, Gamma/, Alpha, Notes/.
    Step steps[] = {
        { "a folder named like a top-level script is refused, then renamed",
            [](SimDevice& d) {
                // Alpha clashes with a top-level script, so the save is refused with an alert, and
                // answering Rename with Beta adds the folder at the end.
                home_of(d).dialogs().createFolder();
                answer(d, "Save", "Alpha");
                ASSERT_EQ(d.alert()->alert_title(), "Duplicate Folder Name");
                answer(d, "Rename", "Beta");
            },
            { "Alpha", "Intro", "Talks/", "Outro", "Beta/" }, {} },
        { "a script named like the folder inside another folder does not block it",
            [](SimDevice& d) {
                home_of(d).dialogs().createFolder();
                // Notes exists only as a script filed in Talks, so a top-level folder with that
                // name is accepted.
                answer(d, "Save", "Notes");
            },
            { "Alpha", "Intro", "Talks/", "Outro", "Beta/", "Notes/" }, {} },
        { "move Intro into Beta",
            [](SimDevice& d) {
                home_of(d).dialogs().showFolderSelectionSheetForScriptAtIndex(1);
                answer(d, "Beta");
            },
            { "Alpha", "Talks/", "Outro", "Beta/", "Notes/" }, {} },
        { "move Outro into Beta, after Intro",
            [](SimDevice& d) {
                home_of(d).dialogs().showFolderSelectionSheetForScriptAtIndex(2);
                answer(d, "Beta");
                EXPECT_EQ(folder_contents(d.store(), "Beta"), (std::vector<std::string> { "Intro", "Outro" }));
            },
            { "Alpha", "Talks/", "Beta/", "Notes/" }, {} },
        { "rename the folder at position 2",
            [](SimDevice& d) {
                home_of(d).dialogs().showRenameFolderAlertForFolderAtIndex(2);
                answer(d, "Rename", "Gamma");
                EXPECT_EQ(folder_contents(d.store(), "Gamma"), (std::vector<std::string> { "Intro", "Outro" }));
            },
            { "Alpha", "Talks/", "Gamma/", "Notes/" }, {} },
        { "drag the first tile onto the third position",
            [](SimDevice& d) { home_of(d).grid().collectionViewMoveItemAtIndexPathToIndexPath(0, 2); },
            { "Talks/", "Gamma/", "Alpha", "Notes/" }, {} },
        { "a new script from the create dialog, saved with the welcome text",
            [](SimDevice& d) {
                home_of(d).dialogs().createScript();
                answer(d, "Create Script", "Omega");
                // The tap must find the button; 56 is the text size the new script is expected to
                // start with.
                ASSERT_TRUE(d.tap("saveButton"));
            },
            { "Talks/", "Gamma/", "Alpha", "Notes/", "Omega" }, { { "Omega", 56 } } },
        { "move Intro out of Gamma",
            [](SimDevice& d) { home_of(d).library().moves().moveScriptWithName("Intro"); },
            { "Talks/", "Gamma/", "Alpha", "Notes/", "Omega", "Intro" }, {} },
        { "delete Alpha by name",
            [](SimDevice& d) {
                home_of(d).library().deletion().deleteScriptWithName("Alpha");
                // Deleting by name waits for confirmation; the nullopt entry drops Alpha from the
                // size map.
                answer(d, "Delete");
            },
            { "Talks/", "Gamma/", "Notes/", "Omega", "Intro" }, { { "Alpha", std::nullopt } } },
        { "delete the folder Talks with its script",
            [](SimDevice& d) {
                // Index 0 is Talks, and its filed script Notes goes with it, while the top-level
                // folder also named Notes stays.
                home_of(d).dialogs().confirmFolderDeletionForFolderAtIndex(0);
                answer(d, "Delete");
            },
            { "Gamma/", "Notes/", "Omega", "Intro" }, { { "Notes", std::nullopt } } },
        { "an imported script left without saving stores nothing",
            [](SimDevice& d) {
                d.store().set(keys::ImportedText, "document text");
                createImportedScriptWithName(home_of(d), "Draft");
                d.settle();
                ASSERT_NE(editor_of(d), nullptr);
                // Leaving with cancel must change neither the layout nor the size map.
                ASSERT_TRUE(d.tap("cancelButton"));
            },
            { "Gamma/", "Notes/", "Omega", "Intro" }, {} },
        { "an imported script saved",
            [](SimDevice& d) {
                d.store().set(keys::ImportedText, "document text");
                createImportedScriptWithName(home_of(d), "Draft");
                d.settle();
                ASSERT_TRUE(d.tap("saveButton"));
            },
            { "Gamma/", "Notes/", "Omega", "Intro", "Draft" }, { { "Draft", 56 } } },
        { "an existing script edited and saved",
            [](SimDevice& d) {
                // Outro is filed in Gamma and is found through the flat titles list; editing its
                // text changes neither the layout nor its size.
                open_existing(d, "Outro");
                editor_of(d)->editTextView->user_replace_all("new outro");
                ASSERT_TRUE(d.tap("saveButton"));
            },
            { "Gamma/", "Notes/", "Omega", "Intro", "Draft" }, {} },
        { "an existing script deleted in the editor",
            [](SimDevice& d) {
                open_existing(d, "Omega");
                ASSERT_TRUE(d.tap("deleteButton"));
                answer(d, "Yes, delete it!");
            },
            { "Gamma/", "Notes/", "Intro", "Draft" }, { { "Omega", std::nullopt } } },
        { "a script inside a folder deleted by name",
            [](SimDevice& d) {
                // Deleting a filed script by name also empties the folder's own list, which the
                // check on Gamma's contents sees.
                home_of(d).library().deletion().deleteScriptWithName("Outro");
                answer(d, "Delete");
                EXPECT_TRUE(folder_contents(d.store(), "Gamma").empty());
            },
            { "Gamma/", "Notes/", "Intro", "Draft" }, { { "Outro", std::nullopt } } },
    };

    // After each step the home screen must be back on top, the layout must match, the store must
    // be consistent with the size map, and the grid must show the stored list. SCOPED_TRACE labels
    // any failure with its step.
    for (auto const& step : steps) {
        SCOPED_TRACE(step.label);
        step.act(device);
        device.settle();
        for (auto const& [title, size] : step.scripts) {
            // A size adds or updates the script's entry; nullopt removes it.
            if (size)
                sizes[title] = *size;
            else
                sizes.erase(title);
        }
        EXPECT_EQ(device.top(), device.app().home());
        EXPECT_EQ(top_level_names(device.store()), step.top_level);
        EXPECT_TRUE(library_is_consistent(device.store(), sizes));
        EXPECT_EQ(ViewControllerTestApi(home_of(device)).collectionDataSource(), device.store().list(keys::combinedDataSource)) << "the grid shows the stored list";
    }
    // Intro and Draft are the only scripts left, in that order; Outro's edited text went away when
    // Outro was deleted.
    auto texts = string_list(device.store().list(keys::scriptTextArray));
    EXPECT_EQ(texts, (std::vector<std::string> { "text of Intro", "document text" }));
}
