// Generic user input: taps, touches, typing, control values, keys, display
// refreshes and window sizes. The browser front end sends exactly these; a
// test can send them to `cuewright-sim` just the same.

#include "driver.h"

#include "platform/ui/back_guard.h"
#include "platform/ui/controls.h"
#include "platform/ui/editable_text_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/slider.h"
#include "platform/ui/stepper.h"
#include "platform/ui/switch.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"

#include <cmath>

namespace cw {

using Json = nlohmann::json;

// Deeper paths than this are not views anyone drew.
static constexpr size_t max_path_length = 256;

// Accepts an empty array, which gives an empty path. An array longer than max_path_length, or any
// element that is not a non-negative integer, is refused.
static std::vector<size_t> path_field(Json const& request)
{
    auto it = request.find("path");
    if (it == request.end() || !it->is_array() || it->size() > max_path_length)
        throw DriverError("path must be a list of subview indices");
    auto const& field = *it;
    std::vector<size_t> path;
    for (auto const& index : field) {
        if (!index.is_number_integer() || index.get<std::int64_t>() < 0)
            throw DriverError("path must be a list of subview indices");
        path.push_back(static_cast<size_t>(index.get<std::int64_t>()));
    }
    return path;
}

static Screen& top_screen(Device& device)
{
    auto* top = device.top();
    if (!top)
        throw DriverError("no screen is shown");
    // With an alert on top, no view can be targeted by path or name. Alerts are reached through
    // set_text's "alert_field" and through cancel_alert.
    if (dynamic_cast<AlertController*>(top))
        throw DriverError("an alert is in the way");
    return *top;
}

// The view a request names on the top screen: by "path" (subview indices
// from the screen's view), by "name" (outlet name), or both, when the name
// guards against a screen that changed since the path was taken.
static View& target_view(Device& device, Json const& request)
{
    auto& screen = top_screen(device);
    View* view = nullptr;
    if (request.contains("path")) {
        // When both keys are given, the path locates the view and the name only confirms it. A
        // mismatch is an error rather than a fallback to a search by name.
        view = view_at_path(screen.view(), path_field(request));
        if (!view)
            throw DriverError("no view at that path on the top screen");
        if (request.contains("name") && view->name != required_string(request, "name"))
            throw DriverError("the view at that path is not \"" + required_string(request, "name") + "\"");
    } else {
        auto name = required_string(request, "name");
        // Without a path, the view is searched for by outlet name under the top screen's view.
        view = screen.view().find(name);
        if (!view)
            throw DriverError("no view \"" + name + "\" on the top screen");
    }
    return *view;
}

// Walks up to the topmost ancestor, which is the view with no superview, and prepends each view's
// index among its siblings. For example, subview 2 of subview 0 of the root gives [0, 2].
static std::vector<size_t> path_of(View const& view)
{
    std::vector<size_t> path;
    for (View const* v = &view; v->superview(); v = v->superview()) {
        auto const& siblings = v->superview()->subviews();
        for (size_t i = 0; i < siblings.size(); ++i) {
            if (siblings[i].get() == v)
                path.insert(path.begin(), i);
        }
    }
    return path;
}

static Point point_field(Json const& request, Point fallback)
{
    // Each coordinate falls back separately, so giving only "x" keeps the fallback's y.
    return { optional_number(request, "x", fallback.x), optional_number(request, "y", fallback.y) };
}

static Json tick(Driver& driver, Json const& request)
{
    auto frames = optional_number(request, "frames", 1);
    // A fractional count is truncated by the cast in the loop, so 2.5 runs 2 frames. 0 runs none
    // and still answers.
    if (frames < 0 || frames > 100000)
        throw DriverError("frames must be between 0 and 100000");
    for (int i = 0; i < static_cast<int>(frames); ++i) {
        driver.loop().tick_display();
        // After each display tick, settle_all settles through the driver rather than through the
        // one device the other commands settle.
        driver.settle_all();
    }
    // Answers the loop's frames_fired count, not the number of frames requested.
    return { { "frames", driver.loop().frames_fired() } };
}

static Json resize(Driver& driver, Json const& request)
{
    auto& window = driver.device(request).context().window;
    // A missing width or height keeps the window's current value.
    double width = optional_number(request, "width", window.size().width);
    double height = optional_number(request, "height", window.size().height);
    if (!(width >= 1 && width <= 100000 && height >= 1 && height <= 100000))
        throw DriverError("the window size must be between 1 and 100000 points");
    window.set_size({ width, height });
    driver.device(request).settle();
    return {};
}

static Json tap_view(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto& view = target_view(device, request);
    auto frame = view.frame;
    // The centre is in window coordinates; "x" or "y" can replace either coordinate of it.
    auto centre = view.convert_to_root({ frame.size.width / 2, frame.size.height / 2 });
    auto where = point_field(request, centre);
    // The touch goes straight to the view's own path with no hit test, unlike finger_down in the
    // home commands, so down() alone decides whether the view takes it.
    if (!device.touches().down(path_of(view), where))
        throw DriverError("the view cannot be touched");
    device.touches().up(where);
    device.settle();
    return {};
}

static Json touch(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto phase = required_string(request, "phase");
    auto& touches = device.touches();
    if (phase == "down") {
        // Called only for its errors: a down needs a shown screen with no alert on top. Move, up
        // and cancel make no such check.
        top_screen(device);
        // A missing "x" or "y" defaults to 0.
        auto where = point_field(request, {});
        if (!touches.down(path_field(request), where))
            throw DriverError("no view at that path on the top screen");
    } else if (phase == "move") {
        touches.move(point_field(request, {}));
    } else if (phase == "up") {
        touches.up(point_field(request, {}));
    } else if (phase == "cancel") {
        touches.cancel();
    } else {
        throw DriverError("phase must be \"down\", \"move\", \"up\" or \"cancel\"");
    }
    device.settle();
    // "active" reports touches.active() after settling.
    return { { "active", touches.active() } };
}

static Json set_text(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto text = required_string(request, "text");
    if (request.contains("alert_field")) {
        // A present but non-numeric "alert_field" yields -1, which is refused. A fractional index
        // is truncated by the size_t cast.
        auto index = optional_number(request, "alert_field", -1);
        if (index < 0 || !device.type_into_alert(static_cast<size_t>(index), text))
            throw DriverError("no such text field in a presented alert");
        return {};
    }
    auto& view = target_view(device, request);
    // The casts are tried in this order. A TextView is accepted only when it is editable and not
    // hidden; otherwise it is refused like any other view.
    if (auto* field = dynamic_cast<TextField*>(&view)) {
        field->user_set_text(std::move(text));
    } else if (auto* editable = dynamic_cast<EditableTextView*>(&view)) {
        editable->user_replace_all(std::move(text));
    } else if (auto* text_view = dynamic_cast<TextView*>(&view); text_view && text_view->editable && !text_view->hidden) {
        text_view->set_text(std::move(text));
    } else {
        throw DriverError("\"" + view.name + "\" does not take typing");
    }
    device.settle();
    return {};
}

static Json set_value(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto& view = target_view(device, request);
    // The NaN default makes a missing "value" fail the finite test, as does an infinite one.
    auto value = optional_number(request, "value", NAN);
    if (!std::isfinite(value))
        throw DriverError("value must be a number");
    if (auto* slider = dynamic_cast<Slider*>(&view)) {
        // The slider takes a float, so the double loses precision here.
        slider->user_set_value(static_cast<float>(value));
    } else if (auto* toggle = dynamic_cast<Switch*>(&view)) {
        // Any non-zero value, negative ones included, turns the switch on.
        toggle->user_set_on(value != 0);
    } else if (auto* stepper = dynamic_cast<Stepper*>(&view)) {
        stepper->user_set_value(value);
    } else if (auto* segments = dynamic_cast<SegmentedControl*>(&view)) {
        // Only whole numbers are tried, so 1.5 is refused without calling the control. A segment
        // the control rejects raises the same error.
        if (value != std::floor(value) || !segments->user_select_segment(static_cast<int>(value)))
            throw DriverError("\"" + view.name + "\" has no segment " + std::to_string(value));
    } else {
        throw DriverError("\"" + view.name + "\" does not take a value");
    }
    device.settle();
    return {};
}

// A scroll wheel or a trackpad: the nearest view that scrolls moves its
// content by (dx, dy) window points, within its range.
static Json scroll(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    View* view = &target_view(device, request);
    // Starts at the target view itself and climbs to the nearest ancestor that scrolls.
    while (view && !is_scrollable(*view))
        view = view->superview();
    if (!view)
        throw DriverError("nothing there scrolls");
    // Missing "dx" or "dy" count as 0. The window-space vector is converted into the scrolling
    // view's space before it is added to the offset.
    auto by = window_vector_to_view(*view, { optional_number(request, "dx", 0), optional_number(request, "dy", 0) });
    auto offset = scroll_offset(*view);
    if (!std::isfinite(by.x) || !std::isfinite(by.y))
        throw DriverError("dx and dy must be numbers");
    user_scroll(*view, { offset.x + by.x, offset.y + by.y });
    device.settle();
    return {};
}

static Json cancel_alert(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto* alert = device.alert();
    if (!alert)
        throw DriverError("no alert is presented");
    // "cancelled" reports what cancel() returned, which can be false even though an alert was
    // presented.
    bool cancelled = alert->cancel();
    device.settle();
    return { { "cancelled", cancelled } };
}

static Json navigate_back(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto& screen = top_screen(device);
    auto* navigation = screen.navigation_controller();
    // Going back needs a navigation stack of at least two screens, with this screen on top of it.
    if (!navigation || navigation->stack().size() < 2 || navigation->top() != &screen)
        throw DriverError("there is no screen to go back to");
    // When the screen is a BackGuard and back_requested() returns false, nothing is popped and the
    // answer is {"asked": true}.
    if (auto* guard = dynamic_cast<BackGuard*>(&screen); guard && !guard->back_requested()) {
        device.settle();
        return { { "asked", true } };
    }
    // Pops with animation; the settle that follows lets it finish.
    navigation->pop(true);
    device.settle();
    return {};
}

static Json key(Driver& driver, Json const& request)
{
    // The screen on top gives the key its meaning.
    bool handled = driver.device(request).press_key(required_string(request, "key"));
    // "handled" is what press_key returned for the key string.
    return { { "handled", handled } };
}

void register_input_commands(Driver& driver)
{
    driver.add_command("tick", tick);
    driver.add_command("resize", resize);
    driver.add_command("tap_view", tap_view);
    driver.add_command("touch", touch);
    driver.add_command("set_text", set_text);
    driver.add_command("set_value", set_value);
    driver.add_command("scroll", scroll);
    driver.add_command("cancel_alert", cancel_alert);
    driver.add_command("navigate_back", navigate_back);
    driver.add_command("key", key);
}

}
