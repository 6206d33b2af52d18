/*
 * Runs the app's launch on a simulated device and checks what it leaves behind. Each test builds a
 * RunLoop and a SimDevice, optionally seeded through SimDeviceOptions with store values or a data
 * folder, and calls launch(). It then inspects the device's key-value store, the top view
 * controller, the log and the watch platform. launch() must come first, because it writes the
 * library and folder lists that the checks read. Log lines are read through lines_of, which takes
 * only lines not yet taken, so tests drain the launch's own lines before the step they check.
 */
#include "home/ViewController.h"
#include "library/library_records.h"
#include "sim/sim_device.h"
#include "tests/support/home_test_api.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace cw;

namespace {

// Shorthand for a script record; the ids built in this file are the title, an underscore and a
// time written with six decimals.
Record script(std::string const& name, std::string const& id) { return make_script_record(name, id); }

// Returns only the lines logged since the previous take, so calling it and discarding the result
// clears everything logged so far.
std::vector<std::string> lines_of(SimDevice& device) { return device.log().take_new_lines(); }

}

// An empty store ends its launch with both lists stored as empty List values rather than left
// absent, plus an empty grid with the back button hidden, light status bar content, editing index
// 0 and no new-script flag.
TEST(Launch, FreshInstallStoresEmptyLibraryAndFolderLists)
{
    RunLoop loop;
    SimDevice device(loop);
    device.launch();
    EXPECT_EQ(device.store().object("combinedDataSource"), Value(List {}));
    EXPECT_EQ(device.store().object("folders"), Value(List {}));
    auto* home = device.top_as<ViewController>();
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(ViewControllerTestApi(*home).collectionDataSource().empty());
    EXPECT_TRUE(home->grid().goBackButton()->hidden);
    EXPECT_TRUE(device.context().window.status_bar_light_content);
    EXPECT_EQ(device.store().integer("currentlyEditingIndex"), 0);
    EXPECT_FALSE(device.store().boolean("isNewScript"));
}

// The earlier layout keeps titles and texts in parallel arrays. Each case leaves the library list
// absent or stored as empty, with or without folders, and launch must rebuild the list from the
// arrays.
TEST(Launch, RebuildsTheLibraryListFromAnEarlierLayout)
{
    struct Case {
        char const* label;
        std::optional<Value> stored_library;
        std::optional<Value> stored_folders;
    };
    Value folder = make_folder_record("Talks", List { script("B", "B_1.000000") });
    Case cases[] = {
        { "no library list, no folders", std::nullopt, std::nullopt },
        { "no library list, folders kept", std::nullopt, List { folder } },
        { "library list stored as empty", List {}, List { folder } },
    };
    for (auto const& c : cases) {
        RunLoop loop;
        // The virtual clock starts at 0 and is moved to 12.25 seconds, so each rebuilt id ends in
        // _12.250000; the folder keeps its stored B_1.000000 record untouched.
        loop.set_virtual_epoch(0);
        loop.advance(12.25);
        SimDeviceOptions options;
        options.store["scriptTitlesArray"] = List { "Intro", "B", "Intro" };
        options.store["scriptTextArray"] = List { "x", "y", "z" };
        if (c.stored_library)
            options.store["combinedDataSource"] = *c.stored_library;
        if (c.stored_folders)
            options.store["folders"] = *c.stored_folders;
        SimDevice device(loop, options);
        device.launch();

        // One script record per title in stored order, duplicates included: both "Intro" titles
        // get the same id because they share the launch time. Any stored folders follow the
        // scripts.
        List expected { script("Intro", "Intro_12.250000"), script("B", "B_12.250000"), script("Intro", "Intro_12.250000") };
        if (c.stored_folders)
            expected.push_back(folder);
        EXPECT_EQ(device.store().object("combinedDataSource"), Value(expected)) << c.label;
        // Stored folders are kept as they were; when none were stored, an empty list is written.
        EXPECT_EQ(device.store().object("folders"), c.stored_folders ? *c.stored_folders : Value(List {})) << c.label;
        EXPECT_EQ(ViewControllerTestApi(*device.top_as<ViewController>()).collectionDataSource(), expected) << c.label;
    }
}

// A non-empty library list is kept as it is: the "Orphan" title in the old arrays is not added,
// and the folders key stays unwritten, so object() gives a value that tests false.
TEST(Launch, ALibraryListWithRecordsIsLeftAlone)
{
    RunLoop loop;
    SimDeviceOptions options;
    options.store["scriptTitlesArray"] = List { "A", "Orphan" };
    options.store["scriptTextArray"] = List { "a", "o" };
    options.store["combinedDataSource"] = List { script("A", "A_1.000000") };
    SimDevice device(loop, options);
    device.launch();
    EXPECT_EQ(device.store().object("combinedDataSource"), Value(List { script("A", "A_1.000000") }));
    EXPECT_FALSE(device.store().object("folders")) << "nothing is written when the library list has records";
}

