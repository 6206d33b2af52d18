// The headless driver's own commands: devices, virtual time, and the knobs
// of the simulated platform (peers in range, raw peer data, watch messages,
// permission statuses, cameras, disk space, the photo library, mail).

#include "sim_driver.h"

#include "platform/ui/app_context.h"
#include "prompter/scriptViewController.h"
#include "shell/prompter_driving.h"

namespace cw {

using Json = nlohmann::json;

// The new loop is handed to the Driver base by reference, and m_own_loop then takes ownership of
// that same loop through loop().
SimDriver::SimDriver()
    : Driver(*new RunLoop(RunLoop::Time::Virtual))
    , m_own_loop(&loop())
{
    register_sim_commands(*this);
    register_microphone_commands(*this);
}

SimDriver::~SimDriver()
{
    // Devices are cleared in the destructor body, which runs before m_own_loop destroys the loop
    // they were built on.
    devices().clear();
}

SimDevice& SimDriver::launch_device(std::string const& name, SimDeviceOptions options)
{
    if (devices().contains(name))
        throw DriverError("device \"" + name + "\" is already running");
    // Without an air of its own, a device joins the driver's shared air, which puts it in range of
    // every other device launched that way.
    if (!options.air)
        options.air = m_air;
    // adopt_device takes ownership; the cast holds because the object was just made as a
    // SimDevice. The device is launched only after it is registered.
    auto& device = static_cast<SimDevice&>(adopt_device(name, std::make_unique<SimDevice>(loop(), std::move(options))));
    device.launch();
    return device;
}

SimDevice& SimDriver::device(Json const& request)
{
    return simulated(*this, request);
}

SimDevice& simulated(Driver& driver, Json const& request)
{
    auto* device = dynamic_cast<SimDevice*>(&driver.device(request));
    if (!device)
        throw DriverError("this command needs a simulated device");
    return *device;
}

static AuthorizationStatus status_field(Json const& value)
{
    // Integers pass through as raw statuses without a range check; strings go through the name
    // table, where "granted" maps to Authorized; anything else throws.
    if (value.is_number_integer())
        return AuthorizationStatus { value.get<int>() };
    static std::map<std::string, AuthorizationStatus> const names {
        { "notDetermined", AuthorizationStatus::NotDetermined }, { "restricted", AuthorizationStatus::Restricted },
        { "denied", AuthorizationStatus::Denied }, { "granted", AuthorizationStatus::Authorized }, { "limited", AuthorizationStatus { 4 } },
    };
    auto it = value.is_string() ? names.find(value.get<std::string>()) : names.end();
    if (it == names.end())
        throw DriverError("a status is \"notDetermined\", \"restricted\", \"denied\", \"granted\", \"limited\" or a number");
    return it->second;
}

static RecordPermission record_field(Json const& value)
{
    // Compared as JSON against string literals, so numbers and other types fall through to the
    // error; unlike camera and photo statuses there is no numeric form.
    if (value == "notDetermined")
        return RecordPermission::Undetermined;
    if (value == "granted")
        return RecordPermission::Granted;
    if (value == "denied")
        return RecordPermission::Denied;
    throw DriverError("the microphone's status is \"notDetermined\", \"granted\" or \"denied\"");
}

static SimDeviceOptions launch_options(Json const& request)
{
    SimDeviceOptions options;
    if (request.contains("data_dir"))
        options.data_dir = required_string(request, "data_dir");
    std::string idiom = request.value("idiom", "phone");
    if (idiom != "phone" && idiom != "tablet")
        throw DriverError("idiom must be \"phone\" or \"tablet\"");
    options.idiom = idiom == "tablet" ? Idiom::Tablet : Idiom::Phone;
    // The tablet size is set before the width and height overrides, so they apply on top of it:
    // "tablet" with width 1000 gives 1000×1180.
    if (options.idiom == Idiom::Tablet)
        options.window_size = { 820, 1180 };
    options.window_size.width = optional_number(request, "width", options.window_size.width);
    options.window_size.height = optional_number(request, "height", options.window_size.height);
    // Checked after the overrides, so a zero or negative given width or height is rejected.
    if (options.window_size.width <= 0 || options.window_size.height <= 0)
        throw DriverError("the window size must be positive");
    options.device_name = request.value("device_name", options.device_name);
    if (auto it = request.find("watch_supported"); it != request.end()) {
        if (!it->is_boolean())
            throw DriverError("watch_supported is true or false");
        options.watch_supported = it->get<bool>();
    }
    return options;
}

static Json launch(Driver& driver, Json const& request)
{
    // Options are parsed first, so an invalid request throws before the shared clock's epoch
    // changes.
    auto options = launch_options(request);
    // The virtual clock's calendar time, for what is stamped with it (a new
    // script's identifier); the clock is shared by every device.
    if (request.contains("start_time"))
        driver.loop().set_virtual_epoch(optional_number(request, "start_time", 0));
    // The device name defaults to "main"; "top" is empty when the device shows no screen.
    auto& device = static_cast<SimDriver&>(driver).launch_device(request.value("device", "main"), std::move(options));
    return { { "top", device.top() ? device.top()->class_name() : "" } };
}

static Json advance(Driver& driver, Json const& request)
{
    // "frames" takes precedence over "seconds"; the count is truncated to an int, so 2.5 frames
    // advance 2.
    if (request.contains("frames")) {
        auto frames = optional_number(request, "frames", 0);
        if (frames < 0 || frames > 1e7)
            throw DriverError("frames must be between 0 and 10000000");
        driver.loop().advance_frames(static_cast<int>(frames));
    } else {
        // With neither field, the clock moves by zero but every device is still settled.
        auto seconds = optional_number(request, "seconds", 0);
        if (seconds < 0 || seconds > 1e6)
            throw DriverError("seconds must be between 0 and 1000000");
        driver.loop().advance(seconds);
    }
    driver.settle_all();
    return { { "now", driver.loop().now() } };
}



static Json peer_range(Driver& driver, Json const& request)
{
    // Required and strictly boolean; the change is settled on every device, since other devices
    // share the air.
    if (!request.contains("in_range") || !request["in_range"].is_boolean())
        throw DriverError("in_range must be true or false");
    simulated(driver, request).platform().peers->set_in_range(request["in_range"].get<bool>());
    driver.settle_everything();
    return {};
}

static Bytes request_bytes(Json const& request)
{
    // Text wins when both fields are strings. Hex must have even length and hex digits only; each
    // pair becomes one byte, so "0a41" gives bytes 10 and 65, and "" gives no bytes.
    if (request.contains("text") && request["text"].is_string())
        return Bytes { request["text"].get<std::string>() };
    if (request.contains("hex") && request["hex"].is_string()) {
        auto hex = request["hex"].get<std::string>();
        if (hex.size() % 2 != 0 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            throw DriverError("hex must be pairs of hexadecimal digits");
        Bytes bytes;
        for (std::size_t i = 0; i < hex.size(); i += 2)
            bytes.data.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return bytes;
    }
    throw DriverError("give the data as \"text\" or \"hex\"");
}

static Json peer_data(Driver& driver, Json const& request)
{
    auto& device = simulated(driver, request);
    auto* screen = top_prompter(device);
    if (!screen)
        throw DriverError("the prompter is not the top screen");
    auto bytes = request_bytes(request);
    PeerID from { request.value("from", std::string("Cuewright_Driver")) };
    // Delivered through the platform queue as a real peer would; the alive handle skips delivery
    // when the screen has gone before the queue runs, and settling then drains it.
    device.platform().queue.post([screen, alive = screen->alive_handle(), bytes, from] {
        if (alive.alive())
            screen->peer_receiver().sessionDidReceiveDataFromPeer(bytes, from);
    });
    driver.settle_everything();
    return {};
}

static Value value_from_json(Json const& json)
{
    // Integers are tested before numbers in general, so 3 stays an integer and 3.5 becomes a
    // double; null, arrays and objects are rejected.
    if (json.is_string())
        return json.get<std::string>();
    if (json.is_boolean())
        return json.get<bool>();
    if (json.is_number_integer())
        return json.get<std::int64_t>();
    if (json.is_number())
        return json.get<double>();
    throw DriverError("watch message values must be strings, numbers or booleans");
}

static Json watch_message(Driver& driver, Json const& request)
{
    // Every value is converted before the device is looked up, so a bad value fails without
    // touching any device; "reply" defaults to true.
    if (!request.contains("message") || !request["message"].is_object())
        throw DriverError("message must be an object");
    Record message;
    for (auto const& [key, value] : request["message"].items())
        message[key] = value_from_json(value);
    auto& device = simulated(driver, request);
    device.platform().watch->send_message(std::move(message), request.value("reply", true));
    driver.settle_everything();
    return {};
}


static Json permissions(Driver& driver, Json const& request)
{
    // Each field is optional and applied in order, so a bad later field throws after the earlier
    // ones have already changed.
    auto& device = simulated(driver, request);
    auto& permissions = *device.platform().permissions;
    if (request.contains("camera"))
        permissions.set_camera_status(status_field(request["camera"]));
    if (request.contains("microphone"))
        permissions.set_record_permission(record_field(request["microphone"]));
    if (request.contains("photoLibrary"))
        permissions.set_photo_library_status(status_field(request["photoLibrary"]));
    return permission_state(device);
}

static Json services(Driver& driver, Json const& request)
{
    auto& platform = simulated(driver, request).platform();
    // The flag is set before the answer is built, so the answer shows the new value.
    if (request.contains("canSendMail")) {
        if (!request["canSendMail"].is_boolean())
            throw DriverError("canSendMail must be true or false");
        platform.mail->set_can_send(request["canSendMail"].get<bool>());
    }
    // Built as an explicit array so that no mails answers [] instead of null.
    Json mails = Json::array();
    for (auto const& mail : platform.mail->sent())
        mails.push_back({ { "subject", mail.subject }, { "body", mail.body }, { "isHTML", mail.body_is_html }, { "to", mail.to_recipients } });
    return {
        { "urlsOpened", platform.urls->opened() },
        { "mailsSent", mails },
        { "canSendMail", platform.mail->can_send_mail() },
        { "reviewRequests", platform.review_prompt->requests() },
    };
}


static sim::SimCameras cameras_from(std::string const& name)
{
    if (name == "none")
        return sim::SimCameras::None;
    if (name == "back")
        return sim::SimCameras::BackOnly;
    if (name == "front_and_back")
        return sim::SimCameras::FrontAndBack;
    throw DriverError("cameras are \"none\", \"back\" or \"front_and_back\"");
}

static Json capture_devices(Driver& driver, Json const& request)
{
    // A non-boolean "camera_access" or "microphone" is ignored rather than rejected;
    // "free_disk_bytes" clears on null, sets on a whole number and rejects anything else, 1.5
    // included.
    auto& capture = *simulated(driver, request).platform().capture;
    if (request.contains("cameras"))
        capture.set_cameras(cameras_from(required_string(request, "cameras")));
    if (auto it = request.find("camera_access"); it != request.end() && it->is_boolean())
        simulated(driver, request).platform().permissions->set_camera_status(it->get<bool>() ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied);
    if (auto it = request.find("microphone"); it != request.end() && it->is_boolean())
        capture.has_microphone = it->get<bool>();
    if (auto it = request.find("free_disk_bytes"); it != request.end()) {
        if (it->is_null())
            capture.free_disk_space.reset();
        else if (it->is_number_integer())
            capture.free_disk_space = it->get<std::int64_t>();
        else
            throw DriverError("free_disk_bytes is a whole number or null");
    }
    Json answer;
    // Counts the devices that offer video, after any change above.
    answer["cameras"] = capture.devices_with_media_type(CaptureMediaType::Video).size();
    answer["free_disk_bytes"] = capture.free_disk_space ? Json(*capture.free_disk_space) : Json(nullptr);
    return answer;
}

static Json photo_library(Driver& driver, Json const& request)
{
    auto& photos = *simulated(driver, request).platform().photos;
    if (auto it = request.find("grant"); it != request.end()) {
        if (!it->is_boolean())
            throw DriverError("grant is true or false");
        // Only a boolean "grant" is stored; without the field the request just reads the state.
        photos.grants = it->get<bool>();
    }
    return { { "grant", photos.grants }, { "assets", photos.video_assets().size() } };
}


void register_sim_commands(Driver& driver)
{
    // Together with the microphone commands, these make up the driver's own commands.
    driver.add_command("launch", launch);
    driver.add_command("advance", advance);
    driver.add_command("peer_range", peer_range);
    driver.add_command("peer_data", peer_data);
    driver.add_command("watch_message", watch_message);
    driver.add_command("permissions", permissions);
    driver.add_command("services", services);
    driver.add_command("capture_devices", capture_devices);
    driver.add_command("photo_library", photo_library);
}

}
