// The per-script settings table and the two types over it: what a script
// reads when its lists fall short, where a write lands, and how adding and
// removing a script keeps every list in step.

#include "library/script_settings_schema.h"
#include "library/store_keys.h"
#include "platform/foundation/defaults.h"
#include "platform/foundation/log.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace cw;

namespace {

// Defaults backed by an in-memory map seeded with the given values, plus a log whose lines are
// captured so a test can look for a message.
struct Store {
    Defaults defaults;
    Log log;
    std::shared_ptr<CapturedLogSink> lines = std::make_shared<CapturedLogSink>();
    explicit Store(std::map<std::string, Value> initial)
        : defaults(std::make_unique<MemoryPersistence>(std::move(initial)))
    {
        log.add_sink(lines);
    }
};

// Three titles; the text sizes reach only the first two scripts.
std::map<std::string, Value> three_scripts()
{
    // isScrollNormalArray is absent, so every row reads its start value; mirror mode has an
    // element for each of the three scripts.
    return {
        { keys::scriptTitlesArray, List { "A", "B", "C" } },
        { keys::textSizeArray, List { 20.0, 30.0 } },
        { keys::isMirrorModeArray, List { true, false, true } },
    };
}

}

// Each schema row must map back to itself through script_setting_row, so a duplicated key is
// reported at its second row. Each start value must have the kind its row declares, with bytes for
// the kind that is neither number nor flag. A key outside the schema throws.
TEST(ScriptSettingsSchema, KeysAreUniqueAndStartValuesMatchTheirKind)
{
    auto starts = script_start_values();
    ASSERT_EQ(starts.size(), script_setting_count);
    for (size_t i = 0; i < script_setting_count; ++i) {
        auto const& setting = script_settings_schema[i];
        EXPECT_EQ(script_setting_row(setting.key), i) << setting.key << " has a twin";
        bool kind_matches = setting.kind == SettingKind::Number ? starts[i].is_double() : setting.kind == SettingKind::Flag ? starts[i].is_boolean() : starts[i].is_bytes();
        EXPECT_TRUE(kind_matches) << setting.key;
    }
    EXPECT_THROW(script_setting_row(keys::isHorizontalMirrorModeArray), std::logic_error);
}

TEST(ScriptSettingsRow, ReadsTheScriptsElementsOrAStartValueAndNamesShortLists)
{
    struct Case {
        std::int64_t index;
        double size;
        bool mirror;
        std::set<std::string> reaching;
    };
    // Index 1 lies inside both lists. At index 2 the two-element size list falls short, so size
    // reads 56 while mirror reads true. Indexes -1 and 9 name no script, so every list is short
    // and start values are read.
    Case const cases[] = {
        { 1, 30, false, { keys::textSizeArray, keys::isMirrorModeArray } },
        { 2, 56, true, { keys::isMirrorModeArray } },
        { -1, 56, false, {} },
        { 9, 56, false, {} },
    };
    for (auto const& c : cases) {
        // The expected text names every per-script setting not in `reaching`, comma separated, in
        // the order of keys::perScriptSettings.
        std::string short_lists;
        for (auto const* key : keys::perScriptSettings) {
            if (!c.reaching.contains(key))
                short_lists += (short_lists.empty() ? "" : ", ") + std::string(key);
        }
        Store store(three_scripts());
        auto row = ScriptSettingsRow::load(store.defaults, c.index);
        EXPECT_EQ(row.number(keys::textSizeArray), c.size) << c.index;
        EXPECT_EQ(row.flag(keys::isMirrorModeArray), c.mirror) << c.index;
        EXPECT_TRUE(row.flag(keys::isScrollNormalArray)) << c.index;
        EXPECT_EQ(row.short_lists(), short_lists) << c.index;
    }
}

TEST(ScriptSettingsRow, ReadingASettingAsAnotherKindIsAMistakeInTheCode)
{
    Store store(three_scripts());
    auto row = ScriptSettingsRow::load(store.defaults, 0);
    // Reading a number setting as a flag, or a flag setting as a colour, throws instead of
    // returning a value.
    EXPECT_THROW(row.flag(keys::textSizeArray), std::logic_error);
    EXPECT_THROW(row.colour(keys::isMirrorModeArray), std::logic_error);
}

// A write lands at the script's own position; a list that ends before it is
// filled with the start value, and an index naming no script stores nothing.
TEST(ScriptSettingsRow, StoresAtTheScriptsPositionPaddingShortLists)
{
    struct Case {
        std::int64_t index;
        bool stored;
        Value expected;
    };
    // Index 0 overwrites 20. Index 2 is one past the end of the two-element list, so 44 is
    // appended without padding. Indexes 3 and -1 name none of the three scripts.
    Case const cases[] = {
        { 0, true, List { 44.0, 30.0 } },
        { 2, true, List { 20.0, 30.0, 44.0 } },
        { 3, false, List { 20.0, 30.0 } },
        { -1, false, List { 20.0, 30.0 } },
    };
    for (auto const& c : cases) {
        Store store(three_scripts());
        auto row = ScriptSettingsRow::load(store.defaults, c.index);
        EXPECT_EQ(row.store(store.defaults, store.log, keys::textSizeArray, 44.0), c.stored) << c.index;
        EXPECT_EQ(Value(store.defaults.list(keys::textSizeArray)), c.expected) << c.index;
        // The message is logged exactly when nothing was stored.
        EXPECT_EQ(store.lines->contains("No script at index " + std::to_string(c.index) + ": textSizeArray left unchanged"), !c.stored);
    }

    // Padding uses each setting's own start value.
    Store store({ { keys::scriptTitlesArray, List { "A", "B", "C" } } });
    auto row = ScriptSettingsRow::load(store.defaults, 2);
    // The list is absent, so positions 0 and 1 are filled with the flag's start value, true,
    // before false is written at 2.
    ASSERT_TRUE(row.store(store.defaults, store.log, keys::isScrollNormalArray, false));
    EXPECT_EQ(Value(store.defaults.list(keys::isScrollNormalArray)), Value(List { true, true, false }));
    EXPECT_FALSE(row.flag(keys::isScrollNormalArray)) << "the row reads its own writes";
}

TEST(ScriptSettingLists, AddingAndRemovingAScriptKeepsTheListsInStep)
{
    Store store(three_scripts());
    auto lists = ScriptSettingLists::load(store.defaults);
    // Inserting at 1 puts each start value at position 1: sizes 20, 30 become 20, 56, 30, and
    // mirror gets false after its first true. The absent scroll list is shorter than the position,
    // so true is appended.
    lists.insert_start_values_at(1);
    lists.store(store.defaults);
    EXPECT_EQ(Value(store.defaults.list(keys::textSizeArray)), Value(List { 20.0, 56.0, 30.0 }));
    EXPECT_EQ(Value(store.defaults.list(keys::isMirrorModeArray)), Value(List { true, false, false, true }));
    EXPECT_EQ(Value(store.defaults.list(keys::isScrollNormalArray)), Value(List { true })) << "a shorter list gets the value appended";

    // Removal works on the loaded lists, not the store. Element 2 leaves the size and mirror
    // lists, while the one-element scroll list has no position 2.
    lists.remove_at(2);
    EXPECT_EQ(Value(lists.list(keys::textSizeArray)), Value(List { 20.0, 56.0 }));
    EXPECT_EQ(Value(lists.list(keys::isMirrorModeArray)), Value(List { true, false, true }));
    EXPECT_EQ(Value(lists.list(keys::isScrollNormalArray)), Value(List { true })) << "a list too short is left as it is";
}
