#pragma once

// The per-script settings, in one table.
//
// Every script has one element in each setting's list, at the script's own
// index (its position in the titles). The table below gives each setting
// its store key, its kind and the value a new script starts with. The order
// of its rows is the order in which a new script's values are added and in
// which the lists are stored back.
//
// Adding a per-script setting is one row here, its key in store_keys.h and
// the control that edits it; everything that loads, stores, adds or removes
// a script's settings walks the table.
//
// Two types work over the table:
//
// - ScriptSettingLists holds the lists of every script. Operations that add
//   or remove scripts load it, change it and store it whole.
// - ScriptSettingsRow is one script's settings: the script's element of
//   each list, with a new script's value for a list that ends before the
//   script, and the write of one setting at the script's own position.
//
// The horizontal mirror is one flag for every script and has no row here.

#include "library/store_keys.h"
#include "platform/foundation/color_archive.h"
#include "platform/foundation/value.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

class Defaults;
class Log;

enum class SettingKind {
    Number,
    Flag,
    // A colour archive (platform/foundation/color_archive.h).
    Colour,
};

struct ScriptSettingSpec {
    char const* key;
    SettingKind kind;
    // The start value, in the field of the setting's kind.
    double start_number { 0 };
    bool start_flag { false };
    ColorComponents start_colour {};

    Value start_value() const;
};

constexpr ScriptSettingSpec number_setting(char const* key, double start) { return { key, SettingKind::Number, start, false, {} }; }
constexpr ScriptSettingSpec flag_setting(char const* key, bool start) { return { key, SettingKind::Flag, 0, start, {} }; }
constexpr ScriptSettingSpec colour_setting(char const* key, ColorComponents start) { return { key, SettingKind::Colour, 0, false, start }; }

// A new script shows white text of size 56 on black, scrolls normally, and
// has no vertical mirror, no voice scrolling and no recording.
inline constexpr ScriptSettingSpec script_settings_schema[] = {
    number_setting(keys::textSizeArray, 56),
    flag_setting(keys::isScrollNormalArray, true),
    colour_setting(keys::colorDataArray, { 0, 0, 0, 1 }),
    colour_setting(keys::textColorDataArray, { 1, 1, 1, 1 }),
    flag_setting(keys::isMirrorModeArray, false),
    flag_setting(keys::isMagicScrollingArray, false),
    flag_setting(keys::isRecordingVideoArray, false),
};

inline constexpr std::size_t script_setting_count = std::size(script_settings_schema);

// The row of `key`; throws std::logic_error for a key with no row, which
// is a mistake in the code, never in the store.
ScriptSettingSpec const& script_setting(std::string_view key);
std::size_t script_setting_row(std::string_view key);

// A new script's values, in table order.
std::vector<Value> script_start_values();

namespace keys {
// The keys of the per-script settings lists, in table order.
inline constexpr auto perScriptSettings = [] {
    std::array<char const*, script_setting_count> names {};
    for (std::size_t i = 0; i < script_setting_count; ++i)
        names[i] = script_settings_schema[i].key;
    return names;
}();
}

// The lists of every script, one per row of the table.
class ScriptSettingLists {
public:
    ScriptSettingLists();

    // Absent lists load as empty lists.
    static ScriptSettingLists load(Defaults const&);
    // Every list under its key, in table order.
    void store(Defaults&) const;

    List const& list(std::string_view key) const { return m_lists[script_setting_row(key)]; }
    List& list(std::string_view key) { return m_lists[script_setting_row(key)]; }
    // By row of the table.
    List const& operator[](std::size_t row) const { return m_lists[row]; }
    List& operator[](std::size_t row) { return m_lists[row]; }

    // A new script's start values at `position`: inserted there in a list
    // long enough, appended to a shorter one.
    void insert_start_values_at(std::size_t position);
    // Removes position k from every list. A list too short to have it (a
    // store written without one element per script) is left as it is.
    void remove_at(std::size_t k);

private:
    std::vector<List> m_lists;
};

// One script's settings. It keeps the lists as loaded and every write made
// through it since, so each write stores the whole list with only the
// script's element changed.
class ScriptSettingsRow {
public:
    ScriptSettingsRow() = default;

    // Loads every setting's list and the number of scripts (the titles)
    // for the script at `index`.
    static ScriptSettingsRow load(Defaults const&, std::int64_t index);

    std::int64_t index() const { return m_index; }
    // The number of scripts (titles) when the row was loaded.
    std::size_t script_count() const { return m_script_count; }
    ScriptSettingLists const& lists() const { return m_lists; }

    // The script's element of the setting's list, or a new script's value
    // when the list has none there.
    Value value(std::string_view key) const;
    double number(std::string_view key) const;
    bool flag(std::string_view key) const;
    // The colour archive; empty when the element is not one.
    Bytes colour(std::string_view key) const;

    // The keys whose list ends before the script, in table order, joined
    // with ", "; empty when every list reaches it.
    std::string short_lists() const;

    // Replaces the script's element of the setting's list and stores the
    // list (see store_script_element). Answers whether it stored.
    bool store(Defaults&, Log&, std::string_view key, Value);

private:
    ScriptSettingLists m_lists;
    std::int64_t m_index { 0 };
    std::size_t m_script_count { 0 };
};

// Replaces element `index` of `working` and stores the list under `key`.
// A list that ends before the script (a store written without one element
// per script) is first filled up to the script with `fill`, so the value
// lands at the script's own position and no other script's element moves
// or changes. An index that names no script (negative, or past both the
// list and the `script_count` titles) stores nothing and says so in the
// log. Answers whether it stored.
bool store_script_element(Defaults&, Log&, List& working, char const* key, std::int64_t index, std::size_t script_count,
    Value value, Value const& fill);

}
