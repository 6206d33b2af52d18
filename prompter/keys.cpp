// The prompter's keys, for a keyboard beside the presenter: the space bar
// starts or stops as the visible button does, Home goes back to the start
// as the remotes do, and the up and down arrows move the speed slider by 5,
// as a hand on the slider would. Esc swipes a sheet away, as on every screen.

#include "scriptViewController.h"

#include "platform/ui/controls.h"
#include "platform/ui/slider.h"

namespace cw {

bool scriptViewController::key_pressed(std::string const& key)
{
    if (key == " " || key == "Space") {
        for (auto* button : { stopButton, startButton }) {
            if (button && !button->hidden && button->enabled) {
                button->tap();
                return true;
            }
        }
        return false;
    }
    if (key == "Home") {
        backToStart();
        return true;
    }
    if ((key == "ArrowUp" || key == "ArrowDown") && SpeedSlider) {
        SpeedSlider->user_set_value(SpeedSlider->value() + (key == "ArrowUp" ? 5.0f : -5.0f));
        return true;
    }
    return Screen::key_pressed(key);
}

}
