// The prompter's automation commands: open a script as the home screen
// does, read the prompter's state, and the run operations that the remotes
// use. Taps, the speed slider, drags of the text and display refreshes go
// through the generic input commands.

#include "driver.h"

#include "prompter/scriptViewController.h"
#include "shell/prompter_driving.h"
#include "platform/ui/navigation_controller.h"

#include <cmath>

namespace cw {

using Json = nlohmann::json;

// Every prompter command goes through here, so each one fails with a DriverError unless a
// scriptViewController is the top screen of the device; nothing is done to a prompter covered by
// another screen.
static scriptViewController& prompter(Device& device)
{
    auto* shown = top_prompter(device);
    if (!shown)
        throw DriverError("the prompter is not the top screen");
    return *shown;
}

static Json open_script_command(Driver& driver, Json const& request)
{
    // The index arrives as a JSON number, so it is checked as a double before the cast. A missing
    // field gives NAN and fails, 2.5 fails as not whole, and the 1e15 bound keeps the value well
    // inside std::int64_t so the cast is exact. A negative whole number such as -1 passes here and
    // is refused by open_script's range check.
    auto index = optional_number(request, "index", NAN);
    if (!std::isfinite(index) || index != std::floor(index) || std::abs(index) > 1e15)
        throw DriverError("index must be a whole number");
    std::string error;
    if (!open_script(driver.device(request), static_cast<std::int64_t>(index), error))
        throw DriverError(error);
    return {};
}

static Json flag(View const* view)
{
    // A missing outlet answers null rather than false, so the reply tells an unconnected view
    // apart from a shown one.
    return view ? Json(view->hidden) : Json(nullptr);
}

static Json prompter_state(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto& screen = prompter(device);
    // The text view, slider control view, slider and field are dereferenced without a check, so
    // the prompter must have them connected; only the start, stop and video message views may be
    // absent.
    auto const& text = *screen.outlets().ScriptTextView;
    auto* navigation = screen.navigation_controller();
    Json text_state = {
        { "text", text.text() },
        { "fontSize", text.font_size() },
        { "textColor", plain_json(to_value(text.text_color)) },
        { "background", text.background ? plain_json(to_value(*text.background)) : Json(nullptr) },
        { "alpha", text.alpha },
        { "transform", plain_json(to_value(text.transform)) },
        { "contentOffset", plain_json(to_value(text.content_offset())) },
        { "contentSize", plain_json(to_value(text.content_size())) },
        { "frame", plain_json(to_value(text.frame)) },
    };
    // scrolling reports whether the engine holds a tick source, which is read separately from the
    // ScrollIsRunning flag, and navigationBarHidden is null when the prompter has no navigation
    // controller.
    return {
        { "scriptIndex", screen.presentation().scriptIndex() },
        { "ScriptTextView", text_state },
        { "startButtonHidden", flag(screen.outlets().startButton) },
        { "stopButtonHidden", flag(screen.outlets().stopButton) },
        { "videoMessageViewHidden", flag(screen.outlets().videoMessageView) },
        { "sliderControlViewAlpha", screen.outlets().sliderControlView->alpha },
        { "SpeedSlider", { { "value", screen.outlets().SpeedSlider->value() }, { "minimum", screen.outlets().SpeedSlider->minimum_value }, { "maximum", screen.outlets().SpeedSlider->maximum_value } } },
        { "SpeedField", screen.outlets().SpeedField->text },
        { "ScrollDirectionIsUp", screen.run().engine().ScrollDirectionIsUp },
        { "ScrollIsRunning", screen.run().engine().ScrollIsRunning },
        { "isReversed", screen.presentation().isReversed() },
        { "scrolling", screen.run().engine().has_tick_source() },
        { "startPending", screen.run().engine().delayed_start_pending() },
        { "navigationBarHidden", navigation ? Json(navigation->navigation_bar_hidden) : Json(nullptr) },
    };
}

static Json back_to_start(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    prompter(device).backToStart();
    // Each command here that changes the prompter settles the device before it answers.
    device.settle();
    return {};
}

static Json remote_speed(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto value = optional_number(request, "value", NAN);
    // A missing value defaults to NAN and is refused; any other number is handed on to
    // handleReceivedSliderValue.
    if (std::isnan(value))
        throw DriverError("value must be a number");
    prompter(device).handleReceivedSliderValue(value);
    device.settle();
    return {};
}

static Json post_notification(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    device.context().notifications.post(required_string(request, "name"));
    device.settle();
    return {};
}

void register_prompter_commands(Driver& driver)
{
    driver.add_command("open_script", open_script_command);
    driver.add_command("prompter", prompter_state);
    driver.add_command("back_to_start", back_to_start);
    driver.add_command("remote_speed", remote_speed);
    driver.add_command("post_notification", post_notification);
}

}
