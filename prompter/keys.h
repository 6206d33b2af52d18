#pragma once

// The prompter's keys, for a keyboard, a presentation clicker or a foot
// pedal beside the presenter:
//
//   Space, B, period        start or stop, as the visible button does
//                           (a clicker's "blank screen" button pauses)
//   Home, F5                back to the start, as the remotes do (a
//                           clicker's "start the show" button)
//   Up, Right, Page Down    speed up by 5, as a hand on the slider would
//   Down, Left, Page Up     slow down by 5
//
// A clicker's forward and back buttons send Page Down and Page Up (or the
// right and left arrows), so forward means faster and back means slower.
// Every other key is the screen's (Esc swipes a sheet away, as on every
// screen).

#include <string>

namespace cw {

class PrompterRun;
struct PrompterOutlets;

// True when `key` is one of the prompter's and did something.
bool press_prompter_key(std::string const& key, PrompterOutlets const&, PrompterRun&);

}
