/*
 * Loads the titles, texts and settings lists from the store and removes one script's position from
 * all of them at once. Each kind is written back separately, so callers choose the order.
 */
#include "script_lists.h"

#include "library/store_keys.h"
#include "platform/foundation/defaults.h"

namespace cw {

ScriptLists ScriptLists::load(Defaults const& store)
{
    ScriptLists lists;
    lists.titles = store.list(keys::scriptTitlesArray);
    lists.texts = store.list(keys::scriptTextArray);
    lists.settings = ScriptSettingLists::load(store);
    return lists;
}

static void erase_at(List& list, size_t k)
{
    // A position past the end leaves the list unchanged.
    if (k < list.size())
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
}

void ScriptLists::remove_at(size_t k)
{
    erase_at(titles, k);
    erase_at(texts, k);
    settings.remove_at(k);
}

void ScriptLists::store_titles(Defaults& store) const
{
    store.set(keys::scriptTitlesArray, titles);
}

void ScriptLists::store_texts(Defaults& store) const
{
    store.set(keys::scriptTextArray, texts);
}

void ScriptLists::store_settings(Defaults& store) const
{
    settings.store(store);
}

}
