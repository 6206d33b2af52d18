/*
 * Builds a launch description from PipelineSettings, parses it into one GStreamer pipeline, then
 * sets the device, file location and preview callback by element name. Streaming threads report
 * back through pad probes, which trim the take to its length limit, track how much has been
 * recorded and poll free disk space, and through a synchronous bus handler. Each of these posts
 * its real work to the WorkerThread. The names camera, vt, mux, file, vq, aq, pq and preview tie
 * the description to build, lower_encoding_thread and watch_recording_pads, so a rename must
 * happen in every place. Posted work holds weak pointers, and m_done lets the end handler run at
 * most once.
 */
#include "capture_pipeline.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace cw::gst {

namespace {

// A take's bit rates: about 6 MB a minute, so a 60-second take stays well
// under 8 MB, with the picture still clear at 640×480.
constexpr int video_kbits = 720;
// Bits per second, while video_kbits is in kbit/s as x264enc expects: together about 784 kbit/s,
// roughly 98 KB each second.
constexpr int audio_bits = 64000;
// One encoder thread: a take needs a fraction of a core, and bursts on
// every core at once would be felt by the scrolling text.
// A key frame every two seconds keeps seeking (the gallery's picture at two
// seconds) to one decoded frame.
constexpr int key_frame_interval_seconds = 2;
// The live preview: small and slow, it only has to show that the camera
// points the right way.
constexpr int preview_fps = 5;
// Preview frames are scaled to this size whatever the take's size is.
constexpr int preview_width = 320;
constexpr int preview_height = 240;
// on_written skips any check within 100 ms of the previous one, so statvfs runs at most about ten
// times a second however fast buffers are written.
constexpr auto disk_check_interval = std::chrono::milliseconds(100);
// If the end of stream requested by finish has not come back within this time, the take ends as
// Failed.
constexpr auto finish_timeout = std::chrono::seconds(5);
// The threads that encode pictures (the take's and the preview's) run this
// much nicer than the rest of the program, so that under load the main
// thread, which steps the scrolling text, goes first. Capture and sound
// keep their priority: a late picture is dropped, lost sound is heard.
constexpr int encoding_niceness = 10;

std::string camera_description(VideoSource const& source, PipelineSettings const& settings)
{
    // With the defaults this reads
    // "video/x-raw,format=I420,width=640,height=480,framerate=20/1,pixel-aspect-ratio=1/1". Both
    // kinds of source end at the tee vt, from which the recording and preview branches take their
    // pictures as "vt.".
    auto raw = "video/x-raw,format=I420,width=" + std::to_string(settings.width) + ",height=" + std::to_string(settings.height)
        + ",framerate=" + std::to_string(settings.fps) + "/1,pixel-aspect-ratio=1/1";
    if (source.kind == VideoSource::Kind::Test)
        return "videotestsrc name=camera is-live=true pattern=" + source.pattern + " ! " + raw + " ! tee name=vt ";
    // Ask the camera for the take's size first, so it need not be scaled.
    auto preferred = "capsfilter caps=\"video/x-raw,width=" + std::to_string(settings.width) + ",height=" + std::to_string(settings.height) + ";video/x-raw\"";
    // The second caps structure, a bare video/x-raw, lets a camera that cannot give the preferred
    // size offer any raw format; videorate, videoconvert and videoscale then fit it to the fixed
    // caps.
    return "v4l2src name=camera ! " + preferred + " ! videorate ! videoconvert ! videoscale ! " + raw + " ! tee name=vt ";
}

std::string microphone_description(AudioSource const& source)
{
    auto first = source.kind == AudioSource::Kind::Test
        ? std::string("audiotestsrc name=mic is-live=true wave=sine freq=440 volume=0.2")
        : std::string("pulsesrc name=mic");
    // avenc_aac is used when its factory is registered, and voaacenc otherwise.
    auto encoder = gst_element_factory_find("avenc_aac") ? "avenc_aac" : "voaacenc";
    // The queue named aq is where the length probe sits. The branch feeds the muxer through
    // "mux.", so it is only added when a file is being written.
    return first + " ! audioconvert ! audioresample ! audio/x-raw,rate=44100,channels=1 ! queue name=aq ! " + encoder
        + " bitrate=" + std::to_string(audio_bits) + " ! aacparse ! queue ! mux. ";
}

std::string description(PipelineSettings const& settings)
{
    std::string text;
    if (settings.video)
        text += camera_description(*settings.video, settings);
    // Without an output path there is no muxer, and only the preview branch can be added.
    if (!settings.output_path.empty()) {
        text += "qtmux name=mux ! filesink name=file ";
        // key-int-max counts frames: at 20 fps it is 20 × 2 = 40.
        if (settings.video)
            text += "vt. ! queue name=vq ! x264enc threads=1 speed-preset=veryfast tune=zerolatency bitrate=" + std::to_string(video_kbits)
                + " key-int-max=" + std::to_string(settings.fps * key_frame_interval_seconds)
                + " ! video/x-h264,profile=main ! h264parse ! queue ! mux. ";
        if (settings.audio)
            text += microphone_description(*settings.audio);
    }
    // Every stage here drops rather than waits: a two-buffer leaky queue, a drop-only rate cap and
    // an appsink holding one buffer. A slow consumer therefore never backs up the tee and the
    // recording branch.
    if (settings.video && settings.preview)
        text += "vt. ! queue name=pq leaky=downstream max-size-buffers=2 ! videorate drop-only=true max-rate=" + std::to_string(preview_fps)
            + " ! videoscale ! video/x-raw,width=" + std::to_string(preview_width) + ",height=" + std::to_string(preview_height)
            + " ! jpegenc quality=70 ! appsink name=preview sync=false max-buffers=1 drop=true ";
    return text;
}

// Runs on the appsink's streaming thread. It copies the JPEG bytes into a string and passes them
// to the PreviewFeed given as user data in build. It returns OK even when nothing could be pulled
// or mapped, so the stream keeps running.
GstFlowReturn publish_preview(GstAppSink* sink, gpointer feed)
{
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        static_cast<PreviewFeed*>(feed)->publish(std::string(reinterpret_cast<char const*>(map.data), map.size));
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// Called on a streaming thread as it enters its loop: the encoding queues'
// threads are made nicer. (On Linux a thread's own id names just that
// thread.)
void lower_encoding_thread(GstMessage* message)
{
    GstStreamStatusType status;
    GstElement* owner = nullptr;
    gst_message_parse_stream_status(message, &status, &owner);
    // Only a thread starting its loop is acted on. The vq and pq queues start threads, and the
    // x264 and JPEG encoders downstream of them run on those threads.
    if (status != GST_STREAM_STATUS_TYPE_ENTER || !owner)
        return;
    auto const* name = GST_OBJECT_NAME(owner);
    if (name && (std::strcmp(name, "vq") == 0 || std::strcmp(name, "pq") == 0))
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), encoding_niceness);
}

