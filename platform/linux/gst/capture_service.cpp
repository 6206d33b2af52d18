/*
 * Sets up GStreamer and finds the devices to capture from: test sources or V4L2 cameras under the
 * configured folder, and a test tone or the PulseAudio default source as the microphone. When no
 * sound server answers, there is no microphone device at all. Devices are shared CaptureDevice
 * records, and video_source_of and audio_source_of map one back to its source by unique_id. An
 * optional access callback gates their use: device_input_with_device refuses only on Refused,
 * while may_use requires Granted. Completion callbacks go through the embedder's deliver hook when
 * one is set, and otherwise onto the worker thread.
 */
#include "capture_service.h"

#include "platform/linux/gst/capture_session.h"
#include "platform/linux/gst/gst_init.h"
#include "platform/linux/gst/worker_thread.h"

#include <cstdio>

namespace cw::gst {

// Error codes in the platform's numbering.
static constexpr int error_no_device = -11814;
static constexpr int error_device_not_authorized = -11852;

GstCaptureService::GstCaptureService(CaptureOptions options)
    : m_options(std::move(options))
{
    ensure_gstreamer();
    m_cameras = m_options.test_camera ? test_cameras() : cameras_for(list_v4l2_capture_devices(m_options.device_folder), m_options.camera_positions);
    std::string name = "Test Tone";
    if (m_options.test_camera)
        m_microphone_source = AudioSource { AudioSource::Kind::Test };
    else if (pulse_source_available(name))
        m_microphone_source = AudioSource { AudioSource::Kind::Pulse };
    else
        log("Capture: no sound server answers; takes are recorded without sound");
    // Without test mode or a Pulse source, m_microphone stays null and the audio device list is
    // empty.
    if (m_options.test_camera || m_microphone_source.kind == AudioSource::Kind::Pulse)
        m_microphone = std::make_shared<CaptureDevice const>(CaptureDevice { m_options.test_camera ? "test:microphone" : "pulse:default", name, CaptureMediaType::Audio, CaptureDevicePosition::Unspecified });
    m_worker = std::make_unique<WorkerThread>();
}

GstCaptureService::~GstCaptureService()
{
    m_worker.reset();
    m_preview->close();
}

void GstCaptureService::log(std::string const& line) const
{
    if (m_options.log)
        m_options.log(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

void GstCaptureService::deliver(std::function<void()> finish)
{
    if (m_options.deliver)
        m_options.deliver(std::move(finish));
    else
        m_worker->post(std::move(finish));
}

std::unique_ptr<CaptureSession> GstCaptureService::make_session()
{
    return std::make_unique<GstCaptureSession>(*this);
}

std::vector<CaptureDeviceRef> GstCaptureService::devices_with_media_type(CaptureMediaType type) const
{
    std::vector<CaptureDeviceRef> devices;
    // Cameras come back in the order cameras_for produced them, so the default video device is the
    // first listed. Every non-video type gets the single microphone, if there is one.
    if (type == CaptureMediaType::Video) {
        for (auto const& camera : m_cameras)
            devices.push_back(camera.device);
    } else if (m_microphone) {
        devices.push_back(m_microphone);
    }
    return devices;
}

CaptureDeviceRef GstCaptureService::default_device_with_media_type(CaptureMediaType type) const
{
    auto devices = devices_with_media_type(type);
    return devices.empty() ? nullptr : devices.front();
}

CaptureDeviceInputRef GstCaptureService::device_input_with_device(CaptureDeviceRef const& device, std::optional<CaptureError>& error)
{
    error.reset();
    // A device counts only if it maps back to a source this service made; a null device or an
    // unknown unique_id gets the no-device error.
    bool known = device && (device->media_type == CaptureMediaType::Video ? video_source_of(*device).has_value() : audio_source_of(*device).has_value());
    if (!known) {
        error = CaptureError { error_no_device, "Cannot Record: no device", std::nullopt };
        return nullptr;
    }
    // Any answer other than Refused lets the input be made.
    if (m_options.access && m_options.access(device->media_type) == CaptureAccess::Refused) {
        error = CaptureError { error_device_not_authorized,
            device->media_type == CaptureMediaType::Video ? "Cannot use the camera: access was refused" : "Cannot use the microphone: access was refused",
            std::nullopt };
        return nullptr;
    }
    return std::make_shared<CaptureDeviceInput>(CaptureDeviceInput { device });
}

bool GstCaptureService::may_use(CaptureMediaType type) const
{
    // Without an access callback every media type may be used.
    return !m_options.access || m_options.access(type) == CaptureAccess::Granted;
}

CaptureMovieFileOutputRef GstCaptureService::make_movie_file_output()
{
    return std::make_shared<GstMovieFileOutput>(*this);
}

std::optional<VideoSource> GstCaptureService::video_source_of(CaptureDevice const& device) const
{
    // A linear search by unique_id; the device object itself need not be one this service handed
    // out.
    for (auto const& camera : m_cameras)
        if (camera.device->unique_id == device.unique_id)
            return camera.source;
    return std::nullopt;
}

std::optional<AudioSource> GstCaptureService::audio_source_of(CaptureDevice const& device) const
{
    if (m_microphone && device.unique_id == m_microphone->unique_id)
        return m_microphone_source;
    return std::nullopt;
}

}