// The "not active" line is logged whether or not the watch is supported. Only a supported watch
// gets one activation request, ends Activated and has the app delegate as its session delegate.
TEST(Launch, WatchSessionLines)
{
    for (bool supported : { true, false }) {
        RunLoop loop;
        SimDevice device(loop);
        device.platform().watch->set_supported(supported);
        device.launch();
        EXPECT_EQ(lines_of(device), std::vector<std::string> { "WatchConnectivity session is not active." });
        EXPECT_EQ(device.platform().watch->activation_requests(), supported ? 1 : 0);
        if (supported) {
            EXPECT_EQ(device.platform().watch->activation_state(), WatchActivationState::Activated);
            EXPECT_EQ(device.platform().watch->delegate(), &device.app().delegate());
        }
    }
}

// Each URL is opened after launch, and applicationOpenURLOptions returns false in every case. Only
// the expected scheme prefix with a fragment logs anything: a token logs success, access_denied
// logs a cancel, and other errors log code and description with "%20" decoded to a space. Another
// key prefix, a web URL or a URL with no fragment logs nothing.
TEST(Launch, CloudSignInRedirects)
{
    struct Case {
        std::string url;
        std::vector<std::string> lines;
    } cases[] = {
        { "db-cw0placeholder1://2/token#access_token=abc&token_type=bearer&uid=1", { "Success! User is logged into Dropbox." } },
        { "db-cw0placeholder1://2/token#error=access_denied", { "Authorization flow was manually canceled by user!" } },
        { "db-cw0placeholder1://2/token#error=server_error&error_description=Try%20later", { "Error: [Error] server_error: Try later" } },
        { "db-otherkey000000://2/token#access_token=abc", {} },
        { "https://example.org/", {} },
        { "db-cw0placeholder1://2/token", {} },
    };
    for (auto const& c : cases) {
        RunLoop loop;
        SimDevice device(loop);
        device.launch();
        // Drops the launch's lines so the comparison below sees only what opening the URL logged.
        lines_of(device);
        EXPECT_FALSE(device.app().delegate().applicationOpenURLOptions(c.url)) << c.url;
        EXPECT_EQ(lines_of(device), c.lines) << c.url;
    }
}

// Writing new lists behind the home screen and calling viewDidAppear makes the grid read the store
// again. The test shows this by tapping item 0 of section 0, which must pick up the new title and
// text.
TEST(Launch, ComingBackToTheHomeScreenRereadsTheStore)
{
    RunLoop loop;
    SimDevice device(loop);
    device.launch();
    auto* home = device.top_as<ViewController>();
    device.store().set("scriptTitlesArray", List { "New" });
    device.store().set("scriptTextArray", List { "text" });
    device.store().set("combinedDataSource", List { script("New", "New_1.000000") });
    home->viewDidAppear(true);
    // A tap on the new tile opens the new script from the store's lists.
    auto& grid = home->grid();
    grid.collectionViewDidSelectItemAtIndexPath(*grid.collectionView(), { 0, 0 });
    EXPECT_EQ(device.store().string("currentlyEditingTitle"), "New");
    EXPECT_EQ(device.store().string("currentlyEditingText"), "text");
    EXPECT_EQ(ViewControllerTestApi(*home).collectionDataSource().size(), 1u);
}

TEST(Launch, UnknownScreenIdentifierIsAClearErrorNotACrash)
{
    RunLoop loop;
    SimDevice device(loop);
    device.launch();
    lines_of(device);
    // An unknown identifier gives nullptr and one log line that names the storyboard and the
    // identifier.
    EXPECT_EQ(device.context().storyboard.instantiate(device.context(), "noSuchScreen"), nullptr);
    EXPECT_EQ(lines_of(device), std::vector<std::string> { "Storyboard (Main) doesn't contain a view controller with identifier 'noSuchScreen'" });
}

// With data_dir set, the store is kept on disk, and a second device pointed at the same folder
// reads the value back.
TEST(Launch, DurableStoreInADataFolderSurvivesARestart)
{
    // The process id in the folder name keeps parallel test processes apart; removing it first
    // clears anything left from an earlier run.
    auto folder = std::filesystem::temp_directory_path() / ("cuewright-launch-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    {
        RunLoop loop;
        SimDeviceOptions options;
        options.data_dir = folder.string();
        SimDevice device(loop, options);
        device.launch();
        device.store().set("scriptTitlesArray", List { "Kept" });
        // Posts an empty task and runs the pending work before the loop and device are destroyed
        // at the block's end; the second block relies on the set value being readable from the
        // folder.
        loop.post([] { });
        loop.run_pending();
    }
    {
        RunLoop loop;
        SimDeviceOptions options;
        options.data_dir = folder.string();
        SimDevice device(loop, options);
        device.launch();
        EXPECT_EQ(device.store().object("scriptTitlesArray"), Value(List { "Kept" }));
        // The stored library list was empty, so this launch rebuilds it from the kept title.
        EXPECT_EQ(device.store().list("combinedDataSource").size(), 1u);
    }
    std::filesystem::remove_all(folder);
}
