#pragma once

// The prompter's presentation: the shown script's text, dressed with that
// script's display settings, and the two mirrors.
//
// The screen learns which script to show only from the store: the home
// screen writes the working keys before it pushes the prompter. Each time
// the screen comes into view, and each time the settings screens save
// ("TestNotification"), the presentation reloads the text and the script's
// settings from the store and applies them. The scroll direction and voice
// scrolling go to the run (prompter_run.h).
//
// The horizontal mirror is one flag for all scripts and reaches the screen
// only through its two notifications; the vertical mirror is a per-script
// setting. Only one of them is in effect at a time.

#include "library/script_settings_schema.h"
#include "platform/foundation/notification_center.h"

#include <cstdint>

namespace cw {

class PrompterRun;
class Screen;
struct PrompterOutlets;

class PrompterPresentation {
public:
    // The screen, its outlets and the run outlive this object: the screen
    // owns all three.
    PrompterPresentation(Screen&, PrompterOutlets const&, PrompterRun&);
    PrompterPresentation(PrompterPresentation const&) = delete;
    PrompterPresentation& operator=(PrompterPresentation const&) = delete;

    // Starts following the mirror notifications and the settings screens'
    // saves, when the screen loads.
    void observe();

    // The refresh each time the screen comes into view.
    void refreshOnAppearance();
    // The refresh after the settings screens saved.
    void receiveTestNotification();
    void reverseScript();
    void unreverseScript();

    std::int64_t scriptIndex() const { return m_scriptIndex; }
    // The shown script's settings, as of the latest refresh.
    ScriptSettingsRow const& settings() const { return m_settings; }
    // YES while the horizontal mirror is in effect. Survives refreshes.
    bool isReversed() const { return m_isReversed; }

private:
    enum class Refresh { Appearance, SettingsSaved };
    void refresh(Refresh);
    void applyMirror(Refresh);

    Screen& m_screen;
    PrompterOutlets const& m_outlets;
    PrompterRun& m_run;
    std::int64_t m_scriptIndex { 0 };
    ScriptSettingsRow m_settings;
    bool m_isReversed { false };
    ObservationToken m_mirror_on;
    ObservationToken m_mirror_off;
    ObservationToken m_settings_saved;
};

}
