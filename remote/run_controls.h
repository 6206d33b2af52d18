#pragma once

// What a remote can do to a prompter's run, seen from the remote side: the
// run controls the peer receiver and the watch receiver drive. The prompter
// implements it; the receivers never see the prompter itself.

#include <string>

namespace cw {

class Slider;

class RunControls {
public:
    virtual ~RunControls() = default;

    virtual void startScript() = 0;
    virtual void stopScript() = 0;
    // Stop, jump to the top of the text, stop again.
    virtual void backToStart() = 0;
    virtual void handleReceivedSliderValue(double) = 0;

    // The start and stop buttons as a run that is on (or off) shows them.
    virtual void showRunButtons(bool running) = 0;
    // Puts the text back at its top.
    virtual void scrollTextToTop() = 0;
    virtual Slider& speedSlider() = 0;
    // The spinner that shows a peer connecting.
    virtual void showPeerConnecting(bool connecting) = 0;
    virtual void showAlertWithTitleMessage(std::string const& title, std::string const& message) = 0;
};

// The speed slider's range, shared by the prompter and the remote sender.
// The slider runs from 0 to 100 and starts at 50.
namespace speed_range {
inline constexpr float minimum = 0;
inline constexpr float maximum = 100;
inline constexpr float initial = 50;
inline constexpr char initial_text[] = "50";
}

}
