// The controls of a script's settings, as both settings screens place
// them: a titled row each, with the control at its right edge.

#include "script_settings.h"

#include "platform/ui/controls.h"
#include "platform/ui/image_view.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/stepper.h"
#include "platform/ui/switch.h"
#include "settings/settings_layout_helpers.h"

namespace cw {

using namespace settings_layout;

void ScriptSettings::addTextSize(View& row, std::function<void(Stepper&)> on_change)
{
    add_title(row, "Text Size");
    // The stepper runs from 10 to 100 in steps of 1; textSizeChanged applies the same bounds.
    m_textStepper = &add_trailing(row, std::make_unique<Stepper>(), { 94, 32 }, "textStepper");
    m_textStepper->set_minimum_value(10);
    m_textStepper->set_maximum_value(100);
    m_textStepper->set_step_value(1);
    m_textStepper->on_value_changed = std::move(on_change);
    // The label is added at the trailing edge and then moved left by the stepper's 94 width plus
    // an 8 gap, placing it just left of the stepper.
    m_label = &add_trailing(row, std::make_unique<Label>(), { 40, 32 }, "label");
    m_label->frame.origin.x -= 94 + 8;
    // Right alignment keeps the number next to the stepper as its digit count changes.
    m_label->alignment = TextAlignment::Right;
}

void ScriptSettings::addScrollDirection(View& row)
{
    add_title(row, "Scrolling");
    // The segment order matters: load and save treat index 0 as "Normal".
    m_scrollDirection = &add_trailing(row, std::make_unique<SegmentedControl>(std::vector<std::string> { "Normal", "Reversed" }), { 160, 32 }, "scrollDirectionButton");
}

std::pair<Button*, ImageView*> ScriptSettings::addColourRow(View& row, bool background)
{
    // The button takes half the row's width, starting at the left margin.
    auto& button = add_link(row, background ? "colorButton" : "textcolorButton", background ? "Background Colour" : "Text Colour",
        { { margin, 0 }, { row.frame.size.width / 2, row_height } });
    auto& swatch = add_trailing(row, std::make_unique<ImageView>(), { 60, 30 }, background ? "bgColorImg" : "textbgColorImg");
    (background ? m_bgColorImg : m_textbgColorImg) = &swatch;
    return { &button, &swatch };
}

void ScriptSettings::addSwitch(View& row, Toggle toggle)
{
    struct Shape {
        char const* title;
        char const* name;
        Switch* ScriptSettings::*outlet;
        void (ScriptSettings::*action)(Switch&);
    };
    // The table is indexed by the Toggle value, so its order must stay Mirror, Magic, Video to
    // match the enum.
    static constexpr Shape shapes[] = {
        { "Mirror (upside down)", "mirrorSwitch", &ScriptSettings::m_mirrorSwitch, &ScriptSettings::toggleMirror },
        { "Magic Scrolling", "magicSwitch", &ScriptSettings::m_magicSwitch, &ScriptSettings::toggleMagic },
        { "Record Video", "videoSwitch", &ScriptSettings::m_videoSwitch, &ScriptSettings::toggleVideo },
    };
    auto const& shape = shapes[static_cast<size_t>(toggle)];
    add_title(row, shape.title);
    auto& control = add_trailing(row, std::make_unique<Switch>(), { 51, 31 }, shape.name);
    // Each switch calls its handler through a member-function pointer bound to this
    // ScriptSettings.
    control.on_value_changed = [this, action = shape.action](Switch& sender) { (this->*action)(sender); };
    // The outlet is recorded so that load and the handlers can read and set the switch.
    this->*shape.outlet = &control;
}

void ScriptSettings::addVideoNotice(View& parent, Rect frame)
{
    // Tapping the notice hides it through hideVideoMessage.
    m_videoMessageView = &add_video_notice(parent, frame, [this] { hideVideoMessage(); });
}

}
