#pragma once

// The prompter's recording: filming the presenter while a script runs. It
// owns the capture pipeline (capture_pipeline.h), built once when the screen
// loads whether or not the script records, and the take in progress. The run
// starts and stops takes (prompter_run.h); the camera button switches
// between the front and the back camera.
//
// A take is written to a temporary file; the platform reports its end on
// its own queue, and each good take is copied into the saved-video folder
// there. From a take's start until its end has been handled, the screen
// stays alive even after it has left.

#include "prompter/capture_pipeline.h"
#include "platform/services/capture_session.h"

#include <optional>
#include <string>

namespace cw {

class AppContext;
class Button;
class Screen;
struct PrompterOutlets;

class PrompterRecording final : public CaptureFileOutputRecordingDelegate {
public:
    // The screen and its outlets outlive this object: the screen owns both.
    PrompterRecording(Screen&, PrompterOutlets const&);
    PrompterRecording(PrompterRecording const&) = delete;
    PrompterRecording& operator=(PrompterRecording const&) = delete;

    // Builds the pipeline: the camera, the microphone, the preview and the
    // movie-file output. Once, when the screen loads.
    void setUpCapture();

    // A recording run's start and stop.
    void startRecording();
    void stopRecording();

    void CameraToggleButtonPressed(Button* sender = nullptr);
    CaptureDeviceRef frontCamera() const;
    CaptureDeviceRef CameraWithPosition(CaptureDevicePosition) const;
    void CameraSetOutputProperties();

    void captureOutputDidFinishRecordingToOutputFileAtURLFromConnectionsError(
        CaptureMovieFileOutput&, std::string const& output_file_url, std::optional<CaptureError> const&) override;

    CapturePipeline const& capture() const { return m_capture; }
    bool take_in_progress() const { return m_take_in_progress; }

private:
    AppContext& context() const;

    Screen& m_screen;
    PrompterOutlets const& m_outlets;
    CapturePipeline m_capture;
    // From a take's start until its finish has been handled.
    bool m_take_in_progress { false };
};

}
