#pragma once

// One run of the camera: a GStreamer pipeline from the chosen camera (and,
// when it records, the microphone) to the live preview and, for a take, to a
// QuickTime file:
//
//     camera ─ scale/rate ─ tee ─┬─ queue ─ x264 ─ h264parse ─┐
//                                │                           qtmux ─ file
//     microphone ─ convert ──────┼─ queue ─ AAC ─────────────┘
//                                └─ queue ─ 5 fps ─ 320×240 ─ JPEG ─ preview
//
// A take ends with an end of stream sent into the sources, so the muxer
// writes the movie's index and the file is a finished movie whatever ended
// it: the presenter, the length limit (buffers past it are dropped, so the
// take is exactly that long) or the free disk space falling below its limit.
// How it ended arrives once, on the worker thread, after the pipeline has
// stopped.
//
// The pipeline is made, started, finished and destroyed on the worker.

#include "platform/linux/gst/devices.h"
#include "platform/linux/gst/preview_feed.h"
#include "platform/linux/gst/worker_thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

namespace cw::gst {

enum class TakeEnd { Stopped, MaximumDuration, DiskFull, Failed };

struct PipelineSettings {
    std::optional<VideoSource> video;
    std::optional<AudioSource> audio;
    int width { 640 };
    int height { 480 };
    int fps { 20 };
    // Empty for a preview without a take.
    std::string output_path;
    // Nanoseconds; 0 for no limit.
    std::int64_t max_duration_ns { 0 };
    std::int64_t min_free_bytes { 0 };
    std::shared_ptr<PreviewFeed> preview;
};

// Free bytes on the file system that holds `path`'s folder.
std::optional<std::int64_t> free_disk_bytes(std::string const& path);

class CapturePipeline : public std::enable_shared_from_this<CapturePipeline> {
public:
    using EndHandler = std::function<void(TakeEnd, std::string const& error)>;

    // None, with `error` set, when an element is missing or the pipeline
    // does not start.
    static std::shared_ptr<CapturePipeline> start(PipelineSettings, WorkerThread&, EndHandler, std::string& error);
    ~CapturePipeline();

    // Ends the take (or the preview) with an end of stream; the end handler
    // follows. Only the first reason counts.
    void finish(TakeEnd);
    // Stops at once, without an end handler: for a preview, or a session
    // that goes away.
    void abort();
    // How much has been recorded so far, in nanoseconds.
    std::int64_t recorded_ns() const { return m_recorded_ns.load(); }

private:
    CapturePipeline(PipelineSettings, WorkerThread&, EndHandler);
    bool build(std::string& error);
    void watch_bus();
    void on_message(GstMessage*);
    void remember_error(GstMessage*);
    void watch_recording_pads();
    void ended(TakeEnd, std::string const& error);
    bool disk_is_low() const;
    // From a streaming thread: a buffer stamped `pts` reached the encoders.
    bool keep_buffer(std::int64_t pts, std::int64_t duration);

    PipelineSettings m_settings;
    WorkerThread& m_worker;
    EndHandler m_on_end;
    GstElement* m_pipeline { nullptr };
    std::optional<TakeEnd> m_reason; // worker only
    bool m_done { false }; // worker only
    std::atomic<std::int64_t> m_first_pts { -1 };
    std::atomic<std::int64_t> m_recorded_ns { 0 };
    std::atomic<bool> m_limit_reached { false };
    std::atomic<std::int64_t> m_last_disk_check_ns { -1 };
    // The first error a streaming thread reported, for a start that fails.
    std::mutex m_error_mutex;
    std::string m_first_error;
};

}
