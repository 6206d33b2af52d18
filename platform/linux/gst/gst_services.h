#pragma once

// The GStreamer back ends of the live program, made together: capture (with
// its live preview), media and the photo library, their access following
// the presenter's permission answers.

#include "platform/linux/gst/capture_service.h"
#include "platform/linux/gst/media_service.h"
#include "platform/linux/gst/photo_library.h"

#include <memory>

namespace cw {
class PermissionAuthority;
class ServiceRegistry;
}

namespace cw::gst {

struct GstServiceOptions {
    // Test patterns and a test tone instead of the machine's devices.
    bool test_camera { false };
    // Camera positions by device node, bus or name (see CaptureOptions).
    std::map<std::string, CaptureDevicePosition> camera_positions;
    // The back ends' own problems; none: stderr.
    std::function<void(std::string const&)> log;
    // Where saved takes go; empty: the presenter's videos folder.
    std::string videos_folder;
    // Where a take's finish runs (see CaptureOptions); none: the worker.
    std::function<void(std::function<void()>)> deliver_takes;
};

struct GstServices {
    std::shared_ptr<GstCaptureService> capture;
    std::shared_ptr<GstMediaService> media;
    std::shared_ptr<FolderPhotoLibrary> photo_library;

    // Provides CaptureService, MediaService and PhotoLibrary.
    void install(ServiceRegistry&) const;
};

// The camera needs the camera status "authorised", the microphone the
// record permission "granted", and a save the photo-library status
// "authorised" (asked of the presenter at the first save when not yet
// decided). No `permissions`: everything is allowed.
GstServices make_gst_services(GstServiceOptions, std::shared_ptr<PermissionAuthority> permissions);

}
