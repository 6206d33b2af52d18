#include "open_script.h"

#include "library/store_keys.h"
#include "platform/ui/app_context.h"
#include "platform/ui/navigation_controller.h"

namespace cw {

bool open_script_at_index(AppContext& context, NavigationController& navigation, std::vector<std::string> const& titles, std::vector<std::string> const& texts, std::size_t index)
{
    if (index >= texts.size())
        return false;
    auto& store = context.defaults;
    store.set(keys::currentlyEditingTitle, index < titles.size() ? titles[index] : std::string {});
    store.set(keys::currentlyEditingText, texts[index]);
    store.set_integer(keys::currentlyEditingIndex, static_cast<std::int64_t>(index));
    store.set_boolean(keys::isNewScript, false);
    auto prompter = context.storyboard.instantiate(context, "scriptID");
    if (!prompter)
        return false;
    navigation.push(std::move(prompter), true);
    return true;
}

}
