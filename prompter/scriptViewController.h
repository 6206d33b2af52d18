#pragma once

// The prompter screen. It shows one script's text, dressed with that
// script's display settings, and runs it: the text scrolls up the screen at
// the speed the slider sets, starts and stops with the run buttons (or a
// remote, or a key), and stops by itself at the end.
//
// The screen is a thin face over the objects that do the work, each owning
// its own state:
//   - the presentation (presentation.h): the text, its settings, the
//     refreshes and the two mirrors;
//   - the run (prompter_run.h): start, stop, speed, the scroll engine and
//     the voice gate; the remotes drive it;
//   - the recording (recording.h): the capture pipeline and the takes;
//   - the remote receivers (remote/prompter_receivers.h): the watch and the
//     peer session, which hand what they receive to the run.
// The screen itself builds the view (prompter_layout.h), wires the controls
// and the keys (keys.h) to those objects, and leads to the editor and the
// settings screens.

#include "prompter/presentation.h"
#include "prompter/prompter_layout.h"
#include "prompter/prompter_run.h"
#include "prompter/recording.h"
#include "platform/ui/screen.h"
#include "remote/prompter_receivers.h"

#include <string>

namespace cw {

class scriptViewController final : public Screen {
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

    // What the presenter does here: the run buttons, the slider and the
    // camera button.
    void startScript() { m_run.startScript(); }
    void stopScript() { m_run.stopScript(); }
    // Stop, jump to the top of the text, stop again.
    void backToStart() { m_run.backToStart(); }
    void handleReceivedSliderValue(double speed) { m_run.handleReceivedSliderValue(speed); }
    void CameraToggleButtonPressed(Button* sender = nullptr) { m_recording.CameraToggleButtonPressed(sender); }

    // Where the prompter leads: the editor for its script, and the two
    // settings screens.
    void editScript();
    void loadSettings();
    void tryVideo();

    // What the automation front ends read.
    PrompterOutlets const& outlets() const { return m_outlets; }
    PrompterPresentation const& presentation() const { return m_presentation; }
    PrompterRun const& run() const { return m_run; }
    PrompterRecording const& recording() const { return m_recording; }
    // This device's end of the peer session, where the simulated front end
    // delivers a peer's data.
    PeerReceiver& peer_receiver() { return m_peer; }

private:
    friend class scriptViewControllerTestApi;

    // Outlets; the view tree owns the controls.
    PrompterOutlets m_outlets;
    // Declared in the order they need each other: the run starts and stops
    // takes, the presentation hands the run its settings, and the receivers
    // drive the run.
    PrompterRecording m_recording { *this, m_outlets };
    PrompterRun m_run { *this, m_outlets, m_recording };
    PrompterPresentation m_presentation { *this, m_outlets, m_run };
    WatchReceiver m_watch { *this, m_run };
    PeerReceiver m_peer { *this, m_run };
};

}
