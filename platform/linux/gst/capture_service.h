#pragma once

// The capture service on GStreamer. Cameras are the machine's V4L2 capture
// devices (or, in test-camera mode, two test patterns); the microphone is
// the sound server's default source (or a test tone). A session runs a
// live preview of its camera while it runs; a movie-file output records
// takes as H.264 and AAC in a QuickTime file, through the session's
// pipeline (capture_pipeline.h).
//
// Everything that touches GStreamer happens on the service's worker
// thread. Sessions and outputs are used from the main thread, as the
// screens use them, and never wait for a camera except in `start_running`.
//
// A take is written to a file of its own beside the file the screen asked
// for, and is moved there only when its finish is delivered, in the same
// step. So the screen can remove that file at its next start, while the
// last take is still being finished, without losing it.

#include "platform/linux/gst/devices.h"
#include "platform/linux/gst/preview_feed.h"
#include "platform/services/capture_session.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cw::gst {

class WorkerThread;

// What the presenter answered about the camera or the microphone.
enum class CaptureAccess { Granted, Refused, Undecided };

struct CaptureOptions {
    // Test patterns as a front and a back camera and a test tone as the
    // microphone, for machines without a camera and for CI.
    bool test_camera { false };
    // A camera's position by its device node ("/dev/video2"), bus or name;
    // cameras not named here get theirs from their name.
    std::map<std::string, CaptureDevicePosition> camera_positions;
    // Whether the presenter lets Cuewright use the camera or the
    // microphone; none means yes. A refused device gets no input. One not
    // yet decided gets one, which films only once access is granted: each
    // take (and the preview) asks again when it starts. So a screen set up
    // before the presenter was asked records with the answer given later.
    std::function<CaptureAccess(CaptureMediaType)> access;
    // Where the back end reports what it could not do (a camera that does
    // not start, a take that failed). None: stderr.
    std::function<void(std::string const&)> log;
    // Where V4L2 device nodes are looked for.
    std::string device_folder { "/dev" };
    // Where a take's finish (the move of its file into place, then the
    // delegate) runs: the live program gives its main queue, where the
    // screen also removes and copies that file, so the two never
    // interleave. None: the worker thread.
    std::function<void(std::function<void()>)> deliver;
};

class GstCaptureService final : public CaptureService {
public:
    explicit GstCaptureService(CaptureOptions = {});
    ~GstCaptureService() override;

    // The live preview of whichever session runs.
    std::shared_ptr<PreviewFeed> preview() const { return m_preview; }

    std::unique_ptr<CaptureSession> make_session() override;
    std::vector<CaptureDeviceRef> devices_with_media_type(CaptureMediaType) const override;
    CaptureDeviceRef default_device_with_media_type(CaptureMediaType) const override;
    CaptureDeviceInputRef device_input_with_device(CaptureDeviceRef const&, std::optional<CaptureError>& error) override;
    CaptureMovieFileOutputRef make_movie_file_output() override;

    // For sessions and outputs.
    std::optional<VideoSource> video_source_of(CaptureDevice const&) const;
    std::optional<AudioSource> audio_source_of(CaptureDevice const&) const;
    // Whether a pipeline may use the device's kind now.
    bool may_use(CaptureMediaType) const;
    WorkerThread& worker() { return *m_worker; }
    void log(std::string const& line) const;
    // Runs a take's finish where the options say.
    void deliver(std::function<void()> finish);

private:
    CaptureOptions m_options;
    std::vector<Camera> m_cameras;
    CaptureDeviceRef m_microphone;
    AudioSource m_microphone_source;
    std::shared_ptr<PreviewFeed> m_preview { std::make_shared<PreviewFeed>() };
    std::unique_ptr<WorkerThread> m_worker;
};

}
