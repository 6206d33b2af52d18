/*
 * Maps a key name to a prompter action: start or stop, back to the start, or a speed step on the
 * slider.
 */
#include "keys.h"

#include "prompter/prompter_layout.h"
#include "prompter/prompter_run.h"

#include <set>

namespace cw {

namespace {

bool is_one_of(std::string const& key, std::set<std::string> const& names)
{
    return names.contains(key);
}

}

bool press_prompter_key(std::string const& key, PrompterOutlets const& outlets, PrompterRun& run)
{
    if (is_one_of(key, { " ", "Space", "b", "B", ".", "Period" })) {
        // The stop button is tried first, and the first button that is shown and enabled is
        // tapped. With neither, the key is left unhandled.
        for (auto* button : { outlets.stopButton, outlets.startButton }) {
            if (button && !button->hidden && button->enabled) {
                button->tap();
                return true;
            }
        }
        return false;
    }
    if (is_one_of(key, { "Home", "F5" })) {
        run.backToStart();
        return true;
    }
    bool faster = is_one_of(key, { "ArrowUp", "ArrowRight", "PageDown" });
    bool slower = is_one_of(key, { "ArrowDown", "ArrowLeft", "PageUp" });
    if ((faster || slower) && outlets.SpeedSlider) {
        // A step of 5 either way, e.g. a value of 40 becomes 45 for ArrowUp.
        outlets.SpeedSlider->user_set_value(outlets.SpeedSlider->value() + (faster ? 5.0f : -5.0f));
        return true;
    }
    return false;
}

}
