/*
 * Opens a stored script in the prompter: the working keys are written from the store's title and
 * text lists, then the "scriptID" screen is pushed. stored_list lends a reference into the store's
 * snapshot instead of copying, and string_at turns a missing or non-string entry into an empty
 * string. Any write to the store may invalidate those references, so every read comes before the
 * first write.
 */
#include "open_script.h"

#include "library/store_keys.h"
#include "platform/foundation/defaults.h"
#include "platform/ui/app_context.h"
#include "platform/ui/navigation_controller.h"

namespace cw {

List const& stored_list(Defaults const& store, char const* key)
{
    // A static empty list outlives every call, so a reference to it stays valid for any caller.
    static List const none;
    auto const& values = store.snapshot();
    auto found = values.find(key);
    return found != values.end() && found->second.is_list() ? found->second.as_list() : none;
}

static std::string string_at(List const& list, std::size_t index)
{
    return index < list.size() && list[index].is_string() ? list[index].as_string() : std::string {};
}

bool open_script_at_index(AppContext& context, NavigationController& navigation, std::size_t index)
{
    auto& store = context.defaults;
    auto const& texts = stored_list(store, keys::scriptTextArray);
    // Only the text list decides whether the script exists; a missing title reads as an empty
    // string.
    if (index >= texts.size())
        return false;
    // Taken before the first write, which may change the lists' storage.
    auto title = string_at(stored_list(store, keys::scriptTitlesArray), index);
    auto text = string_at(texts, index);
    store.set(keys::currentlyEditingTitle, std::move(title));
    store.set(keys::currentlyEditingText, std::move(text));
    store.set_integer(keys::currentlyEditingIndex, static_cast<std::int64_t>(index));
    store.set_boolean(keys::isNewScript, false);
    auto prompter = context.storyboard.instantiate(context, "scriptID");
    // The working keys are already written when the screen cannot be made.
    if (!prompter)
        return false;
    navigation.push(std::move(prompter), true);
    return true;
}

}
