#pragma once

// The prompter screen. It shows one script's text, dressed with that
// script's display settings, and runs it: the text scrolls up the screen at
// the speed the slider sets, starts and stops with the run buttons (or a
// remote), and stops by itself at the end.
//
// The screen learns which script to show only from the store: the home
// screen writes the working keys and pushes "scriptID". At load the screen
// shows the text it was opened with; each time it comes into view, and
// each time the settings screens save ("TestNotification"), it reloads the
// presentation from the script's stored settings. The horizontal mirror is
// one flag for all scripts and reaches the screen only through its two
// notifications.
//
// Both remotes drive it through its run controls: the watch receiver and
// the peer receiver (remote/prompter_receivers.h) it owns. The files beside
// this one hold its parts: presentation.cpp (the refresh and the mirrors),
// run_controls.cpp (start, stop, speed), navigation.cpp, keys.cpp,
// media.cpp (camera and voice hooks), and the scroll engine and layout
// helpers.

#include "prompter/capture_pipeline.h"
#include "prompter/prompter_layout.h"
#include "prompter/scroll_engine.h"
#include "prompter/voice_scroll.h"
#include "platform/foundation/notification_center.h"
#include "platform/services/capture_session.h"
#include "platform/ui/screen.h"
#include "remote/prompter_receivers.h"
#include "remote/run_controls.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cw {

class scriptViewController final : public Screen
    , public RunControls
    , public CaptureFileOutputRecordingDelegate {
public:
    explicit scriptViewController(AppContext&);
    ~scriptViewController() override;

    char const* class_name() const override { return "scriptViewController"; }
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void describe(Record&) const override;
    bool key_pressed(std::string const& key) override;
    // Leaving the screen ends nothing: a run, the voice metering and a take
    // go on, and the screen with them, until they end.
    bool keeps_running() const override;

    // Presentation.
    void receiveTestNotification();
    void reverseScript();
    void unreverseScript();

    // Run controls, for the buttons, the slider and both remotes.
    void startScript() override;
    void stopScript() override;
    void SpeedSlide(Slider&);
    void handleReceivedSliderValue(double) override;
    // Stop, jump to the top of the text, stop again.
    void backToStart() override;
    void startRunScrollTimer() { m_engine.startRunScrollTimer(); }
    void stopRunScrollTimer() { m_engine.stopRunScrollTimer(); }
    void RunScroll() { m_engine.RunScroll(); }
    ScrollEngine& engine() { return m_engine; }
    ScrollEngine const& engine() const { return m_engine; }

    // Voice scrolling (voice_scroll.h): one sample of the microphone.
    void levelTimerCallback() { m_voice.levelTimerCallback(); }
    VoiceScroll& voice() { return m_voice; }
    VoiceScroll const& voice() const { return m_voice; }

    // Navigation.
    void editScript();
    void loadSettings();
    void tryVideo();

    void showAlertWithTitleMessage(std::string const& title, std::string const& message) override;

    // The remotes. Both deliver on a platform queue and hand the work to
    // the main queue.
    PeerReceiver& peer_receiver() { return m_peer; }
    WatchReceiver& watch_receiver() { return m_watch; }
    void sessionPeerDidChangeState(PeerID const& peer, PeerSessionState state) { m_peer.sessionPeerDidChangeState(peer, state); }
    void sessionDidReceiveDataFromPeer(Bytes const& data, PeerID const& peer) { m_peer.sessionDidReceiveDataFromPeer(data, peer); }
    void sessionDidBecomeInactive() { m_watch.sessionDidBecomeInactive(); }
    void sessionDidDeactivate() { m_watch.sessionDidDeactivate(); }
    // Only messages that wait for a reply reach the prompter; none is sent.
    void sessionDidReceiveMessageReplyHandler(Record const& message, std::function<void(Record)> reply) { m_watch.sessionDidReceiveMessageReplyHandler(message, std::move(reply)); }

    // The run controls the remotes drive.
    void showRunButtons(bool running) override;
    void scrollTextToTop() override;
    Slider& speedSlider() override { return *SpeedSlider; }
    void showPeerConnecting(bool connecting) override;

    // Outlets; the view tree owns them.
    TextView* ScriptTextView { nullptr };
    Button* startButton { nullptr };
    Button* stopButton { nullptr };
    View* sliderControlView { nullptr };
    Slider* SpeedSlider { nullptr };
    TextField* SpeedField { nullptr };
    View* videoMessageView { nullptr };
    ActivityIndicator* activityIndicator { nullptr };

    // The shown script and copies of the stored lists, as of the last
    // refresh.
    std::int64_t scriptIndex { 0 };
    std::vector<std::string> scriptText;
    List textSizeArray;
    List isScrollNormalArray;
    List colorDataArray;
    List textColorDataArray;
    List isMirrorModeArray;
    List isMagicScrollingArray;
    List isRecordingVideoArray;

    // This script's settings, as of the last refresh.
    double textSize { 0 };
    bool isScrollNormal { true };
    Bytes colorData;
    Bytes textColorData;
    bool isMirrorMode { false };
    bool isMagicScrolling { false };
    bool isRecordingVideo { false };

    // YES while the horizontal mirror is in effect. Survives refreshes.
    bool isReversed { false };

    // The peer receiver: this device's identity, its session and the
    // advertiser that makes it discoverable.
    PeerID myPeerID;
    PeerSession* peer_session() const { return m_peer.session(); }
    CaptureSession* capture_session() const { return m_capture.session.get(); }

    // Camera recording (recording.cpp).
    CapturePipeline const& capture() const { return m_capture; }
    CaptureDeviceRef frontCamera() const;
    CaptureDeviceRef CameraWithPosition(CaptureDevicePosition) const;
    void CameraSetOutputProperties();
    void CameraToggleButtonPressed(Button* sender = nullptr);
    void captureOutputDidFinishRecordingToOutputFileAtURLFromConnectionsError(
        CaptureMovieFileOutput&, std::string const& output_file_url, std::optional<CaptureError> const&) override;

private:
    enum class Refresh { Appearance, SettingsSaved };
    void refreshPresentation(Refresh);
    void readScriptSettings();
    void applyMirror(Refresh);
    void applySpeed(double);

    void setUpCapture();
    void startRecording();
    void stopRecording();
    void startVoiceScroll();
    void stopVoiceScroll();

    PrompterOutlets m_outlets;
    ScrollEngine m_engine;
    ObservationToken m_mirror_on;
    ObservationToken m_mirror_off;
    ObservationToken m_settings_saved;
    WatchReceiver m_watch { *this, *this };
    PeerReceiver m_peer { *this, *this };
    CapturePipeline m_capture;
    // From a take's start until its finish has been handled.
    bool m_take_in_progress { false };
    // Samples the microphone while voice scrolling listens.
    VoiceScroll m_voice;
};

}