// Monotonic nanoseconds used only to space the disk checks; wall-clock changes do not affect it.
std::int64_t steady_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}

std::optional<std::int64_t> free_disk_bytes(std::string const& path)
{
    auto folder = std::filesystem::path(path).parent_path();
    struct statvfs info { };
    // A bare file name has an empty parent, so the current directory is measured instead. A
    // failing statvfs yields nullopt, which disk_is_low treats as not low.
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &info) != 0)
        return std::nullopt;
    // Blocks free to unprivileged users times the fragment size, for example 1,000,000 × 4096 =
    // 4,096,000,000 bytes.
    return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}

CapturePipeline::CapturePipeline(PipelineSettings settings, WorkerThread& worker, EndHandler on_end)
    : m_settings(std::move(settings))
    , m_worker(worker)
    , m_on_end(std::move(on_end))
{
}

CapturePipeline::~CapturePipeline()
{
    if (!m_pipeline)
        return;
    // Going to the NULL state stops the streaming threads before the last reference is dropped.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_object_unref(m_pipeline);
}

std::shared_ptr<CapturePipeline> CapturePipeline::start(PipelineSettings settings, WorkerThread& worker, EndHandler on_end, std::string& error)
{
    // The constructor is private, so every pipeline is owned by a shared_ptr and weak_from_this
    // works in watch_bus and the probes.
    std::shared_ptr<CapturePipeline> pipeline(new CapturePipeline(std::move(settings), worker, std::move(on_end)));
    if (!pipeline->build(error))
        return nullptr;
    // The bus is watched before PLAYING, so an error posted during the state change is caught by
    // remember_error and can be reported below.
    pipeline->watch_bus();
    if (gst_element_set_state(pipeline->m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        std::lock_guard lock(pipeline->m_error_mutex);
        error = pipeline->m_first_error.empty() ? "The camera or microphone could not be started" : pipeline->m_first_error;
        // A failed start sets m_done, so a later EOS or error posted to the worker never reaches
        // the end handler. The pipeline is then released when the shared_ptr goes out of scope.
        pipeline->m_done = true;
        return nullptr;
    }
    return pipeline;
}

bool CapturePipeline::build(std::string& error)
{
    // The description depends only on the settings. An empty one is refused by the check below
    // before it is parsed.
    auto text = description(m_settings);
    if (!m_settings.video && !m_settings.audio) {
        error = "Nothing to capture: no camera and no microphone";
        return false;
    }
    GError* parse_error = nullptr;
    // With GST_PARSE_FLAG_FATAL_ERRORS, an element that cannot be made fails the whole parse
    // instead of yielding a partial pipeline.
    m_pipeline = gst_parse_launch_full(text.c_str(), nullptr, GST_PARSE_FLAG_FATAL_ERRORS, &parse_error);
    if (!m_pipeline) {
        error = parse_error ? parse_error->message : "The capture pipeline could not be made";
        g_clear_error(&parse_error);
        return false;
    }
    if (m_settings.video && m_settings.video->kind == VideoSource::Kind::V4l2)
        if (auto* camera = gst_bin_get_by_name(GST_BIN(m_pipeline), "camera")) {
            // The device path is set as a property, not written into the description, so its
            // characters are never parsed as launch syntax.
            g_object_set(camera, "device", m_settings.video->device.c_str(), nullptr);
            gst_object_unref(camera);
        }
    // The file element exists only when output_path is non-empty; the same property approach keeps
    // the path out of the parsed text.
    if (auto* file = gst_bin_get_by_name(GST_BIN(m_pipeline), "file")) {
        g_object_set(file, "location", m_settings.output_path.c_str(), nullptr);
        gst_object_unref(file);
    }
    if (auto* sink = gst_bin_get_by_name(GST_BIN(m_pipeline), "preview")) {
        GstAppSinkCallbacks callbacks {};
        callbacks.new_sample = publish_preview;
        // The raw PreviewFeed pointer is the callback's user data. m_settings keeps the
        // shared_ptr, so the feed lives as long as the pipeline.
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, m_settings.preview.get(), nullptr);
        gst_object_unref(sink);
    }
    watch_recording_pads();
    return true;
}

