#include "scriptViewController.h"

#include "library/store_keys.h"
#include "remote/peer_protocol.h"
#include "library/notifications.h"
#include "platform/foundation/format.h"
#include "platform/services/review_prompt.h"
#include "platform/services/text_layout.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/app_context.h"

namespace cw {

scriptViewController::scriptViewController(AppContext& context)
    : Screen(context)
    , m_engine(context.loop)
    , m_voice(context, m_engine)
{
}

scriptViewController::~scriptViewController()
{
}

void scriptViewController::loadView()
{
    auto root = build_prompter_view(context().window.size(), context().services.shared<TextLayout>(), m_outlets);
    ScriptTextView = m_outlets.ScriptTextView;
    startButton = m_outlets.startButton;
    stopButton = m_outlets.stopButton;
    sliderControlView = m_outlets.sliderControlView;
    SpeedSlider = m_outlets.SpeedSlider;
    SpeedField = m_outlets.SpeedField;
    videoMessageView = m_outlets.videoMessageView;
    activityIndicator = m_outlets.activityIndicator;
    m_engine.attach(*ScriptTextView, *SpeedField);

    startButton->on_tap = [this] { startScript(); };
    stopButton->on_tap = [this] { stopScript(); };
    SpeedSlider->on_value_changed = [this](Slider& slider) { SpeedSlide(slider); };
    m_outlets.editButton->on_tap = [this] { editScript(); };
    m_outlets.settingsButton->on_tap = [this] { loadSettings(); };
    m_outlets.videoSettingsButton->on_tap = [this] { tryVideo(); };
    m_outlets.cameraToggleButton->on_tap = [this] { CameraToggleButtonPressed(m_outlets.cameraToggleButton); };
    set_view(std::move(root));
}

bool scriptViewController::keeps_running() const
{
    return m_engine.has_tick_source() || m_engine.delayed_start_pending() || m_voice.listening() || m_take_in_progress;
}

void scriptViewController::viewDidLoad()
{
    Screen::viewDidLoad();
    m_watch.activate();

    auto& center = context().notifications;
    m_mirror_on = center.observe(notifications::HMirrorTurnedOnNotification, nullptr, [this] { reverseScript(); });
    m_mirror_off = center.observe(notifications::HMirrorTurnedOffNotification, nullptr, [this] { unreverseScript(); });

    m_peer.start();
    myPeerID = m_peer.peer_id();

    sliderControlView->corner_radius = 8;
    sliderControlView->clips_to_bounds = true;
    SpeedField->hidden = true;

    m_settings_saved = center.observe(notifications::TestNotification, nullptr, [this] { receiveTestNotification(); });

    for (Button* button : { startButton, stopButton }) {
        button->corner_radius = 4;
        button->clips_to_bounds = true;
    }

    // Asked at every load; the platform decides whether anything shows.
    context().services.get<ReviewPrompt>().request_review();

    ScriptTextView->set_text(context().defaults.string(keys::currentlyEditingText));

    setUpCapture();
}

void scriptViewController::showRunButtons(bool running)
{
    startButton->hidden = running;
    stopButton->hidden = !running;
}

void scriptViewController::scrollTextToTop()
{
    ScriptTextView->set_content_offset({ 0, 0 }, true);
    ScriptTextView->set_content_offset({ 0, 0 }, false);
}

void scriptViewController::showPeerConnecting(bool connecting)
{
    if (connecting)
        activityIndicator->start_animating();
    else
        activityIndicator->stop_animating();
}

void scriptViewController::viewWillLayoutSubviews()
{
    if (!is_view_loaded())
        return;
    // A new window size lays the text out at a new width. The reader keeps
    // their place: the line at the top of the view stays there, by keeping
    // the same share of the text above the view's top.
    auto* text = m_outlets.ScriptTextView;
    double old_width = text->frame.size.width;
    double old_height = text->content_size().height;
    auto offset = text->content_offset();
    lay_out_prompter_view(view(), m_outlets, context().window.size());
    if (text->frame.size.width == old_width || old_height <= 0 || offset.y <= 0)
        return;
    double new_height = text->content_size().height;
    text->set_content_offset({ offset.x, offset.y * new_height / old_height });
}

void scriptViewController::showAlertWithTitleMessage(std::string const& title, std::string const& message)
{
    auto alert = std::make_unique<AlertController>(context(), title, message, AlertStyle::Alert);
    alert->add_action("OK", AlertActionStyle::Default);
    present(std::move(alert), true);
}

void scriptViewController::describe(Record& record) const
{
    record["scriptIndex"] = scriptIndex;
    record["isReversed"] = isReversed;
    record["ScrollDirectionIsUp"] = m_engine.ScrollDirectionIsUp;
    record["ScrollIsRunning"] = m_engine.ScrollIsRunning;
    record["scrolling"] = m_engine.has_tick_source();
    record["startPending"] = m_engine.delayed_start_pending();
}

}
