/*
 * Keeps a session's inputs, preset and outputs on the main thread and sends each change to the
 * session's engine on the service's worker, as PipelineSettings built afresh by take_settings. A
 * running session reconfigures its engine at every change, or once at the outermost
 * commit_configuration when the changes came inside begin_configuration. A movie-file output must
 * be attached to a running session. Each recording gets a process-wide take id, records into a
 * file of its own beside the URL, and ends in deliver, which moves that file into place and then
 * calls the delegate, where the service delivers.
 */
#include "capture_session.h"

#include "platform/linux/gst/session_engine.h"
#include "platform/linux/gst/worker_thread.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace cw::gst {

// Error codes in the platform's numbering.
static constexpr int error_unknown = -11800;
static constexpr int error_session_not_running = -11803;
static constexpr int error_disk_full = -11807;
static constexpr int error_maximum_duration_reached = -11810;
static constexpr int error_file_already_exists = -11823;

namespace {

struct FrameSize {
    int width;
    int height;
};

FrameSize size_of_preset(std::string const& preset)
{
    if (preset == session_preset::vga_640x480)
        return { 640, 480 };
    if (preset == session_preset::medium)
        return { 480, 360 };
    // Any preset other than the two smaller ones, high included, gets 1280×720.
    return { 1280, 720 };
}

}

// ---- session

GstCaptureSession::GstCaptureSession(GstCaptureService& service)
    : m_service(service)
    , m_engine(std::make_shared<SessionEngine>(service.worker(), service.preview()))
{
}

GstCaptureSession::~GstCaptureSession()
{
    // A take in progress is finished properly and still delivered; the
    // preview stops.
    for (auto& output : m_outputs) {
        output->stop_recording();
        // Detaching clears the output's session pointer, so a later start on that output is
        // refused with the not-running error instead of reaching a destroyed session.
        output->attach(nullptr);
    }
    m_running = false;
    // Unlike stop_running, this waits, so the engine is configured off before the destructor
    // returns.
    m_service.worker().run_and_wait([engine = m_engine] { engine->configure(false, {}); });
}

void GstCaptureSession::start_running()
{
    // The screen expects the camera on when this returns.
    if (m_running)
        return;
    m_running = true;
    // The preview's settings: no output path, 20 frames a second, built now from the current
    // inputs and preset.
    auto settings = take_settings({}, 20);
    // run_and_wait blocks until the worker has configured the engine.
    m_service.worker().run_and_wait([engine = m_engine, settings] { engine->configure(true, settings); });
}

void GstCaptureSession::stop_running()
{
    // Each take is ended as Stopped, so its delegate still gets its finish.
    for (auto& output : m_outputs)
        output->stop_recording();
    m_running = false;
    m_service.worker().post([engine = m_engine] { engine->configure(false, {}); });
}

bool GstCaptureSession::can_set_session_preset(std::string const& preset) const
{
    // Every camera picture is scaled to the preset's size.
    return preset == session_preset::vga_640x480 || preset == session_preset::medium || preset == session_preset::high;
}

void GstCaptureSession::set_session_preset(std::string const& preset)
{
    // An unsupported preset is ignored and the current one is kept.
    if (!can_set_session_preset(preset))
        return;
    m_preset = preset;
    changed();
}

bool GstCaptureSession::can_add_input(CaptureDeviceInput const& input) const
{
    // One input per media type.
    return std::none_of(m_inputs.begin(), m_inputs.end(), [&](auto const& existing) {
        // Refuses the same input twice and a second input of a media type already present, so
        // switching cameras means removing the old input first.
        return existing.get() == &input || existing->device->media_type == input.device->media_type;
    });
}

void GstCaptureSession::add_input(CaptureDeviceInputRef input)
{
    if (!input || !can_add_input(*input))
        return;
    m_inputs.push_back(std::move(input));
    // Each output's connection goes back to 1/30 s frame durations whenever the inputs change.
    for (auto& output : m_outputs)
        output->inputs_changed();
    changed();
}

void GstCaptureSession::remove_input(CaptureDeviceInput const& input)
{
    // An input that is not in the session matches nothing, but the outputs are still reset and
    // changed() still runs.
    std::erase_if(m_inputs, [&](auto const& existing) { return existing.get() == &input; });
    for (auto& output : m_outputs)
        output->inputs_changed();
    changed();
}