void CapturePipeline::watch_bus()
{
    // The sync handler runs on whichever thread posts the message. The heap-allocated weak_ptr
    // given as its data is deleted by the destroy callback when the handler is replaced or the bus
    // goes away.
    GstBus* bus = gst_element_get_bus(m_pipeline);
    auto* self = new std::weak_ptr<CapturePipeline>(weak_from_this());
    auto handler = [](GstBus*, GstMessage* message, gpointer data) -> GstBusSyncReply {
        auto type = GST_MESSAGE_TYPE(message);
        if (type == GST_MESSAGE_STREAM_STATUS)
            lower_encoding_thread(message);
        if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) {
            auto weak = *static_cast<std::weak_ptr<CapturePipeline>*>(data);
            if (auto pipeline = weak.lock()) {
                if (type == GST_MESSAGE_ERROR)
                    pipeline->remember_error(message);
                // The bus releases its reference after GST_BUS_DROP, so this extra reference keeps
                // the message alive until the worker task unrefs it, whether or not the pipeline
                // still exists.
                gst_message_ref(message);
                pipeline->m_worker.post([weak, message] {
                    if (auto alive = weak.lock())
                        alive->on_message(message);
                    gst_message_unref(message);
                });
            }
        }
        // Every message is dropped here, so nothing queues on the bus for an asynchronous watch.
        return GST_BUS_DROP;
    };
    gst_bus_set_sync_handler(bus, handler, self, [](gpointer data) { delete static_cast<std::weak_ptr<CapturePipeline>*>(data); });
    gst_object_unref(bus);
}

