// The library through the automation protocol, as a front end drives it.

#include "sim/sim_driver.h"

#include <gtest/gtest.h>

using namespace cw;
using Json = nlohmann::json;

namespace {

// Forwards the request and records a non-fatal failure, printing request and reply, when the reply
// lacks a true "ok" (a missing key counts as false); the reply is still returned so callers can
// read its other fields.
Json send(Driver& driver, Json request)
{
    auto answer = driver.handle(request);
    EXPECT_TRUE(answer.value("ok", false)) << request.dump() << " -> " << answer.dump();
    return answer;
}

// Reads the stored title list through the "store" command; a value that is not an object, as when
// nothing is stored yet, gives an empty vector, otherwise each entry of "list" contributes its
// "string".
std::vector<std::string> titles(Driver& driver)
{
    std::vector<std::string> names;
    auto value = send(driver, { { "cmd", "store" }, { "key", "scriptTitlesArray" } })["value"];
    if (value.is_object())
        for (auto const& title : value["list"])
            names.push_back(title["string"]);
    return names;
}

}

TEST(LibraryDriver, FoldersScriptsAndTheEditor)
{
    SimDriver driver;
    send(driver, { { "cmd", "launch" } });

    // Creating a folder puts an alert over the home screen, so the top screen reported is the
    // alert controller.
    EXPECT_EQ(send(driver, { { "cmd", "create_folder" } })["top"], "AlertController");
    EXPECT_EQ(send(driver, { { "cmd", "alert" } })["alert"]["alertTitle"], "Create a New Folder");
    send(driver, { { "cmd", "answer" }, { "fields", { "Talks" } }, { "choose", "Save" } });

    send(driver, { { "cmd", "create_script" } });
    send(driver, { { "cmd", "answer" }, { "fields", { "Intro" } }, { "choose", "Create Script" } });
    auto editor = send(driver, { { "cmd", "editor_replace" }, { "text", "Good evening" } })["editor"];
    EXPECT_EQ(editor["text"], "Good evening");
    // The new script, not yet saved, reports delete as disabled.
    EXPECT_FALSE(editor["deleteEnabled"].get<bool>());
    send(driver, { { "cmd", "keyboard_show" }, { "height", 250 } });
    // With a keyboard of height 250 shown, the third contentInset element reported after typing
    // equals that height.
    EXPECT_EQ(send(driver, { { "cmd", "editor_type" }, { "text", "!" } })["editor"]["contentInset"][2], 250);
    send(driver, { { "cmd", "tap" }, { "name", "saveButton" } });
    EXPECT_EQ(titles(driver), std::vector<std::string> { "Intro" });
    // Both are refused: a new script may not reuse the saved title Intro, and index 1 is past the
    // single saved script.
    EXPECT_FALSE(driver.handle({ { "cmd", "open_editor" }, { "mode", "new" }, { "title", "Intro" } })["ok"].get<bool>());
    EXPECT_FALSE(driver.handle({ { "cmd", "open_editor" }, { "mode", "existing" }, { "index", 1 } })["ok"].get<bool>());

    // Grid index 1 is Intro, after the folder Talks at index 0; moving it in and out again leaves
    // Talks at index 0 for the rename.
    send(driver, { { "cmd", "move_script" }, { "index", 1 } });
    send(driver, { { "cmd", "answer" }, { "choose", "Talks" } });
    send(driver, { { "cmd", "move_out" }, { "name", "Intro" } });
    send(driver, { { "cmd", "rename_folder" }, { "index", 0 } });
    send(driver, { { "cmd", "answer" }, { "fields", { "Speeches" } }, { "choose", "Rename" } });
    auto lines = send(driver, { { "cmd", "log" } })["lines"];
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Moved script 'Intro' out of folder 'Talks'"), lines.end());

    send(driver, { { "cmd", "import_script" }, { "name", "Notes" }, { "text", "from a document" } });
    EXPECT_EQ(send(driver, { { "cmd", "editor" } })["editor"]["text"], "from a document");
    // Cancelling the imported script's editor keeps it out of the titles.
    send(driver, { { "cmd", "tap" }, { "name", "cancelButton" } });
    EXPECT_EQ(titles(driver), std::vector<std::string> { "Intro" });

    // Index 0 counts scripts, not grid records, and the saved text includes the "!" typed before
    // saving.
    auto existing = send(driver, { { "cmd", "open_editor" }, { "mode", "existing" }, { "index", 0 } })["editor"];
    EXPECT_EQ(existing["text"], "Good evening!");
    send(driver, { { "cmd", "tap" }, { "name", "deleteButton" } });
    send(driver, { { "cmd", "answer" }, { "choose", "Yes, delete it!" } });
    EXPECT_TRUE(titles(driver).empty());

    send(driver, { { "cmd", "delete_folder" }, { "index", 0 } });
    send(driver, { { "cmd", "answer" }, { "choose", "Delete" } });
    // Intro's record went with its deletion, so removing the only folder empties the library list.
    EXPECT_EQ(send(driver, { { "cmd", "store" }, { "key", "combinedDataSource" } })["value"], (Json { { "list", Json::array() } }));

    // With no editor open and no folder index given, both commands are refused.
    auto refused = driver.handle({ { "cmd", "editor" } });
    EXPECT_FALSE(refused["ok"].get<bool>());
    EXPECT_FALSE(driver.handle({ { "cmd", "rename_folder" } })["ok"].get<bool>());
}

// The bar's back control leaves an untouched editor at once, but asks
// before typed text is thrown away.
TEST(LibraryDriver, BackFromTheEditorAsksBeforeTypedTextIsLost)
{
    SimDriver driver;
    send(driver, { { "cmd", "launch" } });
    auto top = [&] { return send(driver, { { "cmd", "screens" } })["top"]; };

    send(driver, { { "cmd", "create_script" } });
    send(driver, { { "cmd", "answer" }, { "fields", { "Intro" } }, { "choose", "Create Script" } });
    // An untouched editor is left without a question, straight back to the home screen.
    EXPECT_FALSE(send(driver, { { "cmd", "navigate_back" } }).contains("asked"));
    EXPECT_EQ(top(), "ViewController");

    send(driver, { { "cmd", "create_script" } });
    send(driver, { { "cmd", "answer" }, { "fields", { "Intro" } }, { "choose", "Create Script" } });
    send(driver, { { "cmd", "editor_replace" }, { "text", "Good evening" } });
    // Typed text makes the back control report that it asked, with the discard alert on screen.
    EXPECT_EQ(send(driver, { { "cmd", "navigate_back" } })["asked"], true);
    EXPECT_EQ(send(driver, { { "cmd", "alert" } })["alert"]["alertTitle"], "Discard Changes?");
    send(driver, { { "cmd", "answer" }, { "choose", "Keep Editing" } });
    EXPECT_EQ(top(), "editScriptViewController");

    send(driver, { { "cmd", "navigate_back" } });
    send(driver, { { "cmd", "answer" }, { "choose", "Discard" } });
    EXPECT_EQ(top(), "ViewController");
    // Intro was never saved, so discarding leaves no title behind.
    EXPECT_TRUE(titles(driver).empty());
}
