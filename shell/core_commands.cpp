/*
 * Registers the automation commands every device answers. They read the store and its write
 * journal, take the log's new lines and the window's transitions, and describe the screen stack.
 * Others tap a named button, inspect and answer the top alert, and hand a URL to the application
 * delegate. Each handler picks its device from the request's "device" field and reports bad input
 * by throwing `DriverError`, which the driver turns into an error answer.
 */
#include "driver.h"

#include "platform/ui/navigation_controller.h"

namespace cw {

using Json = nlohmann::json;

static Json store(Driver& driver, Json const& request)
{
    auto& defaults = driver.device(request).store();
    // With a "key", only that entry is returned, with a null value when it is absent. Without one,
    // the whole store is returned.
    if (request.contains("key")) {
        auto key = required_string(request, "key");
        auto value = defaults.object(key);
        // `typed_json` keeps each value's kind, so an integer and a double stay distinct.
        return { { "key", key }, { "value", value ? typed_json(*value) : Json(nullptr) } };
    }
    Json all = Json::object();
    for (auto const& [key, value] : defaults.snapshot())
        all[key] = typed_json(value);
    return { { "store", all } };
}

static Json log_lines(Driver& driver, Json const& request)
{
    return { { "lines", driver.device(request).log().take_new_lines() } };
}

static Json screens(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto* root = device.context().window.root();
    auto* top = device.top();
    // An empty "top" means no screen is visible; a null "root" means the window has no root.
    return {
        { "top", top ? top->class_name() : "" },
        { "root", root ? plain_json(root->snapshot()) : Json(nullptr) },
        { "statusBarStyle", device.context().window.status_bar_light_content ? "lightContent" : "default" },
    };
}

static Json store_journal(Driver& driver, Json const& request)
{
    auto& defaults = driver.device(request).store();
    // Journaling is switched on at every call, so writes made after this call are kept for the
    // next one.
    defaults.keep_journal(true);
    Json writes = Json::array();
    for (auto const& write : defaults.take_journal()) {
        // Synchronize entries carry no key and are reported only as {"synchronize": true}.
        if (write.kind == "synchronize")
            writes.push_back({ { "synchronize", true } });
        else
            writes.push_back({ { "key", write.key }, { "kind", write.kind } });
    }
    return { { "writes", writes } };
}

static Json transitions(Driver& driver, Json const& request)
{
    Json list = Json::array();
    for (auto const& transition : driver.device(request).context().window.take_transitions())
        list.push_back({ { "kind", transition.kind }, { "screen", transition.screen }, { "animated", transition.animated } });
    return { { "transitions", list } };
}

static Json tap(Driver& driver, Json const& request)
{
    auto name = required_string(request, "name");
    // Only the top screen is searched, and the device settles after a successful tap.
    if (!driver.device(request).tap(name))
        throw DriverError("no button \"" + name + "\" on the top screen");
    return {};
}

static Json alert(Driver& driver, Json const& request)
{
    auto* current = driver.device(request).alert();
    if (!current)
        throw DriverError("no alert is presented");
    Record record;
    current->describe(record);
    return { { "alert", plain_json(record) } };
}

static Json answer(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    if (!device.alert())
        throw DriverError("no alert is presented");
    // Texts go into the alert's fields by position. The first non-string text or missing field
    // stops the command, but texts already typed stay in place.
    if (request.contains("fields")) {
        auto const& fields = request["fields"];
        if (!fields.is_array())
            throw DriverError("fields must be a list of texts");
        for (size_t i = 0; i < fields.size(); ++i) {
            if (!fields[i].is_string() || !device.type_into_alert(i, fields[i].get<std::string>()))
                throw DriverError("the alert has no text field " + std::to_string(i));
        }
    }
    // This check runs after the fields are typed, so a request naming both still fills the fields.
    if (request.contains("choose") && request.contains("choose_index"))
        throw DriverError("choose an action by its title or by its index, not both");
    if (request.contains("choose")) {
        auto title = required_string(request, "choose");
        if (!device.choose(title))
            throw DriverError("the alert has no action \"" + title + "\"");
    }
    if (auto it = request.find("choose_index"); it != request.end()) {
        // Values such as -1 or 1.5 are rejected before any action is chosen.
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0)
            throw DriverError("choose_index is an action's position, from 0");
        if (!device.choose_at(static_cast<size_t>(it->get<std::int64_t>())))
            throw DriverError("the alert has no enabled action at " + it->dump());
    }
    return {};
}

static Json open_url(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    // "answer" is the delegate's own return value. The device settles afterwards, so the work the
    // URL started has run before the reply.
    bool answered = device.app().delegate().applicationOpenURLOptions(required_string(request, "url"));
    device.settle();
    return { { "answer", answered } };
}

// `add_command` overwrites an existing name, so a later registration under the same name replaces
// the earlier one.
void register_core_commands(Driver& driver)
{
    driver.add_command("store", store);
    driver.add_command("log", log_lines);
    driver.add_command("screens", screens);
    driver.add_command("tap", tap);
    driver.add_command("alert", alert);
    driver.add_command("answer", answer);
    driver.add_command("open_url", open_url);
    driver.add_command("store_journal", store_journal);
    driver.add_command("transitions", transitions);
}

}
