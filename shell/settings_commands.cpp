// The settings screens' automation commands: open them, work their controls
// (stepper, segments, switches, the colour pickers, the closing pan), read
// their state, answer the permission questions they raise, and see what
// reached the outside services (pages opened, mail, review requests).
// Buttons (`closeButton`, `colorButton`, the links, the pickers' `okButton`
// and presets, the mail composer's `sendButton`) go through `tap`, and the
// custom picker's sliders through `set_value`.

#include "driver.h"

#include "platform/services/permissions.h"
#include "platform/services/mail.h"
#include "platform/ui/color_picker_screen.h"
#include "platform/ui/image_view.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/stepper.h"
#include "platform/ui/switch.h"
#include "settings/ColorPickerController.h"
#include "settings/SettingsTableViewController.h"
#include "settings/color_sliders.h"
#include "settings/settingsViewController.h"

#include <cmath>

namespace cw {

using Json = nlohmann::json;

static Json colour_json(std::optional<Color> colour)
{
    return colour ? plain_json(to_value(*colour)) : Json(nullptr);
}

static Color colour_field(Json const& request, char const* field)
{
    // Reads a colour given as four numbers, red, green, blue and alpha, each from 0 to 1. [1, 0,
    // 0, 1] gives opaque red, [1, 0, 0] fails the size check and [1.2, 0, 0, 1] fails the range
    // test, which is written negated so that anything not plainly inside the range is refused.
    auto it = request.find(field);
    if (it == request.end() || !it->is_array() || it->size() != 4)
        throw DriverError(std::string(field) + " must be [red, green, blue, alpha]");
    double parts[4];
    for (size_t i = 0; i < 4; ++i) {
        if (!(*it)[i].is_number() || !((*it)[i].get<double>() >= 0 && (*it)[i].get<double>() <= 1))
            throw DriverError(std::string(field) + " components must be numbers from 0 to 1");
        parts[i] = (*it)[i].get<double>();
    }
    return { parts[0], parts[1], parts[2], parts[3] };
}

// The settings screen on top, either kind.
static Screen& settings_on_top(Device& device)
{
    // SettingsTableViewController is tried before settingsViewController, and both are handed back
    // as Screen, so callers use only what the two share.
    if (auto* modern = device.top_as<SettingsTableViewController>())
        return *modern;
    if (auto* legacy = device.top_as<settingsViewController>())
        return *legacy;
    throw DriverError("no settings screen is on top");
}

template<typename T>
static T& control(Device& device, Json const& request, char const* fallback)
{
    // This call is made only for its check: it throws when neither settings screen is on top. The
    // lookup below then searches the top screen's view for a T under the request's name, or under
    // the fallback when no name is given.
    settings_on_top(device);
    auto name = request.value("name", std::string(fallback));
    auto* found = device.top()->view().find_as<T>(name);
    if (!found)
        throw DriverError("no such control \"" + name + "\" on the settings screen");
    return *found;
}

static Json open_settings(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto identifier = request.value("screen", std::string("NEWSET"));
    if (identifier != "NEWSET" && identifier != "settingsID")
        throw DriverError("screen must be \"NEWSET\" or \"settingsID\"");
    auto* top = device.top();
    // Refuses when there is no top screen or when top->presented() answers something, so settings
    // are presented only over a screen with nothing over it.
    if (!top || top->presented())
        throw DriverError("nothing to present the settings over");
    auto screen = device.context().storyboard.instantiate(device.context(), identifier);
    if (!screen)
        throw DriverError("no screen is registered as \"" + identifier + "\"");
    top->present(std::move(screen), true);
    device.settle();
    return { { "top", device.top()->class_name() } };
}

// What the screen shows: its controls, found by name, and what it says of
// itself in snapshots.
static Json settings_state(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto& settings = settings_on_top(device);
    // describe fills the record that scriptIndex, the two colours to save and isSelectingBGColor
    // are read from. scriptIndex and isSelectingBGColor are read with at, so the record must hold
    // them, while a missing colour reads as null.
    Record state;
    settings.describe(state);
    auto& view = settings.view();
    // The stepper, label, segmented control, both colour image views and the video message view
    // are dereferenced unchecked and must exist under these names; only the switches may be
    // missing, reading as null.
    auto const& stepper = *view.find_as<Stepper>("textStepper");
    auto switch_state = [&](char const* name) {
        auto const* found = view.find_as<Switch>(name);
        return found ? Json(found->is_on()) : Json(nullptr);
    };
    auto colour = [&](char const* field) {
        auto it = state.find(field);
        return it == state.end() ? Json(nullptr) : plain_json(it->second);
    };
    return {
        { "class", settings.class_name() },
        { "scriptIndex", state.at("scriptIndex").as_integer() },
        { "textStepper", { { "value", stepper.value() }, { "minimum", stepper.minimum_value() }, { "maximum", stepper.maximum_value() } } },
        { "label", view.find_as<Label>("label")->text },
        { "scrollDirectionButton", view.find_as<SegmentedControl>("scrollDirectionButton")->selected_segment() },
        { "mirrorSwitch", switch_state("mirrorSwitch") },
        { "horimirrorSwitch", switch_state("horimirrorSwitch") },
        { "magicSwitch", switch_state("magicSwitch") },
        { "videoSwitch", switch_state("videoSwitch") },
        { "bgColorImg", colour_json(view.find_as<ImageView>("bgColorImg")->background) },
        { "textbgColorImg", colour_json(view.find_as<ImageView>("textbgColorImg")->background) },
        { "colorToSave", colour("colorToSave") },
        { "textcolorToSave", colour("textcolorToSave") },
        { "isSelectingBGColor", state.at("isSelectingBGColor").as_boolean() },
        { "videoMessageViewHidden", view.find_as<View>("videoMessageView")->hidden },
    };
}

static Json stepper(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto& stepper = control<Stepper>(device, request, "textStepper");
    // A value takes precedence over press when both are given, and a non-finite value is refused
    // rather than falling back to press.
    if (request.contains("value")) {
        auto value = optional_number(request, "value", NAN);
        if (!std::isfinite(value))
            throw DriverError("value must be a number");
        stepper.user_set_value(value);
    } else {
        auto press = request.value("press", std::string());
        if (press == "plus")
            stepper.user_increment();
        else if (press == "minus")
            stepper.user_decrement();
        else
            throw DriverError("give a \"value\", or \"press\": \"plus\" or \"minus\"");
    }
    device.settle();
    // The reply reads the stepper back after settling, so it shows the value the stepper holds.
    return { { "value", stepper.value() } };
}

static Json segment(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto& segments = control<SegmentedControl>(device, request, "scrollDirectionButton");
    auto index = optional_number(request, "index", NAN);
    // The index must be a whole finite number and user_select_segment must accept it. The error
    // names the control's segment count, so with two segments it reads "one of the 2 segments".
    if (!std::isfinite(index) || index != std::floor(index) || !segments.user_select_segment(static_cast<int>(index)))
        throw DriverError("index must name one of the " + std::to_string(segments.number_of_segments()) + " segments");
    device.settle();
    return { { "selected", segments.selected_segment() } };
}

static Json switch_command(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    // required_string is called only for its check, so a switch must always be named and the empty
    // fallback gives no default.
    required_string(request, "name");
    auto& toggle = control<Switch>(device, request, "");
    auto on = request.find("on");
    if (on == request.end() || !on->is_boolean())
        throw DriverError("on must be true or false");
    toggle.user_set_on(on->get<bool>());
    device.settle();
    return { { "on", toggle.is_on() } };
}

static Json color_picker(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    // The platform picker can be driven: an optional color is selected first, and close: true
    // closes it and adds the class now on top, or an empty string when nothing is.
    if (auto* picker = device.top_as<ColorPickerScreen>()) {
        if (request.contains("color"))
            picker->user_select_color(colour_field(request, "color"));
        Json answer = { { "picker", "platform" }, { "selectedColor", colour_json(picker->selected_color) } };
        // selectedColor is read before closing, so it is the colour the picker held when it
        // closed.
        if (request.value("close", false)) {
            picker->user_close();
            device.settle();
            answer["top"] = device.top() ? device.top()->class_name() : "";
        }
        return answer;
    }
    // The custom picker is only read: color and close are ignored, and the reply gives the hue and
    // alpha slider values, the slider's colour and each preset button's background in button
    // order.
    if (auto* picker = device.top_as<ColorPickerController>()) {
        Json presets = Json::array();
        for (auto* button : picker->buttons)
            presets.push_back(colour_json(button->background));
        return {
            { "picker", "custom" },
            { "hue", picker->sliderColor->value() },
            { "alpha", picker->alphaSlider->value() },
            { "color", colour_json(picker->sliderColor->color()) },
            { "presets", presets },
        };
    }
    throw DriverError("no colour picker is on top");
}

static Json pan(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto state_name = required_string(request, "state");
    static std::map<std::string, GestureState> const states {
        { "began", GestureState::Began }, { "changed", GestureState::Changed }, { "ended", GestureState::Ended },
        { "cancelled", GestureState::Cancelled }, { "failed", GestureState::Failed },
    };
    auto state = states.find(state_name);
    if (state == states.end())
        throw DriverError("state must be \"began\", \"changed\", \"ended\", \"cancelled\" or \"failed\"");
    auto* top = device.top();
    if (!top)
        throw DriverError("no screen is shown");
    // Only recognisers on the top screen's root view are searched. The first enabled pan
    // recogniser gets the state and the point from x and y, each 0 when absent, and the reply
    // names the top screen afterwards so the caller can see whether it changed.
    for (auto const& recognizer : top->view().gesture_recognizers()) {
        if (recognizer->type == GestureRecognizer::Type::Pan && recognizer->enabled) {
            recognizer->update(state->second, { optional_number(request, "x", 0), optional_number(request, "y", 0) });
            device.settle();
            return { { "top", device.top() ? device.top()->class_name() : "" } };
        }
    }
    throw DriverError("the top screen has no pan recogniser");
}

static Json dismiss_sheet(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto* top = device.top();
    // Both checks must pass: the top screen must have been presented, and swipe_away_sheet must
    // succeed. The reply then names the new top, or an empty string.
    if (!top || !top->presenting())
        throw DriverError("the top screen was not presented");
    if (!device.swipe_away_sheet())
        throw DriverError("the top screen is not a sheet");
    return { { "top", device.top() ? device.top()->class_name() : "" } };
}

Json permission_state(Device& device)
{
    // pending lists waiting questions by kind name whenever a PermissionQuestions service exists
    // and is empty otherwise; the three statuses appear only when a PermissionAuthority is
    // registered.
    auto& services = device.context().services;
    Json pending = Json::array();
    if (auto* questions = services.find<PermissionQuestions>()) {
        for (auto kind : questions->pending_questions())
            pending.push_back(permission_kind_name(kind));
    }
    auto* permissions = services.find<PermissionAuthority>();
    if (!permissions)
        return { { "pending", pending } };
    auto mic = permissions->record_permission();
    // camera and photoLibrary are raw enum values as integers, while microphone is spelled out;
    // any record permission other than Granted or Undetermined reads as "denied".
    return {
        { "camera", static_cast<int>(permissions->camera_status()) },
        { "microphone", mic == RecordPermission::Granted ? "granted" : mic == RecordPermission::Undetermined ? "notDetermined" : "denied" },
        { "photoLibrary", static_cast<int>(permissions->photo_library_status()) },
        { "pending", pending },
    };
}

// The presenter answers the platform's permission question.
static Json answer_permission(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto name = required_string(request, "kind");
    // permission_kind_named answers none for an unknown name, which is refused with the three
    // names accepted.
    auto kind = permission_kind_named(name);
    if (!kind)
        throw DriverError("kind must be \"camera\", \"microphone\" or \"photoLibrary\"");
    auto grant = request.find("grant");
    if (grant == request.end() || !grant->is_boolean())
        throw DriverError("grant must be true or false");
    auto* questions = device.context().services.find<PermissionQuestions>();
    // A missing questions service and a question that answer_question does not take give the same
    // error; on success the reply is the permission state after settling.
    if (!questions || !questions->answer_question(*kind, grant->get<bool>()))
        throw DriverError("no " + name + " question is waiting");
    device.settle();
    return permission_state(device);
}

void register_settings_commands(Driver& driver)
{
    driver.add_command("open_settings", open_settings);
    driver.add_command("settings", settings_state);
    driver.add_command("stepper", stepper);
    driver.add_command("segment", segment);
    driver.add_command("switch", switch_command);
    driver.add_command("color_picker", color_picker);
    driver.add_command("pan", pan);
    driver.add_command("dismiss_sheet", dismiss_sheet);
    driver.add_command("answer_permission", answer_permission);
    // Read only here; a simulated platform's driver also sets statuses.
    driver.add_command("permissions", [](Driver& d, Json const& r) { return permission_state(d.device(r)); });
}

}
