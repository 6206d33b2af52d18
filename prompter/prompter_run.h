#pragma once

// The prompter's run: start, stop, back to the start and the speed. The run
// buttons, the speed slider, the keys and both remotes all come through
// here; the remotes see it only as their run controls (remote/run_controls.h).
//
// It owns the scroll engine, which moves the text, and the voice gate,
// which for a script with voice scrolling lets the presenter's voice decide
// when the engine runs. Which of the two drives a run, and the direction
// the engine scrolls in, are the shown script's settings: the presentation
// hands them over at every refresh. A run of a script that records also
// starts and stops a take (recording.h).

#include "prompter/scroll_engine.h"
#include "prompter/voice_scroll.h"
#include "remote/run_controls.h"

#include <string>

namespace cw {

class PrompterRecording;
class Screen;
struct PrompterOutlets;

class PrompterRun final : public RunControls {
public:
    // The screen, its outlets and the recording outlive this object: the
    // screen owns all three.
    PrompterRun(Screen&, PrompterOutlets const&, PrompterRecording&);

    // Hands the engine the text it moves and the field that holds the
    // speed, once the screen's view is built.
    void attach();

    // The shown script's run settings, as of the latest refresh.
    void useScriptSettings(bool scroll_up, bool voice_scrolling);

    void startScript() override;
    void stopScript() override;
    void backToStart() override;
    void SpeedSlide(Slider&);
    // A remote's speed. The prompter's own slider stays where it is.
    void handleReceivedSliderValue(double) override;

    void showRunButtons(bool running) override;
    void scrollTextToTop() override;
    Slider& speedSlider() override;
    void showPeerConnecting(bool connecting) override;
    void showAlertWithTitleMessage(std::string const& title, std::string const& message) override;

    // A run goes on after the screen has left: scrolling, a start about to
    // take over, or the microphone listening.
    bool running() const;

    ScrollEngine& engine() { return m_engine; }
    ScrollEngine const& engine() const { return m_engine; }
    VoiceScroll& voice() { return m_voice; }
    VoiceScroll const& voice() const { return m_voice; }

private:
    void applySpeed(double);

    Screen& m_screen;
    PrompterOutlets const& m_outlets;
    PrompterRecording& m_recording;
    ScrollEngine m_engine;
    // Samples the microphone while voice scrolling listens.
    VoiceScroll m_voice;
    bool m_voice_scrolling { false };
};

}
