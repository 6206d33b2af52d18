#pragma once

// A capture session and its movie-file output on GStreamer. The session
// keeps what the screen configured (inputs, preset, outputs) on the main
// thread and hands each change to its engine (session_engine.h) on the
// service's worker; the output turns a recording into one take of the
// engine and its end into the delegate's finish.

#include "platform/linux/gst/capture_service.h"
#include "platform/linux/gst/capture_pipeline.h"

#include <atomic>
#include <memory>

namespace cw::gst {

class SessionEngine;
class GstMovieFileOutput;

class GstCaptureSession final : public CaptureSession {
public:
    explicit GstCaptureSession(GstCaptureService&);
    ~GstCaptureSession() override;

    bool is_running() const override { return m_running; }
    void start_running() override;
    void stop_running() override;

    bool can_set_session_preset(std::string const&) const override;
    void set_session_preset(std::string const&) override;
    std::string session_preset() const override { return m_preset; }

    bool can_add_input(CaptureDeviceInput const&) const override;
    void add_input(CaptureDeviceInputRef) override;
    void remove_input(CaptureDeviceInput const&) override;
    std::vector<CaptureDeviceInputRef> inputs() const override { return m_inputs; }

    bool can_add_output(CaptureMovieFileOutput const&) const override;
    void add_output(CaptureMovieFileOutputRef) override;

    void begin_configuration() override { ++m_configuration_depth; }
    void commit_configuration() override;

    // For the output.
    bool has_video_input() const;
    // A take of the inputs as they are now, at the preset's size and the
    // output connection's frame rate.
    PipelineSettings take_settings(std::string const& url, int fps) const;
    std::shared_ptr<SessionEngine> const& engine() const { return m_engine; }
    GstCaptureService& service() { return m_service; }
    // The configuration changed: the preview follows, at once or at the end
    // of the configuration change.
    void changed();

private:
    GstCaptureService& m_service;
    std::shared_ptr<SessionEngine> m_engine;
    bool m_running { false };
    std::string m_preset { session_preset::high };
    std::vector<CaptureDeviceInputRef> m_inputs;
    std::vector<std::shared_ptr<GstMovieFileOutput>> m_outputs;
    int m_configuration_depth { 0 };
    bool m_changed_while_configuring { false };
};

// A webcam has no orientation to set; its frame rate is the take's.
class GstCaptureConnection final : public CaptureConnection {
public:
    bool is_video_orientation_supported() const override { return false; }
    CaptureVideoOrientation video_orientation() const override { return CaptureVideoOrientation::LandscapeRight; }
    void set_video_orientation(CaptureVideoOrientation) override { }
    bool is_video_min_frame_duration_supported() const override { return true; }
    MediaTime video_min_frame_duration() const override { return m_min; }
    void set_video_min_frame_duration(MediaTime value) override { m_min = value; }
    bool is_video_max_frame_duration_supported() const override { return true; }
    MediaTime video_max_frame_duration() const override { return m_max; }
    void set_video_max_frame_duration(MediaTime value) override { m_max = value; }
    // A new camera starts at the platform's default rate.
    void reset();
    int frames_per_second() const;

private:
    MediaTime m_min { MediaTime::make(1, 30) };
    MediaTime m_max { MediaTime::make(1, 30) };
};

class GstMovieFileOutput final : public CaptureMovieFileOutput
    , public std::enable_shared_from_this<GstMovieFileOutput> {
public:
    explicit GstMovieFileOutput(GstCaptureService& service)
        : m_service(service)
    {
    }

    void set_max_recorded_duration(MediaTime value) override { m_max_duration = value; }
    MediaTime max_recorded_duration() const override { return m_max_duration; }
    void set_min_free_disk_space_limit(std::int64_t bytes) override { m_min_free = bytes; }
    std::int64_t min_free_disk_space_limit() const override { return m_min_free; }
    CaptureConnection* connection_with_media_type(CaptureMediaType) override;
    void start_recording_to_output_file_url(std::string const& url, CaptureFileOutputRecordingDelegate&, std::weak_ptr<void> delegate_alive) override;
    void stop_recording() override;
    bool is_recording() const override { return m_take_id.load() != 0; }

    // How much of the latest take is recorded while it records (waits for
    // the worker).
    MediaTime recorded_duration() const;

    void attach(GstCaptureSession* session) { m_session = session; }
    void inputs_changed() { m_connection.reset(); }

private:
    // Moves the take's own file (`working`, empty for none) to `url` and
    // tells the delegate, in one step where the service delivers.
    void deliver(std::string const& url, std::string const& working, CaptureFileOutputRecordingDelegate*, std::weak_ptr<void> alive, std::optional<CaptureError>);

    GstCaptureService& m_service;
    GstCaptureSession* m_session { nullptr };
    GstCaptureConnection m_connection;
    MediaTime m_max_duration { MediaTime::invalid() };
    std::int64_t m_min_free { 0 };
    std::atomic<int> m_take_id { 0 }; // the take being recorded, 0 for none
    int m_last_take_id { 0 };
    std::shared_ptr<SessionEngine> m_engine; // the current take's
};

}
