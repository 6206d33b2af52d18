// Driver commands for the home screen's grid: reading the tiles, and
// touching them the way a finger does (a tap, a long press held for a
// while, a drag with the finger moving in steps), in virtual time. Touches
// land on whatever view is frontmost under the point, as in the browser, so
// a tile under the toolbar is not reachable until the grid is scrolled.

#include "driver.h"

#include "home/ViewController.h"
#include "library/library_records.h"

#include <cmath>
#include <limits>

namespace cw {

using Json = nlohmann::json;

// Throws unless the app's home is a ViewController whose view is loaded and whose grid has a
// collection view. Every caller in this file dereferences grid().collectionView() and relies on
// this check having passed.
static ViewController& home_screen(Device& device)
{
    // The dynamic_cast yields null when home() returns null or a screen of another type, so both
    // cases end in the same error.
    auto* home = dynamic_cast<ViewController*>(device.app().home());
    if (!home || !home->is_view_loaded() || !home->grid().collectionView())
        throw DriverError("the home screen is not loaded");
    return *home;
}

// Touches go to the top screen, so the home screen must be it.
static ViewController& home_on_top(Device& device)
{
    // The check compares pointers, so the home screen must be the top screen object itself. The
    // "grid" and "scroll_grid" commands use home_screen instead, so they still work while another
    // screen is on top.
    auto& home = home_screen(device);
    if (device.top() != &home)
        throw DriverError("the home screen is not on top");
    return home;
}

static Json plain(Value const& value)
{
    return plain_json(value);
}

static Json wobble_json(View const& tile)
{
    // Answers JSON null when the tile has no animation under the wobble key. "forever" is true
    // only when repeat_count is infinite.
    auto const* wobble = tile.animation(tile::wobble_key);
    if (!wobble)
        return nullptr;
    return { { "keyPath", wobble->key_path }, { "from", wobble->from }, { "to", wobble->to },
        { "duration", wobble->duration }, { "autoreverses", wobble->autoreverses },
        { "forever", std::isinf(wobble->repeat_count) }, { "timing", wobble->timing }, { "beginTime", wobble->begin_time } };
}

static char const* kind_of(Value const& record)
{
    // The folder test runs first, so a record that passes both tests counts as a folder.
    return is_folder_record(record) ? "folder" : is_script_record(record) ? "script" : "other";
}

static Json tile_json(ViewController& home, CollectionViewCell& cell)
{
    auto& tile = static_cast<CustomCollectionViewCell&>(cell);
    // The cell comes from visible_cells, so it has an index path in this grid; its item is the
    // tile's position among the shown items.
    auto position = home.grid().collectionView()->index_path_for_cell(cell)->item;
    auto const& items = home.grid().shown_items();
    auto* press = tile.cellLongPressGestureRecognizer;
    Json json = {
        { "position", position },
        { "text", tile.textLabel->text },
        { "kind", static_cast<size_t>(position) < items.size() ? kind_of(items[static_cast<size_t>(position)]) : "none" },
        { "frame", plain(to_value(Rect { tile.convert_to_root({}), tile.frame.size })) },
        { "background", tile.background ? plain(to_value(*tile.background)) : Json(nullptr) },
        { "borderColor", plain(to_value(tile.border_color)) },
        { "borderWidth", tile.border_width },
        { "cornerRadius", tile.corner_radius },
        { "textColor", plain(to_value(tile.textLabel->text_color)) },
        { "isInRearrangeMode", tile.isInRearrangeMode },
        { "takesTouches", tile.user_interaction_enabled },
        { "longPressEnabled", press ? Json(press->enabled) : Json(nullptr) },
        { "wobble", wobble_json(tile) },
    };
    // "lifted" is added only while the tile is lifted; otherwise the key is absent rather than
    // false.
    if (tile.is_lifted())
        json["lifted"] = true;
    return json;
}

static Json button_json(Button const& button)
{
    return { { "hidden", button.hidden }, { "enabled", button.enabled } };
}

static Json grid_state(ViewController& home)
{
    auto& grid = *home.grid().collectionView();
    Json tiles = Json::array();
    // Only on-screen cells are listed, so "tiles" can be shorter than "itemCount".
    for (auto* cell : grid.visible_cells())
        tiles.push_back(tile_json(home, *cell));
    auto const& folder = home.folders().selectedFolderName();
    auto const& toolbar = *home.grid().toolbar();
    auto const& buttons = home.controls();
    auto inset = grid.content_inset();
    auto indicator = grid.scroll_indicator_insets;
    return {
        { "rearranging", home.rearrange().isInRearrangeMode() },
        { "folder", folder ? Json(*folder) : Json(nullptr) },
        { "goBackHidden", home.grid().goBackButton()->hidden },
        { "background", grid.background ? plain(to_value(*grid.background)) : Json(nullptr) },
        { "itemCount", grid.number_of_items() },
        { "contentOffset", plain(to_value(grid.content_offset())) },
        { "contentSize", plain(to_value(grid.content_size())) },
        { "maximumContentOffset", plain(to_value(grid.maximum_content_offset())) },
        { "contentInset", { inset.top, inset.left, inset.bottom, inset.right } },
        { "scrollIndicatorInsets", { indicator.top, indicator.left, indicator.bottom, indicator.right } },
        { "toolbar", { { "frame", plain(to_value(toolbar.frame)) }, { "barTintColor", plain(to_value(*toolbar.bar_tint_color)) } } },
        { "buttons", { { "addScriptButton", button_json(buttons.addScriptButton()) }, { "cameraBtn", button_json(buttons.cameraBtn()) },
                         { "remoteBtn", button_json(buttons.remoteBtn()) }, { "stopRearrangingBtn", button_json(buttons.stopRearrangingBtn()) } } },
        { "tiles", tiles },
    };
}

// The frontmost shown view under a window point, as a path of subview
// indices from `root`; none when the point is outside it.
static bool hit_path(View& view, Point point, std::vector<size_t>& path)
{
    // The point is in the parent's coordinates, because it is tested against this view's frame. A
    // hidden view is never hit, and neither are its subviews.
    if (view.hidden || !view.frame.contains(point))
        return false;
    // Moves into this view's coordinates for the children. For example, window point (50, 120) and
    // a frame at origin (0, 100) give the child point (50, 20).
    Point inside { point.x - view.frame.origin.x, point.y - view.frame.origin.y };
    auto const& children = view.subviews();
    // Counts down from the last subview, which is drawn on top, so the frontmost child under the
    // point wins. The `i-- > 0` form reaches index 0 without wrapping the unsigned counter.
    for (size_t i = children.size(); i-- > 0;) {
        // The index is pushed before recursing and popped when that branch misses. The path
        // therefore holds only the winning chain.
        path.push_back(i);
        if (hit_path(*children[i], inside, path))
            return true;
        path.pop_back();
    }
    // No child contains the point, so this view itself is the hit, and the path ends here.
    return true;
}

static void finger_down(Device& device, ViewController& home, Point where)
{
    std::vector<size_t> path;
    auto& root = home.view();
    // The screen's view is at the window's origin; its own frame says so.
    if (!hit_path(root, where, path) || !device.touches().down(path, where))
        throw DriverError("nothing on the home screen is under that point");
}

static std::int64_t position_field(Json const& request, char const* field)
{
    // Only JSON integers are accepted; 2.5, a string or null raises the missing-field error.
    auto it = request.find(field);
    if (it == request.end() || !it->is_number_integer())
        throw DriverError(std::string("missing whole-number field \"") + field + "\"");
    return it->get<std::int64_t>();
}

static Point tile_centre(ViewController& home, std::int64_t position)
{
    // Tiles are always looked up in section 0. The result is null for a tile that is scrolled out
    // of view.
    auto* cell = home.grid().collectionView()->cell_for_item_at_index_path({ 0, position });
    if (!cell)
        throw DriverError("tile " + std::to_string(position) + " is not on screen");
    // The centre is computed in the cell's own coordinates and then converted to window
    // coordinates, which is what finger_down hit-tests with.
    return cell->convert_to_root({ cell->frame.size.width / 2, cell->frame.size.height / 2 });
}

static Point point_field(Json const& request, char const* field)
{
    auto it = request.find(field);
    if (it == request.end() || !it->is_object() || !(*it)["x"].is_number() || !(*it)["y"].is_number())
        throw DriverError(std::string("field \"") + field + "\" must be {\"x\": ..., \"y\": ...}");
    return { (*it)["x"].get<double>(), (*it)["y"].get<double>() };
}

static double seconds_field(Json const& request, char const* field, double fallback)
{
    double seconds = optional_number(request, field, fallback);
    // The negated range test also rejects NaN, since every comparison with NaN is false.
    if (!(seconds >= 0 && seconds <= 3600))
        throw DriverError(std::string("\"") + field + "\" must be between 0 and 3600 seconds");
    return seconds;
}

// What a touch command answers: the grid as it is once everything the
// touch set off has run, and the screen on top.
static Json after(Device& device)
{
    // Settling first lets timers and animations started by the touch run, so the state read
    // afterwards shows their results.
    device.settle();
    auto* top = device.top();
    auto state = grid_state(home_screen(device));
    // "top" is an empty string when no screen is shown.
    state["top"] = top ? top->class_name() : "";
    return state;
}

static Json tap_tile(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto& home = home_on_top(device);
    auto where = tile_centre(home, position_field(request, "position"));
    // Down and up happen at the same point with no virtual time advanced between them, so a long
    // press cannot be recognised.
    finger_down(device, home, where);
    device.touches().up(where);
    return after(device);
}

// A finger held still at `where` for `seconds`, then lifted.
static Json hold(Driver& driver, Device& device, ViewController& home, Point where, double seconds)
{
    finger_down(device, home, where);
    // Virtual time is advanced by the hold, and settling then lets anything due in that time fire
    // while the finger is still down, such as a long-press recognition.
    driver.loop().advance(seconds);
    device.settle();
    device.touches().up(where);
    return after(device);
}

static Json long_press_tile(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto& home = home_on_top(device);
    auto where = tile_centre(home, position_field(request, "position"));
    // Without "seconds" the hold lasts 1 second.
    return hold(driver, device, home, where, seconds_field(request, "seconds", 1.0));
}

static Json long_press_point(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto& home = home_on_top(device);
    return hold(driver, device, home, point_field(request, "at"), seconds_field(request, "seconds", 1.0));
}

// Press on a tile until the lift, move the finger to the target in equal
// steps, then lift it (or have the touch cancelled).
static Json drag_tile(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto& home = home_on_top(device);
    auto start = tile_centre(home, position_field(request, "from"));
    // "to_position" takes precedence over "to" when both are given. That tile's centre is read
    // before the press, so the tile must be on screen at the start.
    Point end = request.contains("to_position") ? tile_centre(home, position_field(request, "to_position")) : point_field(request, "to");
    // The steps default to 5. NaN fails the negated test, and a fractional count is truncated by
    // the int cast below, so 2.7 becomes 2.
    auto steps = optional_number(request, "steps", 5);
    if (!(steps >= 1 && steps <= 1000))
        throw DriverError("steps must be between 1 and 1000");
    double hold_for = seconds_field(request, "hold", 0.6);
    bool cancel = request.value("cancel", false);

    finger_down(device, home, start);
    // Holds 0.6 seconds by default before the first move, so that the lift can happen before the
    // finger travels.
    driver.loop().advance(hold_for);
    device.settle();
    int count = static_cast<int>(steps);
    for (int i = 1; i <= count; ++i) {
        // Moves are linear in t = i/count and never start at t = 0. For example, start (100, 100),
        // end (200, 300) and 5 steps give a first move to (120, 140) and a last move exactly onto
        // (200, 300).
        double t = static_cast<double>(i) / count;
        device.touches().move({ start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t });
        // Each step advances one frame at 60 Hz and settles, so the grid can react to each
        // position before the next move.
        driver.loop().advance(1.0 / 60);
        device.settle();
    }
    // A cancelled touch ends with no up event at the end point.
    if (cancel)
        device.touches().cancel();
    else
        device.touches().up(end);
    return after(device);
}

static Json scroll_grid(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto& home = home_screen(device);
    // The NaN default makes a missing "y" fail the finite test below, just as an infinite value
    // does.
    auto y = optional_number(request, "y", std::numeric_limits<double>::quiet_NaN());
    if (!std::isfinite(y))
        throw DriverError("y must be a number: the content offset to scroll to");
    // Only the vertical offset is set; x is always 0.
    home.grid().collectionView()->user_scroll_to({ 0, y });
    return after(device);
}

void register_home_commands(Driver& driver)
{
    // Reads the grid state without settling and without requiring the home screen to be on top.
    driver.add_command("grid", [](Driver& d, Json const& r) { return grid_state(home_screen(d.device(r))); });
    driver.add_command("tap_tile", tap_tile);
    driver.add_command("long_press_tile", long_press_tile);
    driver.add_command("long_press_point", long_press_point);
    driver.add_command("drag_tile", drag_tile);
    driver.add_command("scroll_grid", scroll_grid);
}

}
