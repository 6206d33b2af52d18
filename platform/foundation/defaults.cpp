/*
 * Keeps the store's values in a map loaded once from the persistence, and tracks which keys
 * changed since the last write. Every set and remove goes through the dirty set. flush turns that
 * set into written values or removals and clears it only when the persistence accepts them.
 */
#include "defaults.h"

namespace cw {

bool MemoryPersistence::write(ChangeSet const& changes)
{
    // An empty value means removal. It records the last change set, counts the writes and always
    // reports success.
    for (auto const& [key, value] : changes) {
        if (value)
            m_values[key] = *value;
        else
            m_values.erase(key);
    }
    m_last_write = changes;
    ++m_write_count;
    return true;
}

// m_values is filled from load(), which works because m_persistence is declared before it.
Defaults::Defaults(std::unique_ptr<Persistence> persistence)
    : m_persistence(std::move(persistence))
    , m_values(m_persistence->load())
{
}

Defaults::~Defaults()
{
    // One last flush, so changes made in the final turn are still attempted.
    flush();
}

std::optional<Value> Defaults::object(std::string const& key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

std::int64_t Defaults::integer(std::string const& key) const
{
    auto it = m_values.find(key);
    return it == m_values.end() ? 0 : it->second.to_integer();
}

bool Defaults::boolean(std::string const& key) const
{
    auto it = m_values.find(key);
    return it == m_values.end() ? false : it->second.to_boolean();
}

List Defaults::list(std::string const& key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end() || !it->second.is_list())
        return {};
    return it->second.as_list();
}

std::string Defaults::string(std::string const& key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end() || !it->second.is_string())
        return {};
    return it->second.as_string();
}

void Defaults::set(std::string const& key, Value value)
{
    note(key, kind_name(value.kind()));
    m_values[key] = std::move(value);
    m_dirty.insert(key);
}

void Defaults::set_integer(std::string const& key, std::int64_t value)
{
    set(key, Value(value));
}

void Defaults::set_boolean(std::string const& key, bool value)
{
    set(key, Value(value));
}

void Defaults::remove(std::string const& key)
{
    note(key, "removed");
    m_values.erase(key);
    m_dirty.insert(key);
}

bool Defaults::synchronize()
{
    note({}, "synchronize");
    flush();
    // False when the write failed and the keys stay dirty.
    return m_dirty.empty();
}

void Defaults::flush()
{
    // After the persistence lost track of what it holds, every key goes
    // out, so nothing the presenter saw saved is missing from the file.
    bool const everything = m_persistence->wants_every_key();
    if (everything) {
        for (auto const& [key, value] : m_values)
            m_dirty.insert(key);
    }
    // When every key is wanted, the write goes out even for an empty store, so the persistence
    // learns it should hold nothing.
    if (m_dirty.empty() && !everything)
        return;
    ChangeSet changes;
    // Dirty keys no longer in the map, left by remove or replace_all, become removals.
    for (auto const& key : m_dirty) {
        auto it = m_values.find(key);
        if (it == m_values.end())
            changes.emplace(key, std::nullopt);
        else
            changes.emplace(key, it->second);
    }
    // On failure the keys stay dirty, so the next turn tries again and
    // nothing the presenter did is dropped.
    if (m_persistence->write(changes))
        m_dirty.clear();
}

void Defaults::replace_all(std::map<std::string, Value> values)
{
    // Example: old keys a and b replaced by b and c leave a, b and c dirty, so the flush removes a
    // and writes b and c.
    for (auto const& [key, value] : m_values)
        m_dirty.insert(key);
    for (auto const& [key, value] : values)
        m_dirty.insert(key);
    m_values = std::move(values);
}

}
