// Automation commands for camera recording and the video gallery: what the
// simulated cameras, disk and photo library do, recording runs on the open
// prompter, and the gallery's play, save, share and delete.

#include "driver.h"

#include "home/ViewController.h"
#include "platform/services/player.h"
#include "platform/services/share_sheet.h"
#include "prompter/scriptViewController.h"
#include "shell/prompter_driving.h"
#include "videos/CustomVideoCell.h"
#include "videos/VideoViewController.h"

namespace cw {

using Json = nlohmann::json;

// Turns a missing prompter into a DriverError, so every command built on it stops before touching
// the device and gets a reference it need not check.
static scriptViewController& prompter_on_top(Device& device)
{
    auto* prompter = top_prompter(device);
    if (!prompter)
        throw DriverError("no prompter is open");
    return *prompter;
}

// The files in the saved-video folder.
static Json saved_takes(Device& device)
{
    // When the listing yields no value the answer is an empty list rather than an error, so
    // "takes" reads as [] instead of failing.
    return { { "takes", files::list(device.context().paths.saved_videos()).value_or(std::vector<std::string> {}) } };
}

// A whole recording run on the open prompter: start, `seconds` of virtual
// time, stop, and the finished take delivered.
static Json record(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto& prompter = prompter_on_top(device);
    // Defaults to 5 seconds of virtual time; zero is allowed and stops the run as soon as it
    // starts.
    double seconds = optional_number(request, "seconds", 5);
    if (seconds < 0)
        throw DriverError("seconds must not be negative");
    // Start, advance the shared virtual clock so the run's timers fire as they would over real
    // time, then stop; the order matters, since stopping first would record nothing.
    prompter.startScript();
    driver.loop().advance(seconds);
    prompter.stopScript();
    // Settling lets whatever the stop posted run before the folder is listed, so the new take can
    // appear in the answer.
    device.settle();
    return saved_takes(device);
}

static Json camera_toggle(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    auto& prompter = prompter_on_top(device);
    // After the press, the camera is read back from the capture session's video input; with no
    // input the answer is "none".
    prompter.CameraToggleButtonPressed();
    auto const& input = prompter.recording().capture().video_input;
    auto position = input ? input->device->position : CaptureDevicePosition::Unspecified;
    return { { "camera", position == CaptureDevicePosition::Front ? "front" : position == CaptureDevicePosition::Back ? "back" : "none" } };
}

static VideoViewController& gallery_on_top(Device& device)
{
    // Null when the top screen is not a VideoViewController, which becomes the error below.
    auto* gallery = device.top_as<VideoViewController>();
    if (!gallery)
        throw DriverError("the video gallery is not on top");
    return *gallery;
}

static Json gallery_state(VideoViewController& gallery)
{
    return { { "videoURLs", gallery.videoURLs } };
}

static Json open_gallery(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    // Only the home screen can present the gallery; after settling, gallery_on_top confirms that
    // the presentation actually put the gallery on top.
    auto* home = dynamic_cast<ViewController*>(device.top());
    if (!home)
        throw DriverError("the home screen is not on top");
    home->menus().presentVideoViewController();
    device.settle();
    return gallery_state(gallery_on_top(device));
}

static CustomVideoCell& cell_of(VideoViewController& gallery, Json const& request)
{
    // A missing "item" defaults to -1 so it fails the range check; fractional items are truncated,
    // so 1.7 picks item 1.
    auto item = static_cast<std::int64_t>(optional_number(request, "item", -1));
    if (item < 0 || item >= static_cast<std::int64_t>(gallery.videoURLs.size()))
        throw DriverError("no take at that item");
    auto& grid = *gallery.collectionView;
    // Layout first, so the grid's cells match its current bounds before one is asked for.
    grid.layout_if_needed();
    auto* cell = dynamic_cast<CustomVideoCell*>(grid.cell_for_item_at_index_path({ 0, item }));
    // An item off screen has no cell: the grid is scrolled so that the item's frame starts at the
    // top (x stays 0) and the cell is asked for again; with no layout frame there is no scroll and
    // the second lookup fails too.
    if (!cell) {
        if (auto frame = grid.layout_frame_for_item({ 0, item }))
            grid.user_scroll_to({ 0, frame->origin.y });
        cell = dynamic_cast<CustomVideoCell*>(grid.cell_for_item_at_index_path({ 0, item }));
    }
    if (!cell)
        throw DriverError("the take's cell is not on screen");
    return *cell;
}

// Drives the first recogniser of the given type directly with each state in turn, at the cell's
// middle in its own coordinates, so no touch timing or hit testing is involved.
static void gesture(CustomVideoCell& cell, GestureRecognizer::Type type, std::vector<GestureState> states)
{
    for (auto const& recognizer : cell.gesture_recognizers())
        if (recognizer->type == type) {
            Point middle { cell.frame.size.width / 2, cell.frame.size.height / 2 };
            for (auto state : states)
                recognizer->update(state, middle);
            return;
        }
    throw DriverError("the cell has no such recogniser");
}

static Json play(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    // A tap is a single Ended state.
    gesture(cell_of(gallery_on_top(device), request), GestureRecognizer::Type::Tap, { GestureState::Ended });
    device.settle();
    auto* player = device.top_as<PlayerViewController>();
    if (!player || !player->player)
        throw DriverError("no player opened");
    return { { "url", player->player->url() }, { "playing", player->player->is_playing() } };
}

// The long press and the options sheet's action, in one step.
static Json take_action(Driver& driver, Json const& request, char const* action)
{
    auto& device = driver.device(request);
    auto& gallery = gallery_on_top(device);
    // Began then Ended stands for a completed long press; the first settle lets the options sheet
    // appear, choose picks the action by its title, and the second settle lets the action's
    // effects land before the gallery is read.
    gesture(cell_of(gallery, request), GestureRecognizer::Type::LongPress, { GestureState::Began, GestureState::Ended });
    device.settle();
    if (!device.choose(action))
        throw DriverError("the options sheet did not open");
    device.settle();
    return gallery_state(gallery);
}

static Json share(Driver& driver, Json const& request)
{
    auto& device = driver.device(request);
    // take_action's answer is dropped here; the share sheet has to be on top instead.
    take_action(driver, request, "Share");
    auto* sheet = device.top_as<ActivityViewController>();
    if (!sheet)
        throw DriverError("no share sheet opened");
    // Offered types are read before any activity is chosen, so the answer lists them either way.
    Json answer { { "offered", sheet->offered_activity_types() } };
    if (request.contains("activity")) {
        if (!sheet->choose(required_string(request, "activity")))
            throw DriverError("that activity is not offered");
        device.settle();
    }
    return answer;
}

void register_videos_commands(Driver& driver)
{
    // Save and delete differ only in the options sheet title passed to take_action.
    driver.add_command("record", record);
    driver.add_command("takes", [](Driver& d, Json const& r) { return saved_takes(d.device(r)); });
    driver.add_command("camera_toggle", camera_toggle);
    driver.add_command("open_gallery", open_gallery);
    driver.add_command("play_take", play);
    driver.add_command("save_take", [](Driver& d, Json const& r) { return take_action(d, r, "Save to Photos"); });
    driver.add_command("share_take", share);
    driver.add_command("delete_take", [](Driver& d, Json const& r) { return take_action(d, r, "Delete"); });
}

}