void CapturePipeline::watch_recording_pads()
{
    // The probe sits in front of the encoders, so a buffer it drops is never encoded or muxed. A
    // buffer with no valid timestamp or duration counts as 0.
    auto on_buffer = [](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        auto pts = GST_BUFFER_PTS_IS_VALID(buffer) ? static_cast<std::int64_t>(GST_BUFFER_PTS(buffer)) : 0;
        auto duration = GST_BUFFER_DURATION_IS_VALID(buffer) ? static_cast<std::int64_t>(GST_BUFFER_DURATION(buffer)) : 0;
        return static_cast<CapturePipeline*>(data)->keep_buffer(pts, duration) ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
    };
    // Only the branches that exist are probed: aq needs audio and vq needs video, and both need an
    // output file.
    for (char const* name : { "vq", "aq" }) {
        auto* queue = gst_bin_get_by_name(GST_BIN(m_pipeline), name);
        if (!queue)
            continue;
        GstPad* pad = gst_element_get_static_pad(queue, "sink");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, on_buffer, this, nullptr);
        gst_object_unref(pad);
        gst_object_unref(queue);
    }
    auto on_written = [](GstPad*, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
        auto* self = static_cast<CapturePipeline*>(data);
        auto now = steady_ns();
        auto last = self->m_last_disk_check_ns.load();
        // A stored value of -1 means no check has run yet, so the first written buffer always
        // checks.
        if (last >= 0 && now - last < std::chrono::nanoseconds(disk_check_interval).count())
            return GST_PAD_PROBE_OK;
        self->m_last_disk_check_ns = now;
        if (self->disk_is_low())
            self->m_worker.post([weak = self->weak_from_this()] {
                if (auto alive = weak.lock())
                    alive->finish(TakeEnd::DiskFull);
            });
        return GST_PAD_PROBE_OK;
    };
    if (auto* file = gst_bin_get_by_name(GST_BIN(m_pipeline), "file")) {
        GstPad* pad = gst_element_get_static_pad(file, "sink");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, on_written, this, nullptr);
        gst_object_unref(pad);
        gst_object_unref(file);
    }
}

bool CapturePipeline::keep_buffer(std::int64_t pts, std::int64_t duration)
{
    // Live sources stamp buffers with the pipeline's running time. The take
    // starts with the first picture or sound that arrives (a camera can take
    // a moment longer than the microphone to deliver); its length counts
    // from there.
    std::int64_t first = -1;
    // The first buffer from any branch stores its pts and counts as 0; later buffers are measured
    // from it. Example: first pts 2.3 s and max 60 s, so a buffer at 62.3 s becomes 60 s and is
    // dropped.
    if (!m_first_pts.compare_exchange_strong(first, pts))
        pts -= first;
    else
        pts = 0;
    auto max = m_settings.max_duration_ns;
    if (max > 0 && pts >= max) {
        // exchange lets only the first buffer past the limit post finish; all later ones are just
        // dropped.
        if (!m_limit_reached.exchange(true))
            m_worker.post([weak = weak_from_this()] {
                if (auto alive = weak.lock())
                    alive->finish(TakeEnd::MaximumDuration);
            });
        return false;
    }
    auto end = pts + duration;
    auto recorded = m_recorded_ns.load();
    // Keeps the largest end seen across threads. A failed exchange reloads recorded and tries
    // again until it succeeds or another thread has already stored a later end; a video end of
    // 1.00 s arriving after an audio end of 1.02 s leaves 1.02 s.
    while (end > recorded && !m_recorded_ns.compare_exchange_weak(recorded, end)) { }
    return true;
}

bool CapturePipeline::disk_is_low() const
{
    // A limit of zero or below turns the check off.
    if (m_settings.min_free_bytes <= 0)
        return false;
    auto free = free_disk_bytes(m_settings.output_path);
    return free && *free < m_settings.min_free_bytes;
}

void CapturePipeline::finish(TakeEnd reason)
{
    // m_done is set by ended and abort, and m_reason by an earlier finish, so only the first
    // reason is kept.
    if (m_done || m_reason)
        return;
    m_reason = reason;
    gst_element_send_event(m_pipeline, gst_event_new_eos());
    // If the EOS arrives first, ended sets m_done and this timeout's call to ended returns without
    // effect.
    m_worker.post_after(finish_timeout, [weak = weak_from_this()] {
        if (auto alive = weak.lock())
            alive->ended(TakeEnd::Failed, "The take did not finish in time");
    });
}

void CapturePipeline::abort()
{
    // Setting m_done makes any EOS or error already posted to the worker end silently, without the
    // handler.
    m_done = true;
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
}

void CapturePipeline::remember_error(GstMessage* message)
{
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    std::lock_guard lock(m_error_mutex);
    // Later errors, often consequences of the first, are ignored.
    if (m_first_error.empty())
        m_first_error = error ? error->message : "Capture failed";
    g_clear_error(&error);
    g_free(debug);
}

void CapturePipeline::on_message(GstMessage* message)
{
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS)
        return ended(m_reason.value_or(TakeEnd::Stopped), {});
    std::string text;
    {
        std::lock_guard lock(m_error_mutex);
        text = m_first_error;
    }
    ended(TakeEnd::Failed, text);
}

void CapturePipeline::ended(TakeEnd reason, std::string const& error)
{
    if (m_done)
        return;
    m_done = true;
    // The pipeline reaches NULL before the handler runs, so by then the file sink is closed.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    if (m_on_end)
        m_on_end(reason, error);
}

}
