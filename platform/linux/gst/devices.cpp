/*
 * Finds video capture devices by opening each "videoN" node in a folder and asking for its V4L2
 * capabilities, sorts them by node number, and turns them into cameras whose position comes from
 * the configuration, from the device's name, or from a fallback that gives the presenter a front
 * camera. It also supplies the two fixed test cameras and a probe of the PulseAudio source that
 * reads its default device's name.
 */
#include "devices.h"

#include <gst/gst.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace cw::gst {

namespace {

std::string lower(std::string text)
{
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

int node_number(std::string const& path)
{
    auto digits = path.find_first_of("0123456789");
    // "/dev/video10" gives 10, so video2 sorts before video10; a path with no digit gives -1.
    return digits == std::string::npos ? -1 : std::atoi(path.c_str() + digits);
}

std::optional<V4l2Device> query(std::string const& path)
{
    // Non-blocking, so a busy device does not hold up the listing; a node that cannot be opened is
    // skipped.
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    v4l2_capability capability {};
    bool ok = ::ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0;
    ::close(fd);
    if (!ok)
        return std::nullopt;
    // With V4L2_CAP_DEVICE_CAPS set, device_caps describes this node alone instead of the whole
    // device, which is what sets a webcam's metadata node apart from its picture node.
    auto caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE))
        return std::nullopt;
    return V4l2Device { path, reinterpret_cast<char const*>(capability.card), reinterpret_cast<char const*>(capability.bus_info) };
}

}

std::vector<V4l2Device> list_v4l2_capture_devices(std::string const& dev_folder)
{
    std::vector<std::string> nodes;
    std::error_code error;
    // With an error_code, a missing or unreadable folder gives an empty list instead of throwing.
    for (auto const& entry : std::filesystem::directory_iterator(dev_folder, error)) {
        auto name = entry.path().filename().string();
        // Keeps names that are "video" followed by a digit: "video0" passes, "video" and "videoX"
        // do not.
        if (name.rfind("video", 0) == 0 && name.size() > 5 && std::isdigit(static_cast<unsigned char>(name[5])))
            nodes.push_back(entry.path().string());
    }
    std::sort(nodes.begin(), nodes.end(), [](auto const& a, auto const& b) { return node_number(a) < node_number(b); });
    std::vector<V4l2Device> devices;
    for (auto const& node : nodes)
        if (auto device = query(node))
            devices.push_back(std::move(*device));
    return devices;
}

CaptureDevicePosition position_from_name(std::string const& name)
{
    auto text = lower(name);
    // Case-insensitive substring match: "Integrated Camera" is Front, "USB HD Webcam" is Back.
    for (char const* word : { "integrated", "built-in", "builtin", "internal", "laptop", "notebook" })
        if (text.find(word) != std::string::npos)
            return CaptureDevicePosition::Front;
    return CaptureDevicePosition::Back;
}

std::vector<Camera> cameras_for(std::vector<V4l2Device> const& devices, std::map<std::string, CaptureDevicePosition> const& configured)
{
    std::vector<Camera> cameras;
    std::vector<bool> was_configured;
    for (auto const& device : devices) {
        auto position = position_from_name(device.name);
        bool found = false;
        // Keys are tried in the order node, bus, name, and the first one found wins: a map naming
        // both a device's node and its name uses the node's position.
        for (auto const& key : { device.path, device.bus, device.name })
            if (auto it = configured.find(key); !found && it != configured.end()) {
                position = it->second;
                found = true;
            }
        cameras.push_back({ std::make_shared<CaptureDevice const>(CaptureDevice { "v4l2:" + device.path, device.name, CaptureMediaType::Video, position }),
            VideoSource { VideoSource::Kind::V4l2, device.path, {} } });
        // Records which positions came from the configuration, so the fallback below never
        // overrides one.
        was_configured.push_back(found);
    }
    bool any_front = std::any_of(cameras.begin(), cameras.end(), [](auto const& camera) { return camera.device->position == CaptureDevicePosition::Front; });
    // E.g. a desktop's only camera, "HD Webcam", is Back by its name and becomes Front; if every
    // camera is configured Back, none is changed.
    if (!any_front)
        for (std::size_t i = 0; i < cameras.size(); ++i)
            if (!was_configured[i]) {
                // The device is shared as const, so a copy with the new position replaces it.
                auto device = *cameras[i].device;
                device.position = CaptureDevicePosition::Front;
                cameras[i].device = std::make_shared<CaptureDevice const>(device);
                break;
            }
    return cameras;
}

std::vector<Camera> test_cameras()
{
    // The order a phone lists its cameras in: back first.
    return {
        { std::make_shared<CaptureDevice const>(CaptureDevice { "test:back", "Test Camera (back)", CaptureMediaType::Video, CaptureDevicePosition::Back }),
            VideoSource { VideoSource::Kind::Test, {}, "smpte" } },
        { std::make_shared<CaptureDevice const>(CaptureDevice { "test:front", "Test Camera (front)", CaptureMediaType::Video, CaptureDevicePosition::Front }),
            VideoSource { VideoSource::Kind::Test, {}, "ball" } },
    };
}

bool pulse_source_available(std::string& name)
{
    // Opening the source (the READY state) connects to the server; without
    // one it fails at once instead of recording silence.
    GstElement* source = gst_element_factory_make("pulsesrc", nullptr);
    if (!source)
        return false;
    // Any result but success counts as no sound server.
    bool ok = gst_element_set_state(source, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
    if (ok) {
        gchar* current = nullptr;
        g_object_get(source, "current-device", &current, nullptr);
        // `name` is changed only on success; a source that reports no device name gets a generic
        // one.
        name = current ? current : "Default microphone";
        g_free(current);
    }
    // Returned to NULL and released whatever the outcome.
    gst_element_set_state(source, GST_STATE_NULL);
    gst_object_unref(source);
    return ok;
}

}
