#include "scriptViewController.h"

#include "library/store_keys.h"
#include "prompter/keys.h"
#include "platform/services/review_prompt.h"
#include "platform/services/text_layout.h"
#include "platform/ui/app_context.h"
#include "platform/ui/navigation_controller.h"

namespace cw {

scriptViewController::scriptViewController(AppContext& context)
    : Screen(context)
{
}

scriptViewController::~scriptViewController()
{
}

void scriptViewController::loadView()
{
    auto root = build_prompter_view(context().window.size(), context().services.shared<TextLayout>(), m_outlets);
    m_run.attach();

    m_outlets.startButton->on_tap = [this] { m_run.startScript(); };
    m_outlets.stopButton->on_tap = [this] { m_run.stopScript(); };
    m_outlets.SpeedSlider->on_value_changed = [this](Slider& slider) { m_run.SpeedSlide(slider); };
    m_outlets.editButton->on_tap = [this] { editScript(); };
    m_outlets.settingsButton->on_tap = [this] { loadSettings(); };
    m_outlets.videoSettingsButton->on_tap = [this] { tryVideo(); };
    m_outlets.cameraToggleButton->on_tap = [this] { m_recording.CameraToggleButtonPressed(m_outlets.cameraToggleButton); };
    set_view(std::move(root));
}

bool scriptViewController::keeps_running() const
{
    return m_run.running() || m_recording.take_in_progress();
}

void scriptViewController::viewDidLoad()
{
    Screen::viewDidLoad();
    m_watch.activate();
    m_presentation.observe();
    m_peer.start();

    m_outlets.sliderControlView->corner_radius = 8;
    m_outlets.sliderControlView->clips_to_bounds = true;
    m_outlets.SpeedField->hidden = true;

    for (Button* button : { m_outlets.startButton, m_outlets.stopButton }) {
        button->corner_radius = 4;
        button->clips_to_bounds = true;
    }

    // Asked at every load; the platform decides whether anything shows.
    context().services.get<ReviewPrompt>().request_review();

    m_outlets.ScriptTextView->set_text(context().defaults.string(keys::currentlyEditingText));

    m_recording.setUpCapture();
}

void scriptViewController::viewDidAppear(bool animated)
{
    Screen::viewDidAppear(animated);
    m_presentation.refreshOnAppearance();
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

bool scriptViewController::key_pressed(std::string const& key)
{
    return press_prompter_key(key, m_outlets, m_run) || Screen::key_pressed(key);
}

// The run goes on while the editor is open.
void scriptViewController::editScript()
{
    auto editor = context().storyboard.instantiate(context(), "editScriptID");
    if (!editor)
        return;
    context().defaults.set_boolean(keys::isImportedScript, false);
    if (auto* navigation = navigation_controller())
        navigation->push(std::move(editor), true);
}

// On a phone the settings cover the text, so the run stops first; on a
// tablet the run goes on behind them.
void scriptViewController::loadSettings()
{
    if (context().window.idiom() != Idiom::Tablet)
        m_run.stopScript();
    present(context().storyboard.instantiate(context(), "NEWSET"), true);
}

void scriptViewController::tryVideo()
{
    m_run.stopScript();
    present(context().storyboard.instantiate(context(), "settingsID"), true);
}

void scriptViewController::describe(Record& record) const
{
    auto const& engine = m_run.engine();
    record["scriptIndex"] = m_presentation.scriptIndex();
    record["isReversed"] = m_presentation.isReversed();
    record["ScrollDirectionIsUp"] = engine.ScrollDirectionIsUp;
    record["ScrollIsRunning"] = engine.ScrollIsRunning;
    record["scrolling"] = engine.has_tick_source();
    record["startPending"] = engine.delayed_start_pending();
}

}
