/*
 * Implements lookups, loading, storing and per-script access over the settings table. Every key
 * lookup goes through script_setting_row, which scans the table and throws for an unknown key.
 * ScriptSettingLists keeps one list per table row in table order. ScriptSettingsRow reads one
 * script's element from those lists, falling back to the row's start value, and writes through
 * store_script_element so that a short list is padded before it is stored.
 */
#include "script_settings_schema.h"

#include "platform/foundation/defaults.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"

#include <algorithm>
#include <stdexcept>

namespace cw {

Value ScriptSettingSpec::start_value() const
{
    switch (kind) {
    case SettingKind::Number: return Value(start_number);
    case SettingKind::Flag: return Value(start_flag);
    // A colour starts as the archive of its components, the same form its list holds.
    case SettingKind::Colour: return Value(archive_color_components(start_colour));
    }
    // Reached only for a value outside the three listed kinds; each listed kind returns above.
    return Value(false);
}

std::size_t script_setting_row(std::string_view key)
{
    // A linear scan over the table; the first row whose key compares equal wins.
    for (std::size_t i = 0; i < script_setting_count; ++i) {
        if (key == script_settings_schema[i].key)
            return i;
    }
    throw std::logic_error("no per-script setting is stored under " + std::string(key));
}

ScriptSettingSpec const& script_setting(std::string_view key)
{
    return script_settings_schema[script_setting_row(key)];
}

std::vector<Value> script_start_values()
{
    std::vector<Value> values;
    for (auto const& setting : script_settings_schema)
        values.push_back(setting.start_value());
    return values;
}

// Starts with one empty list per table row, so indexing by row is valid before any load.
ScriptSettingLists::ScriptSettingLists()
    : m_lists(script_setting_count)
{
}

ScriptSettingLists ScriptSettingLists::load(Defaults const& store)
{
    ScriptSettingLists lists;
    for (std::size_t i = 0; i < script_setting_count; ++i)
        lists.m_lists[i] = store.list(script_settings_schema[i].key);
    return lists;
}

void ScriptSettingLists::store(Defaults& store) const
{
    for (std::size_t i = 0; i < script_setting_count; ++i)
        store.set(script_settings_schema[i].key, m_lists[i]);
}

void ScriptSettingLists::insert_start_values_at(std::size_t position)
{
    for (std::size_t i = 0; i < script_setting_count; ++i) {
        auto& list = m_lists[i];
        auto value = script_settings_schema[i].start_value();
        // Example with position 2: a list of five gets the value inserted at 2 and the rest
        // shifted; a list of one gets it appended at 1.
        if (list.size() > position)
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(position), std::move(value));
        else
            list.push_back(std::move(value));
    }
}

void ScriptSettingLists::remove_at(std::size_t k)
{
    for (auto& list : m_lists) {
        if (k < list.size())
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
    }
}

ScriptSettingsRow ScriptSettingsRow::load(Defaults const& store, std::int64_t index)
{
    ScriptSettingsRow row;
    row.m_lists = ScriptSettingLists::load(store);
    // The titles' length becomes the script count, which lets a write land past the end of a short
    // settings list.
    row.m_script_count = store.list(keys::scriptTitlesArray).size();
    row.m_index = index;
    return row;
}

static Value const* element_at(List const& list, std::int64_t index)
{
    // A negative index or one at or past the end gives null rather than an element.
    if (index < 0 || static_cast<std::uint64_t>(index) >= list.size())
        return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

Value ScriptSettingsRow::value(std::string_view key) const
{
    auto row = script_setting_row(key);
    if (auto const* element = element_at(m_lists[row], m_index))
        return *element;
    // A list that ends before the script reads as the new-script value, for example 56 for the
    // text size.
    return script_settings_schema[row].start_value();
}

static void expect_kind(std::string_view key, SettingKind kind)
{
    // Reading a setting as another kind, such as a flag as a number, throws instead of converting.
    if (script_setting(key).kind != kind)
        throw std::logic_error("the per-script setting " + std::string(key) + " is read as another kind");
}

double ScriptSettingsRow::number(std::string_view key) const
{
    expect_kind(key, SettingKind::Number);
    return value(key).to_double();
}

bool ScriptSettingsRow::flag(std::string_view key) const
{
    expect_kind(key, SettingKind::Flag);
    return value(key).to_boolean();
}

Bytes ScriptSettingsRow::colour(std::string_view key) const
{
    expect_kind(key, SettingKind::Colour);
    auto element = value(key);
    // A stored element that is not bytes reads as empty bytes.
    return element.is_bytes() ? element.as_bytes() : Bytes {};
}

std::string ScriptSettingsRow::short_lists() const
{
    std::string keys;
    for (std::size_t i = 0; i < script_setting_count; ++i) {
        if (element_at(m_lists[i], m_index))
            continue;
        // The separator goes only between keys, never before the first.
        keys += keys.empty() ? "" : ", ";
        keys += script_settings_schema[i].key;
    }
    return keys;
}

bool ScriptSettingsRow::store(Defaults& store, Log& log, std::string_view key, Value value)
{
    auto const& setting = script_setting(key);
    return store_script_element(store, log, m_lists.list(key), setting.key, m_index, m_script_count, std::move(value), setting.start_value());
}

bool store_script_element(Defaults& store, Log& log, List& working, char const* key, std::int64_t index, std::size_t script_count,
    Value value, Value const& fill)
{
    // Example: with a list of 3 and 5 titles, index 4 is accepted and index 5 is not. With a list
    // of 6 and 5 titles, index 5 is still accepted because the list reaches it.
    bool past_everything = index >= 0 && static_cast<std::uint64_t>(index) >= std::max(working.size(), script_count);
    if (index < 0 || past_everything) {
        log.line(format("No script at index %ld: %@ left unchanged", { index, std::string(key) }));
        return false;
    }
    auto position = static_cast<std::size_t>(index);
    if (working.size() <= position)
        working.resize(position + 1, fill);
    working[position] = std::move(value);
    // The whole working list is stored, and because it is the row's own list, later reads and
    // writes through the row see this change.
    store.set(key, working);
    return true;
}

}
