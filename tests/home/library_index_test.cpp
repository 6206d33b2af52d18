// A tap on a tile opens the script the tile shows, whatever library
// operation ran on the home screen before it: the screen's copies of the
// titles and texts follow every change the operation made to the store.

#include "home_fixture.h"

using namespace cw;
using namespace cw::test;

namespace {

struct Step {
    char const* label;
    std::function<void(HomeSession&)> operate;
    std::int64_t tile_to_tap;
    std::string expected_title;
};

void delete_at(HomeSession& session, std::int64_t position, char const* action)
{
    session.long_press_tile(position);
    answer(session.device, action);
    answer(session.device, "Delete");
}

}

TEST(LibraryIndex, ATapAfterALibraryOperationOpensTheScriptItShows)
{
    Step const steps[] = {
        { "after deleting the first script", [](HomeSession& s) { delete_at(s, 0, "Delete"); }, 0, "B" },
        { "after deleting a folder and its scripts", [](HomeSession& s) { delete_at(s, 2, "Delete Folder"); }, 2, "C" },
        { "after moving a script out of a folder",
            [](HomeSession& s) {
                s.tap_tile(2);
                s.long_press_tile(0);
                answer(s.device, "Move Out of Folder");
                s.tap("goBackButton");
                delete_at(s, 0, "Delete");
            },
            3, "T1" },
    };
    for (auto const& step : steps) {
        HomeSession session(mixed_library());
        step.operate(session);
        ASSERT_EQ(session.tiles()[static_cast<size_t>(step.tile_to_tap)], step.expected_title) << step.label;
        session.tap_tile(step.tile_to_tap);
        auto& store = session.device.store();
        EXPECT_EQ(store.string(keys::currentlyEditingTitle), step.expected_title) << step.label;
        EXPECT_EQ(store.string(keys::currentlyEditingText), "text of " + step.expected_title) << step.label;
        // The index the prompter, the editor and the settings use points at
        // that script in the stored lists.
        auto index = static_cast<size_t>(store.integer(keys::currentlyEditingIndex));
        auto titles = string_list(store.list(keys::scriptTitlesArray));
        auto texts = string_list(store.list(keys::scriptTextArray));
        ASSERT_LT(index, titles.size()) << step.label;
        EXPECT_EQ(titles[index], step.expected_title) << step.label;
        EXPECT_EQ(texts[index], "text of " + step.expected_title) << step.label;
    }
}