bool GstCaptureSession::can_add_output(CaptureMovieFileOutput const& output) const
{
    // Only this back end's outputs, each once; this check is what lets add_output use
    // static_pointer_cast.
    return dynamic_cast<GstMovieFileOutput const*>(&output)
        && std::none_of(m_outputs.begin(), m_outputs.end(), [&](auto const& existing) { return existing.get() == &output; });
}

void GstCaptureSession::add_output(CaptureMovieFileOutputRef output)
{
    if (!output || !can_add_output(*output))
        return;
    auto gst = std::static_pointer_cast<GstMovieFileOutput>(output);
    gst->attach(this);
    m_outputs.push_back(std::move(gst));
}

void GstCaptureSession::commit_configuration()
{
    // A commit without a matching begin leaves the depth at 0 instead of going negative.
    if (m_configuration_depth > 0)
        --m_configuration_depth;
    // Only the outermost commit applies the changes collected while configuring, and applies them
    // once.
    if (m_configuration_depth == 0 && m_changed_while_configuring) {
        m_changed_while_configuring = false;
        changed();
    }
}

void GstCaptureSession::changed()
{
    if (m_configuration_depth > 0) {
        m_changed_while_configuring = true;
        return;
    }
    // A stopped session sends nothing: start_running builds its settings afresh from the same
    // state.
    if (!m_running)
        return;
    // The settings are built here on the main thread and captured by value, so the worker gets the
    // configuration as it was at this call.
    m_service.worker().post([engine = m_engine, settings = take_settings({}, 20)] { engine->configure(true, settings); });
}

bool GstCaptureSession::has_video_input() const
{
    return std::any_of(m_inputs.begin(), m_inputs.end(), [](auto const& input) { return input->device->media_type == CaptureMediaType::Video; });
}

PipelineSettings GstCaptureSession::take_settings(std::string const& url, int fps) const
{
    PipelineSettings settings;
    for (auto const& input : m_inputs) {
        // An input made before the presenter answered films only once
        // access is granted.
        if (!m_service.may_use(input->device->media_type))
            continue;
        if (input->device->media_type == CaptureMediaType::Video)
            settings.video = m_service.video_source_of(*input->device);
        else
            settings.audio = m_service.audio_source_of(*input->device);
    }
    auto size = size_of_preset(m_preset);
    settings.width = size.width;
    settings.height = size.height;
    settings.fps = fps;
    settings.output_path = url;
    return settings;
}

// ---- connection

void GstCaptureConnection::reset()
{
    // The same 1/30 s as the fields' initial values.
    m_min = MediaTime::make(1, 30);
    m_max = MediaTime::make(1, 30);
}

int GstCaptureConnection::frames_per_second() const
{
    // The longest frame duration decides the slowest rate the camera keeps.
    double seconds = std::max(m_min.seconds(), m_max.seconds());
    // A minimum of 1/30 s and a maximum of 1/15 s give 1/15 s, so 15 frames a second; the rate is
    // rounded and kept within 1 to 60, and a zero or negative duration gives 30.
    return seconds > 0 ? std::clamp(static_cast<int>(std::lround(1.0 / seconds)), 1, 60) : 30;
}

// ---- movie-file output

CaptureConnection* GstMovieFileOutput::connection_with_media_type(CaptureMediaType type)
{
    // Only video, and only while the attached session has a video input.
    if (type != CaptureMediaType::Video || !m_session || !m_session->has_video_input())
        return nullptr;
    return &m_connection;
}

