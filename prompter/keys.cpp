// The prompter's keys, for a keyboard, a presentation clicker or a foot
// pedal beside the presenter:
//
//   Space, B, period        start or stop, as the visible button does
//                           (a clicker's "blank screen" button pauses)
//   Home, F5                back to the start, as the remotes do (a
//                           clicker's "start the show" button)
//   Up, Right, Page Down    speed up by 5, as a hand on the slider would
//   Down, Left, Page Up     slow down by 5
//   Esc                     swipes a sheet away, as on every screen
//
// A clicker's forward and back buttons send Page Down and Page Up (or the
// right and left arrows), so forward means faster and back means slower.

#include "scriptViewController.h"

#include "platform/ui/controls.h"
#include "platform/ui/slider.h"

#include <set>

namespace cw {

namespace {

bool is_one_of(std::string const& key, std::set<std::string> const& names)
{
    return names.contains(key);
}

}

bool scriptViewController::key_pressed(std::string const& key)
{
    if (is_one_of(key, { " ", "Space", "b", "B", ".", "Period" })) {
        for (auto* button : { stopButton, startButton }) {
            if (button && !button->hidden && button->enabled) {
                button->tap();
                return true;
            }
        }
        return false;
    }
    if (is_one_of(key, { "Home", "F5" })) {
        backToStart();
        return true;
    }
    bool faster = is_one_of(key, { "ArrowUp", "ArrowRight", "PageDown" });
    bool slower = is_one_of(key, { "ArrowDown", "ArrowLeft", "PageUp" });
    if ((faster || slower) && SpeedSlider) {
        SpeedSlider->user_set_value(SpeedSlider->value() + (faster ? 5.0f : -5.0f));
        return true;
    }
    return Screen::key_pressed(key);
}

}
