#include "prompter_run.h"

#include "library/store_keys.h"
#include "prompter/prompter_layout.h"
#include "prompter/recording.h"
#include "prompter/speed_text.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/app_context.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"

namespace cw {

static constexpr double running_slider_alpha = 0.4;

PrompterRun::PrompterRun(Screen& screen, PrompterOutlets const& outlets, PrompterRecording& recording)
    : m_screen(screen)
    , m_outlets(outlets)
    , m_recording(recording)
    , m_engine(screen.context().loop)
    , m_voice(screen.context(), m_engine)
{
}

void PrompterRun::attach()
{
    m_engine.attach(*m_outlets.ScriptTextView, *m_outlets.SpeedField);
}

void PrompterRun::useScriptSettings(bool scroll_up, bool voice_scrolling)
{
    m_engine.ScrollDirectionIsUp = scroll_up;
    m_voice_scrolling = voice_scrolling;
}

bool PrompterRun::running() const
{
    return m_engine.has_tick_source() || m_engine.delayed_start_pending() || m_voice.listening();
}

void PrompterRun::startScript()
{
    m_screen.view();
    if (m_screen.context().defaults.boolean(keys::canVideo))
        m_recording.startRecording();
    else
        m_outlets.ScriptTextView->alpha = 1.0;

    if (m_voice_scrolling) {
        // Voice scrolling decides when the text moves; the slider container
        // keeps its look.
        m_voice.startVoiceScroll();
        showRunButtons(true);
        return;
    }

    // One step at once, then the tick source takes over. A start while a
    // run is active replaces the pending delayed start and, when it fires,
    // the tick source, so there is never more than one of either.
    m_engine.RunScroll();
    m_engine.schedule_delayed_start();
    showRunButtons(true);
    m_outlets.sliderControlView->alpha = running_slider_alpha;
}

// Changes no opacity: the text stays dimmed after a recording run and the
// slider container stays dimmed until the next speed change.
void PrompterRun::stopScript()
{
    m_screen.view();
    if (auto* navigation = m_screen.navigation_controller())
        navigation->navigation_bar_hidden = false;

    // Listening also ends when the script's voice setting was switched off
    // while it listened (the tablet's settings open without a stop);
    // otherwise the microphone would stay on with nothing to end it.
    if (m_voice_scrolling || m_voice.listening())
        m_voice.stopVoiceScroll();

    // A stop that comes before the delayed start has fired also cancels it,
    // so the run does not come back to life 0.03 seconds later.
    m_engine.cancel_delayed_start();
    if (m_engine.has_tick_source())
        m_engine.stopRunScrollTimer();

    showRunButtons(false);

    if (m_screen.context().defaults.boolean(keys::canVideo))
        m_recording.stopRecording();
}

void PrompterRun::backToStart()
{
    stopScript();
    scrollTextToTop();
    stopScript();
}

void PrompterRun::SpeedSlide(Slider& slider)
{
    applySpeed(static_cast<double>(slider.value()));
}

void PrompterRun::handleReceivedSliderValue(double speed)
{
    applySpeed(speed);
}

// The field shows the rounded speed, which is what the engine runs at from
// its next step; the store keeps the truncated one. The two can differ by
// one (10.7 runs at 11 and is stored as 10).
void PrompterRun::applySpeed(double speed)
{
    m_screen.view();
    auto& store = m_screen.context().defaults;
    auto viewing = store.integer(keys::CurrentlyViewing);
    m_outlets.SpeedField->text = speed_field_text(speed);
    store.set_integer(speed_key(viewing), stored_speed(speed));
    m_outlets.sliderControlView->alpha = 1.0;
}

void PrompterRun::showRunButtons(bool running)
{
    m_outlets.startButton->hidden = running;
    m_outlets.stopButton->hidden = !running;
}

// An animated move at once replaced by a plain one: the text jumps.
void PrompterRun::scrollTextToTop()
{
    m_outlets.ScriptTextView->set_content_offset({ 0, 0 }, true);
    m_outlets.ScriptTextView->set_content_offset({ 0, 0 }, false);
}

Slider& PrompterRun::speedSlider()
{
    return *m_outlets.SpeedSlider;
}

void PrompterRun::showPeerConnecting(bool connecting)
{
    if (connecting)
        m_outlets.activityIndicator->start_animating();
    else
        m_outlets.activityIndicator->stop_animating();
}

void PrompterRun::showAlertWithTitleMessage(std::string const& title, std::string const& message)
{
    auto alert = std::make_unique<AlertController>(m_screen.context(), title, message, AlertStyle::Alert);
    alert->add_action("OK", AlertActionStyle::Default);
    m_screen.present(std::move(alert), true);
}

}