void GstMovieFileOutput::start_recording_to_output_file_url(std::string const& url, CaptureFileOutputRecordingDelegate& delegate, std::weak_ptr<void> delegate_alive)
{
    if (is_recording())
        return;
    // Shared by every output in the process, so each take id is unique and starts above 0, which
    // is_recording reads as no take.
    static std::atomic<int> next_take_id { 1 };
    int id = next_take_id++;
    m_take_id = id;
    m_last_take_id = id;

    // m_take_id is already set, so refuse puts it back to 0; a refused start still reaches the
    // delegate through deliver with no working file, so nothing is moved to the URL.
    auto refuse = [&](CaptureError error) {
        m_take_id = 0;
        deliver(url, {}, &delegate, std::move(delegate_alive), error);
    };
    if (!m_session || !m_session->is_running())
        return refuse({ error_session_not_running, "Cannot Record", false });
    std::error_code exists_error;
    // Any existing file at the URL refuses the take; a failed existence check counts as absent.
    if (std::filesystem::exists(url, exists_error))
        return refuse({ error_file_already_exists, "Cannot Record: the file already exists", false });
    auto free = free_disk_bytes(url);
    // A limit of 0 turns the check off, and an unknown amount of free space lets the take start.
    if (m_min_free > 0 && free && *free < m_min_free)
        return refuse({ error_disk_full, "Not enough disk space", false });

    // The take's own file until it is delivered.
    auto working = url + ".take-" + std::to_string(id);
    // The frame rate comes from the connection's frame durations, e.g. 1/30 s gives 30.
    auto settings = m_session->take_settings(working, m_connection.frames_per_second());
    // An invalid maximum gives the engine 0; a 30 s maximum gives 30,000,000,000 ns.
    settings.max_duration_ns = m_max_duration.valid() ? static_cast<std::int64_t>(std::llround(m_max_duration.seconds() * 1e9)) : 0;
    settings.min_free_bytes = m_min_free;
    // The output keeps the engine itself, so stop_recording and recorded_duration still reach it
    // after the session detaches.
    m_engine = m_session->engine();
    // The callback holds the output alive until the take ends; shared_from_this requires the
    // output to be owned by a shared_ptr.
    auto on_end = [self = shared_from_this(), id, url, working, delegate = &delegate, alive = std::move(delegate_alive)](TakeEnd end, std::string const& why) {
        int current = id;
        // Clears the recording id only if it still holds this take: after a stop and a new start,
        // the old take's end must not mark the new take as finished.
        self->m_take_id.compare_exchange_strong(current, 0);
        // A Stopped end carries no error; the other ends map to the platform's codes.
        std::optional<CaptureError> error;
        if (end == TakeEnd::MaximumDuration)
            error = CaptureError { error_maximum_duration_reached, "Recording Stopped", true };
        else if (end == TakeEnd::DiskFull)
            error = CaptureError { error_disk_full, "Not enough disk space", true };
        else if (end == TakeEnd::Failed) {
            error = CaptureError { error_unknown, "Cannot Record: " + why, false };
            self->m_service.log("Capture: the take failed: " + why);
        }
        // Every end, failures included, goes through deliver with the working path, which moves
        // whatever file is there.
        self->deliver(url, working, delegate, alive, error);
    };
    m_service.worker().post([engine = m_engine, id, settings, on_end] { engine->record(id, settings, on_end); });
}

void GstMovieFileOutput::stop_recording()
{
    // The exchange makes a second stop, or a stop after the take ended, do nothing.
    int id = m_take_id.exchange(0);
    if (id == 0 || !m_engine)
        return;
    m_service.worker().post([engine = m_engine, id] { engine->end_take(id, TakeEnd::Stopped); });
}

MediaTime GstMovieFileOutput::recorded_duration() const
{
    std::int64_t ns = 0;
    if (auto engine = m_engine)
        m_service.worker().run_and_wait([&, id = m_last_take_id] { ns = engine->recorded_ns(id); });
    // Truncated to milliseconds: 1,234,567,890 ns gives 1234/1000 s; with no engine yet the result
    // is 0.
    return MediaTime::make(ns / 1'000'000, 1000);
}

void GstMovieFileOutput::deliver(std::string const& url, std::string const& working, CaptureFileOutputRecordingDelegate* delegate, std::weak_ptr<void> alive, std::optional<CaptureError> error)
{
    m_service.deliver([self = shared_from_this(), url, working, delegate, alive = std::move(alive), error = std::move(error)] {
        // The take replaces whatever is at its URL: nothing, when the
        // screen removed the last take at this start, or a take already
        // delivered. A take that wrote nothing (refused, or stopped before
        // it began) leaves the URL alone.
        // (A move that fails leaves nothing at the URL, and the screen's
        // copy says so.)
        std::error_code ignored;
        if (!working.empty() && std::filesystem::exists(working, ignored))
            std::filesystem::rename(working, url, ignored);
        // The delegate is called only while its lifetime token can still be locked; a delegate
        // gone before delivery is skipped, though the file is still moved.
        if (auto keep = alive.lock())
            delegate->captureOutputDidFinishRecordingToOutputFileAtURLFromConnectionsError(*self, url, error);
    });
}

}
