#pragma once

// Where pictures and sound come from. A camera is a V4L2 capture device or,
// for machines without one, a GStreamer test pattern; the microphone is the
// sound server's default source or a test tone.

#include "platform/services/capture_session.h"

#include <map>
#include <string>
#include <vector>

namespace cw::gst {

struct VideoSource {
    enum class Kind { V4l2, Test } kind { Kind::Test };
    std::string device; // the device node, for V4L2
    std::string pattern; // the test pattern's name, for a test camera
};

struct AudioSource {
    enum class Kind { Pulse, Test } kind { Kind::Test };
};

struct Camera {
    CaptureDeviceRef device;
    VideoSource source;
};

struct V4l2Device {
    std::string path; // "/dev/video0"
    std::string name; // the driver's card name
    std::string bus; // the bus position, stable across restarts
};

// The machine's video capture nodes, in the order of their numbers. Nodes
// that only carry metadata (a webcam usually has one next to its picture
// node) are left out.
std::vector<V4l2Device> list_v4l2_capture_devices(std::string const& dev_folder = "/dev");

// A laptop's own camera faces the presenter; cameras that were plugged in
// are taken to face the other way, as a phone's back camera does.
CaptureDevicePosition position_from_name(std::string const& name);

// Cameras for the devices, each at the position `configured` gives it (by
// device node, bus or name) or else the one its name suggests. When nothing
// would face the presenter, the first unconfigured camera does: a desktop
// with a single external webcam still films the presenter.
std::vector<Camera> cameras_for(std::vector<V4l2Device> const&, std::map<std::string, CaptureDevicePosition> const& configured);

// The two test cameras: a front one and a back one with different
// patterns, so that the camera toggle shows in the take.
std::vector<Camera> test_cameras();

// Whether the sound server answers; when it does, `name` is its default
// source's name.
bool pulse_source_available(std::string& name);

}
