/*
 * Opens a stored script the way the home screen does and finds the prompter it yields. open_script
 * checks the index and the navigation controller, calls open_script_at_index, settles the device,
 * then takes top_prompter, which is the top screen if it is a scriptViewController.
 */
#include "prompter_driving.h"

#include "home/open_script.h"
#include "library/store_keys.h"
#include "platform/ui/navigation_controller.h"
#include "prompter/scriptViewController.h"

namespace cw {

scriptViewController* open_script(Device& device, std::int64_t index, std::string& error)
{
    auto& store = device.store();
    auto const texts = stored_list(store, keys::scriptTextArray).size();
    // Negative indexes fail before the unsigned cast; with 3 texts, index 3 also fails.
    if (index < 0 || static_cast<std::uint64_t>(index) >= texts) {
        error = "no script at index " + std::to_string(index) + " (the store holds " + std::to_string(texts) + " script texts)";
        return nullptr;
    }
    auto* navigation = device.app().navigation();
    if (!navigation) {
        error = "the application has not been launched";
        return nullptr;
    }
    open_script_at_index(device.context(), *navigation, static_cast<size_t>(index));
    device.settle();
    auto* prompter = top_prompter(device);
    if (!prompter)
        error = "the prompter did not open";
    return prompter;
}

scriptViewController* top_prompter(Device& device)
{
    return device.top_as<scriptViewController>();
}

}
